/*
 * Implements the camera's life cycle, its lazily computed matrices, its screen conversions and its
 * culling. Setters store a value and mark the matrices that depend on it stale; the getters
 * rebuild them on the next use, and projection, picking and frustum planes all go through those
 * getters. The pixel rectangle, taken from the window or the target texture, gives the aspect,
 * which in turn feeds the projection. A change of target takes an added camera out of the registry
 * and puts it back, so that its place there follows the new target.
 */
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/Culling/LODGroupManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(Camera)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Camera)

Camera::Camera(MemoryLabel label)
    : Behaviour(label),
      m_BackGroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f),
      m_NormalizedViewPortRect(0, 0, 1, 1),
      m_ShadowMapCache(ShadowMapCache::Create())
{
}

// Pairs with the Create call in the constructor.
Camera::~Camera()
{
    ShadowMapCache::Destroy(m_ShadowMapCache);
}

// The lens values and the background colour repeat the starting values of a new camera, so a
// changed default has to be changed in both places.
void Camera::Reset()
{
    Super::Reset();
    m_ClearFlags = kSkybox;
    m_BackGroundColor = ColorRGBA(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_FieldOfView = 60.0f;
    m_Orthographic = false;
    m_OrthographicSize = 5.0f;
    m_Depth = 0.0f;
    m_RenderingPath = -1;
    m_TargetDisplay = 0;
    m_HDR = false;
    m_Aspect = 1.0f;
    m_OpaqueSortMode = 0;
    m_TransparencySortMode = 0;
    m_DirtyWorldToCameraMatrix = true;
    MarkProjectionDirty();
}

void Camera::CheckConsistency()
{
    // Loaded data can hold any value, so each is forced into its range here; the setters store
    // what they are given.
    Super::CheckConsistency();
    // Keeps the value within -1 to 3: 7 becomes 3 and -5 becomes -1.
    m_RenderingPath = std::max(-1, std::min(m_RenderingPath, 3));
    // A zero or inverted clip range gives singular projections.
    if (!(m_NearClip >= 0.01f) && !m_Orthographic)
        m_NearClip = 0.01f;
    // Runs after the near clip is settled, because the limit depends on it: near 0 and far 0.005
    // in perspective give near 0.01, then far 0.02.
    if (!(m_FarClip >= m_NearClip + 0.01f))
        m_FarClip = m_NearClip + 0.01f;
    // Written as a negated comparison so that NaN, which fails every comparison, is replaced too.
    if (!(m_FieldOfView >= 0.00001f))
        m_FieldOfView = 0.00001f;
    // The tangent of half the angle grows without bound towards 180 degrees, so the angle stops
    // short of it.
    if (m_FieldOfView > 179.0f)
        m_FieldOfView = 179.0f;
    // A viewport that is not finite would make every pixel rectangle undefined.
    const Rectf& v = m_NormalizedViewPortRect;
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.width) || !std::isfinite(v.height))
        m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
}

void Camera::Awake(int awakeMode)
{
    // The base class goes first; the steps after it rely on the loaded settings.
    Super::Awake(awakeMode);
    // A changed depth or target texture re-sorts the camera.
    if (!(awakeMode & 1) && IsAddedToManager())
    {
        GetCameraRegistry().RemoveCamera(this);
        GetCameraRegistry().AddCamera(this);
    }
    // Settings may have been replaced without passing through the setters, so nothing cached can
    // be kept.
    m_DirtyWorldToCameraMatrix = true;
    MarkProjectionDirty();
    if (m_ImplicitAspect)
        ResetAspect();
    if (m_HDR)
        CheckHDRSupport();
}

void Camera::AddToManager()
{
    // The aspect is taken again on joining, since the window or target may have changed while the
    // camera was not registered.
    GetCameraRegistry().AddCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();
    // Starting from the present position with zero velocity keeps the distance moved while
    // disabled from counting as motion.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0, 0, 0);
    // A camera aimed at a display that is not there switches itself off. With one display, index 0
    // stays on and index 1 does not.
    if (m_TargetDisplay >= (uint32_t)ShellGetDisplayCount())
        SetEnabled(false);
}

