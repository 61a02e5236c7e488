// One camera's frame around the render loop: the guarded cull, the render sequence, the device
// set-up and per-camera shader values, clears and the skybox step, depth textures, and renders
// made outside the camera registry's loop.

#include <algorithm>
#include <cmath>
#include <memory>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraDebugOverlay.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/FlaresAndHalos/FlareLayer.h"
#include "Runtime/Camera/FlaresAndHalos/FlareManager.h"
#include "Runtime/Camera/RenderLoops/CommandBufferExecution.h"
#include "Runtime/Camera/RenderLoops/DepthPasses.h"
#include "Runtime/Camera/RenderLoops/GrabPass.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FrameShaderParams.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTexture/GraphicsHelper.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Cameras inside Camera::Render, counting a render nested in another's (a probe or a helper
// camera drawn from an image filter).
int g_CamerasRendering = 0;

// Tied to scope so that the count drops again on each way out of Camera::Render, early returns
// included. Render reads it to tell an outermost render from a nested one.
struct CameraRenderingScope
{
    CameraRenderingScope() { ++g_CamerasRendering; }
    ~CameraRenderingScope() { --g_CamerasRendering; }
};

Prismor::PropertySheet* GlobalSheet()
{
    return GetGlobalShaderState().globalProperties;
}

enum ScriptCallback { kFirePreCull, kFirePreRender, kFirePostRender };

// The script-side camera callbacks; nothing without a scripting manager.
void FireScriptCallback(ScriptCallback which, Camera& camera)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return;
    CommonScriptingClasses& common = manager->GetCommonClasses();
    ScriptingMethodPtr method = which == kFirePreCull     ? common.camera_FireOnPreCull
                                : which == kFirePreRender ? common.camera_FireOnPreRender
                                                          : common.camera_FireOnPostRender;
    if (method != nullptr)
        InvokeStaticWithObjectArgument(method, &camera);
}

void SendCameraMessage(Camera& camera, const MessageIdentifier& message)
{
    // A camera without a game object has no receivers, so the message is dropped.
    if (GameObject* go = camera.GetGameObjectPtr())
    {
        MessageData data;
        go->SendEngineMessage(message, data);
    }
}

// Turns a movement per frame into a speed: a delta of 0.02 s gives 50. For a delta of 1e-5 or
// less, or without a time manager, it returns 1, so a paused game does not divide by zero.
float InverseDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time ? time->activeTime.deltaTime : 0.0f;
    return delta <= 1e-5f ? 1.0f : 1.0f / delta;
}

int BuiltinMatrix(const char* name)
{
    InitBuiltinShaderParamNames();
    // Starts at -1, the value SetVector and SetMatrix take to mean that the parameter does not
    // exist and skip.
    int index = -1;
    FindBuiltinMatrixParam(name, &index);
    return index;
}

void SetVector(BuiltinShaderParamValues& values, int index, const Vector4f& v)
{
    if (index >= 0)
        values.SetVectorParam(index, v);
}

void SetMatrix(BuiltinShaderParamValues& values, int index, const Matrix4x4f& m)
{
    if (index >= 0)
        values.SetMatrixParam(index, m);
}

// 0 without quality settings.
int CurrentAntiAliasing()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetLevelCount() > 0 ? quality->GetCurrent().antiAliasing : 0;
}

// Looks the target up by ID as a plain Object and checks its class before the cast, so a destroyed
// texture or an object of another class gives null. Callers read null as no target texture.
RenderTexture* ResolveTargetTexture(const Camera& camera)
{
    Object* target = PPtr<Object>(camera.GetTargetTexture().GetInstanceID()).Get();
    return target && target->IsDerivedFrom(RenderTexture::kClassID) ? static_cast<RenderTexture*>(target) : nullptr;
}

bool DeviceSupportsDepthTextures()
{
    // The device is tested first, and the capability table is only consulted when one exists.
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr && GetGfxCaps().hasRenderToTexture &&
           GetGfxCaps().supportsRenderTextureFormat[kRTFormatDepth];
}

// Takes the pointer by reference and nulls it, so releasing the same member again later in the
// frame does nothing.
void ReleaseTemporary(RenderTexture*& texture)
{
    if (texture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(texture);
    texture = nullptr;
}

// The device state a render outside the registry loop changes and puts back.
struct SavedRenderState
{
    explicit SavedRenderState(GfxDevice& device)
        : viewport(device.GetViewport()), sRGBWrite(device.GetSRGBWrite()),
          world(device.GetWorldMatrix()), view(device.GetViewMatrix()), projection(device.GetProjectionMatrix())
    {
        // By identifier: the render may destroy the texture.
        if (RenderTexture* active = RenderTexture::GetActive())
            targetID = active->GetInstanceID();
        // Stays 0 when there is no registry or no current camera, and Restore then makes no camera
        // current.
        if (CameraRegistry* registry = FindCameraRegistry())
            if (Camera* current = registry->GetCurrentCamera())
                cameraID = current->GetInstanceID();
    }
    // Order matters. The earlier camera's SetupRender brings back its keywords and shader values
    // but also writes its own matrices to the device, so the saved target, viewport and matrices
    // are put back after it. Otherwise custom matrices set before the render would be lost.
    void Restore(GfxDevice& device) const
    {
        Camera* camera = PPtr<Camera>(cameraID).Get();
        GetCameraRegistry().SetCurrentCamera(camera);
        // Flags of 0 mean that SetupRender neither binds a target nor prepares image filters; the
        // target is restored separately below.
        if (camera != nullptr)
            camera->SetupRender(nullptr, 0);
        RenderTexture::SetActive(PPtr<RenderTexture>(targetID).Get());
        device.SetSRGBWrite(sRGBWrite);
        device.SetViewport(viewport);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view.GetPtr());
        device.SetWorldMatrix(world.GetPtr());
    }
    RectInt viewport;
    int32_t targetID = 0;
    bool sRGBWrite;
    Matrix4x4f world, view, projection;
    int32_t cameraID = 0;
};

// A camera draws lens flares only while its game object has an enabled flare layer.
void RenderFlares(Camera& camera)
{
    if (FindEnabledFlareLayer(camera))
        GetFlareManager().RenderFlares();
}
// The camera's step of the GUI-layer module; empty while it is not part of the engine.
void (*g_RenderGUILayer)(Camera&) = nullptr;
void RenderGUILayer(Camera& camera)
{
    if (g_RenderGUILayer)
        g_RenderGUILayer(camera);
}
// The temporaries the command buffers of the shadowed lights obtained this frame.
void ReleaseShadowedLightCommandBufferTemporaries(ActiveLights& lights)
{
    for (ActiveLight& active : lights.lights)
        if (active.shadowedLight != nullptr && active.light != nullptr)
            active.light->GetCommandBuffers().ReleaseTemporaries();
}
} // namespace

// Passing null turns the step off again, since RenderGUILayer tests the pointer before each call.
void SetRenderGUILayerFunction(void (*render)(Camera& camera))
{
    g_RenderGUILayer = render;
}

// ---------------------------------------------------------------------------------------------
// Culling

