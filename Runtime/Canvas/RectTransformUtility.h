// Native helpers of the rect-transform utility: the screen-point hit test of a rectangle and
// pixel snapping of points and rectangles on screen-space canvases.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class Transform;
class Ray;

namespace UI
{
class Canvas;
class RectTransform;

// True without a rect transform.
bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& point, Camera* camera);

// What RectangleContainsScreenPoint computes of a rect transform before it looks at the point: the
// rectangle's corners in world space and, for the test without a camera, the box outside which a
// point fails at once. Tested against many points, it gives the same answers as the full test
// for as long as the rectangle and the poses of the transform and its ancestors stay as they were.
struct RectangleHitShape
{
    enum Kind : uint8_t
    {
        kQuad = 0,
        // No rect transform: every point is inside.
        kEverything = 1,
        // Values that are not finite: the full test decides each time.
        kFullTest = 2,
    };
    Vector2f rejectMin;
    Vector2f rejectMax;
    Vector3f corners[4];
    RectTransform* rect;
    Kind kind;
};
void MakeRectangleHitShape(RectTransform* rect, RectangleHitShape& shape);
// The test without a camera (the point in world x and y).
bool RectangleHitShapeContains(const RectangleHitShape& shape, const Vector2f& point);
// The test with a camera: ray is the camera's screen-point ray through the point.
bool RectangleHitShapeHitByRay(const RectangleHitShape& shape, const Ray& ray, const Vector2f& point, Camera* camera);

// A list of rectangles tested together against many points (a canvas's graphics): each one's hit
// shape is made once and kept while no transform changes. Making them costs a full pass, so they
// are made only when two queries in a row find the list and the transforms as they were (a list
// whose elements move every frame is tested one rectangle at a time, as before).
class RectangleHitSet
{
public:
    enum State
    {
        // Test one rectangle at a time.
        kSkip = 0,
        // Begin, Add every rectangle in order, then End.
        kMake = 1,
        // Collect answers for the list.
        kReady = 2,
    };
    // listVersion moves on whenever the caller's list changes.
    State Query(uint32_t listVersion);
    void Begin();
    void Add(RectTransform* rect);
    // False when reading the rectangles changed one (a rectangle brought up to date): the shapes
    // are dropped and made again on a later query.
    bool End();
    // The indices of the rectangles that hold the point, in list order, into out (room for every
    // rectangle); answers their count.
    int32_t Collect(const Vector2f& point, Camera* camera, int32_t* out) const;

private:
    // The box outside which a shape's test fails at once (never, for a shape that is not a plain
    // quad), kept apart from the shapes so that a scan reads little. The upper corner is stored
    // negated, so that one four-wide comparison of (x, y, -x, -y) tests all sides.
    struct alignas(16) Box
    {
        float minX, minY, negatedMaxX, negatedMaxY;
    };
    int32_t FirstUnrejected(int32_t index, const Vector2f& point) const;

    std::vector<Box> m_Boxes;
    std::vector<RectangleHitShape> m_Shapes;
    // The list version and pose generation the shapes were made at, or that the last query saw.
    uint32_t m_Version = 0;
    uint32_t m_Generation = 0;
    uint32_t m_MakingVersion = 0;
    bool m_Made = false;
    bool m_Seen = false;
};

// 0 inside the outline (crossing test), else the least distance to its four edges.
float DistancePointToQuad(const Vector2f& p, const Vector3f corners[4]);
Vector3f PixelSnapOffset(Transform& element, Transform* canvasTransform, float scaleFactor);
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);
Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas);
} // namespace UI
