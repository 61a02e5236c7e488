// Rect-transform utility helpers: hit test by outline crossing or camera ray, pixel snapping.
#include "Runtime/Canvas/RectTransformUtility.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

namespace UI
{
namespace
{
// Projects p onto the line through a and b as t, 0 at a and 1 at b, and clamps t so that a point
// beyond an end is measured to that end. For p (3, 4), a (0, 0) and b (0, 2), t is 8 / 4 = 2,
// clamped to 1, and the distance is sqrt(9 + 4). When a and b coincide, t stays 0 and nothing is
// divided by zero.
float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab(b.x - a.x, b.y - a.y), ap(p.x - a.x, p.y - a.y);
    const float len = ab.x * ab.x + ab.y * ab.y;
    float t = len > 0.0f ? (ap.x * ab.x + ap.y * ab.y) / len : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = a.x + ab.x * t - p.x, dy = a.y + ab.y * t - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

// With perspective divide; a degenerate w gives the origin.
Vector3f Project(const Matrix4x4f& m, const Vector3f& v)
{
    Vector3f out;
    if (!m.PerspectiveMultiplyPoint3(v, out))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return out;
}

// Decides for both adjust functions whether snapping applies. After true, the callers rely without
// further checks on a scale that is not zero, a game object on the canvas and a RectTransform on
// that object. After false, scale may not have been written.
bool SnapsPixels(Transform* element, Canvas* canvas, float& scale)
{
    if (element == nullptr || canvas == nullptr || canvas->GetRenderMode() == kRenderModeWorld)
        return false;
    // The factor comes from the root canvas, while the rect that SnapThroughCanvas rounds against
    // belongs to the canvas passed in.
    scale = canvas->GetRootCanvas().GetStoredScaleFactor();
    if (scale == 0.0f || !canvas->GetGameObjectPtr())
        return false;
    return DynamicCastToRectTransform(canvas->GetGameObject().FindTransform()) != nullptr;
}

// Takes a point from element space to canvas space with m, rounds x and y there in steps of 1 / s,
// and returns with the inverse. With s = 2 and r.x = 0, an x of 3.3 becomes floor(6.6 + 0.5) / 2 =
// 3.5. z is kept, so the way back starts at the same depth.
Vector2f SnapThroughCanvas(const Vector3f& q, Canvas& canvas, const Matrix4x4f& m, const Matrix4x4f& inverse, float s)
{
    const Vector3f c = Project(m, q);
    const Rectf r = DynamicCastToRectTransform(canvas.GetGameObject().FindTransform())->GetRect();
    const Vector3f snapped((r.x + std::floor(s * c.x - r.x + 0.5f)) / s, (r.y + std::floor(s * c.y - r.y + 0.5f)) / s, c.z);
    const Vector3f back = Project(inverse, snapped);
    return Vector2f(back.x, back.y);
}
} // namespace

// Returns 0 for a point inside, otherwise the distance to the nearest edge. A point is inside when
// an odd number of edges cross the horizontal line to its right. The corners must follow the
// outline, in either direction, and their z is ignored.
float DistancePointToQuad(const Vector2f& p, const Vector3f corners[4])
{
    bool inside = false;
    const int order[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    for (const auto& e : order)
    {
        const Vector3f& a = corners[e[0]];
        const Vector3f& b = corners[e[1]];
        // A vertex level with p counts as not above it, so a crossing at a vertex is not counted
        // for both of its edges. Horizontal edges never pass the test, which keeps b.y - a.y from
        // being zero in the division.
        if ((a.y > p.y) != (b.y > p.y))
        {
            const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x)
                inside = !inside;
        }
    }
    if (inside)
        return 0.0f;
    float best = INFINITY;
    for (const auto& e : order)
        best = std::min(best, DistanceToSegment(p, Vector2f(corners[e[0]].x, corners[e[0]].y),
                                                Vector2f(corners[e[1]].x, corners[e[1]].y)));
    return best;
}

namespace
{
// The four corners through the parent chain in one walk, level by level, with the same arithmetic
// as Transform::TransformPoint. A level without rotation or scale only adds its position, which
// gives the same values; non-finite corners are redone the long way so they come out the same too.
void LocalCorners(const Rectf& r, Vector3f corners[4])
{
    // Neighbours in this order share an edge. DistancePointToQuad walks the outline by it, and
    // QuadHitByRay splits the quad between corners 0 and 2.
    corners[0] = Vector3f(r.x, r.y, 0.0f);
    corners[1] = Vector3f(r.x, r.y + r.height, 0.0f);
    corners[2] = Vector3f(r.x + r.width, r.y + r.height, 0.0f);
    corners[3] = Vector3f(r.x + r.width, r.y, 0.0f);
}

void TransformCorners(const Transform& transform, const Rectf& r, Vector3f corners[4])
{
    LocalCorners(r, corners);
    // The walk starts at the element itself. Each pass takes the corners from one level's space
    // into its parent's, scaling first, then turning, then moving.
    for (const Transform* t = &transform; t; t = t->GetParent())
    {
        const Quaternionf& q = t->GetLocalRotation();
        const Vector3f& s = t->GetLocalScale();
        const Vector3f& p = t->GetLocalPosition();
        // With x, y and z zero, the quaternion turns nothing, whatever finite w it has. A w that
        // is not finite goes through the full arithmetic.
        if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && std::isfinite(q.w) && s == Vector3f::one)
            for (int i = 0; i < 4; ++i)
                corners[i] = p + corners[i];
        else
            for (int i = 0; i < 4; ++i)
                corners[i] = p + RotateVectorByQuat(q, Scale(s, corners[i]));
    }
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y) || !std::isfinite(corners[i].z))
        {
            // The array has been overwritten by the walk, so the corners are set up again. One bad
            // corner sends all four through TransformPoint, hence the return after it.
            LocalCorners(r, corners);
            for (int j = 0; j < 4; ++j)
                corners[j] = transform.TransformPoint(corners[j]);
            return;
        }
}

