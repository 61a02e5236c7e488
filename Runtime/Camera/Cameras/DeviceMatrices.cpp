/*
 * Builds projections and viewports for the device out of float rectangles, mirrors pixel
 * rectangles where the target needs it, and feeds frustum planes to shaders. Rectangle code rounds
 * to whole pixels, then flips using a height that depends on the renderer. The clip planes are
 * derived from the device's current projection and view, so they go stale when either matrix is
 * set; the two saving classes therefore recompute them after putting the matrices back.
 */
#include "Runtime/Camera/Cameras/DeviceMatrices.h"

#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"

bool DeviceNeedsRectFlip(const GfxDevice& device)
{
    // The OpenGL ES device's origin is at the bottom left: only an inverted projection flips.
    return device.GetActiveRenderTexture() == nullptr && device.GetInvertProjectionMatrix();
}

int DeviceFlipHeight(const GfxDevice& device)
{
    int type = device.GetRenderer();
    if (type == 1 || type == 2 || type == 16)
        return device.GetCurrentTargetHeight();
    // Without a registry the height is 0; otherwise the window height is truncated to an int.
    CameraRegistry* registry = FindCameraRegistry();
    return registry ? (int)registry->GetWindowRect().height : 0;
}

void FlipRectForRenderTarget(const GfxDevice& device, RectInt& rect)
{
    if (DeviceNeedsRectFlip(device))
        FlipRectForRenderTarget(true, DeviceFlipHeight(device), rect);
}

void ApplyHalfTexelOffset(const GfxDevice& device, bool flipY, Matrix4x4f& m)
{
    if (!device.UsesHalfTexelOffset())
        return;
    float ox = 0.5f;
    float oy = device.GetActiveRenderTexture() ? 0.5f : -0.5f;
    if (flipY)
        oy = -oy;
    // Taking the scaled offset from the translation equals moving the input half a unit before
    // projecting: with an x scale of 0.0025 the translation drops by 0.00125.
    m.GetPtr()[12] -= ox * m.GetPtr()[0];
    m.GetPtr()[13] -= oy * m.GetPtr()[5];
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity, bool flipHalfTexelY)
{
    Matrix4x4f m;
    SetOrthoFromRect(rect, m);
    ApplyHalfTexelOffset(device, flipHalfTexelY, m);
    device.SetProjectionMatrix(m);
    if (setViewIdentity)
        device.SetViewMatrix(Matrix4x4f().GetPtr());
}

void LoadFullScreenOrthoMatrix(bool noHalfTexelOffset, GfxDevice& device, float nearClip, float farClip)
{
    float hx = 0.0f, hy = 0.0f;
    if (device.UsesHalfTexelOffset() && !noHalfTexelOffset)
    {
        RectInt v = device.GetViewport();
        // The range is one unit wide, so half a texel is 0.5 divided by the viewport size: 0.0025
        // for 200 pixels. A zero size gives no offset instead of dividing by zero.
        hx = v.width != 0 ? 0.5f / v.width : 0.0f;
        hy = v.height != 0 ? 0.5f / v.height : 0.0f;
        if (device.GetActiveRenderTexture() == nullptr)
            hy = -hy;
    }
    Matrix4x4f m;
    m.SetOrtho(hx, hx + 1.0f, hy, hy + 1.0f, nearClip, farClip);
    device.SetProjectionMatrix(m);
    device.SetViewMatrix(Matrix4x4f().GetPtr());
}

void SetViewportFromRect(GfxDevice& device, const Rectf& rect)
{
    RectInt r = RoundRectToPixels(rect);
    FlipRectForRenderTarget(device, r);
    device.SetViewport(r);
}

int BuiltinVectorParamIndex(const char* name)
{
    InitBuiltinShaderParamNames();
    int index = -1;
    FindBuiltinVectorParam(name, &index);
    return index;
}

namespace
{
// The first of the six clip-plane vectors.
int WorldClipPlanesParam()
{
    // Looked up on the first call and kept, including a -1, so later calls don't search by name
    // again.
    static const int first = BuiltinVectorParamIndex("velto_CameraWorldClipPlanes0");
    return first;
}
} // namespace

void SetCameraWorldClipPlanes(GfxDevice& device, const Plane planes[6])
{
    const int first = WorldClipPlanesParam();
    if (first < 0)
        return;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 6; ++i)
        values.SetVectorParam(first + i,
                              Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance));
}

void UpdateCameraWorldClipPlanes(GfxDevice& device)
{
    // Checked before the matrix product, so that no planes are worked out when there is no shader
    // value to put them in.
    if (WorldClipPlanesParam() < 0)
        return;
    Plane planes[6];
    ExtractFrustumPlanes(device.GetDeviceProjectionMatrix() * device.GetViewMatrix(), planes);
    SetCameraWorldClipPlanes(device, planes);
}

// The matrices are copied into members, while the device is held by reference and must outlive
// this object.
SavedDeviceMatrices::SavedDeviceMatrices(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

SavedDeviceMatrices::~SavedDeviceMatrices()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View.GetPtr());
    m_Device.SetWorldMatrix(m_World.GetPtr());
    UpdateCameraWorldClipPlanes(m_Device);
}

SavedViewProjectionMatrices::SavedViewProjectionMatrices(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

SavedViewProjectionMatrices::~SavedViewProjectionMatrices()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View.GetPtr());
    UpdateCameraWorldClipPlanes(m_Device);
}
