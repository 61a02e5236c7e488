// Camera (class 20): the component through which the scene is seen: its stored settings, cached
// matrices, pixel rectangle, coordinate conversions and its culling of the renderer scene.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Core/PPtr.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Filters/Scene/IntermediateRenderers.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Serialize/MathTransfers.h"

class ShadowMapCache;

// Stands for the render texture class in references the camera stores.
struct RenderTextureReference
{
    // The struct holds just this name and the id below and is no engine object itself. Code that
    // needs the texture goes through a PPtr<Object> with the same instance ID and checks the class
    // before casting, as GetPixelRect does.
    static const char* GetClassStringStatic() { return "RenderTexture"; }
    static int GetClassIDStatic() { return 84; }
};

// A layer mask as stored: "BitField" holding "m_Bits".
struct BitField
{
    // All 32 bits are set, so a new camera's mask leaves out no layer.
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    }
};

// What one camera saw: indices into the renderer scene's dynamic list and its intermediate lists.
struct CameraCullingResults
{
    // Cull replaces the contents of these three lists on each call, so the same results object can
    // be passed again without being cleared.
    std::vector<int32_t> visibleDynamic;
    std::vector<int32_t> visibleSceneIntermediate;
    std::vector<int32_t> visibleCameraIntermediate;
    // Cull sets this as its last step, once the lists are filled.
    bool complete = false;
};

// The view and projection matrices each carry two flags: the implicit one says that the matrix
// follows from the transform or the lens settings, the dirty one that the cached copy may be out
// of date. A setter for a matrix clears the implicit flag, and the matching Reset call sets it
// again. The const getters refill the caches without a lock, so two threads must not ask one
// camera for its matrices at the same time.
class Camera : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Camera, 20, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum ClearFlags { kSkybox = 1, kSolidColor = 2, kDepthOnly = 3, kDontClear = 4 };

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
    // Also recomputes the aspect, unless SetAspect has fixed it.
    void SetNormalizedViewportRect(const Rectf& r);
    // The value is kept unsigned, so -1 becomes 4294967295, which is beyond any display count it
    // is compared with.
    void SetTargetDisplay(int display) { m_TargetDisplay = (uint32_t)display; }
    // Moves the camera between the on-screen and off-screen lists.
    void SetTargetTexture(PPtr<RenderTextureReference> texture);

    // Matrices
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    // The reference is to the cached member, so its contents change when the lens settings change
    // and the matrix is asked for again; copy it to keep a value.
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& m);
    // From here on near, far, field of view and aspect no longer alter the projection, until
    // ResetProjectionMatrix.
    void SetProjectionMatrix(const Matrix4x4f& m);
    void ResetWorldToCameraMatrix();
    void ResetProjectionMatrix();
    // The projection without a tilted near plane. An oblique matrix given to SetProjectionMatrix
    // leaves it as it was.
    const Matrix4x4f& GetNonObliqueProjectionMatrix() const;
    float GetAspect() const { return m_Aspect; }
    // Fixes the aspect: later changes of viewport or target no longer recompute it, until
    // ResetAspect.
    void SetAspect(float aspect);
    void ResetAspect();
    bool IsImplicitAspect() const { return m_ImplicitAspect; }
    // An explicit projection of plain form is asked for its own near distance; in the other cases
    // the stored setting is the answer.
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    // Built from the lens settings alone, so an explicit projection has no influence on it, and no
    // cache is touched.
    Matrix4x4f GetProjectionWithNearFar(float nearClip, float farClip) const;
    // Marks the view and world-to-clip matrices stale (transform moved).
    void TransformChanged();
    // Index 4 is the near plane and index 5 the far plane.
    void CalculateFrustumPlanes(Plane planes[6]) const;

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
    // Culls the renderer scene and both intermediate lists against the frustum and culling mask,
    // then tells the after-culling callbacks what survived.
    void Cull(CameraCullingResults& results);
    // Draws every survivor, then empties the camera's intermediate renderers.
    void Render(CameraCullingResults& results);
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    ShadowMapCache& GetShadowMapCache() { return *m_ShadowMapCache; }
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
    float m_Aspect = 1.0f;
    // Mutable because the const getters fill them on demand; read them through the getters, as a
    // member may be stale.
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_NonObliqueProjectionMatrix;
    mutable bool m_DirtyWorldToCameraMatrix = true;
    mutable bool m_DirtyProjectionMatrix = true;
    mutable bool m_DirtyWorldToClipMatrix = true;
    mutable bool m_DirtyNonObliqueProjectionMatrix = true;
    // While true, the matrix is derived and may be recomputed at will; while false, it was given
    // from outside, could not be rebuilt and must be kept.
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitNonObliqueProjectionMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_IsRendering = false;
    IntermediateRenderers m_IntermediateRenderers;
    // Owned by the camera: the constructor creates it and the destructor destroys it.
    ShadowMapCache* m_ShadowMapCache;

    void MarkProjectionDirty()
    {
        // The view matrix is left alone, since the lens settings do not move the camera, but the
        // combined world-to-clip matrix contains the projection and goes stale with it.
        m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = m_DirtyNonObliqueProjectionMatrix = true;
    }
    void CalculateImplicitProjection(Matrix4x4f& out, float nearClip, float farClip) const;
};

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The calls below run in the order of the stored fields, so a field moved, added or dropped
    // changes the layout.
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 2048);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 2048);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    // The stored names are keys in existing data and need not match the members: m_NearClip is
    // stored as "near clip plane".
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 2048);
    transfer.Transfer(m_Orthographic, "orthographic");
    // The bool before it takes a single byte, so the position is aligned again before the next
    // float.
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