// True when the point is plainly outside the bounds, by a margin far above rounding, so the quad's
// distance cannot be zero.
// The bounds widened by that margin: a point outside the result is outside the bounds.
void WidenedBounds(const Vector2f& lo, const Vector2f& hi, Vector2f& outMin, Vector2f& outMax)
{
    // The margin grows with the coordinates because rounding errors do: bounds reaching 999 get
    // 0.001 * 1000 = 1. The added 1 keeps it above zero around the origin.
    const float margin =
        1e-3f * (1.0f + std::max(std::max(std::fabs(lo.x), std::fabs(hi.x)), std::max(std::fabs(lo.y), std::fabs(hi.y))));
    outMin = Vector2f(lo.x - margin, lo.y - margin);
    outMax = Vector2f(hi.x + margin, hi.y + margin);
}

bool OutsideBox(const Vector2f& p, const Vector2f& boxMin, const Vector2f& boxMax)
{
    // A point on the border is not outside, and neither is one with a NaN coordinate, since
    // comparisons with NaN are false; such points go on to the exact test.
    return p.x < boxMin.x || p.x > boxMax.x || p.y < boxMin.y || p.y > boxMax.y;
}

bool OutsideBounds(const Vector2f& p, const Vector2f& lo, const Vector2f& hi)
{
    Vector2f boxMin, boxMax;
    WidenedBounds(lo, hi, boxMin, boxMax);
    return OutsideBox(p, boxMin, boxMax);
}

// A NaN in corner 0 stays in the result, while one in a later corner is passed over, because min
// and max keep their first argument when the comparison fails.
void CornerBounds(const Vector3f corners[4], Vector2f& lo, Vector2f& hi)
{
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < 4; ++i)
    {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    lo = Vector2f(minX, minY);
    hi = Vector2f(maxX, maxY);
}

bool ClearlyOutside(const Vector2f& p, const Vector3f corners[4])
{
    Vector2f lo, hi;
    CornerBounds(corners, lo, hi);
    return OutsideBounds(p, lo, hi);
}