void Camera::CullWithOwnSettings(CameraCullingResults& results)
{
    // The request carries no kCullDisabled, so CustomCull refuses a disabled camera, and no
    // replacement shader, so the camera's own one applies.
    CameraCullingRequest request;
    request.camera = this;
    request.flags = CameraCullingRequest::kCullLights | (m_OcclusionCulling ? CameraCullingRequest::kOcclusionCulling : 0);
    CustomCull(request, results);
}

// Sends the pre-cull callbacks, settles which replacement shader and tag the frame uses, then
// culls. It returns without touching the results when the camera is already culling, has an
// invalid set-up, or is disabled and the request does not allow that. Render checks
// results.complete before it draws.
void Camera::CustomCull(const CameraCullingRequest& request, CameraCullingResults& results)
{
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    SendCameraMessage(*this, kOnPreCull);
    FireScriptCallback(kFirePreCull, *this);
    // A pre-cull callback may have disabled the camera.
    GameObject* go = GetGameObjectPtr();
    // Asked after the callbacks, since they can change the answer. With kCullDisabled, used by
    // standalone and cube map renders, neither the enabled state nor the game object's activity
    // matters.
    if (!(request.flags & CameraCullingRequest::kCullDisabled) && !(go && go->IsActive() && GetEnabled()))
        return;

    m_IsCulling = true;
    // A shader given in the request wins over the one stored by SetReplacementShader, and brings
    // its own tag along; the two sources are not mixed.
    if (request.replacementShader != nullptr)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTag = request.replacementTag;
    }
    else
    {
        results.replacementShader = PPtr<Shader>(m_ReplacementShader).Get();
        // The tag is -1 when there is no replacement shader or its tag string is empty.
        results.replacementTag = results.replacementShader && !m_ReplacementTag.empty()
                                     ? Prismor::GetTagID(m_ReplacementTag)
                                     : -1;
    }
    Cull(results);
    m_IsCulling = false;
}

// Kept by instance ID, so a shader that is destroyed later resolves to null in CustomCull and the
// camera draws normally again. A null shader clears the replacement, and a null tag is stored as
// an empty string.
void Camera::SetReplacementShader(Shader* shader, const char* tag)
{
    m_ReplacementShader = shader ? shader->GetInstanceID() : 0;
    m_ReplacementTag = tag ? tag : "";
}

// ---------------------------------------------------------------------------------------------
// Settings the frame decides on

bool Camera::IsValidToRender() const
{
    // The viewport is in fractions of the target. One that lies fully outside 0 to 1 shows
    // nothing: x = -0.5 with width 0.4 ends at -0.1 and is refused, while x = -0.5 with width 0.6
    // still shows a strip.
    const Rectf& v = m_NormalizedViewPortRect;
    if (v.width <= 1e-5f || v.height <= 1e-5f)
        return false;
    if (v.x >= 1.0f || v.x + v.width <= 0.0f || v.y >= 1.0f || v.y + v.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    // A perspective projection divides by depth, so its near plane must lie in front of the
    // camera. An orthographic camera may have a near plane at zero or behind it.
    if (!m_Orthographic && m_NearClip <= 0.0f)
        return false;
    // A size or angle of practically zero gives a projection that cannot be inverted, and
    // SetCameraShaderParams needs the inverse.
    if (std::fabs(m_Orthographic ? m_OrthographicSize : m_FieldOfView) < 1e-6f)
        return false;
    return true;
}

// Gives the path that is really used, which can differ from m_RenderingPath. A setting of -1 takes
// the player settings' path, or 1 without them. Paths 2 and 3, the deferred ones, fall back to 1
// when the device, the projection or the render texture state rules them out; other values pass
// through unchanged.
int Camera::CalculateRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == -1)
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        path = settings ? settings->GetMobileRenderingPath() : 1;
    }
    if (path != 2 && path != 3)
        return path;
    const GfxCaps& caps = GetGfxCaps();
    const bool supported = path == 2 ? caps.supportsDeferredLighting : caps.supportsDeferredShading;
    const Matrix4x4f& projection = GetProjectionMatrix();
    // Entries in columns 0 and 1 of row 2 make depth depend on x and y, as a tilted near plane
    // does. Such a projection is kept off the deferred paths.
    const bool oblique = projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f;
    if (supported && !m_Orthographic && RenderTexture::IsEnabled() && !oblique)
        return path;
    return 1;
}

// HDR needs the camera's setting and a device that supports the HDR format. Antialiasing in the
// quality settings then rules it out on the forward path but not on paths 2 and 3: with 4 samples,
// path 1 gives false and path 3 gives true.
bool Camera::CalculateUsingHDR() const
{
    if (!m_HDR)
        return false;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !GetGfxCaps().supportsRenderTextureFormat[device->GetDefaultHDRRTFormat()])
        return false;
    const int path = CalculateRenderingPath();
    const int antiAliasing = CurrentAntiAliasing();
    return antiAliasing == 0 || path == 2 || path == 3;
}

// Tests the two obstacles separately, so a camera can get both warnings. It changes nothing;
// CalculateUsingHDR makes the decision.
void Camera::CheckHDRSupport() const
{
    const int antiAliasing = CurrentAntiAliasing();
    if (antiAliasing > 0 && CalculateRenderingPath() == 1)
        WarningStringObject("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera "
                            "will render without HDR buffers. Disable Antialiasing in the Quality settings if you want "
                            "to use HDR.",
                            GetInstanceID());
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !GetGfxCaps().supportsRenderTextureFormat[device->GetDefaultHDRRTFormat()])
        WarningStringObject("HDR RenderTexture format is not supported on this platform. This camera will render "
                            "without HDR buffers.",
                            GetInstanceID());
}

// The same two projection entries as in CalculateRenderingPath are tested here, so a camera with a
// tilted near plane gets no screen-space shadows.
bool Camera::NeedsScreenSpaceShadows() const
{
    const Matrix4x4f& projection = GetProjectionMatrix();
    return AreShadowsAvailable(true) && projection.Get(2, 0) == 0.0f && projection.Get(2, 1) == 0.0f;
}

// Shadows never reach past the far plane: with a quality distance of 150, a far plane of 1000
// gives 150 and one of 50 gives 50. Without a quality level the far plane itself is the limit.
float Camera::GetShadowDistance() const
{
    QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetLevelCount() == 0)
        return m_FarClip;
    return std::min(m_FarClip, quality->GetShadowDistance());
}

// The camera's rectangle applies only on its final target. While the scene goes into another
// texture, such as an image filter target, drawing covers that texture from corner to corner.
Rectf Camera::GetTargetViewport() const
{
    RenderTexture* target = m_CurrentTargetTexture;
    if (target == nullptr || target == ResolveTargetTexture(*this))
        return GetPixelRect();
    return Rectf(0, 0, (float)target->GetWidth(), (float)target->GetHeight());
}

// ---------------------------------------------------------------------------------------------
// The frame

