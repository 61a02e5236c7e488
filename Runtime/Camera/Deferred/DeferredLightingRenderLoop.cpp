/*
 * Draws a camera's opaque list in two geometry passes with a light pass in between, and keeps the
 * depth textures other effects read in step. DeferredLightingRenderLoop sorts the list, and the
 * base pass fills a normals texture while writing the camera's depth and stencil. Depth is then
 * completed and, on some renderers, copied, before the lights read normals, depth and stencil.
 * RenderPrePassFinal draws the objects again with the resulting light buffer.
 * DeferredLightingOutput carries the textures on to FinishDeferredRenderLoop and
 * AddQueueToDepthTextures, which must run afterwards and treat a null depth texture as nothing to
 * do.
 */
#include "Runtime/Camera/Deferred/DeferredLightingRenderLoop.h"
#include "Runtime/Camera/RenderLoops/HiddenShaderMaterial.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Culling/CullLights.h"
#include "Runtime/Camera/Deferred/DeferredLightPass.h"
#include "Runtime/Camera/Forward/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DepthPasses.h"
#include "Runtime/Camera/RenderLoops/DrawHelpers.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/SortOrder.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture/GraphicsHelper.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

// Compares key by key and lets a later key decide only while the earlier ones tie. The order puts
// entries that can share state next to each other, which the batching in RenderPrePassFinal
// profits from.
bool DeferredOpaqueLess::operator()(const RenderQueueEntry& a, const RenderQueueEntry& b) const
{
    int c = CompareOrder(a.sortingLayerKey, b.sortingLayerKey);
    if (!c)
        c = CompareOrder(a.queue, b.queue);
    // Only the top eight bits of the float count: the sign and seven exponent bits. Distances of
    // magnitude 0.5 up to 2 therefore share one bucket and 2 up to 8 the next, which gives a rough
    // depth order yet leaves room for the lightmap, batch and material keys to group entries
    // inside a bucket.
    if (!c && sortByDistance)
        c = CompareOrder(FloatAsBits(a.sortDistance) >> 24, FloatAsBits(b.sortDistance) >> 24);
    if (!c)
        c = CompareOrder(a.lightmapIndices, b.lightmapIndices);
    // The operands are swapped, so higher batch keys come first.
    if (!c)
        c = CompareOrder(b.staticBatchKey, a.staticBatchKey);
    if (!c && a.material != b.material)
        c = CompareOrder(InstanceIDOf(a.material), InstanceIDOf(b.material));
    // The exact distance separates entries only once the state keys tie. The swapped operands put
    // the larger sortDistance first.
    if (!c)
        c = CompareFloatOrder(b.sortDistance, a.sortDistance);
    if (!c && useSortingValue)
        c = CompareOrder(b.rendererSortingValue, a.rendererSortingValue);
    // Full ties return false both ways, as std::sort requires of its comparison.
    return c < 0;
}

RenderTexture* CameraSizedTemporary(const RenderLoop& loop, int depthFormat, int colorFormat, uint32_t flags,
                                    const char* name, int readWrite)
{
    // Rounds to the nearest pixel and never goes below 1: a width of 1279.5 gives 1280, and 0.3
    // would give 0 but is raised to 1.
    const int width = std::max(1, int(loop.pixelRect.width + 0.5f));
    const int height = std::max(1, int(loop.pixelRect.height + 0.5f));
    RenderTexture* rt = GetRenderBufferManager().GetTempBuffer(width, height, depthFormat, colorFormat, flags,
                                                               readWrite, 1);
    if (rt == nullptr)
        return nullptr;
    rt->SetName(name);
    rt->SetFilterMode(0);
    rt->Create();
    return rt;
}

// Uses the sRGB curve below 1 and a plain 2.2 power from 1 up, so bright HDR values go on growing;
// both give 1 at 1. For example 0.5 becomes about 0.214 and 2 about 4.59. Negative input takes the
// linear branch, which keeps it out of pow, where a negative base would give NaN.
static float GammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.2f);
}