// The corners' bounds when every level only moves them: the corners then share two x and two y
// values, summed level by level exactly as TransformCorners sums them. False when some level turns
// or scales, or a value is not finite; the caller then takes the full walk.
bool TranslatedBounds(const Transform& transform, const Rectf& r, Vector2f& lo, Vector2f& hi, float& z)
{
    float x0 = r.x, x1 = r.x + r.width, y0 = r.y, y1 = r.y + r.height;
    z = 0.0f;
    for (const Transform* t = &transform; t; t = t->GetParent())
    {
        const Quaternionf& q = t->GetLocalRotation();
        const Vector3f& s = t->GetLocalScale();
        // This must remain the same condition as in TransformCorners, or the quick bounds could
        // reject a point that the full walk accepts.
        if (!(q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && std::isfinite(q.w) && s == Vector3f::one))
            return false;
        const Vector3f& p = t->GetLocalPosition();
        x0 = p.x + x0;
        x1 = p.x + x1;
        y0 = p.y + y0;
        y1 = p.y + y1;
        // The bounds do not use z. It is summed because TransformCorners also redoes the corners
        // when a z is not finite.
        z = p.z + z;
    }
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1) || !std::isfinite(z))
        return false;
    // A negative width or height puts x1 left of x0 or y1 below y0, so the ends are sorted here.
    lo = Vector2f(std::min(x0, x1), std::min(y0, y1));
    hi = Vector2f(std::max(x0, x1), std::max(y0, y1));
    return true;
}
bool QuadHitByRay(const Vector3f corners[4], const Ray& ray)
{
    float t = 0.0f;
    return IntersectRayTriangle(ray, corners[0], corners[1], corners[2], t) ||
           IntersectRayTriangle(ray, corners[0], corners[2], corners[3], t);
}
} // namespace

// A null rect contains every point. Without a camera, the point is compared with the corners' x
// and y directly; with one, it becomes a ray tested against the quad in space. The early
// rejections only save work.
bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& point, Camera* camera)
{
    if (rect == nullptr)
        return true;
    const Rectf r = rect->GetRect();
    if (camera == nullptr)
    {
        // Most graphics miss the point: their bounds decide without building the corners.
        Vector2f lo, hi;
        float z;
        // lo and hi are written only when TranslatedBounds returns true, so it has to be tested
        // first.
        if (TranslatedBounds(*rect, r, lo, hi, z) && OutsideBounds(point, lo, hi))
            return false;
    }
    Vector3f corners[4];
    TransformCorners(*rect, r, corners);
    if (camera == nullptr)
        return !ClearlyOutside(point, corners) && DistancePointToQuad(point, corners) == 0.0f;
    return QuadHitByRay(corners, camera->ScreenPointToRay(point));
}

namespace
{
// The reject box keeps only what lies inside both boxes: a point outside either one fails.
void NarrowRejectBox(RectangleHitShape& shape, const Vector2f& lo, const Vector2f& hi)
{
    Vector2f boxMin, boxMax;
    WidenedBounds(lo, hi, boxMin, boxMax);
    shape.rejectMin = Vector2f(std::max(shape.rejectMin.x, boxMin.x), std::max(shape.rejectMin.y, boxMin.y));
    shape.rejectMax = Vector2f(std::min(shape.rejectMax.x, boxMax.x), std::min(shape.rejectMax.y, boxMax.y));
}

bool IsFinite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
} // namespace

// Stores what the point tests need for the pose at the time of the call. Once the rect or one of
// its parents changes, a kQuad shape is stale and has to be made again.
void MakeRectangleHitShape(RectTransform* rect, RectangleHitShape& shape)
{
    shape.rect = rect;
    if (rect == nullptr)
    {
        shape.kind = RectangleHitShape::kEverything;
        return;
    }
    // The same steps as RectangleContainsScreenPoint, without the point: its two early rejections
    // become one box, and the corners are kept for the exact tests.
    const Rectf r = rect->GetRect();
    // Starting from an unlimited box, the first narrowing sets the limits outright, whether or not
    // TranslatedBounds succeeded.
    shape.rejectMin = Vector2f(-INFINITY, -INFINITY);
    shape.rejectMax = Vector2f(INFINITY, INFINITY);
    Vector2f lo, hi;
    float z;
    if (TranslatedBounds(*rect, r, lo, hi, z))
        NarrowRejectBox(shape, lo, hi);
    TransformCorners(*rect, r, shape.corners);
    CornerBounds(shape.corners, lo, hi);
    NarrowRejectBox(shape, lo, hi);
    bool finite = IsFinite(shape.rejectMin) && IsFinite(shape.rejectMax);
    // The corners are checked as well as the box, because a NaN corner can be passed over by min
    // and max and leave a finite box behind, and z is not in the box at all.
    for (const Vector3f& corner : shape.corners)
        finite = finite && std::isfinite(corner.x) && std::isfinite(corner.y) && std::isfinite(corner.z);
    // With a value that is not finite, the order of the comparisons decides: the full test keeps it.
    shape.kind = finite ? RectangleHitShape::kQuad : RectangleHitShape::kFullTest;
}

