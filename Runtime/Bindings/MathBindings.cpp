// Script API bindings of the value types: vector interpolation and orthonormalisation,
// quaternion conversions, matrix inversion and construction, the box queries, Mathf's power of
// two, and the player's empty Gizmos.
#include <cstddef>
#include <type_traits>

#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/VectorRotation.h"
#include "Runtime/ScriptMath/ValueTypes.h"

// The value types cross as the engine's bytes: same sizes, same places, and passed and returned
// the same way.
#define VELTO_SAME_BYTES(Script, Engine)                                                          \
    static_assert(sizeof(VeltoEngine::Script) == sizeof(Engine), #Script " has the bytes of " #Engine); \
    static_assert(std::is_trivially_copyable_v<VeltoEngine::Script> && std::is_trivially_copyable_v<Engine>, \
                  #Script " and " #Engine " cross as plain bytes");
// Most bodies here forward one script call to one engine math function, taking engine types where
// the script passes its own. That works only because the assertions below and above hold for each
// pair of types. The bodies add what the engine functions leave open: clamping, fallbacks for
// degenerate input, and a defined result when an inversion fails. No state is kept between calls.
VELTO_SAME_BYTES(Vector2, Vector2f)
VELTO_SAME_BYTES(Vector3, Vector3f)
VELTO_SAME_BYTES(Vector4, Vector4f)
VELTO_SAME_BYTES(Quaternion, Quaternionf)
VELTO_SAME_BYTES(Matrix4x4, Matrix4x4f)
VELTO_SAME_BYTES(Bounds, AABB)
VELTO_SAME_BYTES(Rect, Rectf)
VELTO_SAME_BYTES(Ray, Ray)
VELTO_SAME_BYTES(Plane, Plane)
VELTO_SAME_BYTES(Color, ColorRGBA)
VELTO_SAME_BYTES(Color32, Color32)
#undef VELTO_SAME_BYTES
static_assert(offsetof(VeltoEngine::Bounds, m_Extents) == offsetof(AABB, m_Extent), "the extents follow the centre");
static_assert(offsetof(VeltoEngine::Ray, m_Direction) == offsetof(Ray, m_Direction), "the direction follows the origin");
// Equal sizes alone would not notice reordered fields: a plane with its distance first is just as
// large. The offset checks catch that.
static_assert(offsetof(VeltoEngine::Plane, m_Distance) == offsetof(Plane, distance), "the distance follows the normal");
static_assert(offsetof(VeltoEngine::Rect, m_Height) == offsetof(Rectf, height), "x, y, width, height");
static_assert(offsetof(VeltoEngine::Color32, a) == offsetof(Color32, a), "the bytes r, g, b, a");

namespace
{
// Vector3 ------------------------------------------------------------------------------------

Vector3f SlerpVectors(const Vector3f& a, const Vector3f& b, float t)
{
    // Keeps t within 0 to 1, so 1.5 gives the same result as 1 and -0.2 the same as 0. The
    // quaternion entry UnclampedSlerp passes t on as it is.
    return SlerpVector3(a, b, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
}

// Both vectors are changed in place, so the script must pass them by reference.
void OrthoNormalizeTwo(Vector3f& normal, Vector3f& tangent) { OrthoNormalize(normal, tangent); }

// Quaternion ---------------------------------------------------------------------------------

Quaternionf FromToRotationBody(const Vector3f& from, const Vector3f& to) { return FromToRotation(from, to); }

Quaternionf LookRotation(const Vector3f& forward, const Vector3f& up)
{
    Quaternionf result = Quaternionf::identity();
    // The usual case: forward and up together determine the rotation.
    if (LookRotationToQuaternion(forward, up, result))
        return result;
    // Reached when no rotation could be built from the two directions. If forward still has
    // length, up is ignored and the shortest description left is the turn from the z axis to
    // forward.
    const float length = Magnitude(forward);
    if (length > kEpsilon)
    {
        Matrix3x3f m;
        // The direction must have unit length: a forward of (0, 2, 0) has length 2 and becomes (0,
        // 1, 0), so the z axis is turned onto y.
        m.SetFromToRotation(Vector3f::zAxis, forward / length);
        return MatrixToQuaternion(m);
    }
    // Only a forward no longer than kEpsilon gets here. It is logged and answered with no
    // rotation, since dividing by its length would give meaningless values.
    LogString("Look rotation viewing vector is zero");
    return Quaternionf::identity();
}

Quaternionf UnclampedSlerp(const Quaternionf& a, const Quaternionf& b, float t) { return Slerp(a, b, t); }

// The conjugate: no division by the squared length.
Quaternionf ConjugateRotation(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }

Vector3f ToEulerRad(const Quaternionf& rotation)
{
    const float length = Magnitude(rotation);
    // Normalises before the conversion: (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1). A
    // length below kEpsilon cannot be divided by, so identity stands in.
    const Quaternionf unit = length < kEpsilon ? Quaternionf::identity() : rotation / length;
    return QuaternionToEuler(unit);
}

Quaternionf FromEulerRad(const Vector3f& euler) { return EulerToQuaternion(euler); }

// Matrix4x4 ----------------------------------------------------------------------------------

// A singular matrix gives the zero matrix.
Matrix4x4f InverseMatrix(const Matrix4x4f& m)
{
    Matrix4x4f result;
    // Whatever the failed inversion left in the result is overwritten. A caller that must tell
    // failure apart uses InvertMatrix, which also returns a flag.
    if (!InvertMatrix4x4Full(m, result))
        result.SetZero();
    return result;
}

Matrix4x4f TransposeMatrix(const Matrix4x4f& m)
{
    // Transpose works in place, so it runs on a copy and the caller's matrix stays unchanged.
    Matrix4x4f result = m;
    result.Transpose();
    return result;
}

ScriptingBool InvertMatrix(const Matrix4x4f& m, Matrix4x4f& result)
{
    // Writes straight into the caller's matrix and reports success. On failure that matrix is
    // zeroed, so its former contents are lost either way.
    if (InvertMatrix4x4Full(m, result))
        return 1;
    result.SetZero();
    return 0;
}

// The tolerance accepts matrices that differ from identity only by small rounding errors, as
// products of a matrix and its inverse often do.
ScriptingBool IsIdentity(const Matrix4x4f& m) { return m.IsIdentity(1e-5f) ? 1 : 0; }

Matrix4x4f TRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    // Declared without values; SetTRS fills it from the three parts before it is returned.
    Matrix4x4f result;
    result.SetTRS(position, rotation, scale);
    return result;
}

Matrix4x4f Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetOrtho(left, right, bottom, top, zNear, zFar);
    return result;
}

Matrix4x4f Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetPerspective(fov, aspect, zNear, zFar);
    return result;
}

// Bounds -------------------------------------------------------------------------------------

ScriptingBool Contains(const AABB& bounds, const Vector3f& point) { return AABBContainsPoint(bounds, point) ? 1 : 0; }

// The script side puts the bounds first while the engine helper takes the point first, hence the
// swapped order.
float SqrDistance(const AABB& bounds, const Vector3f& point) { return CalculateSqrDistance(point, bounds); }

ScriptingBool IntersectRay(const Ray& ray, const AABB& bounds, float& distance)
{
    // The distance goes out through the reference, so the script should use it only when the
    // return value is true.
    return IntersectRayAABB(ray, bounds, distance) ? 1 : 0;
}

Vector3f ClosestPoint(const AABB& bounds, const Vector3f& point)
{
    // The helper requires a place for the squared distance. It is discarded here, as SqrDistance
    // is a separate entry.
    float sqrDistance;
    return CalculateClosestPoint(point, bounds, sqrDistance);
}

// Mathf and Gizmos ---------------------------------------------------------------------------

// 0 and negative values give 0, a power of two itself.
int32_t MathfNextPowerOfTwo(int32_t value)
{
    // The sign is tested before the cast, because -1 as an unsigned number would be 4294967295.
    // For positive input, 5 gives 8 and 8 stays 8.
    return value <= 0 ? 0 : int32_t(NextPowerOfTwo(uint32_t(value)));
}

// Drawing gizmos does nothing here, but both calls are still registered so that scripts using them
// find a body.
void DrawLine(const Vector3f&, const Vector3f&) {}
void SetGizmoColor(const ColorRGBA&) {}
}