void Camera::Render(CameraCullingResults& results, Prismor::PropertySheet* sheet, uint32_t flags)
{
    // Results that are not marked complete come from a cull that did not go through, so nothing is
    // drawn from them.
    if (!IsValidToRender() || !results.complete)
        return;
    // Reached when one of the camera's own callbacks renders it again. A second pass would
    // overwrite the targets and temporaries the first is still using.
    if (m_IsRendering)
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camera.CopyFrom) if you wish to do this.",
                            GetInstanceID());
        return;
    }
    if (sheet == nullptr)
        sheet = GlobalSheet();
    // Shaders scheduled for the default switch change before a camera draws; not under another
    // camera's drawing, which may still hold their passes.
    if (g_CamerasRendering == 0)
        Shader::ApplyScheduledChanges();
    // Made only after the count was tested above; made earlier, it would count this camera too and
    // the scheduled shader changes would never be applied here.
    CameraRenderingScope rendering;
    GfxDevice* device = GetUncheckedGfxDevice();
    // Opens a frame but does not close it. StandaloneRender and RenderToCubemap therefore open
    // their own beforehand, so that they know whether to end it.
    if (device != nullptr && !device->IsInsideFrame())
        device->BeginFrame();
    m_IsRendering = true;

    const Vector3f position = GetPosition();
    // Movement since this camera last rendered, divided by the frame's delta time. From x = 1 to x
    // = 1.5 at 0.02 s gives 25 units per second.
    m_Velocity = (position - m_LastPosition) * InverseDeltaTime();
    m_LastPosition = position;
    GetCameraRegistry().SetCurrentCamera(this);
    GlobalCallbacks::Get().beforeCameraRender.Invoke(*this);
    if (!(flags & kRenderFlagNoScriptCallbacks))
    {
        SendCameraMessage(*this, kOnPreRender);
        FireScriptCallback(kFirePreRender, *this);
    }

    // Comes before the main set-up because the depth passes bind their own targets and run
    // SetupRender themselves. The call below then establishes the state the scene is drawn with.
    RenderDepthTextures(results);
    SetupRender(sheet, flags | kRenderFlagPrepareImageFilters);
    DoRender(results, nullptr, flags);

    // Asked again after the scene, because a script callback may have disabled the camera in the
    // meantime. A standalone render goes on regardless, since it may draw a disabled camera.
    if ((flags & kRenderFlagStandalone) || GetEnabled())
    {
        // With a replacement shader, flares and OnRenderObject drawing are left out; the image
        // filters still run.
        if (results.replacementShader == nullptr)
        {
            RenderFlares(*this);
            GetCameraRegistry().InvokeOnRenderObject();
        }
        RenderImageFilters(false);
    }
    // The filter chain has ended, so the current target goes back from a filter texture to the
    // camera's own one, or to null without one. The lookup is by ID, as a script may have
    // destroyed the texture.
    m_CurrentTargetTexture = ResolveTargetTexture(*this);
    m_IsRendering = false;
    if ((flags & kRenderFlagStandalone) || GetEnabled())
    {
        if (!(flags & kRenderFlagNoScriptCallbacks))
            RenderGUILayer(*this);
        ExecuteCommandBuffers(kCameraEventAfterEverything);
    }

    // The results live on the caller's stack: no culling job may outlive them.
    WaitForCullingJobs(results);
    // Waits until the culling jobs are finished and the scene is drawn. A caller that wants to
    // draw the same one-frame renderers again passes the keep flag.
    if (!(flags & kRenderFlagKeepIntermediateRenderers))
        m_IntermediateRenderers.Clear(0);
    CleanupAfterRendering(&results);
}

void Camera::ExecuteCommandBuffers(int event)
{
    ::ExecuteCommandBuffers(m_CommandBuffers, event, GlobalSheet());
}

// Binds the set of colour and depth buffers chosen for the camera, and puts the back buffer's
// surface in place of each one that is missing. It returns the explicit target texture, or null,
// which SetupRender then records as the current target.
RenderTexture* Camera::ActivateTargetBuffers(GfxDevice& device)
{
    // A texture counts only while it exists and can be drawn into; otherwise the back buffer's.
    auto ready = [](int32_t id) -> RenderTexture* {
        Object* object = id != 0 ? PPtr<Object>(id).Get() : nullptr;
        if (object == nullptr || !object->IsDerivedFrom(RenderTexture::kClassID))
            return nullptr;
        RenderTexture* texture = RenderTexture::EnsureCreated(static_cast<RenderTexture*>(object));
        return texture && texture->IsCreated() ? texture : nullptr;
    };
    // Its size, kMaxTargetColorBuffers, is the upper limit for m_TargetColorCount, which drives
    // the loop below.
    RenderSurfaceBase* colors[kMaxTargetColorBuffers] = {};
    for (int i = 0; i < m_TargetColorCount; ++i)
    {
        RenderTexture* texture = ready(m_TargetColorTextures[i]);
        colors[i] = texture && texture->GetColorSurface() ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
    }
    RenderTexture* depthTexture = ready(m_TargetDepthTexture);
    RenderSurfaceBase* depth = depthTexture && depthTexture->GetDepthSurface() ? depthTexture->GetDepthSurface()
                                                                               : device.GetBackBufferDepthSurface();
    RenderTexture* explicitTarget = ready(m_ExplicitTargetTexture);
    RenderTexture::SetActiveSurfaces(m_TargetColorCount, colors, depth, explicitTarget, 0, -1, 0);
    return explicitTarget;
}

// Two identifiers mean this camera's target and the active one; the others are looked up in the
// current render loop, so their textures last only until CleanupAfterRendering.
RenderTexture* Camera::GetRenderTargetById(int identifier) const
{
    if (identifier == kRenderTargetCameraTarget)
        return m_CurrentTargetTexture;
    if (identifier == kRenderTargetCurrentActive)
        return RenderTexture::GetActive();
    return GetBuiltinRenderTarget(GetCurrentRenderLoop(), identifier);
}

