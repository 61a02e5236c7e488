/*
 * Draws a camera's opaque objects into a G-buffer, lights them in screen space and leaves the
 * picture in the camera target. The main loop sorts the list, fills the targets, publishes depth
 * and G-buffer textures as global shader properties, then draws the lights and, outside HDR, a
 * full-screen combining pass. The steps hand their results on through those global properties, the
 * depth-stencil surface and the active render target, so their order matters. One shading material
 * serves both the lights and the combining pass; without it the loop returns before anything is
 * drawn.
 */
#include "Runtime/Camera/Deferred/DeferredShadingRenderLoop.h"

#include <algorithm>

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Culling/CullLights.h"
#include "Runtime/Camera/Deferred/DeferredBasePass.h"
#include "Runtime/Camera/Deferred/DeferredLightPass.h"
#include "Runtime/Camera/Forward/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DrawHelpers.h"
#include "Runtime/Camera/RenderLoops/HiddenShaderMaterial.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/Settings/GraphicsSettings.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
Velto::Material* GetShadingMaterial()
{
    // Kept across calls, so every camera shares one material and it is handed back to
    // GetCustomShaderMaterial each time.
    static Velto::Material* s_Material = nullptr;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    // Built-in mode without a shader of its own takes the engine's deferred shading shader.
    PPtr<Shader> shaderRef = settings->m_Deferred.m_Shader;
    // A shader set in the settings wins over the built-in one; with none set and a mode other than
    // 1 the function answers null.
    if (static_cast<Shader*>(shaderRef) == nullptr && settings->m_Deferred.m_Mode == 1)
        if (Shader* builtin = FindShaderOrBuiltin("Hidden/Internal-DeferredShading"))
            shaderRef = PPtr<Shader>(builtin->GetInstanceID());
    Shader* shader = static_cast<Shader*>(shaderRef);
    if (shader == nullptr)
        return nullptr;
    GetCustomShaderMaterial(shaderRef, s_Material, 2);
    // The cached material counts only if it carries the shader asked for now; one still holding
    // another shader is answered as null.
    return s_Material != nullptr && s_Material->GetShader() == shader ? s_Material : nullptr;
}
} // namespace

int RenderGBuffer(RenderLoop& loop, RenderTexture* cameraTarget, const LightLayerStencilMap& layers,
                  std::vector<RenderQueueEntry>& opaque, std::vector<RenderQueueEntry>& leftovers,
                  bool& forwardReceivers, ShadowReceiverBounds& receivers, RenderTexture* targets[4], bool hdr)
{
    // The result is 4 even when a target could not be made, so a caller has to look for null
    // entries in targets to learn of a failure.
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *loop.camera;
    device.SetOddNegativeScale(false);
    const DeviceStencilState* stencil = CreateDeferredBaseStencil(device);

    // Targets 2 and 3 ask for format 8 and fall back to 0 where the device lacks it; targets 0 and
    // 1 use 0 everywhere.
    const int wideFormat = GetGfxCaps().supportsRenderTextureFormat[8] ? 8 : 0;
    const int formats[4] = {0, 0, wideFormat, wideFormat};
    const int modes[4] = {RenderBufferManager::kReadWriteDefault, RenderBufferManager::kReadWriteDefault,
                          RenderBufferManager::kReadWriteLinear, RenderBufferManager::kReadWriteLinear};
    // In HDR the camera target stands in as the fourth, so only three temporaries are made and
    // targets[3] keeps the null set below.
    const int created = hdr ? 3 : 4;
    for (int i = 0; i < 4; ++i)
        targets[i] = nullptr;
    for (int i = 0; i < created; ++i)
    {
        targets[i] = CameraSizedTemporary(loop, 0, formats[i], 0, "Deferred GBuffer", modes[i]);
        // Leaves before anything is bound, cleared or drawn; the entries after the failed one are
        // still null.
        if (targets[i] == nullptr)
            return 4;
        SetBuiltinRenderTarget(loop, kBuiltinTargetGBuffer0 + i, targets[i]);
    }
    if (hdr)
    {
        // The camera target receives the lighting directly in HDR, so it needs the camera's own
        // clear here: the clear further down covers just the three temporaries' colours.
        RenderTexture::SetActive(cameraTarget);
        camera.Clear(true);
    }
    RenderSurfaceBase* depth = cameraTarget ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderSurfaceBase* colors[4] = {};
    for (int i = 0; i < created; ++i)
        colors[i] = targets[i]->GetColorSurface();
    // Cleared at once, so their old contents are never loaded. Not marked as discarded: this
    // device then drops a surface's contents when it is next unbound, and the lights blend into
    // the fourth target after it.
    const bool keepDepth = camera.GetClearFlags() == Camera::kDontClear;
    RenderTexture::SetActiveSurfaces(created, colors, depth, targets[0], 0, -1, 0);
    // With kDontClear the depth already in the target must survive, so only the colours are
    // cleared.
    ClearDeferredTargets(keepDepth ? kGfxClearColor : kGfxClearAll);
    if (hdr)
    {
        // Bound only after the clear, otherwise ClearDeferredTargets would wipe the background
        // that camera.Clear has just put into the camera target.
        colors[3] = cameraTarget ? cameraTarget->GetColorSurface() : device.GetBackBufferColorSurface();
        RenderTexture::SetActiveSurfaces(4, colors, depth, targets[0], 0, -1, 0);
    }
    static const DeferredBasePassRules kRules{kRenderPathDeferred, Prismor::kLightModeDeferred, true};
    WalkDeferredBasePass(loop, kRules, stencil, layers, opaque, leftovers, forwardReceivers, receivers);
    return 4;
}