// Finds the parameter by name on each call. A name that is not a built-in vector changes nothing
// and reports nothing, so a misspelt name shows only as a stale shader value.
void SetDeferredBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    InitBuiltinShaderParamNames();
    int index = -1;
    if (FindBuiltinVectorParam(name, &index) && index >= 0)
        device.GetBuiltinParamValues().SetVectorParam(index, value);
}

// The flags choose which buffers are touched; the colour counts only when they include the colour
// buffer, so the stencil clear in the loop can pass zeros.
static void ClearTarget(int flags, float r, float g, float b, float a)
{
    const float color[4] = {r, g, b, a};
    GraphicsHelper::Clear(flags, color, 0, nullptr, 1.0f);
}

// Without render settings the value already on the device stays. Alpha is passed through
// unconverted.
void SetDeferredAmbient(GfxDevice& device)
{
    if (const RenderSettings* settings = GetRenderSettings())
    {
        ColorRGBA ambient = settings->GetAmbientSkyColor();
        if (GetActiveColorSpace() == 1)
            ambient = ColorRGBA(GammaToLinear(ambient.r), GammaToLinear(ambient.g), GammaToLinear(ambient.b), ambient.a);
        SetDeferredBuiltinVector(device, "velto_Ambient", Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
    }
}

void ClearDeferredTargets(int flags)
{
    ClearTarget(flags, 0, 0, 0, 0);
}

// Returns the normals texture, or null when no temporary could be had, in which case nothing was
// drawn. Later steps rely on the depth and stencil this pass leaves in the camera's own depth
// surface.
RenderTexture* RenderPrePassBase(RenderLoop& loop, RenderTexture* cameraTarget, const LightLayerStencilMap& layers,
                                 std::vector<RenderQueueEntry>& opaque, std::vector<RenderQueueEntry>& leftovers,
                                 bool& forwardReceivers, ShadowReceiverBounds& receivers)
{
    GfxDevice& device = *GetGfxDevice();
    device.SetOddNegativeScale(false);
    const DeviceStencilState* stencil = CreateDeferredBaseStencil(device);

    // Asks for no depth buffer of its own, because the pass is bound together with the camera's
    // depth surface below.
    RenderTexture* normals = CameraSizedTemporary(loop, 0, 0, 0, "Deferred NormalsSpec", RenderBufferManager::kReadWriteLinear);
    if (normals == nullptr)
        return nullptr;
    RenderSurfaceBase* colors[1] = {normals->GetColorSurface()};
    RenderSurfaceBase* depth = cameraTarget ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
    // Cleared at once; not marked as discarded, which this device applies when the surface is
    // next unbound (the light pass still reads it).
    RenderTexture::SetActiveSurfaces(1, colors, depth, normals, 0, -1, 0);
    // A camera that does not clear keeps its existing depth and stencil; the normals are new for
    // this frame, so their colour is cleared in either case.
    ClearDeferredTargets(loop.camera->GetClearFlags() == Camera::kDontClear ? kGfxClearColor : kGfxClearAll);
    SetBuiltinRenderTarget(loop, kBuiltinTargetNormalsSpec, normals);
    static const DeferredBasePassRules kRules{kRenderPathPrePass, Prismor::kLightModePrePassBase, false};
    WalkDeferredBasePass(loop, kRules, stencil, layers, opaque, leftovers, forwardReceivers, receivers);
    return normals;
}

// Gives the light pass a copy of the scene depth on the OpenGL ES 3 and OpenGL core renderers. On
// another renderer, or when no temporary is available, out and depthHandle keep the values the
// caller put there.
void ResolveDeferredDepth(RenderLoop& loop, RenderTexture* cameraTarget, DeferredLightingOutput& out,
                          int32_t& depthHandle)
{
    GfxDevice& device = *GetGfxDevice();
    const int renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return;
    // The copy takes the camera target's depth format.
    RenderTexture* depth =
        CameraSizedTemporary(loop, cameraTarget ? cameraTarget->GetDepthFormat() : 2, 1, 4, "Deferred Depth", RenderBufferManager::kReadWriteLinear);
    if (depth == nullptr)
        return;
    SetBuiltinRenderTarget(loop, kBuiltinTargetDeferredDepth, depth);
    device.ResolveDepthIntoTexture(depth->GetColorSurface(), depth->GetDepthSurface());
    // From here on the copy replaces the normals texture as the depth texture, and the produced
    // flag tells AddQueueToDepthTextures that it can be bound as it stands.
    out.depthTexture = depth;
    depthHandle = int32_t(depth->GetTextureID());
    out.depthTextureProduced = true;
}

// Draws the base pass objects a second time into a texture with its own depth buffer, for the
// OpenGL ES 2 renderer. Entries are drawn one by one without batching, so fade, pass and world
// matrix have to be set before each Render call.
RenderTexture* RenderBasePassDepth(RenderLoop& loop, const std::vector<RenderQueueEntry>& opaque)
{
    GfxDevice& device = *GetGfxDevice();
    RenderTexture* depth = CameraSizedTemporary(loop, 2, 1, 0, "Deferred BasePassDepth", RenderBufferManager::kReadWriteLinear);
    if (depth == nullptr)
        return nullptr;
    RenderTexture::SetActive(depth);
    SetBuiltinRenderTarget(loop, kBuiltinTargetBasePassDepth, depth);
    ClearTarget(kGfxClearAll, 0, 0, 0, 0);
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    const GlobalShaderState& global = GetGlobalShaderState();
    for (const RenderQueueEntry& entry : opaque)
    {
        const Prismor::ShaderData* data = entry.shader ? entry.shader->GetShaderData() : nullptr;
        if (data == nullptr || entry.renderer == nullptr || entry.transform == nullptr || entry.material == nullptr)
            continue;
        const int subShader = data->pathSubShader[kRenderPathPrePass];
        const Prismor::SubShader* sub = DeferredSubShader(entry, subShader);
        // Entries that do not resolve to a pre-pass sub-shader are skipped here.
        if (sub == nullptr)
            continue;
        SetObjectLODFade(device, entry.lodFade);
        for (size_t p = 0; p < sub->passes.size(); ++p)
        {
            if (sub->passes[p]->state.lightMode != Prismor::kLightModePrePassBase)
                continue;
            const ShaderChannelBindings* channels = entry.material->SetPassWithShader(int(p), entry.shader, global, subShader);
            if (channels == nullptr)
                continue;
            SetDeviceWorldMatrixAndType(device, entry.transform->worldMatrix, entry.transform->transformType);
            entry.renderer->Render(entry.subsetIndex, *channels);
        }
    }
    return depth;
}

// Adds the depth of objects that the base pass did not draw. With allObjects false only shadow
// receivers whose shader has a shadow caster pass are drawn, which is enough when the depth serves
// shadows alone.
void RenderForwardObjectsDepth(RenderLoop& loop, const std::vector<RenderQueueEntry>& leftovers,
                               RenderSurfaceBase* color, RenderSurfaceBase* depth, bool allObjects)
{
    if (leftovers.empty())
        return;
    std::vector<RenderQueueEntry> receivers;
    // Points at the caller's list, so entries are copied only when they have to be filtered.
    const std::vector<RenderQueueEntry>* list = &leftovers;
    if (!allObjects)
    {
        for (const RenderQueueEntry& entry : leftovers)
        {
            const Prismor::ShaderData* data = entry.shader ? entry.shader->GetShaderData() : nullptr;
            if (entry.renderer != nullptr && entry.renderer->m_ReceiveShadows && data != nullptr &&
                entry.shader->GetShadowCasterPass() != nullptr)
                receivers.push_back(entry);
        }
        if (receivers.empty())
            return;
        list = &receivers;
    }
    GfxDevice& device = *GetGfxDevice();
    RenderSurfaceBase* colors[1] = {color};
    // Nothing is cleared here: the new depth must add to what the base pass wrote.
    GraphicsHelper::SetRenderTargets(device, 1, colors, depth, 0, -1, 0);
    RenderDepthPassForQueue(*loop.camera, *list, loop.replacementShader, loop.replacementTag, false,
                            GetGlobalShaderState());
    // Returns the bias to zero so that the light and final passes do not inherit one from the
    // depth pass.
    device.SetGlobalDepthBias(0.0f, 0.0f);
}

// Returns null when the shader, material or temporary is missing. It can leave its own target
// bound, so the caller must bind the camera target again.
RenderTexture* CombineDepthNormals(RenderLoop& loop)
{
    // Kept across frames. A failed attempt leaves it null, so the next call tries again.
    static Velto::Material* s_Material = nullptr;
    if (s_Material == nullptr)
    {
        Shader* shader = FindShaderOrBuiltin("Hidden/Internal-CombineDepthNormals");
        if (shader == nullptr)
            return nullptr;
        s_Material = Velto::Material::CreateMaterial(shader, 61);
        if (s_Material == nullptr)
            return nullptr;
    }
    RenderTexture* target = CameraSizedTemporary(loop, 0, 0, 0, "Camera DepthNormals", RenderBufferManager::kReadWriteLinear);
    if (target == nullptr)
        return nullptr;
    RenderTexture::SetActive(target);
    ClearTarget(kGfxClearColor, 0.5f, 0.5f, 1.0f, 1.0f);
    GraphicsBlit(nullptr, target, *s_Material, 0, false, -1);
    // Published twice: as a built-in render target and as a global texture that shaders can read
    // by name.
    SetBuiltinRenderTarget(loop, kBuiltinTargetDepthNormals, target);
    target->SetGlobalProperty(FastPropertyName("_CameraDepthNormalsTexture"));
    return target;
}

// Draws the opaque list again in the same order, reading the light buffer, and merges neighbouring
// entries into batches. Any device state that differs between entries has to change after a flush,
// otherwise queued draws would pick up the new state.
void RenderPrePassFinal(RenderLoop& loop, RenderTexture* cameraTarget, RenderTexture* lightBuffer,
                        std::vector<RenderQueueEntry>& opaque, bool hdr)
{
    GfxDevice& device = *GetGfxDevice();
    device.SetOddNegativeScale(false);
    RenderTexture::SetActive(cameraTarget);
    loop.camera->Clear(true);
    static const FastPropertyName kLightBuffer("_LightBuffer");
    if (lightBuffer != nullptr)
        lightBuffer->SetGlobalProperty(kLightBuffer);
    else if (Prismor::PropertySheet* sheet = GetGlobalShaderState().globalProperties)
    {
        // Stands for a buffer that no light has touched: black where lights are added (HDR), white
        // where they are multiplied.
        Texture2D* fallback = hdr ? GetBlackTexture() : GetWhiteTexture();
        if (Prismor::TexEnv* env = sheet->SetTexture(kLightBuffer, fallback))
        {
            // The property may still hold another texture's scale and offset, so both go back to
            // identity.
            env->SetScale(1.0f, 1.0f);
            env->SetOffset(0.0f, 0.0f);
        }
    }
    loop.camera->ExecuteCommandBuffers(kCameraEventBeforeFinalPass);
    const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
    if (lightmapSettings != nullptr)
        SetLightmapDecodeValues(device, *lightmapSettings);
    // Set after the command buffers, which may have changed the view.
    device.SetViewMatrix(loop.worldToCamera.GetPtr());

    // Declared before the two state objects that refer to it, so it is destroyed after them.
    BatchRenderer batch;
    LightmapScaleOffsetState lightmapST(batch);
    SphericalHarmonicsState shState(batch);
    const RenderSettings* settings = GetRenderSettings();
    static const SphericalHarmonicsL2 s_NoSH;
    const SphericalHarmonicsL2& ambient = settings ? settings->GetFinalAmbientProbe() : s_NoSH;
    const bool useProbes = GetLightProbeAvailability().hasPositions;
    const GlobalShaderState& global = GetGlobalShaderState();
    ForwardDrawStateKey previous;
    bool havePrevious = false;
    int lastPass = -1;
    const ShaderChannelBindings* channels = nullptr;
    for (RenderQueueEntry& entry : opaque)
    {
        if (entry.renderer == nullptr || entry.transform == nullptr || entry.material == nullptr)
            continue;
        const int subShader = DeferredPathSubShader(entry, kRenderPathPrePass);
        const Prismor::SubShader* sub = DeferredSubShader(entry, subShader);
        if (sub == nullptr)
            continue;
        const ForwardDrawStateKey key = DeferredBatchKey(entry, subShader);
        // Starts a new run when the shared state differs. The LOD fade is set only here, so
        // entries with different fades must also differ in their key. Setting lastPass to -1 makes
        // the next matching pass bind again even if its index is the same.
        if (!havePrevious || !BatchStateSharedFieldsMatch(key, previous))
        {
            batch.Flush();
            previous = key;
            havePrevious = true;
            SetObjectLODFade(device, entry.lodFade);
            lastPass = -1;
        }
        // Lightmap placement and probe belong to the single renderer, so they are set for each
        // entry, also within a run.
        lightmapST.Set(entry.lightmapIndices, *entry.renderer, entry.staticBatchKey != 0);
        SphericalHarmonicsL2 sh;
        GetRendererAmbientProbe(*entry.renderer, entry.transform->worldAABB, ambient, useProbes, sh);
        shState.Set(sh);
        for (size_t p = 0; p < sub->passes.size(); ++p)
        {
            if (sub->passes[p]->state.lightMode != Prismor::kLightModePrePassFinal)
                continue;
            // With one final pass, later entries of a run join the batch without rebinding. With
            // two, say passes 2 and 3, two entries bind 2, 3, 2, 3, so each draw gets a batch of
            // its own.
            if (int(p) != lastPass)
            {
                batch.Flush();
                lastPass = int(p);
                // Two indices are packed in one value: 0x00010002 gives 2 from the low half and 1
                // from the high half.
                if (lightmapSettings != nullptr)
                    SetupObjectLightmaps(device, *lightmapSettings, uint16_t(entry.lightmapIndices & 0xFFFFu),
                                         uint16_t(entry.lightmapIndices >> 16));
                channels = entry.material->SetPassWithShader(int(p), entry.shader, global, subShader);
                // channels stays null after a failure, so the following entries of the run skip
                // this pass as well, and the failure is reported once per bind attempt.
                if (channels == nullptr)
                    ReportPassFailure(*entry.shader, subShader, int(p));
            }
            if (channels != nullptr)
                AddEntryToBatch(batch, entry, channels);
        }
    }
    // Draws what is still queued, before the camera event's command buffers run.
    batch.Flush();
    loop.camera->ExecuteCommandBuffers(kCameraEventAfterFinalPass);
}

void DeferredLightingRenderLoop(RenderLoop& loop, std::vector<RenderQueueEntry>& opaque,
                                std::vector<RenderQueueEntry>& leftovers, const ActiveLights* lights,
                                DeferredLightingOutput& out)
{
    // Reset first, so that each early return leaves null textures instead of those of an earlier
    // frame.
    out = DeferredLightingOutput();
    GfxDevice* devicePtr = GetUncheckedGfxDevice();
    if (devicePtr == nullptr || loop.camera == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    Camera& camera = *loop.camera;
    // Sorted before the base pass, since both geometry passes walk the list in this order.
    std::sort(opaque.begin(), opaque.end(), DeferredOpaqueLess{OpaqueFrontToBack(loop), true});

    float shadowDistance = 0.0f, fadeEnd = 0.0f;
    // Also fills shadowDistance and fadeEnd, which the next call needs.
    const Vector4f fade = CalculateShadowFadeCenterAndType(camera, shadowDistance, fadeEnd);
    const Vector4f lightShadow = CalculateLightShadowData(camera, 1.0f, shadowDistance, fadeEnd);
    SetDeferredBuiltinVector(device, "velto_LightmapFade", lightShadow);
    SetDeferredBuiltinVector(device, "velto_ShadowFadeCenterAndType", fade);

    SetDeferredAmbient(device);

    RenderTexture* cameraTarget = camera.GetCurrentTargetTexture();
    // The target's surfaces and depth handle are read below, so it has to exist first.
    if (cameraTarget != nullptr)
        cameraTarget->Create();
    // One map serves both the base pass, which writes layer bits to the stencil, and the light
    // pass, which tests them; the two must agree.
    const LightLayerStencilMap layers(CollectLightExcludedLayers(GetLightManager()));

    ShadowReceiverBounds receivers;
    bool forwardReceivers = false;
    RenderTexture* normals = RenderPrePassBase(loop, cameraTarget, layers, opaque, leftovers, forwardReceivers, receivers);
    if (normals == nullptr)
        return;
    // Holds the normals texture until a real depth texture is made. While depthTextureProduced is
    // false, later depth passes pair this colour surface with the camera's depth.
    out.depthTexture = normals;
    int32_t depthHandle = cameraTarget ? int32_t(cameraTarget->GetDepthTextureID()) : 0;
    RenderSurfaceBase* depthColor = normals->GetColorSurface();
    RenderSurfaceBase* depthSurface = cameraTarget ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
    // If the extra pass yields a texture, the forward objects' depth below goes into it too,
    // because both surfaces are switched along with the handle. Otherwise the camera's depth stays
    // in use.
    if (device.GetRenderer() == kGfxRendererOpenGLES20)
    {
        if (RenderTexture* baseDepth = RenderBasePassDepth(loop, opaque))
        {
            out.depthTexture = baseDepth;
            depthHandle = int32_t(baseDepth->GetTextureID());
            depthColor = baseDepth->GetColorSurface();
            depthSurface = baseDepth->GetDepthSurface();
            out.depthTextureProduced = true;
        }
    }

    // The main light is read from the front of the list, so the list must not be empty and its
    // first light must be directional, with shadows turned on.
    const bool mainDirectionalShadows = lights != nullptr && lights->hasMainLight && !lights->lights.empty() &&
                                        lights->lights[0].type == Light::kDirectional &&
                                        lights->lights[0].light != nullptr &&
                                        lights->lights[0].light->m_Shadows.m_Type != 0;
    const bool depthWanted = (camera.GetDepthTextureMode() & 1) != 0;
    // Has to come before the depth is resolved, or the copy would lack the forward objects. A
    // camera that wants a depth texture gets every leftover; shadows alone need just the
    // receivers.
    if (GetGfxCaps().hasDepthStencilTexture && (mainDirectionalShadows || depthWanted))
        RenderForwardObjectsDepth(loop, leftovers, depthColor, depthSurface, depthWanted);
    if (device.GetRenderer() == kGfxRendererOpenGLES3x || device.GetRenderer() == kGfxRendererOpenGLCore)
        ResolveDeferredDepth(loop, cameraTarget, out, depthHandle);

    RenderTexture* lightBuffer = RenderDeferredLights(loop, cameraTarget, depthHandle, normals, lightShadow, layers,
                                                      receivers, forwardReceivers);
    // The light pass tests the stencil, so it can be cleared only afterwards.
    if (camera.GetClearStencilAfterLightingPass())
        ClearTarget(kGfxClearStencil, 0, 0, 0, 0);

    RenderPrePassFinal(loop, cameraTarget, lightBuffer, opaque, camera.GetUsingHDR());
    if ((camera.GetDepthTextureMode() & 2) != 0)
    {
        out.depthNormalsTexture = CombineDepthNormals(loop);
        // CombineDepthNormals binds its own texture; what is drawn next belongs in the camera
        // target.
        RenderTexture::SetActive(cameraTarget, 0, -1);
    }
    // Leaves the camera's view and a plain winding state for whatever draws next.
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    device.SetOddNegativeScale(false);
}

// The two textures are handled independently: skipDepth holds back only the depth pass. With
// skipDepth set, a depth texture mode of 2 or 3 still draws into the depth-normals texture, while
// mode 1 draws nothing.
void AddQueueToDepthTextures(RenderLoop& loop, const DeferredLightingOutput& out,
                             const std::vector<RenderQueueEntry>& list, bool skipDepth, bool fromFinish)
{
    if (out.depthTexture == nullptr || list.empty() || loop.camera == nullptr)
        return;
    Camera& camera = *loop.camera;
    RenderTexture* cameraTarget = camera.GetCurrentTargetTexture();
    RenderSurfaceBase* targetDepth = cameraTarget ? cameraTarget->GetDepthSurface() : nullptr;
    const uint32_t setupFlags = fromFinish ? Camera::kRenderFlagSetRenderTarget
                                           : Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagAlternateFilterTarget;
    if (GetRenderTextureCaps().nativeDepthTextures && !skipDepth && (camera.GetDepthTextureMode() & 1) != 0)
    {
        // A produced texture is bound whole; otherwise its colour surface is paired with the
        // camera's depth.
        if (out.depthTextureProduced)
            RenderTexture::SetActive(out.depthTexture);
        else
        {
            RenderSurfaceBase* colors[1] = {out.depthTexture->GetColorSurface()};
            RenderTexture::SetActiveSurfaces(1, colors, targetDepth, out.depthTexture, 0, -1, 0);
        }
        RenderDepthPassForQueue(camera, list, loop.replacementShader, loop.replacementTag, false,
                                GetGlobalShaderState());
        // Both passes change the bound targets and camera state, so each is followed by a new
        // camera setup.
        camera.SetupRender(nullptr, setupFlags);
    }
    if (out.depthNormalsTexture != nullptr && (camera.GetDepthTextureMode() & 2) != 0)
        if (Shader* replacement = FindShaderOrBuiltin("Hidden/Camera-DepthNormalTexture"))
        {
            // Shares the camera's depth surface, so the objects are drawn against the depth of the
            // scene.
            RenderSurfaceBase* colors[1] = {out.depthNormalsTexture->GetColorSurface()};
            RenderTexture::SetActiveSurfaces(1, colors, targetDepth, out.depthNormalsTexture, 0, -1, 0);
            RenderReplacementPassForQueue(camera, list, *replacement, "RenderType", GetGlobalShaderState());
            camera.SetupRender(nullptr, setupFlags);
        }
}

// Does nothing for an empty list. Fog is turned off only around the forward draw and the texture
// update.
void FinishDeferredRenderLoop(RenderLoop& loop, int renderingPath, std::vector<RenderQueueEntry>& leftovers,
                              const DeferredLightingOutput& out)
{
    if (leftovers.empty())
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    const bool fogOff = renderingPath == 3 && device != nullptr;
    // Read before fog is disabled, so that it can be put back at the end.
    const GfxFogParams fog = device ? device->GetFogParams() : GfxFogParams();
    if (fogOff)
        device->DisableFog();
    // The deferred passes already cleared the target: the forward walk must not clear it again.
    ForwardRenderLoop(loop, leftovers, true, false);
    // The depth pass is skipped here, so the leftovers join only the depth-normals texture.
    AddQueueToDepthTextures(loop, out, leftovers, true, true);
    // Fog that was already off stays off.
    if (fogOff && fog.fogMode > 0)
        device->EnableFog(fog);
}