// Decides between HDR and normal buffers, picks the texture or back buffer the scene goes to, and
// loads viewport, matrices and shader values. Without kRenderFlagSetRenderTarget the bound target
// and viewport stay as they are, which the depth passes rely on. Keywords, target choice and the
// registry's viewport are settled even without a device.
void Camera::SetupRender(Prismor::PropertySheet* sheet, uint32_t flags)
{
    (void)sheet;
    ShaderKeywordSet& keywords = GetGlobalShaderState().globalKeywords;
    m_UsingHDR = CalculateUsingHDR();
    if (m_UsingHDR)
        keywords.Enable(kKeywordHdrOn);
    else
        keywords.Disable(kKeywordHdrOn);
    static const int32_t gammaKeyword = ShaderKeyword::Create("VELTO_COLORSPACE_GAMMA");
    if (GetActiveColorSpace() == 1)
        keywords.Disable(gammaKeyword);
    else
        keywords.Enable(gammaKeyword);

    // Image filters and the deferred paths draw the scene into a filter target first.
    const int path = CalculateRenderingPath();
    const bool deferred = path == 2 || path == 3;
    const RenderTextureCaps& rtCaps = GetRenderTextureCaps();
    // True when the device resolves multisampled drawing by itself and antialiasing is on. The
    // scene can then go straight to the back buffer even with image filters, which grab it from
    // there afterwards.
    const bool msaaWithoutResolve = rtCaps.multisampling && rtCaps.implicitResolve && CurrentAntiAliasing() >= 2;
    m_NeedsFilterTarget = deferred || (!msaaWithoutResolve && !m_ImageFilters.IsEmpty());
    RenderTexture* targetTexture = ResolveTargetTexture(*this);
    // Filter targets take over the sample count of the camera's own texture. On a deferred path,
    // or without multisampling or such a texture, they use 1.
    const int filterAntiAliasing =
        targetTexture != nullptr && rtCaps.multisampling && !deferred ? targetTexture->GetAntiAliasing() : 1;
    if (flags & kRenderFlagPrepareImageFilters)
        m_ImageFilters.Prepare(m_NeedsFilterTarget, m_UsingHDR, filterAntiAliasing);
    // Example without a target texture on the forward path: with 4 samples and implicit resolve
    // the camera draws directly, whatever its clear flags. Without multisampling and without
    // filters, only a camera that keeps the old colour, so neither skybox nor solid colour, draws
    // directly.
    m_DirectToBackBuffer = !m_NeedsFilterTarget && targetTexture == nullptr &&
                           (msaaWithoutResolve || (m_ClearFlags != kSkybox && m_ClearFlags != kSolidColor));
    m_CurrentTargetTexture = nullptr;
    if (!m_DirectToBackBuffer)
    {
        if (flags & kRenderFlagAlternateFilterTarget)
            m_CurrentTargetTexture = m_ImageFilters.GetAlternateTarget();
        else
        {
            m_CurrentTargetTexture = m_ImageFilters.GetPrimaryTarget();
            // A camera that does not clear keeps the old image of its target.
            if (m_CurrentTargetTexture != nullptr && targetTexture != nullptr &&
                (m_ClearFlags == kDepthOnly || m_ClearFlags == kDontClear))
                CopyToTarget(targetTexture, m_CurrentTargetTexture);
        }
    }
    // Null after this line as well means the back buffer or the separately chosen colour and depth
    // buffers, which ActivateTargetBuffers binds further down.
    if (m_CurrentTargetTexture == nullptr)
        m_CurrentTargetTexture = targetTexture;

    const RectInt viewport = RoundRectToPixels(GetPixelRect());
    GetCameraRegistry().m_CurrentViewport = viewport;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;

    if (flags & kRenderFlagSetRenderTarget)
    {
        if (!RenderTexture::IsEnabled())
            m_CurrentTargetTexture = nullptr;
        else if (m_CurrentTargetTexture != nullptr)
            m_CurrentTargetTexture = RenderTexture::EnsureCreated(m_CurrentTargetTexture);
        if (m_CurrentTargetTexture != nullptr)
            RenderTexture::SetActive(m_CurrentTargetTexture);
        else
            m_CurrentTargetTexture = ActivateTargetBuffers(*device);
        // Compares the surfaces really bound, since ActivateTargetBuffers may have fallen back to
        // the back buffer. The back buffer takes the camera's pixel rectangle; a texture takes
        // GetTargetViewport, which can be its full size.
        const bool backBuffer = device->GetActiveRenderColorSurface(0) == device->GetBackBufferColorSurface();
        if (m_TargetDisplay == 0)
        {
            RectInt rect = backBuffer ? viewport : RoundRectToPixels(GetTargetViewport());
            FlipRectForRenderTarget(*device, rect);
            device->SetViewport(rect);
        }
    }
    device->SetProjectionMatrix(GetProjectionMatrix());
    device->SetViewMatrix(GetWorldToCameraMatrix().GetPtr());
    SetCameraShaderParams();
}

// Uploads the camera's values for the built-in shader parameters. The indices are looked up once
// and kept in statics; a negative one is skipped by the setters. Projection values come from the
// camera, but the sign in _ProjectionParams comes from the device's present state.
void Camera::SetCameraShaderParams()
{
    SetFrameShaderParams(-1.0f);
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    static const int kCameraPos = BuiltinVectorParamIndex("_WorldSpaceCameraPos");
    static const int kProjectionParams = BuiltinVectorParamIndex("_ProjectionParams");
    static const int kScreenParams = BuiltinVectorParamIndex("_ScreenParams");
    static const int kZBufferParams = BuiltinVectorParamIndex("_ZBufferParams");
    static const int kOrthoParams = BuiltinVectorParamIndex("velto_OrthoParams");
    static const int kWorldToCamera = BuiltinMatrix("_WorldToCamera");
    static const int kCameraToWorld = BuiltinMatrix("_CameraToWorld");
    static const int kCameraProjection = BuiltinMatrix("velto_CameraProjection");
    static const int kCameraInvProjection = BuiltinMatrix("velto_CameraInvProjection");

    const Vector3f position = GetPosition();
    SetVector(values, kCameraPos, Vector4f(position.x, position.y, position.z, 0.0f));

    // The view matrix looks along negative z, so a point 5 units ahead has z = -5. The flip gives
    // shaders a camera space where it is +5, and _CameraToWorld is the inverse of that flipped
    // matrix.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    const Matrix4x4f view = flip * GetWorldToCameraMatrix();
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4Full(view, cameraToWorld);
    SetMatrix(values, kWorldToCamera, view);
    SetMatrix(values, kCameraToWorld, cameraToWorld);

    // Only the rotation is kept, since a direction for a reflection lookup must not depend on
    // where the camera stands. The y axis is mirrored on the world side.
    Matrix4x4f reflection = view;
    reflection.SetPosition(Vector3f(0, 0, 0));
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1, -1, 1));
    reflection = reflection * flipY;
    static const FastPropertyName kReflection("_Reflection");
    if (Prismor::PropertySheet* global = GlobalSheet())
        global->SetMatrix(kReflection, reflection.GetPtr());

    // World clip planes, for shaders that clip against the frustum themselves.
    Plane planes[6];
    CalculateFrustumPlanes(planes);
    SetCameraWorldClipPlanes(*device, planes);

    const float n = GetProjectionNear(), f = GetProjectionFar();
    // A far plane of 0 gives 1 here instead of a division by zero.
    const float invFar = f == 0.0f ? 1.0f : 1.0f / f;
    SetVector(values, kProjectionParams, Vector4f(device->GetInvertProjectionMatrix() ? -1.0f : 1.0f, n, f, invFar));
    const Rectf pixels = GetPixelRect(true);
    const float w = pixels.width, h = pixels.height;
    // The last two values are one plus the size of a pixel: a width of 800 gives 1.00125. A size
    // of zero gives 1.
    SetVector(values, kScreenParams,
              Vector4f(w, h, w != 0.0f ? 1.0f + 1.0f / w : 1.0f, h != 0.0f ? 1.0f + 1.0f / h : 1.0f));
    // Factors for turning a depth buffer value into linear depth. Near 0.5 and far 100 give r =
    // 200, so the vector is (-199, 200, -1.99, 2). Depth 0 then yields 1 / 200 of the far
    // distance, which is the near plane, and depth 1 yields 1, the far plane.
    const float r = n == 0.0f ? f : f / n;
    SetVector(values, kZBufferParams, Vector4f(1.0f - r, r, (1.0f - r) * invFar, r * invFar));

    const Matrix4x4f& projection = GetProjectionMatrix();
    float orthoW;
    // A perspective matrix has a non-zero entry among the first three of its bottom row, so this
    // reads the matrix itself and stays right for a custom projection that disagrees with
    // m_Orthographic.
    if (projection.Get(3, 0) != 0.0f || projection.Get(3, 1) != 0.0f || projection.Get(3, 2) != 0.0f)
        orthoW = 0.0f;
    else
        orthoW = projection.Get(3, 3) == 1.0f ? 1.0f : 0.0f;
    // Half width and half height of the orthographic view: size 5 and aspect 1.6 give 8 and 5.
    SetVector(values, kOrthoParams, Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, orthoW));
    Matrix4x4f inverseProjection;
    InvertMatrix4x4Full(projection, inverseProjection);
    SetMatrix(values, kCameraProjection, projection);
    SetMatrix(values, kCameraInvProjection, inverseProjection);
}

