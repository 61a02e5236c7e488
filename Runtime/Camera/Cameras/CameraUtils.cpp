/*
 * Converts between world, clip and pixel space for cameras, and derives pixel rects, frustum
 * planes and orthographic matrices. Projecting and unprojecting share one measure of depth, the
 * distance along the view direction, so one undoes the other. The functions keep no state; the two
 * point conversions return false and a zero point when no answer exists.
 */
#include "Runtime/Camera/Cameras/CameraUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Stored rectangles may hold any float: NaN gives 0 and values past the int range are cut.
int32_t FloorToInt(float v)
{
    if (!(v == v))
        return 0;
    v = std::floor(v);
    if (v <= -2147483648.0f)
        return INT32_MIN;
    // This is the largest float below 2^31. The next one, 2^31 itself, does not fit an int32_t,
    // and casting it would be undefined.
    if (v >= 2147483520.0f)
        return 2147483520;
    return (int32_t)v;
}

int32_t TruncateToUnsignedInt(float v)
{
    // Written as a negation so that NaN gives 0 too, along with zero and negative edges.
    if (!(v > 0.0f))
        return 0;
    return v >= 2147483520.0f ? 2147483520 : (int32_t)(uint32_t)v;
}
} // namespace

RectInt RoundRectToPixels(const Rectf& rect)
{
    RectInt r;
    r.x = FloorToInt(rect.x + 0.5f);
    r.y = FloorToInt(rect.y + 0.5f);
    int32_t iright = TruncateToUnsignedInt(rect.x + rect.width + 0.5f);
    int32_t itop = TruncateToUnsignedInt(rect.y + rect.height + 0.5f);
    r.width = (int32_t)((int64_t)iright - r.x);
    r.height = (int32_t)((int64_t)itop - r.y);
    return r;
}

void FlipRectForRenderTarget(bool flip, int targetHeight, RectInt& rect)
{
    if (!flip)
        return;
    int64_t y = std::max<int64_t>((int64_t)targetHeight - rect.y - rect.height, 0);
    // Uses the old rect.y, so y is stored last. Any part beyond the target is cut off the height.
    rect.height = (int32_t)std::max<int64_t>(((int64_t)targetHeight - rect.y) - y, 0);
    rect.y = (int32_t)y;
}

void ExtractFrustumPlanes(const Matrix4x4f& m, Plane planes[6])
{
    Vector4f r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    // A point is inside while -w <= x, y, z <= w, so each sum or difference of rows is one such
    // test: left, right, bottom, top, then the two along z.
    Vector4f rows[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i)
    {
        Vector4f p = rows[i];
        float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // Scales the normal to length 1, which makes the plane's distance a true one. A zero
        // normal gives a zero plane instead of a division by zero.
        float inv = length > 0.0f ? 1.0f / length : 0.0f;
        planes[i].SetABCD(p.x * inv, p.y * inv, p.z * inv, p.w * inv);
    }
}

void SetOrthoFromRect(const Rectf& rect, Matrix4x4f& out)
{
    out.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
}

namespace
{
float ViewDistance(const Vector3f& point, const Matrix4x4f& cameraToWorld)
{
    // The camera looks down its -z axis.
    return -Dot(point - cameraToWorld.GetPosition(), cameraToWorld.GetAxis(2));
}
} // namespace

bool ProjectPointToScreen(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                          const RectInt& viewport, Vector3f& out)
{
    Vector4f clip = worldToClip.MultiplyVector4(Vector4f(point.x, point.y, point.z, 1.0f));
    if (std::fabs(clip.w) <= 0.0000001f)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    // A point behind the camera still succeeds; callers can tell it by the negative z.
    out.x = viewport.x + (clip.x / clip.w + 1.0f) * viewport.width * 0.5f;
    out.y = viewport.y + (clip.y / clip.w + 1.0f) * viewport.height * 0.5f;
    out.z = ViewDistance(point, cameraToWorld);
    return true;
}

bool UnprojectScreenPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                          const RectInt& viewport, Vector3f& out)
{
    if (viewport.width == 0 || viewport.height == 0)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    float nx = (screen.x - viewport.x) * 2.0f / viewport.width - 1.0f;
    float ny = (screen.y - viewport.y) * 2.0f / viewport.height - 1.0f;
    // The depth only has to pick some point on the pixel's ray, which is then moved to distance
    // screen.z.
    Vector4f p = clipToWorld.MultiplyVector4(Vector4f(nx, ny, 0.95f, 1.0f));
    if (std::fabs(p.w) <= 0.0000001f)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    Vector3f point(p.x / p.w, p.y / p.w, p.z / p.w);
    float distance = ViewDistance(point, cameraToWorld);
    if (std::fabs(distance) < 0.000001f)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    Vector3f position = cameraToWorld.GetPosition();
    // A last row of 0, 0, 0, 1 means no perspective divide, so rays are parallel and the point
    // slides along the view direction.
    bool orthographic = clipToWorld.Get(3, 0) == 0.0f && clipToWorld.Get(3, 1) == 0.0f &&
                        clipToWorld.Get(3, 2) == 0.0f && clipToWorld.Get(3, 3) == 1.0f;
    if (orthographic)
    {
        Vector3f forward = -cameraToWorld.GetAxis(2);
        out = point + forward * (screen.z - distance);
    }
    else
        out = position + (point - position) * (screen.z / distance);
    return true;
}
