// Camera (class 20): the component through which the scene is seen: its stored settings, cached
// matrices, pixel rectangle, coordinate conversions and its culling of the renderer scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Filters/Scene/IntermediateRenderers.h"
#include "Runtime/Graphics/CommandBuffers/CommandBufferEventTable.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Serialize/MathTransfers.h"

class GfxDevice;
class ShadowMapCache;
class RenderTexture;
class Shader;
class Texture;
namespace Prismor { class PropertySheet; }
namespace Velto { class Material; }

// Stands for the render texture class in references the camera stores.
struct RenderTextureReference
{
    static const char* GetClassStringStatic() { return "RenderTexture"; }
    static int GetClassIDStatic() { return 84; }
};

// A layer mask as stored: "BitField" holding "m_Bits".
struct BitField
{
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    }
};

// What one camera saw: the scene culling results (replacement shader and tag included: set by the
// culling request or the camera's own replacement shader, -1 for no tag), and the survivor indices
// of the dynamic list and both intermediate lists.
struct CameraCullingResults : SceneCullingResults
{
    std::vector<int32_t> visibleDynamic;
    std::vector<int32_t> visibleSceneIntermediate;
    std::vector<int32_t> visibleCameraIntermediate;
};

// What one cull entry point asks of Camera::CustomCull.
struct CameraCullingRequest
{
    enum
    {
        kCullDisabled = 1,
        kOcclusionCulling = 2,
        kCullLights = 4,
    };
    Camera* camera = nullptr;
    // Null: the camera's own replacement shader.
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    uint32_t flags = 0;
    void* userData = nullptr;
    int32_t userInt = 0;
};

// The points of a camera's frame at which its attached command buffers run.
enum CameraEvent
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture,
    kCameraEventBeforeDepthNormalsTexture,
    kCameraEventAfterDepthNormalsTexture,
    kCameraEventBeforeGBuffer,
    kCameraEventAfterGBuffer,
    kCameraEventBeforeLighting,
    kCameraEventAfterLighting,
    kCameraEventBeforeFinalPass,
    kCameraEventAfterFinalPass,
    kCameraEventBeforeForwardOpaque,
    kCameraEventAfterForwardOpaque,
    kCameraEventBeforeImageEffectsOpaque,
    kCameraEventAfterImageEffectsOpaque,
    kCameraEventBeforeSkybox,
    kCameraEventAfterSkybox,
    kCameraEventBeforeForwardAlpha,
    kCameraEventAfterForwardAlpha,
    kCameraEventBeforeImageEffects,
    kCameraEventAfterImageEffects,
    kCameraEventAfterEverything,
};