void RegisterBindings_Math()
{
    // Each name must match its script declaration, and each body must keep the parameter order of
    // that declaration.
    const InternalCallEntry calls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Vector3::INTERNAL_CALL_Slerp", &SlerpVectors),
        VELTO_INTERNAL_CALL("VeltoEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2", &OrthoNormalizeTwo),
        VELTO_INTERNAL_CALL("VeltoEngine.Quaternion::INTERNAL_CALL_FromToRotation", &FromToRotationBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Quaternion::INTERNAL_CALL_LookRotation", &LookRotation),
        VELTO_INTERNAL_CALL("VeltoEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp", &UnclampedSlerp),
        VELTO_INTERNAL_CALL("VeltoEngine.Quaternion::INTERNAL_CALL_Inverse", &ConjugateRotation),
        VELTO_INTERNAL_CALL("VeltoEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", &ToEulerRad),
        VELTO_INTERNAL_CALL("VeltoEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", &FromEulerRad),
        VELTO_INTERNAL_CALL("VeltoEngine.Matrix4x4::INTERNAL_CALL_Inverse", &InverseMatrix),
        VELTO_INTERNAL_CALL("VeltoEngine.Matrix4x4::INTERNAL_CALL_Transpose", &TransposeMatrix),
        VELTO_INTERNAL_CALL("VeltoEngine.Matrix4x4::INTERNAL_CALL_Invert", &InvertMatrix),
        VELTO_INTERNAL_CALL("VeltoEngine.Matrix4x4::get_isIdentity", &IsIdentity),
        VELTO_INTERNAL_CALL("VeltoEngine.Matrix4x4::INTERNAL_CALL_TRS", &TRS),
        VELTO_INTERNAL_CALL("VeltoEngine.Matrix4x4::Ortho", &Ortho),
        VELTO_INTERNAL_CALL("VeltoEngine.Matrix4x4::Perspective", &Perspective),
        VELTO_INTERNAL_CALL("VeltoEngine.Bounds::INTERNAL_CALL_Internal_Contains", &Contains),
        VELTO_INTERNAL_CALL("VeltoEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance", &SqrDistance),
        VELTO_INTERNAL_CALL("VeltoEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay", &IntersectRay),
        VELTO_INTERNAL_CALL("VeltoEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint", &ClosestPoint),
        VELTO_INTERNAL_CALL("VeltoEngine.Mathf::NextPowerOfTwo", &MathfNextPowerOfTwo),
        VELTO_INTERNAL_CALL("VeltoEngine.Gizmos::INTERNAL_CALL_DrawLine", &DrawLine),
        VELTO_INTERNAL_CALL("VeltoEngine.Gizmos::INTERNAL_set_color", &SetGizmoColor),
    };
    RegisterInternalCallList(calls);
}
