/*
 * Builds a collider's circle as one Box2D circle shape. Every path that stores a radius from
 * outside clamps it, and the scaled radius is clamped again because the transform can push it out
 * of range. A new radius asks the base class to rebuild, which comes back into CreateShapes; the
 * base class then attaches the shape and owns the fixture.
 */
#include "Runtime/Physics2D/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Physics2D/Box2DLayer.h"
#include "Runtime/Physics2D/Physics2DMath.h"
#include "Runtime/Physics2D/Physics2DShapes.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(CircleCollider2D)
VELTO_IMPLEMENT_OBJECT_TRANSFER(CircleCollider2D)

namespace
{
constexpr float kMinRadius = 0.0001f;
constexpr float kMaxRadius = 1000000.0f;
} // namespace

template<class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The radius is plain data, so a reference remapping pass has nothing to do past the base
    // class.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius");
    TransferFormerCenter(transfer);
}

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
}

// Not-a-number takes the default radius: Box2D asserts on it.
void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = ClampFinite(m_Radius, kMinRadius, kMaxRadius, 0.5f);
}

void CircleCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !GetRendererBoundsInTransformSpace(*gameObject, bounds))
        return;
    // The larger extent wins, so bounds with extents (2, 1) give radius 2 and the circle reaches
    // the longer sides.
    m_Radius = ClampFinite(std::max(bounds.GetExtent().x, bounds.GetExtent().y), kMinRadius, kMaxRadius, 0.5f);
    m_Offset = Vector2f(bounds.GetCenter().x, bounds.GetCenter().y);
}

void CircleCollider2D::SetRadius(float radius)
{
    m_Radius = ClampFinite(radius, kMinRadius, kMaxRadius, 0.5f);
    RecreateFixtures(true, nullptr);
}

float CircleCollider2D::GetScaledRadius() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->FindTransform() : nullptr;
    const Vector3f scale = transform ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    // A circle cannot become an ellipse, so one factor serves both axes. The sign is dropped
    // because a mirrored transform has a negative scale: radius 0.5 under scale (-3, 2) gives 1.5.
    const float radius = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    // A zero scale ends at the minimum radius instead of 0, and a result that is not a number
    // falls back to that minimum too.
    return ClampFinite(std::max(radius, kMinRadius), kMinRadius, kMaxRadius, kMinRadius);
}

void CircleCollider2D::CreateShapes(Rigidbody2D* ignored)
{
    if (!CanCreateShapes())
        return;
    Matrix4x4f matrix;
    b2Body* body = FindBodyAndMatrix(ignored, matrix);
    // The matrix moves only the centre; the scale reaches the radius through GetScaledRadius.
    const Vector2f centre = TransformPoint2D(matrix, m_Offset);
    if (!IsUsablePoint(centre))
    {
        ReportUnusableShape();
        return;
    }
    b2CircleShape circle;
    circle.m_p = Box2D::ToB2(centre);
    circle.m_radius = GetScaledRadius();
    // The shape may live on the stack because Box2D clones it when the fixture is created.
    const b2Shape* shape = &circle;
    AttachShapes(matrix, body, &shape, 1);
}

void RegisterClass_CircleCollider2D()
{
    Object::RegisterClassCallbacks(CircleCollider2D::kClassID, &CircleCollider2D::RegisterClass, nullptr, nullptr,
                                   nullptr);
}