void RenderDeferredShadingFinal(RenderLoop& loop, RenderTexture* cameraTarget, RenderTexture* lightingTarget,
                                Velto::Material& material)
{
    // Runs outside HDR only. The G-buffer textures must already be published, since just the
    // lighting target is set here.
    GfxDevice& device = *GetGfxDevice();
    device.SetOddNegativeScale(false);
    RenderTexture::SetActive(cameraTarget);
    // A full-screen draw in wireframe would give only the triangle edges. The setting is restored
    // before the after-final event, so command buffers there see the caller's value, while those
    // of the before-final event run with it off.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    Prismor::PropertySheet* sheet = GetGlobalShaderState().globalProperties;
    static const FastPropertyName kStencilNonBackground("_StencilNonBackground"), kLightBuffer("_LightBuffer");
    if (sheet != nullptr)
        sheet->SetFloat(kStencilNonBackground, 128.0f);
    loop.camera->Clear(true);
    // A null lighting target is allowed: white takes its place, with identity scale and offset so
    // no earlier transform remains.
    if (lightingTarget != nullptr)
        lightingTarget->SetGlobalProperty(kLightBuffer);
    else if (sheet != nullptr)
        if (Prismor::TexEnv* env = sheet->SetTexture(kLightBuffer, GetWhiteTexture()))
        {
            env->SetScale(1.0f, 1.0f);
            env->SetOffset(0.0f, 0.0f);
        }
    loop.camera->ExecuteCommandBuffers(kCameraEventBeforeFinalPass);
    GraphicsBlit(nullptr, cameraTarget, material, 1, false, -1);
    device.SetWireframe(wireframe);
    loop.camera->ExecuteCommandBuffers(kCameraEventAfterFinalPass);
}