bool RectangleHitShapeContains(const RectangleHitShape& shape, const Vector2f& point)
{
    if (shape.kind != RectangleHitShape::kQuad)
        return shape.kind == RectangleHitShape::kEverything || RectangleContainsScreenPoint(shape.rect, point, nullptr);
    return !OutsideBox(point, shape.rejectMin, shape.rejectMax) && DistancePointToQuad(point, shape.corners) == 0.0f;
}

// The reject box is not used, as it applies to points compared directly with the corners. The ray
// must be the camera's ray through the point, since the fallback builds it again from those two.
bool RectangleHitShapeHitByRay(const RectangleHitShape& shape, const Ray& ray, const Vector2f& point, Camera* camera)
{
    if (shape.kind != RectangleHitShape::kQuad)
        return shape.kind == RectangleHitShape::kEverything || RectangleContainsScreenPoint(shape.rect, point, camera);
    return QuadHitByRay(shape.corners, ray);
}

// Shapes are made only once two queries in a row see the same list version and pose generation, so
// a scene that moves between queries never pays for them. With nothing changing, the first query
// gives kSkip, the second kMake and, after a successful End, the third kReady.
RectangleHitSet::State RectangleHitSet::Query(uint32_t listVersion)
{
    const uint32_t generation = Transform::GetPoseGeneration();
    const bool unchanged = m_Seen && m_Version == listVersion && m_Generation == generation;
    if (unchanged && m_Made)
        return kReady;
    m_Seen = true;
    // Cleared until End confirms the shapes, so a kMake that is not carried through is offered
    // again by the next unchanged query.
    m_Made = false;
    m_Version = listVersion;
    m_Generation = generation;
    return unchanged ? kMake : kSkip;
}

void RectangleHitSet::Begin()
{
    m_Boxes.clear();
    m_Shapes.clear();
    // Remembered so that End notices a Query with another list version made while the shapes were
    // being added.
    m_MakingVersion = m_Version;
}

void RectangleHitSet::Add(RectTransform* rect)
{
    RectangleHitShape& shape = m_Shapes.emplace_back();
    MakeRectangleHitShape(rect, shape);
    // The maxima are stored negated so that all four sides reject with the same less-than: a
    // maximum of 10 is kept as -10, and a point at 12 gives -12 < -10. Shapes other than quads get
    // -INFINITY, which nothing is less than, so they always reach the full test.
    m_Boxes.push_back(shape.kind == RectangleHitShape::kQuad
                          ? Box{shape.rejectMin.x, shape.rejectMin.y, -shape.rejectMax.x, -shape.rejectMax.y}
                          : Box{-INFINITY, -INFINITY, -INFINITY, -INFINITY});
}

bool RectangleHitSet::End()
{
    // If a pose or the queried version changed since Begin, the shapes may mix old and new
    // positions and are not accepted.
    m_Made = Transform::GetPoseGeneration() == m_Generation && m_MakingVersion == m_Version;
    return m_Made;
}

int32_t RectangleHitSet::FirstUnrejected(int32_t index, const Vector2f& point) const
{
    const int32_t count = int32_t(m_Boxes.size());
    const Box* boxes = m_Boxes.data();
#if defined(__SSE__)
    // The probe's lanes match the order of the fields in Box, so one comparison covers four sides,
    // and a mask of 0 means that none rejected. _mm_load_ps requires each Box to start at a
    // 16-byte boundary.
    const __m128 probe = _mm_setr_ps(point.x, point.y, -point.x, -point.y);
    for (; index < count; ++index)
        if (_mm_movemask_ps(_mm_cmplt_ps(probe, _mm_load_ps(&boxes[index].minX))) == 0)
            return index;
#else
    for (; index < count; ++index)
    {
        const Box& b = boxes[index];
        // Written as a negated "or", so that a NaN coordinate rejects nothing, just as in the SSE
        // branch.
        if (!(point.x < b.minX || point.y < b.minY || -point.x < b.negatedMaxX || -point.y < b.negatedMaxY))
            return index;
    }
#endif
    return count;
}

