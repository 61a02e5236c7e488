// Native helpers of the rect-transform utility: the screen-point hit test of a rectangle and
// pixel snapping of points and rectangles on screen-space canvases.
#pragma once

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;

// True without a rect transform.
bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& point, Camera* camera);
// 0 inside the outline (crossing test), else the least distance to its four edges.
float DistancePointToQuad(const Vector2f& p, const Vector3f corners[4]);
Vector3f PixelSnapOffset(Transform& element, Transform* canvasTransform, float scaleFactor);
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);
Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas);
} // namespace UI
