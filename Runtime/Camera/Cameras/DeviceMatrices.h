// Device-side helpers: pixel and full-screen projections, viewports from float rectangles, and
// saving the device matrices around a piece of drawing.
#pragma once

#include "Runtime/Camera/Cameras/CameraUtils.h"

class GfxDevice;

// Whether rectangles must be mirrored for the current target, and the height to mirror in.
bool DeviceNeedsRectFlip(const GfxDevice& device);
int DeviceFlipHeight(const GfxDevice& device);
void FlipRectForRenderTarget(const GfxDevice& device, RectInt& rect);
void ApplyHalfTexelOffset(const GfxDevice& device, bool flipY, Matrix4x4f& m);
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity, bool flipHalfTexelY);
void LoadFullScreenOrthoMatrix(bool noHalfTexelOffset, GfxDevice& device, float nearClip, float farClip);
void SetViewportFromRect(GfxDevice& device, const Rectf& rect);

// The index of a built-in vector shader value; -1 when there is none.
int BuiltinVectorParamIndex(const char* name);

// The camera's world-space clip planes for shaders that clip themselves, from the device's
// projection and view matrices.
void UpdateCameraWorldClipPlanes(GfxDevice& device);
// The same shader values from planes the caller already has.
void SetCameraWorldClipPlanes(GfxDevice& device, const Plane planes[6]);

// Restores the device's world, view and projection matrices when it goes out of scope.
class SavedDeviceMatrices
{
public:
    explicit SavedDeviceMatrices(GfxDevice& device);
    ~SavedDeviceMatrices();
    SavedDeviceMatrices(const SavedDeviceMatrices&) = delete;
    SavedDeviceMatrices& operator=(const SavedDeviceMatrices&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

// Restores only the device's view and projection matrices when it goes out of scope.
class SavedViewProjectionMatrices
{
public:
    explicit SavedViewProjectionMatrices(GfxDevice& device);
    ~SavedViewProjectionMatrices();
    SavedViewProjectionMatrices(const SavedViewProjectionMatrices&) = delete;
    SavedViewProjectionMatrices& operator=(const SavedViewProjectionMatrices&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_Projection;
};
