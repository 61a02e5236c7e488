// Pixel rectangles, frustum planes and projecting points between world space and screen pixels.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"


RectInt RoundRectToPixels(const Rectf& rect);
// Mirrors the rectangle for targets whose origin is at the top; 'flip' is the device's answer to
// "no render texture active and (origin not bottom-left or projection inverted)".
void FlipRectForRenderTarget(bool flip, int targetHeight, RectInt& rect);
// Left, right, bottom, top, near, far, each with a unit normal.
void ExtractFrustumPlanes(const Matrix4x4f& worldToClip, Plane planes[6]);
void SetOrthoFromRect(const Rectf& rect, Matrix4x4f& out);

bool ProjectPointToScreen(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                          const RectInt& viewport, Vector3f& out);
bool UnprojectScreenPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                          const RectInt& viewport, Vector3f& out);