// Draws the scene between set-up and final filters, with the given function or the standard render
// loop. The post-render callbacks come before the overlay, so the overlay lies on top of what
// scripts draw there.
void Camera::DoRender(CameraCullingResults& results, CustomRenderFunction custom, uint32_t flags)
{
    if (!IsValidToRender())
        return;
    if (custom != nullptr)
        custom(*this, results, flags);
    else
        DoRenderLoop(*this, results);
    if (!(flags & kRenderFlagNoScriptCallbacks))
    {
        SendCameraMessage(*this, kOnPostRender);
        FireScriptCallback(kFirePostRender, *this);
    }
    RenderCameraDebugOverlay(flags);
    // Drawing mirrored objects may leave this flag set; it is cleared so the next drawing starts
    // with normal winding.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->SetOddNegativeScale(false);
}

// Runs one half of the filter chain with the command buffers around it. Render calls it with false
// after the scene; with true it handles the filters placed after the opaque objects. The command
// buffers run even if that half has no filters.
void Camera::RenderImageFilters(bool opaque)
{
    ExecuteCommandBuffers(opaque ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects);
    RenderTexture* finalTarget = ResolveTargetTexture(*this);
    const bool hasFilters = !(opaque ? m_ImageFilters.GetOpaqueFilters() : m_ImageFilters.GetFinalFilters()).empty();
    GfxDevice* device = GetUncheckedGfxDevice();
    if (hasFilters && m_DirectToBackBuffer && device != nullptr)
    {
        // The scene is on the back buffer: grab it as the chain's source.
        RenderTexture* grab = opaque ? m_ImageFilters.GetTargetAfterOpaque(m_NeedsFilterTarget, true)
                                     : (m_ImageFilters.GetOpaqueFilters().empty() ? nullptr : m_ImageFilters.GetPrimaryTarget());
        if (grab != nullptr)
        {
            device->ClearCurrentTargetsRenderedFlags();
            RectInt rect = RoundRectToPixels(GetPixelRect());
            // The camera's rectangle can be larger than the texture that takes the copy. An
            // 800-pixel rectangle and a 512-pixel texture copy 512.
            rect.width = std::min(rect.width, grab->GetWidth());
            rect.height = std::min(rect.height, grab->GetHeight());
            grab->GrabPixels(rect.x, rect.y, rect.width, rect.height);
            grab->CorrectVerticalTexelSize(true);
        }
    }
    m_ImageFilters.DoRender(finalTarget, m_NeedsFilterTarget, opaque, hasFilters && m_DirectToBackBuffer, m_UsingHDR);
    // What is drawn after the opaque filters must land on their output, so that texture becomes
    // the current target. A direct camera stays on the back buffer.
    if (opaque && !m_DirectToBackBuffer && m_ImageFilters.GetPrimaryTarget() != nullptr)
        m_CurrentTargetTexture = m_ImageFilters.GetTargetAfterOpaque(m_NeedsFilterTarget, false);
    ExecuteCommandBuffers(opaque ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects);
}

// Gives back what the frame borrowed: command buffer and filter temporaries, the loop's built-in
// targets, grab textures, depth textures and cached shadow maps. Results may be null; the shadowed
// lights' temporaries are then left alone. It must come after AfterEverything, whose command
// buffers may still read these textures.
void Camera::CleanupAfterRendering(CameraCullingResults* results)
{
    if (results != nullptr)
        ReleaseShadowedLightCommandBufferTemporaries(results->lights);
    m_CommandBuffers.ReleaseTemporaries();
    // Filter temporaries of a frame whose final filters did not run.
    m_ImageFilters.ReleaseTemporaries();
    ReleaseBuiltinRenderTargets(GetCurrentRenderLoop());
    ReleaseGrabPassTextures();
    ReleaseTemporary(m_DepthTexture);
    ReleaseTemporary(m_DepthNormalsTexture);
    m_ShadowMapCache->Clear();
}

// ---------------------------------------------------------------------------------------------
// Clears and the skybox

ColorRGBA Camera::GetClearColor() const
{
    // The colour is stored in gamma space. In linear mode the three colour channels are converted
    // while alpha stays as it is: 0.5 becomes about 0.21.
    ColorRGBA c = m_BackGroundColor;
    if (GetActiveColorSpace() == 1)
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    return c;
}

// With colorOnly the mask is worked out for colour alone. A mask of 0 means the camera's flags ask
// for no clear, and the device is left untouched.
void Camera::Clear(bool colorOnly)
{
    const int mask = CameraClearMask((int)m_ClearFlags, colorOnly);
    if (mask == 0)
        return;
    ClearRect(mask, GetClearColor(), GetTargetViewport());
}

void Camera::ClearRect(int mask, const ColorRGBA& color, const Rectf& rect)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    // The rectangle is flipped in the same way as the viewport in SetupRender, so the cleared area
    // and the drawn area cover the same pixels.
    RectInt pixels = RoundRectToPixels(rect);
    FlipRectForRenderTarget(*device, pixels);
    device->SetScissorRect(pixels);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    // A viewport smaller than the target is cleared with the clear shader's quad; the scissor
    // keeps either form inside the camera's rectangle.
    const double start = GetTimeSinceStartup();
    GraphicsHelper::Clear(mask, rgba, 0, GlobalSheet(), 1.0f);
    device->GetFrameStats().extraTime += float(GetTimeSinceStartup() - start);
    device->DisableScissor();
}

// A skybox component on the camera takes precedence over the scene's render settings. Null means
// no skybox is drawn.
Velto::Material* Camera::GetSkyboxMaterial() const
{
    if (Velto::Material* own = GetSkyboxComponentMaterial(*this))
        return own;
    RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr)
        return nullptr;
    return PPtr<Velto::Material>(settings->m_SkyboxMaterial.GetInstanceID()).Get();
}

void Camera::RenderSkybox()
{
    // Other clear flags draw no skybox. The command buffers around it also run only when there is
    // a material to draw.
    if (m_ClearFlags != kSkybox)
        return;
    if (Velto::Material* material = GetSkyboxMaterial())
    {
        ExecuteCommandBuffers(kCameraEventBeforeSkybox);
        RenderSkyboxMaterial(material, *this);
        ExecuteCommandBuffers(kCameraEventAfterSkybox);
    }
}

