// The light values the skybox passes see. Kept apart from the drawing because the light and the
// material headers cannot share a translation unit.
#include "Runtime/Camera/Skybox/Skybox.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// The render settings' sun, else the main directional light.
Light* FindSun()
{
    RenderSettings* settings = GetRenderSettings();
    if (settings != nullptr)
        if (Light* sun = PPtr<Light>(settings->m_Sun.GetInstanceID()).Get())
            return sun;
    return GetLightManager().FindMainDirectionalLight(false);
}

void SetBuiltinVector(GfxDevice& device, int index, const Vector4f& value)
{
    if (index >= 0)
        device.GetBuiltinParamValues().SetVectorParam(index, value);
}
} // namespace

void SetupSkyboxLighting(GfxDevice& device)
{
    Vector3f direction(0, 0, -1);
    ColorRGBA color(0, 0, 0, 0);
    if (Light* sun = FindSun())
    {
        GameObject* go = sun->GetGameObjectPtr();
        Transform* transform = go ? go->FindTransform() : nullptr;
        if (transform)
            direction = transform->TransformDirection(Vector3f(0, 0, -1));
        color = sun->GetFinalColor();
    }
    // Looked up once: the skybox is drawn every frame.
    static const int kLightPos = BuiltinVectorParamIndex("_WorldSpaceLightPos0");
    static const int kLightColor = BuiltinVectorParamIndex("_LightColor0");
    SetBuiltinVector(device, kLightPos, Vector4f(direction.x, direction.y, direction.z, 0));
    SetBuiltinVector(device, kLightColor, Vector4f(color.r, color.g, color.b, color.a));
    device.DisableLights(0);
    // No ambient reaches the sky.
    static const FastPropertyName kSH[7] = {
        FastPropertyName("velto_SHAr"), FastPropertyName("velto_SHAg"), FastPropertyName("velto_SHAb"),
        FastPropertyName("velto_SHBr"), FastPropertyName("velto_SHBg"), FastPropertyName("velto_SHBb"),
        FastPropertyName("velto_SHC")};
    BatchRenderer batch;
    for (const FastPropertyName& name : kSH)
        batch.SetVectorProperty(name, Vector4f(0, 0, 0, 0));
    batch.ApplyPendingProperties();
}