// Writes the indices of the hits in ascending order, which is the order of the Add calls, and
// returns their number. Every shape may be hit, so out needs room for as many entries as there are
// shapes.
int32_t RectangleHitSet::Collect(const Vector2f& point, Camera* camera, int32_t* out) const
{
    const int32_t count = int32_t(m_Shapes.size());
    int32_t hits = 0;
    if (camera == nullptr)
    {
        for (int32_t i = FirstUnrejected(0, point); i < count; i = FirstUnrejected(i + 1, point))
            if (RectangleHitShapeContains(m_Shapes[size_t(i)], point))
                out[hits++] = i;
        return hits;
    }
    // The camera is read now, so moving it needs no new shapes.
    const Ray ray = camera->ScreenPointToRay(point);
    for (int32_t i = 0; i < count; ++i)
        if (RectangleHitShapeHitByRay(m_Shapes[size_t(i)], ray, point, camera))
            out[hits++] = i;
    return hits;
}

Vector3f PixelSnapOffset(Transform& element, Transform* canvasTransform, float s)
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    for (Transform* t = element.GetParent(); t && t != canvasTransform; t = t->GetParent())
    {
        const float u = t->GetLocalPosition().x * s, v = t->GetLocalPosition().y * s;
        // With slightly less than a half added, 2.5 rounds down to 2, while SnapThroughCanvas
        // rounds halves up.
        sum.x += std::floor(u + 0.4999f) - u;
        sum.y += std::floor(v + 0.4999f) - v;
    }
    return Vector3f(sum.x / s, sum.y / s, 0.0f);
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas)
{
    float s = 0.0f;
    if (!SnapsPixels(element, canvas, s))
        return point;
    Transform* canvasTransform = canvas->GetGameObject().FindTransform();
    // The right-hand matrix applies first: from the element to the world, then from the world into
    // the canvas.
    const Matrix4x4f m = canvasTransform->GetWorldToLocalMatrix() * element->GetLocalToWorldMatrix();
    Matrix4x4f inverse;
    InvertMatrix4x4Full(m, inverse);
    const Vector3f q = Vector3f(point.x, point.y, 0.0f) + PixelSnapOffset(*element, canvasTransform, s);
    return SnapThroughCanvas(q, *canvas, m, inverse, s);
}

Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas)
{
    if (rect == nullptr)
        return Rectf();
    const Rectf r = rect->GetRect();
    float s = 0.0f;
    if (!SnapsPixels(rect, canvas, s))
        return r;
    Transform* canvasTransform = canvas->GetGameObject().FindTransform();
    const Matrix4x4f m = canvasTransform->GetWorldToLocalMatrix() * rect->GetLocalToWorldMatrix();
    Matrix4x4f inverse;
    InvertMatrix4x4Full(m, inverse);
    const Vector3f o = PixelSnapOffset(*rect, canvasTransform, s);
    // The midpoints of the sides are snapped, not the corners, and each supplies one coordinate.
    // Opposite sides round separately, so the size can change: with s = 1, no offset and m the
    // identity, x 0.4 and width 10.2 on a canvas with r.x = 0 give sides at 0 and 11.
    const Vector2f left = SnapThroughCanvas(Vector3f(r.x, r.y + r.height / 2, 0.0f) + o, *canvas, m, inverse, s);
    const Vector2f bottom = SnapThroughCanvas(Vector3f(r.x + r.width / 2, r.y, 0.0f) + o, *canvas, m, inverse, s);
    const Vector2f right = SnapThroughCanvas(Vector3f(r.x + r.width, r.y + r.height / 2, 0.0f) + o, *canvas, m, inverse, s);
    const Vector2f top = SnapThroughCanvas(Vector3f(r.x + r.width / 2, r.y + r.height, 0.0f) + o, *canvas, m, inverse, s);
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace UI
