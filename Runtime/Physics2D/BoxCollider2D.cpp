/*
 * Builds a collider's rectangle as one convex Box2D polygon. The stored size is kept in range when
 * it is checked or set, and a new size asks the base class to rebuild, which comes back into
 * CreateShapes. There the four corners are moved into the space of the body that will carry them,
 * tested, and handed to the base class, which owns the resulting fixture.
 */
#include "Runtime/Physics2D/BoxCollider2D.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Physics2D/Box2DLayer.h"
#include "Runtime/Physics2D/Physics2DShapes.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(BoxCollider2D)
VELTO_IMPLEMENT_OBJECT_TRANSFER(BoxCollider2D)

namespace
{
constexpr float kMinSize = 0.0001f;
// The circle's upper bound: a larger box overflows Box2D's mass and bounds sums.
constexpr float kMaxSize = 1000000.0f;

Vector2f CheckedSize(const Vector2f& size)
{
    if (!std::isfinite(size.x) || !std::isfinite(size.y))
        return Vector2f(1.0f, 1.0f);
    // Written so that zero and negative sides land on the minimum: (-3, 2) becomes (0.0001, 2).
    // One side that is not finite has already replaced both sides with 1.
    return Vector2f(size.x > kMinSize ? std::fmin(size.x, kMaxSize) : kMinSize,
                    size.y > kMinSize ? std::fmin(size.y, kMaxSize) : kMinSize);
}
} // namespace

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The size holds no object reference, so a reference remapping pass ends after the base class.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size", 0x200000);
    TransferFormerCenter(transfer);
}

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Size = CheckedSize(m_Size);
}

void BoxCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !GetRendererBoundsInTransformSpace(*gameObject, bounds))
        return;
    // Extents are half sizes: bounds with extents (1.5, 0.5) give a 3 by 1 box.
    m_Size = Vector2f(2.0f * bounds.GetExtent().x, 2.0f * bounds.GetExtent().y);
    m_Offset = Vector2f(bounds.GetCenter().x, bounds.GetCenter().y);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    m_Size = CheckedSize(size);
    RecreateFixtures(true, nullptr);
}

void BoxCollider2D::CreateShapes(Rigidbody2D* ignored)
{
    if (!CanCreateShapes())
        return;
    Matrix4x4f matrix;
    b2Body* body = FindBodyAndMatrix(ignored, matrix);
    const Vector2f h = m_Size * 0.5f;
    const Vector2f o = m_Offset;
    // Counter-clockwise from the lower left before the matrix is applied. With size (2, 1), offset
    // (1, 0) and an identity matrix they are (0, -0.5), (2, -0.5), (2, 0.5) and (0, 0.5).
    const Vector2f corners[4] = {
        TransformPoint2D(matrix, Vector2f(o.x - h.x, o.y - h.y)),
        TransformPoint2D(matrix, Vector2f(o.x + h.x, o.y - h.y)),
        TransformPoint2D(matrix, Vector2f(o.x + h.x, o.y + h.y)),
        TransformPoint2D(matrix, Vector2f(o.x - h.x, o.y + h.y)),
    };
    for (const Vector2f& corner : corners)
        if (!IsUsablePoint(corner))
        {
            ReportUnusableShape();
            return;
        }
    b2PolygonShape polygon;
    // Corners that fail the polygon test leave the collider without a fixture, and nothing is
    // reported here.
    if (!Box2D::MakePolygon(corners, 4, polygon))
        return;
    const b2Shape* shape = &polygon;
    AttachShapes(matrix, body, &shape, 1);
}

void RegisterClass_BoxCollider2D()
{
    Object::RegisterClassCallbacks(BoxCollider2D::kClassID, &BoxCollider2D::RegisterClass, nullptr, nullptr, nullptr);
}