// Draws a given camera's skybox into whatever target is bound. The camera's view and the skybox
// projection are loaded into the device and not put back, so the caller sets its own matrices
// before drawing on.
void Camera::ClearWithSkybox(bool clearDepth, Camera* camera)
{
    if (camera == nullptr)
        return;
    Velto::Material* material = camera->GetSkyboxMaterial();
    GfxDevice* device = GetUncheckedGfxDevice();
    if (material == nullptr || device == nullptr)
        return;
    Matrix4x4f projection = camera->GetProjectionWithNearFar(camera->GetNear(), camera->GetFar());
    MakeSkyboxProjection(projection, camera->GetNear());
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(camera->GetWorldToCameraMatrix().GetPtr());
    // The skybox is no clear of depth, so old depth and stencil are wiped separately, depth to 1,
    // without touching colour.
    if (clearDepth)
    {
        const float black[4] = {0, 0, 0, 0};
        GraphicsHelper::Clear(kGfxClearDepth | kGfxClearStencil, black, 0, GlobalSheet(), 1.0f);
    }
    RenderSkyboxMaterial(material, *camera);
}

// ---------------------------------------------------------------------------------------------
// Depth textures

void Camera::RenderDepthTextures(CameraCullingResults& results)
{
    // Works out which depth textures the frame needs and renders them before the scene. The soft
    // particles keyword is switched off first and comes on only where the quality level wants it,
    // the camera is in perspective and depth will be there to read.
    ShaderKeywordSet& keywords = GetGlobalShaderState().globalKeywords;
    keywords.Disable(kKeywordSoftParticlesOn);
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool softParticles = quality && quality->GetLevelCount() > 0 && quality->GetCurrent().softParticles;
    const bool softOff = m_Orthographic || !softParticles;
    const int path = CalculateRenderingPath();
    const bool deferred = path == 2 || path == 3;
    if (deferred && !softOff)
        keywords.Enable(kKeywordSoftParticlesOn);

    // The OpenGL ES devices sample no depth-stencil textures, so a deferred path needs bit 0.
    int mode = m_DepthTextureMode;
    // A camera that asks for depth and normals on a deferred path therefore gets the depth texture
    // alone.
    if (deferred)
        mode = (mode | kDepthTexDepthBit) & ~kDepthTexDepthNormalsBit;
    // Collected screen-space shadows read the camera's depth.
    bool enableTemporarily = false;
    // Only wanted when the frame really has directional shadows to collect and draws with its
    // normal shaders.
    if (!deferred && GetGfxCaps().useForwardScreenSpaceShadows && results.replacementShader == nullptr &&
        results.lights.hasDirectionalShadows && NeedsScreenSpaceShadows())
    {
        mode |= kDepthTexDepthBit;
        enableTemporarily = true;
    }
    // Switches render textures on for as long as this function runs. It is made before the
    // IsEnabled test below, so that the test passes for shadows that need depth, and its
    // destructor switches them off again on the early return as well.
    struct TemporaryEnable
    {
        bool on;
        explicit TemporaryEnable(bool enable) : on(enable)
        {
            if (on)
                RenderTexture::SetTemporarilyEnabled(true);
        }
        ~TemporaryEnable()
        {
            if (on)
                RenderTexture::SetTemporarilyEnabled(false);
        }
    } temporary(enableTemporarily);
    if (mode == 0 || !DeviceSupportsDepthTextures() || !IsValidToRender() || !RenderTexture::IsEnabled())
        return;
    Prismor::PropertySheet* sheet = GlobalSheet();
    bool rendered = false;
    if (mode & kDepthTexDepthBit)
    {
        if (!softOff)
            keywords.Enable(kKeywordSoftParticlesOn);
        RenderDepthTexture(results, sheet);
        rendered = true;
    }
    if (mode & kDepthTexDepthNormalsBit)
    {
        RenderDepthNormalsTexture(results, sheet);
        rendered = true;
    }
    // The depth passes left their own textures bound, while their SetupRender calls settled
    // m_CurrentTargetTexture again, so that one is bound here.
    if (rendered)
        RenderTexture::SetActive(m_CurrentTargetTexture);
}

void Camera::RenderDepthTexture(CameraCullingResults& results, Prismor::PropertySheet* sheet)
{
    // A texture left from an earlier call goes back to the pool before a new one is taken.
    // CleanupAfterRendering releases this one at the end of the frame.
    ReleaseTemporary(m_DepthTexture);
    m_DepthTexture = GetRenderBufferManager().GetTempBuffer(-1, -1, 2, kRTFormatDepth, 0,
                                                             RenderBufferManager::kReadWriteLinear, 1);
    if (m_DepthTexture == nullptr)
        return;
    m_DepthTexture->SetName("Camera DepthTexture");
    m_DepthTexture->SetFilterMode(0);
    RenderTexture::SetActive(m_DepthTexture);
    // Where nothing is drawn the texture keeps depth 1, the farthest value.
    const float white[4] = {1, 1, 1, 1};
    GraphicsHelper::Clear(kGfxClearAll, white, 0, sheet, 1.0f);
    // Flags of 0 load the camera's matrices and shader values but keep the depth texture bound.
    // With kRenderFlagSetRenderTarget the pass would draw into the scene's target.
    SetupRender(sheet, 0);
    ExecuteCommandBuffers(kCameraEventBeforeDepthTexture);
    RenderDepthPass(*this, results, results.replacementShader, results.replacementTag, false, GetGlobalShaderState());
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->SetOddNegativeScale(false);
    static const FastPropertyName kDepthTexture("_CameraDepthTexture");
    // Published before the command buffers that follow the pass, so they can already sample it.
    if (Prismor::PropertySheet* global = GlobalSheet())
        global->SetTexture(kDepthTexture, m_DepthTexture);
    ExecuteCommandBuffers(kCameraEventAfterDepthTexture);
}

