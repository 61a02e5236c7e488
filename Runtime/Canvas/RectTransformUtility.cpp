// Rect-transform utility helpers: hit test by outline crossing or camera ray, pixel snapping.
#include "Runtime/Canvas/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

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

bool SnapsPixels(Transform* element, Canvas* canvas, float& scale)
{
    if (element == nullptr || canvas == nullptr || canvas->GetRenderMode() == kRenderModeWorld)
        return false;
    scale = canvas->GetRootCanvas().GetStoredScaleFactor();
    if (scale == 0.0f || !canvas->GetGameObjectPtr())
        return false;
    return DynamicCastToRectTransform(canvas->GetGameObject().FindTransform()) != nullptr;
}

Vector2f SnapThroughCanvas(const Vector3f& q, Canvas& canvas, const Matrix4x4f& m, const Matrix4x4f& inverse, float s)
{
    const Vector3f c = Project(m, q);
    const Rectf r = DynamicCastToRectTransform(canvas.GetGameObject().FindTransform())->GetRect();
    const Vector3f snapped((r.x + std::floor(s * c.x - r.x + 0.5f)) / s, (r.y + std::floor(s * c.y - r.y + 0.5f)) / s, c.z);
    const Vector3f back = Project(inverse, snapped);
    return Vector2f(back.x, back.y);
}
} // namespace

float DistancePointToQuad(const Vector2f& p, const Vector3f corners[4])
{
    bool inside = false;
    const int order[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    for (const auto& e : order)
    {
        const Vector3f& a = corners[e[0]];
        const Vector3f& b = corners[e[1]];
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
    corners[0] = Vector3f(r.x, r.y, 0.0f);
    corners[1] = Vector3f(r.x, r.y + r.height, 0.0f);
    corners[2] = Vector3f(r.x + r.width, r.y + r.height, 0.0f);
    corners[3] = Vector3f(r.x + r.width, r.y, 0.0f);
}

void TransformCorners(const Transform& transform, const Rectf& r, Vector3f corners[4])
{
    LocalCorners(r, corners);
    for (const Transform* t = &transform; t; t = t->GetParent())
    {
        const Quaternionf& q = t->GetLocalRotation();
        const Vector3f& s = t->GetLocalScale();
        const Vector3f& p = t->GetLocalPosition();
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
            LocalCorners(r, corners);
            for (int j = 0; j < 4; ++j)
                corners[j] = transform.TransformPoint(corners[j]);
            return;
        }
}

// True when the point is plainly outside the bounds, by a margin far above rounding, so the quad's
// distance cannot be zero.
bool OutsideBounds(const Vector2f& p, const Vector2f& lo, const Vector2f& hi)
{
    const float margin =
        1e-3f * (1.0f + std::max(std::max(std::fabs(lo.x), std::fabs(hi.x)), std::max(std::fabs(lo.y), std::fabs(hi.y))));
    return p.x < lo.x - margin || p.x > hi.x + margin || p.y < lo.y - margin || p.y > hi.y + margin;
}

bool ClearlyOutside(const Vector2f& p, const Vector3f corners[4])
{
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < 4; ++i)
    {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    return OutsideBounds(p, Vector2f(minX, minY), Vector2f(maxX, maxY));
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
        if (!(q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && std::isfinite(q.w) && s == Vector3f::one))
            return false;
        const Vector3f& p = t->GetLocalPosition();
        x0 = p.x + x0;
        x1 = p.x + x1;
        y0 = p.y + y0;
        y1 = p.y + y1;
        z = p.z + z;
    }
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1) || !std::isfinite(z))
        return false;
    lo = Vector2f(std::min(x0, x1), std::min(y0, y1));
    hi = Vector2f(std::max(x0, x1), std::max(y0, y1));
    return true;
}
} // namespace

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
        if (TranslatedBounds(*rect, r, lo, hi, z) && OutsideBounds(point, lo, hi))
            return false;
    }
    Vector3f corners[4];
    TransformCorners(*rect, r, corners);
    if (camera == nullptr)
        return !ClearlyOutside(point, corners) && DistancePointToQuad(point, corners) == 0.0f;
    const Ray ray = camera->ScreenPointToRay(point);
    float t = 0.0f;
    return IntersectRayTriangle(ray, corners[0], corners[1], corners[2], t) ||
           IntersectRayTriangle(ray, corners[0], corners[2], corners[3], t);
}

Vector3f PixelSnapOffset(Transform& element, Transform* canvasTransform, float s)
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    for (Transform* t = element.GetParent(); t && t != canvasTransform; t = t->GetParent())
    {
        const float u = t->GetLocalPosition().x * s, v = t->GetLocalPosition().y * s;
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
    const Vector2f left = SnapThroughCanvas(Vector3f(r.x, r.y + r.height / 2, 0.0f) + o, *canvas, m, inverse, s);
    const Vector2f bottom = SnapThroughCanvas(Vector3f(r.x + r.width / 2, r.y, 0.0f) + o, *canvas, m, inverse, s);
    const Vector2f right = SnapThroughCanvas(Vector3f(r.x + r.width, r.y + r.height / 2, 0.0f) + o, *canvas, m, inverse, s);
    const Vector2f top = SnapThroughCanvas(Vector3f(r.x + r.width / 2, r.y + r.height, 0.0f) + o, *canvas, m, inverse, s);
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace UI
