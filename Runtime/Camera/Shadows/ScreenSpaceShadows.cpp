/*
 * Turns a directional light's shadow map into a screen-sized texture of shadow terms by drawing
 * one quad. CollectScreenSpaceShadows drives the work: it takes a target from the pool, binds the
 * shadow map to the collector material, picks a sub-shader and draws the quad with a far-plane
 * point as each corner's normal. The shadow keywords change twice, first for the quad that samples
 * the map and then for receivers that sample the result, and the light's command buffers run on
 * both sides of the quad. The collector material lives in one static pointer shared by all calls
 * until ReleaseScreenSpaceShadowMaterial clears it.
 */
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/RenderLoops/CommandBufferExecution.h"

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
const int kDirectional = 1;
constexpr int kHiddenObjectFlags = 61;

PPtr<Velto::Material> s_CollectorMaterial;

Velto::Material* CollectorMaterial()
{
    PPtr<Velto::Material>& s_Material = s_CollectorMaterial;
    Velto::Material* material = s_Material;
    if (material != nullptr && material->GetShader() != nullptr)
        return material;
    // The lookup comes before the old material is deleted, so when it fails the old one stays in
    // place and the next call tries again.
    Shader* shader = ScriptMapper::FindShaderByName("Hidden/Internal-PrePassCollectShadows");
    if (shader == nullptr)
        return nullptr;
    // The collector shader was reloaded: its old material goes with it.
    if (material != nullptr)
        DeleteObject(material);
    material = Velto::Material::CreateMaterial(shader, kHiddenObjectFlags);
    s_Material = material;
    return material;
}
} // namespace

void GetCollectorQuadNormals(const Camera& camera, Vector3f normals[4])
{
    // View space looks down negative z, so scaling z by -1 gives points in front of the camera a
    // positive depth.
    Matrix4x4f flip, view;
    flip.SetScale(Vector3f(1, 1, -1));
    view = flip * camera.GetWorldToCameraMatrix();
    const float far = camera.GetProjectionFar();
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        normals[i] = view.MultiplyPoint3(camera.ViewportToWorldPoint(Vector3f(corners[i][0], corners[i][1], far)));
}

int ChooseCollectorSubShader(const Shader& collector, int shadowType, bool softEnabled, int shaderLevel)
{
    if (shadowType != 2 || !softEnabled || shaderLevel < 30)
        return 0;
    const int index = collector.FindSubShaderWithTagValue(Prismor::GetTagID("ShadowmapFilter"), Prismor::GetTagID("PCF_5x5"));
    // A negative search result and index 0 both end as 0, so the caller never passes on a negative
    // index.
    return index > 0 ? index : 0;
}

RenderTexture* CollectScreenSpaceShadows(Camera& camera, const Light& light, RenderTexture* shadowMap, int shadowType)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    Velto::Material* material = CollectorMaterial();
    if (device == nullptr || material == nullptr)
        return nullptr;
    (void)light;
    // The quad reads the shadow map itself, so screen space is off here, and softness comes from
    // the sub-shader rather than the keyword.
    SetShadowKeywords(kDirectional, shadowType, false, false);
    RenderTexture* screen = GetRenderBufferManager().GetTempBuffer(-1, -1, 0, kRTFormatARGB32, 0,
                                                                   RenderBufferManager::kReadWriteLinear, 1);
    // Neither null return releases shadowMap, so it still belongs to the caller.
    if (screen == nullptr)
        return nullptr;
    screen->SetName("Screenspace ShadowMap");
    RenderTexture::SetActive(screen, 0, -1, 0);
    const float clearColor[4] = {1, 0, 1, 0};
    device->Clear(kGfxClearColor, clearColor, 1.0f, 0);
    LoadFullScreenOrthoMatrix(false, *device, -1.0f, 100.0f);
    static const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
    material->SetTexture(kShadowMapTexture, shadowMap ? shadowMap->GetInstanceID() : 0);
    Prismor::PropertySheet* sheet = GetGlobalShaderState().globalProperties;
    ExecuteCommandBuffers(light.GetCommandBuffers(), kLightEventBeforeScreenspaceMask, sheet);
    const int subShader = ChooseCollectorSubShader(*material->GetShader(), shadowType, AreSoftShadowsEnabled(),
                                                   GetGfxCaps().shaderLevel);
    const ShaderChannelBindings* channels =
        material->SetPassWithShader(0, material->GetShader(), GetGlobalShaderState(), subShader);
    // Without channels the target keeps its clear colour, but the release, the keywords and the
    // after event below still happen.
    if (channels != nullptr)
    {
        Vector3f normals[4];
        GetCollectorQuadNormals(camera, normals);
        // Same corner order as GetCollectorQuadNormals, so that normals[i] belongs to corners[i].
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        device->ImmediateBegin(kPrimitiveQuads, channels);
        for (int i = 0; i < 4; ++i)
        {
            device->ImmediateTexCoord(0, corners[i][0], corners[i][1], 0);
            device->ImmediateNormal(normals[i].x, normals[i].y, normals[i].z);
            device->ImmediateVertex(corners[i][0], corners[i][1], 0.1f);
        }
        device->ImmediateEnd();
    }
    // The quad was the last reader of the map here, so it can go back only after the draw.
    if (!camera.GetStereoEnabled() && shadowMap != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(shadowMap);
    // Set before the after event, so that its command buffers already run with the receivers'
    // keywords.
    SetShadowKeywords(kDirectional, shadowType, true, true);
    ExecuteCommandBuffers(light.GetCommandBuffers(), kLightEventAfterScreenspaceMask, sheet);
    return screen;
}

void ReleaseScreenSpaceShadowMaterial()
{
    if (Velto::Material* material = s_CollectorMaterial)
        DeleteObject(material);
    // Cleared so that a later CollectorMaterial call builds a new material instead of reaching for
    // the deleted one.
    s_CollectorMaterial = PPtr<Velto::Material>();
}