void Camera::RenderDepthNormalsTexture(CameraCullingResults& results, Prismor::PropertySheet* sheet)
{
    // Without a usable shader the function returns before it takes a texture, and the frame goes
    // on without depth and normals.
    Shader* shader = ScriptMapper::FindShaderByName("Hidden/Camera-DepthNormalTexture");
    if (shader == nullptr || !shader->IsSupported())
        return;
    ReleaseTemporary(m_DepthNormalsTexture);
    m_DepthNormalsTexture = GetRenderBufferManager().GetTempBuffer(-1, -1, 1, kRTFormatARGB32, 0,
                                                                   RenderBufferManager::kReadWriteLinear, 1);
    if (m_DepthNormalsTexture == nullptr)
        return;
    m_DepthNormalsTexture->SetName("Camera DepthNormalsTexture");
    m_DepthNormalsTexture->SetFilterMode(0);
    RenderTexture::SetActive(m_DepthNormalsTexture);
    const float flatNormal[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    // Pixels that no object covers keep this value, so shaders reading the texture meet a defined
    // normal and depth there.
    GraphicsHelper::Clear(kGfxClearAll, flatNormal, 0, sheet, 1.0f);
    SetupRender(sheet, 0);
    ExecuteCommandBuffers(kCameraEventBeforeDepthNormalsTexture);
    // Objects are matched to the shader's variants by their RenderType tag, so those without a
    // matching value are missing from the texture.
    RenderReplacementPass(*this, results, *shader, "RenderType", GetGlobalShaderState());
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->SetOddNegativeScale(false);
    static const FastPropertyName kDepthNormalsTexture("_CameraDepthNormalsTexture");
    if (Prismor::PropertySheet* global = GlobalSheet())
        global->SetTexture(kDepthNormalsTexture, m_DepthNormalsTexture);
    ExecuteCommandBuffers(kCameraEventAfterDepthNormalsTexture);
}

// ---------------------------------------------------------------------------------------------
// Renders outside the registry loop

void Camera::StandaloneRender(uint32_t flags, Shader* replacementShader, const char* replacementTag)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    // The registry loop's steps have not necessarily run at this point, so deferred renderer
    // changes are applied now; otherwise the cull would work on old data.
    FlushRendererUpdates();
    GlobalCallbacks::Get().beforeStandaloneRender.Invoke(*this);

    // Stays empty with kRenderFlagKeepDeviceState or without a device. The state is recorded
    // before this camera becomes current, so that the earlier camera is the one remembered.
    std::unique_ptr<SavedRenderState> saved;
    if (device != nullptr && !(flags & kRenderFlagKeepDeviceState))
        saved.reset(new SavedRenderState(*device));
    GetCameraRegistry().SetCurrentCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();

    CameraCullingResults results;
    CameraCullingRequest request;
    request.camera = this;
    request.replacementShader = replacementShader;
    request.replacementTag = replacementShader && replacementTag && replacementTag[0]
                                 ? Prismor::GetTagID(replacementTag)
                                 : -1;
    // kCullDisabled lets a script render a camera that is switched off, the usual case for cameras
    // drawn by hand.
    request.flags = CameraCullingRequest::kCullDisabled | CameraCullingRequest::kCullLights |
                    (m_OcclusionCulling ? CameraCullingRequest::kOcclusionCulling : 0);
    CustomCull(request, results);

    bool beganFrame = false;
    // Only a frame opened here is closed here; inside the player's frame the device is left in it.
    if (device != nullptr && !device->IsInsideFrame())
    {
        device->BeginFrame();
        beganFrame = true;
        if (!device->IsValidState())
        {
            device->EndFrame();
            return;
        }
    }
    // A render with a replacement shader sends no pre-render or post-render callbacks and skips
    // the GUI layer. The pre-cull callback has already been sent by CustomCull.
    Render(results, GlobalSheet(),
           flags | kRenderFlagStandalone | (replacementShader ? kRenderFlagNoScriptCallbacks : 0));
    if (saved)
        saved->Restore(*device);
    if (beganFrame)
        device->EndFrame();
}

namespace
{
// Rows x, y, z of each face's rotation, faces +X, -X, +Y, -Y, +Z, -Z.
const float kCubeFaceBasis[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};


// Prefers the shader found by name and otherwise builds one from the built-in text. If that fails,
// the stored ID does not change and the next call tries again; callers must handle null.
Shader* BlitCopyShader()
{
    if (Shader* shader = ScriptMapper::FindShaderByName("Hidden/BlitCopy"))
        return shader;
    // Held by instance ID: unloading unused assets may destroy it, and then a new one is made.
    // The pointer is never read: it keeps the shader, which lives to the process's end unless an
    // unload destroys it, in the leak check's sight.
    static int32_t s_Fallback = 0;
    [[maybe_unused]] static Shader* volatile s_FallbackKept = nullptr;
    Shader* fallback = static_cast<Shader*>(PPtr<Shader>(s_Fallback));
    if (fallback == nullptr)
        if (const char* text = FindBuiltinShaderText("Internal-BlitCopy.shader"))
            if ((fallback = Shader::CreateFromText(text)) != nullptr)
            {
                s_Fallback = fallback->GetInstanceID();
                s_FallbackKept = fallback;
            }
    return fallback;
}

// Copies the source over the whole active target with the copy shader.
void BlitToActiveTarget(RenderTexture& source)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    Shader* shader = BlitCopyShader();
    if (device == nullptr || shader == nullptr)
        return;
    // By instance ID too: a level change may unload the material.
    static int32_t s_Material = 0;
    [[maybe_unused]] static Velto::Material* volatile s_MaterialKept = nullptr;  // as the shader's, never read
    Velto::Material* material = static_cast<Velto::Material*>(PPtr<Velto::Material>(s_Material));
    // The copy shader can change between calls, for instance when the named one becomes available
    // after the fallback was used, so the material is checked against it and not just for
    // existence.
    if (material == nullptr || material->GetShader() != shader)
    {
        // One made for an earlier copy shader goes: nothing else holds it.
        if (material != nullptr)
            DeleteObject(material);
        material = Velto::Material::CreateMaterial(shader, 0);
        s_Material = material->GetInstanceID();
        s_MaterialKept = material;
    }
    static const FastPropertyName kMainTex("_MainTex");
    material->SetTexture(kMainTex, source.GetInstanceID());
    const ShaderChannelBindings* channels = material->SetPass(0, GetGlobalShaderState());
    if (channels == nullptr)
        return;
    SavedDeviceMatrices saved(*device);
    // The viewport still belongs to the camera's last drawing, so it is set to the full size of
    // the target now bound.
    device->SetViewport(RectInt{0, 0, device->GetCurrentTargetWidth(), device->GetCurrentTargetHeight()});
    device->SetWorldMatrix(Matrix4x4f().GetPtr());
    LoadFullScreenOrthoMatrix(false, *device, -1.0f, 100.0f);
    GraphicsHelper::DrawQuad(*device, channels, false, 1.0f, 1.0f);
}

// Where the faces go: a readable cube map's pixels or a cube render texture's faces, and the
// colour format of the temporary each face is drawn into.
struct CubeDestination
{
    // After GetCubeDestination succeeds exactly one of the two pointers is set, and CopyCubeFace
    // chooses its way by testing cubemap. Neither texture is owned here.
    Cubemap* cubemap = nullptr;
    RenderTexture* cubeTarget = nullptr;
    int colorFormat = kRTFormatARGB32;
};

// The texture as a destination; false, with the error logged for the camera, for any other.
bool GetCubeDestination(Texture* texture, GfxDevice* device, int32_t camera, CubeDestination& out)
{
    out.cubemap = texture && texture->IsDerivedFrom(Cubemap::kClassID) ? static_cast<Cubemap*>(texture) : nullptr;
    out.cubeTarget =
        texture && texture->IsDerivedFrom(RenderTexture::kClassID) ? static_cast<RenderTexture*>(texture) : nullptr;
    if (out.cubemap == nullptr && out.cubeTarget == nullptr)
    {
        ErrorStringObject("A valid Cubemap texture or render texture must be provided", camera);
        return false;
    }
    if (out.cubemap != nullptr)
    {
        if (!out.cubemap->IsReadable())
        {
            ErrorString("Unable to render to cubemap, make sure it's marked as'Readable'");
            return false;
        }
        if (out.cubemap->GetTextureFormat() != kTexFormatRGB24 && out.cubemap->GetTextureFormat() != kTexFormatARGB32)
        {
            ErrorStringObject("Unsupported cubemap format - needs to be ARGB32 or RGB24", camera);
            return false;
        }
        // The face is read back from the temporary, so it may use the device's default format. For
        // a cube render texture the temporary takes the format of the target instead.
        out.colorFormat = device ? device->GetDefaultRTFormat() : kRTFormatARGB32;
        return true;
    }
    if (out.cubeTarget->GetDimension() != kTexDimCUBE)
    {
        ErrorStringObject("Render texture must be a cubemap", camera);
        return false;
    }
    out.colorFormat = out.cubeTarget->GetColorFormat();
    return true;
}