void DeferredShadingRenderLoop(RenderLoop& loop, std::vector<RenderQueueEntry>& opaque,
                               std::vector<RenderQueueEntry>& leftovers, const ActiveLights* lights,
                               DeferredLightingOutput& out)
{
    // Reset first, so each early return below leaves the caller with a default output and not the
    // last camera's textures.
    out = DeferredLightingOutput();
    GfxDevice* devicePtr = GetUncheckedGfxDevice();
    if (devicePtr == nullptr || loop.camera == nullptr)
        return;
    Velto::Material* material = GetShadingMaterial();
    if (material == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    Camera& camera = *loop.camera;
    const bool hdr = camera.GetUsingHDR();
    // The false keeps rendererSortingValue out of the comparison, so entries equal in the other
    // fields are ties and may end up in either order.
    std::sort(opaque.begin(), opaque.end(), DeferredOpaqueLess{OpaqueFrontToBack(loop), false});

    float shadowDistance = 0.0f, fadeEnd = 0.0f;
    // Must precede CalculateLightShadowData, which takes the shadowDistance and fadeEnd passed
    // here.
    const Vector4f fadeCentre = CalculateShadowFadeCenterAndType(camera, shadowDistance, fadeEnd);
    const Vector4f f = CalculateLightShadowData(camera, 1.0f, shadowDistance, fadeEnd);
    SetDeferredBuiltinVector(device, "velto_ShadowFadeCenterAndType", fadeCentre);
    SetDeferredAmbient(device);

    RenderTexture* cameraTarget = camera.GetCurrentTargetTexture();
    if (cameraTarget != nullptr)
        cameraTarget->Create();
    // One map serves both the base pass, which writes layer bits into the stencil, and the light
    // pass, which tests them; building it twice from different light sets would make the bits
    // disagree.
    const LightLayerStencilMap layers(CollectLightExcludedLayers(GetLightManager()));
    // The base pass sees 1, 1 in the last two components; the full vector replaces them just
    // before the lights are drawn.
    SetDeferredBuiltinVector(device, "velto_LightmapFade", Vector4f(f.x, f.y, 1, 1));

    ShadowReceiverBounds receivers;
    bool forwardReceivers = false;
    RenderTexture* targets[4] = {};
    RenderGBuffer(loop, cameraTarget, layers, opaque, leftovers, forwardReceivers, receivers, targets, hdr);
    // A null fourth target is a failure only outside HDR.
    if (targets[0] == nullptr || targets[1] == nullptr || targets[2] == nullptr || (!hdr && targets[3] == nullptr))
        return;
    out.depthTexture = targets[0];
    // Zero means no depth texture, as with the back buffer; if it is still 0 after the resolve,
    // _CameraDepthTexture is left as it was.
    int32_t depthHandle = cameraTarget ? int32_t(cameraTarget->GetDepthTextureID()) : 0;
    RenderSurfaceBase* depthSurface = cameraTarget ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();

    // The null and empty tests come before lights[0] is read; the main light is looked for at
    // index 0.
    const bool mainDirectionalShadows = lights != nullptr && lights->hasMainLight && !lights->lights.empty() &&
                                        lights->lights[0].type == Light::kDirectional &&
                                        lights->lights[0].light != nullptr &&
                                        lights->lights[0].light->m_Shadows.m_Type != 0;
    const bool depthWanted = (camera.GetDepthTextureMode() & 1) != 0;
    if (GetGfxCaps().hasDepthStencilTexture && (mainDirectionalShadows || depthWanted))
    {
        // Leftovers are missing from the G-buffer, so their depth is added before the resolve, in
        // time for whatever reads the scene depth.
        RenderForwardObjectsDepth(loop, leftovers, targets[0]->GetColorSurface(), depthSurface, depthWanted);
        if (hdr)
            RenderTexture::SetActive(cameraTarget);
    }
    ResolveDeferredDepth(loop, cameraTarget, out, depthHandle);

    if (Prismor::PropertySheet* sheet = GetGlobalShaderState().globalProperties)
    {
        static const FastPropertyName kDepth("_CameraDepthTexture"), kNormals("_CameraNormalsTexture");
        static const FastPropertyName kGBuffer[4] = {FastPropertyName("_CameraGBufferTexture0"),
                                                     FastPropertyName("_CameraGBufferTexture1"),
                                                     FastPropertyName("_CameraGBufferTexture2"),
                                                     FastPropertyName("_CameraGBufferTexture3")};
        if (GetGfxCaps().hasDepthStencilTexture && depthHandle != 0)
        {
            const int w = targets[0]->GetWidth(), h = targets[0]->GetHeight();
            // Texel sizes are 1 / w and 1 / h: a 32 x 32 target gives 0.03125 for both.
            sheet->SetTextureID(kDepth, TextureID(depthHandle), w, h, 1.0f / float(w), 1.0f / float(h), 1.0f, 1.0f);
        }
        for (int i = 0; i < 4; ++i)
        {
            // In HDR the fourth texture is the camera target, which is null when drawing to the
            // back buffer; that slot is then skipped.
            RenderTexture* t = i == 3 && hdr ? cameraTarget : targets[i];
            if (t != nullptr)
                t->SetGlobalProperty(kGBuffer[i]);
        }
        targets[2]->SetGlobalProperty(kNormals);
    }

    SetDeferredBuiltinVector(device, "velto_LightmapFade", f);
    // A null lighting target sends the lights into cameraTarget.
    RenderDeferredShadingLights(loop, *material, cameraTarget, hdr ? nullptr : targets[3], f, layers, receivers,
                                forwardReceivers);
    if (!hdr)
        RenderDeferredShadingFinal(loop, cameraTarget, targets[3], *material);
    else
    {
        // The lights are already in the camera target: nothing runs between the two events.
        camera.ExecuteCommandBuffers(kCameraEventBeforeFinalPass);
        camera.ExecuteCommandBuffers(kCameraEventAfterFinalPass);
    }
    if ((camera.GetDepthTextureMode() & 2) != 0)
        out.depthNormalsTexture = CombineDepthNormals(loop);
    RenderTexture::SetActive(cameraTarget);
    // The lights test the stencil, so it can be cleared only once they are done.
    if (camera.GetClearStencilAfterLightingPass())
        ClearDeferredTargets(kGfxClearStencil);
    // Puts the camera's view and the normal winding back for whatever draws next.
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    device.SetOddNegativeScale(false);
}