void Camera::RemoveFromManager()
{
    // Uses the lookup that may return null, so a camera removed when no registry exists has
    // nothing to do.
    if (CameraRegistry* registry = FindCameraRegistry())
        registry->RemoveCamera(this);
}

// These setters only store and mark; the matrix is computed on the next read, so several changes
// in a row cost one rebuild.
void Camera::SetNear(float v) { m_NearClip = v; MarkProjectionDirty(); }
void Camera::SetFar(float v) { m_FarClip = v; MarkProjectionDirty(); }
void Camera::SetFov(float v) { m_FieldOfView = v; MarkProjectionDirty(); }
void Camera::SetOrthographic(bool v) { m_Orthographic = v; MarkProjectionDirty(); }
void Camera::SetOrthographicSize(float v) { m_OrthographicSize = v; MarkProjectionDirty(); }

void Camera::SetNormalizedViewportRect(const Rectf& r)
{
    // With an aspect fixed by SetAspect the projection does not depend on this rectangle, so
    // nothing is marked stale.
    m_NormalizedViewPortRect = r;
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetTargetTexture(PPtr<RenderTextureReference> texture)
{
    if (texture == m_TargetTexture)
        return;
    CameraRegistry& registry = GetCameraRegistry();
    // Both facts are read before the target is replaced and the camera removed, as those steps
    // change them.
    const bool wasCurrent = registry.GetCurrentCamera() == this;
    const bool wasOffscreen = m_TargetTexture.IsValid();
    m_TargetTexture = texture;
    // The new target may have another shape, and GetPixelRect already reads the new
    // m_TargetTexture here.
    if (m_ImplicitAspect)
        ResetAspect();
    if (IsAddedToManager())
    {
        // The registry places a camera when it is added, so the camera must leave and join again
        // to reach the list for its new target.
        registry.RemoveCamera(this);
        registry.AddCamera(this);
    }
    // Moving between textures keeps the camera current; the removal gave that to a screen camera.
    if (wasCurrent && wasOffscreen && m_TargetTexture.IsValid())
        registry.SetCurrentCamera(this);
}

void Camera::SetTargetBuffers(RenderTexture* texture)
{
    // The single-texture form uses the texture for both colour and depth; null gives ID 0
    // throughout, which means the screen.
    const int32_t id = texture ? texture->GetInstanceID() : 0;
    SetTargetBuffersImpl(id, 1, &id, id, 0);
}

void Camera::SetTargetBuffers(int count, RenderTexture* const* colorTextures, RenderTexture* depthTexture)
{
    // The check comes before the copy, since colors has room for kMaxTargetColorBuffers entries. A
    // refused call leaves the present target as it was.
    if (count < 1 || count > kMaxTargetColorBuffers || colorTextures == nullptr)
    {
        ErrorStringObject("Camera target buffers need 1 to 8 colour buffers", GetInstanceID());
        return;
    }
    int32_t colors[kMaxTargetColorBuffers] = {};
    for (int i = 0; i < count; ++i)
        colors[i] = colorTextures[i] ? colorTextures[i]->GetInstanceID() : 0;
    // The target texture is 0 in this form; the first colour buffer is passed as the explicit
    // target, which still marks the camera as off-screen.
    SetTargetBuffersImpl(0, count, colors, depthTexture ? depthTexture->GetInstanceID() : 0, colors[0]);
}

void Camera::SetTargetBuffersImpl(int32_t texture, int count, const int32_t* colors, int32_t depth,
                                  int32_t explicitTarget)
{
    // An equal ID does not settle it when both are 0, since the screen and the separate-buffer
    // form share that value; then count, depth and colours decide. Going from the screen to
    // buffers {12, 13} passes 0 both times, but the count of 2 differs from 1, so the change goes
    // on. An equal nonzero texture returns at once.
    if (texture == m_TargetTexture.GetInstanceID())
    {
        bool same = count == m_TargetColorCount && depth == m_TargetDepthTexture;
        for (int i = 0; same && i < count; ++i)
            same = colors[i] == m_TargetColorTextures[i];
        if (same || texture != 0)
            return;
    }
    CameraRegistry& registry = GetCameraRegistry();
    const bool wasCurrent = registry.GetCurrentCamera() == this;
    // A camera counts as off-screen through either a target texture or an explicit first colour
    // buffer.
    const bool wasOffscreen = m_TargetTexture.IsValid() || m_ExplicitTargetTexture != 0;
    m_TargetTexture = PPtr<RenderTextureReference>(texture);
    // Slots past count are cleared, so no buffer from an earlier, longer list stays behind.
    for (int i = 0; i < kMaxTargetColorBuffers; ++i)
        m_TargetColorTextures[i] = i < count ? colors[i] : 0;
    m_TargetColorCount = count;
    m_TargetDepthTexture = depth;
    m_ExplicitTargetTexture = explicitTarget;
    if (m_ImplicitAspect)
        ResetAspect();
    if (IsAddedToManager())
    {
        registry.RemoveCamera(this);
        registry.AddCamera(this);
    }
    // As in SetTargetTexture, a camera that was current and stays off-screen gets its place back
    // after the removal.
    if (wasCurrent && wasOffscreen && (m_TargetTexture.IsValid() || m_ExplicitTargetTexture != 0))
        registry.SetCurrentCamera(this);
}

// Copies the pose and layer where both cameras have a game object, then the settings field by
// field. A null source is reported and changes nothing.
void Camera::CopyFrom(const Camera* other)
{
    if (other == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    GameObject* go = GetGameObjectPtr();
    GameObject* otherGo = other->GetGameObjectPtr();
    Transform* t = go ? go->FindTransform() : nullptr;
    Transform* otherT = otherGo ? otherGo->FindTransform() : nullptr;
    if (t && otherT)
    {
        // The scale is copied as a local value, while position and rotation are copied in world
        // space, so differing parents do not shift the copy's place.
        t->SetLocalScale(otherT->GetLocalScale());
        t->SetPosition(otherT->GetPosition());
        t->SetRotation(NormalizeSafe(otherT->GetRotation()));
    }
    if (go && otherGo)
        go->SetLayer(otherGo->GetLayer());

    m_ClearFlags = other->m_ClearFlags;
    m_BackGroundColor = other->m_BackGroundColor;
    m_NormalizedViewPortRect = other->m_NormalizedViewPortRect;
    m_CullingMask = other->m_CullingMask;
    m_EventMask = other->m_EventMask;
    m_Depth = other->m_Depth;
    m_Velocity = other->m_Velocity;
    m_LastPosition = other->m_LastPosition;
    m_OrthographicSize = other->m_OrthographicSize;
    m_FieldOfView = other->m_FieldOfView;
    m_NearClip = other->m_NearClip;
    m_FarClip = other->m_FarClip;
    m_Aspect = other->m_Aspect;
    m_WorldToCameraMatrix = other->m_WorldToCameraMatrix;
    m_ProjectionMatrix = other->m_ProjectionMatrix;
    m_WorldToClipMatrix = other->m_WorldToClipMatrix;
    // These dirty flags go with the matrices copied above them; a stale matrix copied with a clean
    // flag would be taken for current.
    m_DirtyWorldToCameraMatrix = other->m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other->m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other->m_DirtyWorldToClipMatrix;
    m_ImplicitWorldToCameraMatrix = other->m_ImplicitWorldToCameraMatrix;
    m_ImplicitProjectionMatrix = other->m_ImplicitProjectionMatrix;
    m_ImplicitAspect = other->m_ImplicitAspect;
    m_Orthographic = other->m_Orthographic;
    m_TargetTexture = other->m_TargetTexture;
    m_CurrentTargetTexture = other->m_CurrentTargetTexture;
    std::copy(other->m_TargetColorTextures, other->m_TargetColorTextures + kMaxTargetColorBuffers, m_TargetColorTextures);
    m_TargetColorCount = other->m_TargetColorCount;
    m_TargetDepthTexture = other->m_TargetDepthTexture;
    m_ExplicitTargetTexture = other->m_ExplicitTargetTexture;
    m_ReplacementShader = other->m_ReplacementShader;
    m_ReplacementTag = other->m_ReplacementTag;
    m_DepthTextureMode = other->m_DepthTextureMode;
    m_ClearStencilAfterLightingPass = other->m_ClearStencilAfterLightingPass;
    m_StereoConvergence = other->m_StereoConvergence;
    m_StereoSeparation = other->m_StereoSeparation;
    m_StereoMirrorMode = other->m_StereoMirrorMode;
    m_TargetDisplay = other->m_TargetDisplay;
    m_RenderingPath = other->m_RenderingPath;
    for (int i = 0; i < 32; ++i)
        m_LayerCullDistances[i] = other->m_LayerCullDistances[i];
    m_OpaqueSortMode = other->m_OpaqueSortMode;
    m_TransparencySortMode = other->m_TransparencySortMode;
    m_LayerCullSpherical = other->m_LayerCullSpherical;
    m_OcclusionCulling = other->m_OcclusionCulling;
}

// A component without a game object, or whose object has no transform, is taken to be at the
// origin.
Vector3f GetComponentPosition(const Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    Transform* t = go ? go->FindTransform() : nullptr;
    return t ? t->GetPosition() : Vector3f(0, 0, 0);
}

Vector3f Camera::GetPosition() const
{
    return GetComponentPosition(*this);
}

void Camera::TransformChanged()
{
    // The projection does not depend on where the camera stands, so its cache stays valid.
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // The transform's change message does not reach cameras yet, so an implicit view is
    // rebuilt on every use; the projection stays cached.
    if (m_ImplicitWorldToCameraMatrix)
    {
        // Camera space looks down negative z while the transform looks down positive z, so z is
        // mirrored: a point 5 units ahead has local z 5 and view z -5.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        GameObject* go = GetGameObjectPtr();
        Transform* t = go ? go->FindTransform() : nullptr;
        // The variant without scale is used, so scaling the camera's object does not stretch the
        // view.
        Matrix4x4f worldToLocal = t ? t->GetWorldToLocalMatrixNoScale() : Matrix4x4f();
        Matrix4x4f view = flip * worldToLocal;
        // The combined matrix is marked stale just when the view's bytes differ, so a camera at
        // rest keeps its cached product. Zeros of different sign compare as different, which costs
        // one needless multiplication and no error.
        if (memcmp(&view, &m_WorldToCameraMatrix, sizeof(view)) != 0)
        {
            m_WorldToCameraMatrix = view;
            m_DirtyWorldToClipMatrix = true;
        }
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

void Camera::CalculateImplicitProjection(Matrix4x4f& out, float nearClip, float farClip) const
{
    // The orthographic size is half the view's height. With size 5 and aspect 1.5 the volume spans
    // -7.5 to 7.5 across and -5 to 5 upwards.
    if (m_Orthographic)
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                     m_OrthographicSize, nearClip, farClip);
    else
        out.SetPerspective(m_FieldOfView, m_Aspect, nearClip, farClip);
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    // Both flags are needed: an explicit matrix is returned as given even when a lens setter has
    // marked it dirty.
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        CalculateImplicitProjection(m_ProjectionMatrix, m_NearClip, m_FarClip);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetNonObliqueProjectionMatrix() const
{
    // Kept apart from the projection above, because that one may be explicit and oblique while
    // this one still follows the settings.
    if (m_DirtyNonObliqueProjectionMatrix && m_ImplicitNonObliqueProjectionMatrix)
    {
        CalculateImplicitProjection(m_NonObliqueProjectionMatrix, m_NearClip, m_FarClip);
        m_DirtyNonObliqueProjectionMatrix = false;
    }
    return m_NonObliqueProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // Both getters must run before the flag is tested, since fetching the view is what notices a
    // moved transform and sets m_DirtyWorldToClipMatrix.
    const Matrix4x4f& view = GetWorldToCameraMatrix();
    const Matrix4x4f& projection = GetProjectionMatrix();
    if (m_DirtyWorldToClipMatrix)
    {
        // The view is applied first and the projection second, so the product takes world points
        // straight to clip space.
        m_WorldToClipMatrix = projection * view;
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f out;
    // Inverting the view, rather than reading the transform, also covers an explicit view. The
    // resulting z axis points backwards, away from what the camera sees.
    InvertMatrix4x4Full(GetWorldToCameraMatrix(), out);
    return out;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& m)
{
    // Clearing the implicit flag keeps the next GetWorldToCameraMatrix from overwriting the given
    // matrix with one from the transform.
    m_WorldToCameraMatrix = m;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& m)
{
    m_ProjectionMatrix = m;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
    // Row 2 produces clip z; an x or y term there tilts the near plane. Without such terms the
    // matrix is not oblique and serves as the non-oblique projection too, otherwise the former one
    // is kept.
    if (m.Get(2, 0) == 0.0f && m.Get(2, 1) == 0.0f)
    {
        m_NonObliqueProjectionMatrix = m;
        m_ImplicitNonObliqueProjectionMatrix = false;
    }
}

void Camera::ResetWorldToCameraMatrix()
{
    // The explicit matrix is not cleared; it stays in the member until the next getter call
    // replaces it.
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCameraMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = m_ImplicitNonObliqueProjectionMatrix = true;
    MarkProjectionDirty();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    // The window offset has no influence on the shape and is left out. A full 1920 by 1080 window
    // gives 1.78, its left half 960 / 1080 = 0.89, and a rectangle without height gives 1 instead
    // of a division by zero.
    Rectf r = GetPixelRect(true);
    m_Aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
    m_ImplicitAspect = true;
    MarkProjectionDirty();
}

float Camera::GetProjectionNear() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    // The stored value answers for an implicit projection. It also does for an explicit one with
    // shear, off-centre or tilt terms, as the distance formula below assumes planes square to the
    // view axis.
    if (m_ImplicitProjectionMatrix || m.Get(0, 1) != 0 || m.Get(0, 2) != 0 || m.Get(1, 0) != 0 || m.Get(1, 2) != 0 ||
        m.Get(2, 0) != 0 || m.Get(2, 1) != 0)
        return m_NearClip;
    // The near plane is row 3 plus row 2 of the matrix, and dividing its constant by the normal's
    // length gives the distance. For near 1 and far 3, row 2 is (0, 0, -2, -3) and row 3 is (0, 0,
    // -1, 0): the sums are -3 and -3, so the result is 3 / 3 = 1.
    Vector3f n(m.Get(3, 0) + m.Get(2, 0), m.Get(3, 1) + m.Get(2, 1), m.Get(3, 2) + m.Get(2, 2));
    return -(m.Get(3, 3) + m.Get(2, 3)) / Magnitude(n);
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjectionMatrix || m.Get(0, 1) != 0 || m.Get(0, 2) != 0 || m.Get(1, 0) != 0 || m.Get(1, 2) != 0 ||
        m.Get(2, 0) != 0 || m.Get(2, 1) != 0)
        return m_FarClip;
    // The far plane is row 3 minus row 2. With the same matrix the normal's z is -1 + 2 = 1 and
    // the constant 0 + 3 = 3, which gives 3.
    Vector3f f(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
    return (m.Get(3, 3) - m.Get(2, 3)) / Magnitude(f);
}

Matrix4x4f Camera::GetProjectionWithNearFar(float nearClip, float farClip) const
{
    Matrix4x4f out;
    CalculateImplicitProjection(out, nearClip, farClip);
    return out;
}

// Copies the members without refreshing them, so a derived matrix may be stale in the result. That
// does no harm, since SetMatrixState marks all of them dirty and derived ones are recomputed.
Camera::MatrixState Camera::GetMatrixState() const
{
    MatrixState state;
    state.worldToCamera = m_WorldToCameraMatrix;
    state.projection = m_ProjectionMatrix;
    state.nonObliqueProjection = m_NonObliqueProjectionMatrix;
    state.implicitWorldToCamera = m_ImplicitWorldToCameraMatrix;
    state.implicitProjection = m_ImplicitProjectionMatrix;
    state.implicitNonObliqueProjection = m_ImplicitNonObliqueProjectionMatrix;
    return state;
}

void Camera::SetMatrixState(const MatrixState& state)
{
    m_WorldToCameraMatrix = state.worldToCamera;
    m_ProjectionMatrix = state.projection;
    m_NonObliqueProjectionMatrix = state.nonObliqueProjection;
    m_ImplicitWorldToCameraMatrix = state.implicitWorldToCamera;
    m_ImplicitProjectionMatrix = state.implicitProjection;
    m_ImplicitNonObliqueProjectionMatrix = state.implicitNonObliqueProjection;
    // Matrices flagged implicit are rebuilt on the next use, for the transform and lens as they
    // are then; explicit ones come back exactly as saved.
    m_DirtyWorldToCameraMatrix = true;
    MarkProjectionDirty();
}

Matrix4x4f Camera::GetProjectionMatrixWithNear(float nearClip) const
{
    Matrix4x4f out;
    if (m_ImplicitNonObliqueProjectionMatrix)
    {
        GetNonObliqueProjectionMatrix();
        CalculateImplicitProjection(out, nearClip, m_FarClip);
        return out;
    }
    // Rebuild the explicit frustum at our near plane, then scale it out to the asked one.
    const Matrix4x4f& p = m_NonObliqueProjectionMatrix;
    const float n = m_NearClip;
    // In a perspective matrix element (0, 0) is twice the near distance over the frustum's width,
    // so a and b are its width and height at the near plane.
    const float a = 2.0f * n / p.Get(0, 0), b = 2.0f * n / p.Get(1, 1);
    // The share of the width lying right of the axis, and of the height above it. A centred
    // frustum has (0, 2) = 0, so sx is 0.5 and the edges are at -a/2 and a/2.
    const float sx = (p.Get(0, 2) + 1.0f) * 0.5f, sy = (p.Get(1, 2) + 1.0f) * 0.5f;
    // The frustum widens in proportion to distance: moving near from 0.5 to 1 doubles all four
    // edges and so keeps the same angles.
    const float scale = n != 0.0f ? nearClip / n : 1.0f;
    // The helper takes top before bottom.
    out.SetFrustum(a * (sx - 1.0f) * scale, sx * a * scale, sy * b * scale, b * (sy - 1.0f) * scale, nearClip,
                   m_FarClip);
    return out;
}

Vector2f Camera::ViewportToCameraXY(float vx, float vy, float distance) const
{
    Matrix4x4f inverse;
    InvertMatrix4x4Full(GetProjectionMatrix(), inverse);
    const float farClip = m_FarClip != 0.0f ? m_FarClip : 1.0f;
    Vector4f p = inverse.MultiplyVector4(
        Vector4f(2.0f * vx - 1.0f, 2.0f * vy - 1.0f, 2.0f * (distance - m_NearClip) / farClip - 1.0f, 1.0f));
    // A point whose w is almost zero has no finite position, so the centre is returned instead of
    // dividing.
    if (std::fabs(p.w) <= 1e-7f)
        return Vector2f(0, 0);
    return Vector2f(p.x / p.w, p.y / p.w);
}

void Camera::CalculateFrustumPlanes(Plane planes[6]) const
{
    ExtractFrustumPlanes(GetWorldToClipMatrix(), planes);
}

// The far plane's distance is handed back less farDistance in baseFarDistance, so a caller can
// form the plane for another distance d as baseFarDistance + d.
void Camera::CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& worldToClip, float& baseFarDistance, bool force,
                                    float farDistance) const
{
    ExtractFrustumPlanes(worldToClip, planes);
    // With a view derived from the transform, all six planes can come from the matrix; force
    // chooses the path below even then.
    if (m_ImplicitWorldToCameraMatrix && !force)
    {
        baseFarDistance = planes[5].distance - farDistance;
        return;
    }
    // An explicit view may carry any clipping: near and far follow the camera itself.
    Vector3f z = GetCameraToWorldMatrix().GetAxis(2);
    // A collapsed axis becomes the zero vector rather than being divided by a length near zero.
    const float length = Magnitude(z);
    z = length > 1e-5f ? z / length : Vector3f(0, 0, 0);
    const float pz = Dot(GetPosition(), z);
    // z points backwards, so -z is the viewing direction. For a camera at world z = 10 looking
    // along +z, pz is -10; with near 0.3 and far 100 the near plane starts at 10.3, and the far
    // plane's distance is 10 + 100 = 110.
    planes[4] = Plane(-z, pz - m_NearClip);
    baseFarDistance = -pz;
    planes[5] = Plane(z, baseFarDistance + farDistance);
}

Rectf Camera::GetPixelRect(bool ignoreWindowOffset) const
{
    const CameraRegistry* registry = FindCameraRegistry();
    // Without a registry there is no window to ask, and a 128 by 128 rectangle takes its place.
    Rectf window = registry ? registry->GetWindowRect() : Rectf(0, 0, 128, 128);
    float ox = ignoreWindowOffset ? 0.0f : window.x;
    float oy = ignoreWindowOffset ? 0.0f : window.y;
    float W = window.width, H = window.height;
    // A target texture gives the size, with the origin at its corner.
    Object* target = PPtr<Object>(m_TargetTexture.GetInstanceID()).Get();
    // The reference type of m_TargetTexture is not an object class, so the object is fetched by ID
    // and its class checked before the cast. A missing target leaves the window's size in use.
    if (target && target->IsDerivedFrom(Texture::kClassID))
    {
        const Texture* texture = static_cast<const Texture*>(target);
        ox = oy = 0.0f;
        W = (float)texture->GetDataWidth();
        H = (float)texture->GetDataHeight();
    }
    // The normalized rectangle is scaled to pixels. For x -0.5 and width 1 in a window 800 wide at
    // offset 0 it runs from -400 to 400, and the intersection below leaves 0 to 400.
    const Rectf& v = m_NormalizedViewPortRect;
    Rectf r(ox + v.x * W, oy + v.y * H, v.width * W, v.height * H);
    // Intersect with the target.
    float x0 = std::max(r.x, ox), y0 = std::max(r.y, oy);
    float x1 = std::min(r.x + r.width, ox + W), y1 = std::min(r.y + r.height, oy + H);
    // A rectangle wholly outside the target would get a negative size; the clamp makes it empty.
    return Rectf(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));
}

RectInt Camera::GetScreenViewportRect() const
{
    // Whole pixels, without the window's offset: the point conversions below work in this
    // rectangle.
    return RoundRectToPixels(GetPixelRect(true));
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* success) const
{
    Vector3f out;
    bool ok = ProjectPointToScreen(p, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), GetScreenViewportRect(), out);
    // success may be null; the point is returned whether or not the projection succeeded.
    if (success)
        *success = ok;
    return out;
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& p) const
{
    // The combined matrix is inverted on each call and not cached, so code converting many points
    // may prefer to keep the inverse itself.
    Matrix4x4f clipToWorld;
    InvertMatrix4x4Full(GetWorldToClipMatrix(), clipToWorld);
    Vector3f out;
    UnprojectScreenPoint(p, GetCameraToWorldMatrix(), clipToWorld, GetScreenViewportRect(), out);
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const
{
    Vector3f s = WorldToScreenPoint(p);
    Rectf r = GetPixelRect(true);
    // Pixels become fractions of the camera's rectangle: x 300 in one that starts at 100 and is
    // 400 wide gives 0.5. The depth in z passes through unscaled.
    return Vector3f((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    Rectf r = GetPixelRect(true);
    return Vector3f((p.x - r.x) / r.width, (p.y - r.y) / r.height, p.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& p) const
{
    Rectf r = GetPixelRect(true);
    return Vector3f(r.x + p.x * r.width, r.y + p.y * r.height, p.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& p) const
{
    // Goes through pixels, so p.z keeps its meaning as a depth all the way.
    return ScreenToWorldPoint(ViewportToScreenPoint(p));
}

Ray Camera::ScreenPointToRay(const Vector2f& p) const
{
    Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Matrix4x4f clipToWorld;
    InvertMatrix4x4Full(GetWorldToClipMatrix(), clipToWorld);
    RectInt viewport = GetScreenViewportRect();
    Vector3f origin, far;
    // The ray starts on the near plane, not at the camera's position.
    bool ok = UnprojectScreenPoint(Vector3f(p.x, p.y, m_NearClip), cameraToWorld, clipToWorld, viewport, origin);
    Vector3f direction;
    // Orthographic rays are all parallel to the viewing direction, which is the negated z axis. In
    // perspective a second point 1000 units deeper under the same pixel gives the direction.
    if (ok && m_Orthographic)
        direction = -Normalize(cameraToWorld.GetAxis(2));
    else if (ok)
    {
        ok = UnprojectScreenPoint(Vector3f(p.x, p.y, m_NearClip + 1000.0f), cameraToWorld, clipToWorld, viewport, far);
        direction = Normalize(far - origin);
    }
    // If either unprojection fails, the ray starts at the camera and runs along world z, so a
    // caller gets a usable ray but no sign of the failure.
    if (!ok)
        return Ray(GetPosition(), Vector3f(0, 0, 1));
    return Ray(origin, direction);
}

Ray Camera::ViewportPointToRay(const Vector2f& p) const
{
    Vector3f s = ViewportToScreenPoint(Vector3f(p.x, p.y, 0));
    return ScreenPointToRay(Vector2f(s.x, s.y));
}

float Camera::GetFarPlaneWorldWidth() const
{
    Rectf r = GetPixelRect(true);
    // The two bottom corners of the pixel rectangle are unprojected at the far clip depth, and the
    // distance between them is the width.
    Vector3f a = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
    Vector3f b = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
    return Magnitude(b - a);
}

void Camera::FillCullingParameters(SceneCullingResults& results, CullingParameters& parameters)
{
    FillCameraCullingParameters(*this, m_LayerCullDistances, m_LayerCullSpherical, results, parameters);
}

void Camera::Cull(CameraCullingResults& results)
{
    RendererScene& scene = GetRendererScene();
    // Bounds that changed since the last culling are brought up to date first, as the visibility
    // tests below read them.
    scene.RefreshDirtyBounds();
    CullingParameters parameters;
    // Fills the shared part; the lines after it add what this call decides, so they have to come
    // later.
    FillCullingParameters(results, parameters);
    parameters.cullLights = true;
    parameters.renderingPath = CalculateRenderingPath();
    parameters.forwardPath = parameters.renderingPath == 1;
    if (parameters.cullLights)
    {
        // Allocated on first use and then kept in the results, so a later call with the same
        // object reuses it.
        if (results.shadowCullData == nullptr)
            results.shadowCullData = new ShadowCullData();
        CullDirectionalShadowCasters(*this, GetPosition(), results.replacementShader, results.replacementTag,
                                     results.parameters, *results.shadowCullData);
    }
    // The scene is told before and after the cull, so an early return added between the two calls
    // would leave it in its culling state.
    scene.BeginCulling();
    CullScene(parameters, results);
    scene.EndCulling();
    // The index form of the survivors, for readers that walk the lists themselves.
    const auto copy = [](const IndexList& list, std::vector<int32_t>& out) {
        out.assign(list.indices, list.indices + list.size);
    };
    // The index lists inside results remain as they are; these are copies, and each assign
    // replaces what an earlier call left.
    copy(results.survivors[kCullingListDynamic], results.visibleDynamic);
    copy(results.survivors[kCullingListSceneIntermediate], results.visibleSceneIntermediate);
    copy(results.survivors[kCullingListCameraIntermediate], results.visibleCameraIntermediate);
    results.complete = true;
}

void Camera::CleanupOnDestroy()
{
    m_CommandBuffers.ClearAll();
    // Only a target in memory has anything to release; loading one here would take the loading
    // lock under the object-creation lock that deletion holds, the reverse of the loading order.
    Object* target = FindObjectFromInstanceIDThreadSafe(m_TargetTexture.GetInstanceID());
    // The ID may belong to an object of another class, so the class is checked before the cast.
    if (target && target->IsDerivedFrom(RenderTexture::kClassID))
        static_cast<RenderTexture*>(target)->Release();
    CleanupAfterRendering(nullptr);
    // These steps hand out or use this camera, so they run while it is still whole, and the base
    // class's clean-up comes last.
    GetLODGroupManager().RemoveCamera(this);
    Super::CleanupOnDestroy();
}

namespace
{
// Older data stored the orthographic flag under its former name.
void InitializeCameraClass()
{
    // Data with the first name is read into the field that Transfer calls "orthographic"; the
    // second string must stay equal to the name used there.
    RegisterRenamedField("Camera", "is ortho graphic", "orthographic");
}
} // namespace

void RegisterClass_Camera()
{
    Object::RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &InitializeCameraClass, nullptr, nullptr);
}