// Begins a frame unless one is open; false (and the frame ended) when the device cannot draw.
bool BeginFrameIfOutside(GfxDevice& device, bool& beganFrame)
{
    // Tells the caller whether it has to end the frame. When the function returns false there is
    // nothing left to end.
    beganFrame = false;
    if (device.IsInsideFrame())
        return true;
    device.BeginFrame();
    beganFrame = true;
    if (device.IsValidState())
        return true;
    device.EndFrame();
    return false;
}

// One face from the camera's position into the temporary: the face's rotation, a cull without
// the camera's frustum but with its lights, and a standalone frame.
void RenderCubeFace(Camera& camera, int face, const Matrix4x4f& translation, RenderTexture& temporary)
{
    RenderTexture::SetActive(&temporary);
    Matrix4x4f rotation;
    // The rows are the face's view axes in world space. For face 0 the z row is (-1, 0, 0), so a
    // point 2 units along +X from the camera gets view z = -2, straight ahead.
    const float(*basis)[3] = kCubeFaceBasis[face];
    for (int row = 0; row < 3; ++row)
        rotation.SetRow(row, Vector4f(basis[row][0], basis[row][1], basis[row][2], 0.0f));
    // The translation applies first and moves the camera's position to the origin; the rotation
    // then turns the world around that point. The override stays on the camera until
    // RenderToCubemap resets it.
    camera.SetWorldToCameraMatrix(rotation * translation);

    CameraCullingResults results;
    CameraCullingRequest request;
    request.camera = &camera;
    request.flags = CameraCullingRequest::kCullDisabled | CameraCullingRequest::kCullLights |
                    (camera.GetUseOcclusionCulling() ? CameraCullingRequest::kOcclusionCulling : 0);
    camera.CustomCull(request, results);
    // With the set-target flag SetupRender binds the camera's target texture, which
    // UseCubeFaceSettings has pointed at the temporary.
    camera.Render(results, GlobalSheet(), Camera::kRenderFlagStandalone | Camera::kRenderFlagSetRenderTarget);
}

// The face just drawn into the temporary, read into the cube map's pixels or copied into the cube
// render texture's face.
void CopyCubeFace(const CubeDestination& destination, RenderTexture& temporary, int face, int size, GfxDevice& device)
{
    if (destination.cubemap != nullptr)
    {
        destination.cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, false, false);
        return;
    }
    // Binds the matching face of the cube texture as the target, then draws the temporary over it.
    RenderTexture::SetActive(destination.cubeTarget, 0, face);
    device.ClearCurrentTargetsRenderedFlags();
    BlitToActiveTarget(temporary);
}
} // namespace

// What the camera renders the faces with, put back after them.
struct Camera::CubeFaceSettings
{
    // renderingPath keeps the raw setting and not the calculated path, so a camera set to -1 goes
    // on following the player settings afterwards.
    PPtr<RenderTextureReference> targetTexture;
    float fieldOfView, aspect;
    bool implicitAspect;
    int32_t renderingPath;
};

// Into the temporary through a square 90-degree view, on the forward path at most.
Camera::CubeFaceSettings Camera::UseCubeFaceSettings(RenderTexture& temporary)
{
    // The fields are written directly, so the projection has to be marked dirty by hand. Six
    // square views of 90 degrees meet at their edges and cover all directions.
    const CubeFaceSettings saved{m_TargetTexture, m_FieldOfView, m_Aspect, m_ImplicitAspect, m_RenderingPath};
    m_TargetTexture = PPtr<RenderTextureReference>(temporary.GetInstanceID());
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
    // Asked once the square perspective projection is in place, because the answer depends on it.
    // Paths 2 and 3 become 1; a lower path stays.
    if (CalculateRenderingPath() >= 2)
        m_RenderingPath = 1;
    return saved;
}

void Camera::RestoreCubeFaceSettings(const CubeFaceSettings& saved)
{
    m_RenderingPath = saved.renderingPath;
    m_FieldOfView = saved.fieldOfView;
    m_Aspect = saved.aspect;
    m_ImplicitAspect = saved.implicitAspect;
    MarkProjectionDirty();
    m_TargetTexture = saved.targetTexture;
}

// Draws each face chosen by the mask through one shared temporary and copies it to the
// destination. Bit n stands for face n in the order of kCubeFaceBasis, so a mask of 5 draws +X and
// +Y; the other faces are not drawn. It returns false if the texture, the device or the temporary
// cannot be used, before the camera's settings are changed.
bool Camera::RenderToCubemap(Texture* texture, int faceMask)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    CubeDestination destination;
    if (!GetCubeDestination(texture, device, GetInstanceID(), destination))
        return false;
    if (device == nullptr || !RenderTexture::IsEnabled() || !GetGfxCaps().hasRenderToTexture)
        return false;
    bool beganFrame = false;
    if (!BeginFrameIfOutside(*device, beganFrame))
        return false;
    FlushRendererUpdates();
    const int size = texture->GetDataWidth();
    RenderTexture* temporary = GetRenderBufferManager().GetTempBuffer(size, size, 2, destination.colorFormat, 0,
                                                                      RenderBufferManager::kReadWriteDefault, 1);
    if (temporary == nullptr)
    {
        ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture", GetInstanceID());
        if (beganFrame)
            device->EndFrame();
        return false;
    }
    // Recorded before this camera becomes current and before its settings change, so the state
    // from outside comes back at the end.
    SavedRenderState saved(*device);
    GetCameraRegistry().SetCurrentCamera(this);
    const CubeFaceSettings settings = UseCubeFaceSettings(*temporary);

    Matrix4x4f translation;
    translation.SetTranslate(-GetPosition());
    device->SetUserBackfaceMode(true);
    for (int face = 0; face < 6; ++face)
        if (faceMask & (1 << face))
        {
            RenderCubeFace(*this, face, translation, *temporary);
            CopyCubeFace(destination, *temporary, face, size, *device);
        }

    // Drops the last face's view override, so the camera follows its transform again.
    ResetWorldToCameraMatrix();
    // Must come before saved.Restore, which runs SetupRender for the earlier camera. That may be
    // this very camera, and it would otherwise be set up with the 90-degree view and the temporary
    // as its target.
    RestoreCubeFaceSettings(settings);
    saved.Restore(*device);
    device->SetUserBackfaceMode(false);
    // Released only now, when neither the camera nor the device refers to it as a target any more.
    GetRenderBufferManager().ReleaseTempBuffer(temporary);
    if (destination.cubemap != nullptr)
    {
        destination.cubemap->SetStoredColorSpace(1);
        // ReadPixels filled the faces one by one in the cube map's own pixels; a single Apply
        // after the loop hands them all to the graphics device.
        destination.cubemap->Apply(false, false);
    }
    if (beganFrame)
        device->EndFrame();
    return true;
}