class Camera : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Camera, 20, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum ClearFlags { kSkybox = 1, kSolidColor = 2, kDepthOnly = 3, kDontClear = 4 };
    enum RenderFlag
    {
        kRenderFlagStandalone = 1,
        kRenderFlagSetRenderTarget = 2,
        kRenderFlagPrepareImageFilters = 4,
        kRenderFlagKeepDeviceState = 8,
        kRenderFlagAlternateFilterTarget = 16,
        kRenderFlagNoScriptCallbacks = 32,
        kRenderFlagKeepIntermediateRenderers = 64,
    };
    enum DepthTextureMode { kDepthTexDepthBit = 1, kDepthTexDepthNormalsBit = 2 };

    explicit Camera(MemoryLabel label);
    ~Camera() override;

    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void CleanupOnDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Settings
    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }
    float GetFov() const { return m_FieldOfView; }
    bool GetOrthographic() const { return m_Orthographic; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    float GetDepth() const { return m_Depth; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    int GetClearFlags() const { return (int)m_ClearFlags; }
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    int GetTargetDisplay() const { return (int)m_TargetDisplay; }
    PPtr<RenderTextureReference> GetTargetTexture() const { return m_TargetTexture; }
    int GetRenderingPath() const { return m_RenderingPath; }
    bool GetHDR() const { return m_HDR; }
    void SetNear(float v);
    void SetFar(float v);
    void SetFov(float v);
    void SetOrthographic(bool v);
    void SetOrthographicSize(float v);
    void SetDepth(float v) { m_Depth = v; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    void SetClearFlags(int flags) { m_ClearFlags = (uint32_t)flags; }
    void SetBackgroundColor(const ColorRGBA& c) { m_BackGroundColor = c; }
    void SetNormalizedViewportRect(const Rectf& r);
    void SetTargetDisplay(int display) { m_TargetDisplay = (uint32_t)display; }
    // Moves the camera between the on-screen and off-screen lists.
    void SetTargetTexture(PPtr<RenderTextureReference> texture);
    // The texture's colour and depth surfaces as the camera's target; null: the back buffer's.
    void SetTargetBuffers(RenderTexture* texture);
    // Explicit buffers, drawn into while no target texture is set: the colour surfaces of count
    // (1 to 8) render textures and the depth surface of another (null: the back buffer's). The
    // first colour texture is the camera's current target then, for command buffers and the
    // deferred paths. Kept as the textures and resolved each frame, so a texture released or
    // destroyed meanwhile leaves no surface behind.
    void SetTargetBuffers(int count, RenderTexture* const* colorTextures, RenderTexture* depthTexture);
    int GetTargetColorBufferCount() const { return m_TargetColorCount; }
    // Layers that receive input events through this camera.
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    // Every camera setting, the cached view and projection and the transform's placement; the
    // registry order follows only at the next add.
    void CopyFrom(const Camera* other);

    // Matrices
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& m);
    void SetProjectionMatrix(const Matrix4x4f& m);
    void ResetWorldToCameraMatrix();
    void ResetProjectionMatrix();
    const Matrix4x4f& GetNonObliqueProjectionMatrix() const;
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    bool IsImplicitAspect() const { return m_ImplicitAspect; }
    // View, projection and non-oblique projection with their implicit flags, for code that sets
    // the matrices for a while (cube faces, eyes) and puts them back.
    struct MatrixState
    {
        Matrix4x4f worldToCamera, projection, nonObliqueProjection;
        bool implicitWorldToCamera, implicitProjection, implicitNonObliqueProjection;
    };
    MatrixState GetMatrixState() const;
    void SetMatrixState(const MatrixState& state);
    // The projection rebuilt with another near plane, free of oblique clipping (the skybox's).
    Matrix4x4f GetProjectionMatrixWithNear(float nearClip) const;
    // Camera-space x and y of a viewport point at a view distance; (0, 0) when not projectable.
    Vector2f ViewportToCameraXY(float vx, float vy, float distance) const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    Matrix4x4f GetProjectionWithNearFar(float nearClip, float farClip) const;
    // Marks the view and world-to-clip matrices stale (transform moved).
    void TransformChanged();
    void CalculateFrustumPlanes(Plane planes[6]) const;
    // The planes of worldToClip; the far plane moved to farDistance, with its distance before the
    // move in baseFarDistance. An explicit view (or force) rebuilds near and far from the transform.
    void CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& worldToClip, float& baseFarDistance, bool force,
                                float farDistance) const;

    // Pixel rectangle and conversions
    Rectf GetPixelRect(bool ignoreWindowOffset = false) const;
    RectInt GetScreenViewportRect() const;
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* success = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& p) const;
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToWorldPoint(const Vector3f& p) const;
    Vector3f ScreenToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToScreenPoint(const Vector3f& p) const;
    Ray ScreenPointToRay(const Vector2f& p) const;
    Ray ViewportPointToRay(const Vector2f& p) const;
    float GetFarPlaneWorldWidth() const;

    // Rendering
    // Culls the renderer scene, both intermediate lists and the lights on the job workers (planes,
    // culling mask, layer distances, LOD), then tells the after-culling callbacks what survived.
    void Cull(CameraCullingResults& results);
    // The camera's part of the culling parameters: lists, planes, mask, layer distances and LOD.
    void FillCullingParameters(SceneCullingResults& results, CullingParameters& parameters);
    // The guarded cull: recursion, validity, the pre-cull callbacks and the enabled check around
    // Cull; fills the results' replacement shader.
    void CustomCull(const CameraCullingRequest& request, CameraCullingResults& results);
    // Cull with the camera's own settings, through CustomCull.
    void CullWithOwnSettings(CameraCullingResults& results);
    // One camera's frame: callbacks, depth textures, set-up, the render loop and the clean-up.
    // Null sheet: the global shader property sheet.
    void Render(CameraCullingResults& results, Prismor::PropertySheet* sheet, uint32_t renderFlags);
    void Render(CameraCullingResults& results) { Render(results, nullptr, kRenderFlagSetRenderTarget); }
    // Target, viewport, matrices and the per-camera shader values on the device.
    void SetupRender(Prismor::PropertySheet* sheet, uint32_t renderFlags);
    void SetupRender() { SetupRender(nullptr, kRenderFlagSetRenderTarget); }
    void SetCameraShaderParams();
    typedef void (*CustomRenderFunction)(Camera& camera, CameraCullingResults& results, uint32_t renderFlags);
    void DoRender(CameraCullingResults& results, CustomRenderFunction custom, uint32_t renderFlags);
    void CleanupAfterRendering(CameraCullingResults* results);
    // Renders outside the registry loop (script call, probe faces); saves and restores the device
    // state unless kRenderFlagKeepDeviceState.
    void StandaloneRender(uint32_t renderFlags, Shader* replacementShader, const char* replacementTag);
    // Renders the faces of the mask (bit i: face i = +X, -X, +Y, -Y, +Z, -Z) from the camera's
    // position into a readable RGB24/ARGB32 cube map or a cube render texture; the camera's
    // settings are put back. False, with a logged error, for any other texture.
    bool RenderToCubemap(Texture* texture, int faceMask);

    // Clears the current target by the clear flags (colour only: just the colour part).
    void Clear(bool colorOnly);
    // Mask bit 0 colour, 1 depth, 2 stencil; the rectangle in pixels of the current target.
    void ClearRect(int mask, const ColorRGBA& color, const Rectf& rect);
    // The background colour as the device takes it (linear in linear colour space).
    ColorRGBA GetClearColor() const;
    Velto::Material* GetSkyboxMaterial() const;
    void RenderSkybox();
    // The skybox alone, for the immediate-mode drawing API.
    static void ClearWithSkybox(bool clearDepth, Camera* camera);
    void RenderDepthTextures(CameraCullingResults& results);
    void RenderDepthTexture(CameraCullingResults& results, Prismor::PropertySheet* sheet);
    void RenderDepthNormalsTexture(CameraCullingResults& results, Prismor::PropertySheet* sheet);

    // The render texture a command buffer names by a built-in identifier: the camera's target
    // this frame, the active render texture, or one of the render loop's targets.
    enum { kRenderTargetCurrentActive = 1, kRenderTargetCameraTarget = 2 };
    RenderTexture* GetRenderTargetById(int identifier) const;

    bool IsValidToRender() const;
    int CalculateRenderingPath() const;
    bool CalculateUsingHDR() const;
    Rectf GetTargetViewport() const;
    bool GetIsRendering() const { return m_IsRendering; }
    bool IsCurrentlyRendering() const { return m_IsRendering; }
    // No stereo output on this platform: only a stereo render would make this true.
    bool GetStereoEnabled() const { return false; }
    // Shadows can be drawn this frame and the projection has no oblique near plane.
    bool NeedsScreenSpaceShadows() const;
    // The far plane or the quality level's shadow distance, whichever is nearer.
    float GetShadowDistance() const;
    // Logs, as warnings, each reason why the HDR request cannot be met.
    void CheckHDRSupport() const;
    bool GetIsCulling() const { return m_IsCulling; }
    // Per-layer cull distances (0: the far plane) and whether they are tested as spheres.
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[32])
    {
        for (int i = 0; i < 32; ++i)
            m_LayerCullDistances[i] = distances[i];
    }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    void SetReplacementShader(Shader* shader, const char* tag);
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    bool GetUsingHDR() const { return m_UsingHDR; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    // 0 default, 1 perspective, 2 orthographic.
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    // 0 default, 1 front to back, 2 no distance sort.
    int GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    void SetOpaqueSortMode(int mode) { m_OpaqueSortMode = mode; }
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool clear) { m_ClearStencilAfterLightingPass = clear; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetUseOcclusionCulling() const { return m_OcclusionCulling; }
    void SetUseOcclusionCulling(bool use) { m_OcclusionCulling = use; }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    ShadowMapCache& GetShadowMapCache() { return *m_ShadowMapCache; }
    // Command buffers per camera event (CameraEvent); each runs where its event is reached.
    CommandBufferEventTable& GetCommandBuffers() { return m_CommandBuffers; }
    void ExecuteCommandBuffers(int event);
    // Post-processing callbacks of the camera's components.
    void AddImageFilter(const ImageFilter& filter) { m_ImageFilters.AddImageFilter(filter); }
    void RemoveImageFilter(const Object* target, ImageFilterCallback callback)
    {
        m_ImageFilters.RemoveImageFilter(target, callback);
    }
    ImageFilters& GetImageFilters() { return m_ImageFilters; }
    // Runs the opaque list (after the skybox) or the final list (after everything) into the
    // camera's target.
    void RenderImageFilters(bool opaque);
    // Decided by SetupRender for the frame.
    bool GetNeedsFilterTarget() const { return m_NeedsFilterTarget; }
    bool GetDrawsDirectlyToBackBuffer() const { return m_DirectToBackBuffer; }
    Vector3f GetPosition() const;

private:
    // Stored settings
    uint32_t m_ClearFlags = 1;
    ColorRGBA m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_FieldOfView = 60.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 5.0f;
    float m_Depth = 0.0f;
    BitField m_CullingMask;
    int32_t m_RenderingPath = -1;
    PPtr<RenderTextureReference> m_TargetTexture;
    uint32_t m_TargetDisplay = 0;
    bool m_HDR = false;
    bool m_OcclusionCulling = true;
    float m_StereoConvergence = 10.0f;
    float m_StereoSeparation = 0.022f;
    bool m_StereoMirrorMode = false;

    // Run-time state
    uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_Aspect = 1.0f;
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_NonObliqueProjectionMatrix;
    mutable bool m_DirtyWorldToCameraMatrix = true;
    mutable bool m_DirtyProjectionMatrix = true;
    mutable bool m_DirtyWorldToClipMatrix = true;
    mutable bool m_DirtyNonObliqueProjectionMatrix = true;
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitNonObliqueProjectionMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_IsRendering = false;
    bool m_IsCulling = false;
    float m_LayerCullDistances[32] = {};
    bool m_LayerCullSpherical = false;
    bool m_UsingHDR = false;
    int32_t m_DepthTextureMode = 0;
    int32_t m_TransparencySortMode = 0;
    int32_t m_OpaqueSortMode = 0;
    bool m_ClearStencilAfterLightingPass = false;
    int32_t m_ReplacementShader = 0;
    std::string m_ReplacementTag;
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    RenderTexture* m_CurrentTargetTexture = nullptr;
    // The target buffers: owners of the colour surfaces and of the depth surface (0: the back
    // buffer), and the explicit buffers' texture (0 when set from one texture or the screen).
    enum { kMaxTargetColorBuffers = 8 };
    int32_t m_TargetColorTextures[kMaxTargetColorBuffers] = {};
    int32_t m_TargetColorCount = 1;
    int32_t m_TargetDepthTexture = 0;
    int32_t m_ExplicitTargetTexture = 0;
    void SetTargetBuffersImpl(int32_t texture, int count, const int32_t* colors, int32_t depth, int32_t explicitTarget);
    // Activates the target buffers; the explicit buffers' texture, or null.
    RenderTexture* ActivateTargetBuffers(GfxDevice& device);
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    IntermediateRenderers m_IntermediateRenderers;
    ShadowMapCache* m_ShadowMapCache;
    CommandBufferEventTable m_CommandBuffers{kCameraCommandBufferEventCount};
    ImageFilters m_ImageFilters;
    bool m_NeedsFilterTarget = false;
    bool m_DirectToBackBuffer = false;

    void MarkProjectionDirty()
    {
        m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = m_DirtyNonObliqueProjectionMatrix = true;
    }
    void CalculateImplicitProjection(Matrix4x4f& out, float nearClip, float farClip) const;
    // RenderToCubemap's settings for its faces, and the camera's own put back after them.
    struct CubeFaceSettings;
    CubeFaceSettings UseCubeFaceSettings(RenderTexture& temporary);
    void RestoreCubeFaceSettings(const CubeFaceSettings& saved);
};

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 2048);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 2048);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 2048);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
}

void RegisterClass_Camera();

// World position of a component's transform (the origin without one).
Vector3f GetComponentPosition(const Component& component);

// The GUI layer's step at the end of a camera's render; installed by the GUI library.
void SetRenderGUILayerFunction(void (*render)(Camera& camera));
