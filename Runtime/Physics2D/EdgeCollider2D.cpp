/*
 * Keeps an open line of local points and turns it into Box2D edge shapes. The points come from the
 * defaults, from serialized data, from SetPoints or from the renderer's bounds in SmartReset.
 * CreateShapes reads them, transforms them by the body's matrix and the offset, joins the kept
 * ones into a chain and hands the edges to AttachShapes. Fewer than two points is a legal stored
 * state that gives no shape.
 */
#include "Runtime/Physics2D/EdgeCollider2D.h"

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Physics2D/Box2DLayer.h"
#include "Runtime/Physics2D/Physics2DShapes.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(EdgeCollider2D)
VELTO_IMPLEMENT_OBJECT_TRANSFER(EdgeCollider2D)

namespace
{
// Smaller half-widths collapse into one point when the shape is built.
constexpr float kMinSmartResetExtent = 0.00005025f;
} // namespace

EdgeCollider2D::EdgeCollider2D(MemoryLabel label) : Collider2D(label), m_Points(MemoryLabel::Physics2D)
{
    SetDefaultPoints();
}

void EdgeCollider2D::SetDefaultPoints()
{
    // Cleared first because Reset and SmartReset also come here with points already stored.
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

template<class TransferFunction>
void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass visits object references only, and the points hold none.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Points, "m_Points", 0x10);
}

void EdgeCollider2D::Reset()
{
    Super::Reset();
    SetDefaultPoints();
}

void EdgeCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Only reports: the short list stays stored, and CreateShapes repeats the test and builds
    // nothing.
    if (m_Points.size() < 2)
        ErrorStringObject("An edge collider needs at least 2 points; it has no shape", GetInstanceID());
}

void EdgeCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetRendererBoundsInTransformSpace(*gameObject, bounds) &&
        bounds.GetExtent().x >= kMinSmartResetExtent)
    {
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        // A flat line across the bounds at centre height: centre x 2 and half-width 0.5 give x
        // from 1.5 to 2.5.
        const Vector2f points[2] = {Vector2f(c.x - e.x, c.y), Vector2f(c.x + e.x, c.y)};
        SetPoints(points, 2);
        return;
    }
    SetDefaultPoints();
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, int count)
{
    if (points == nullptr || count < 2)
        return false;
    m_Points.assign(points, points + count);
    RecreateFixtures(true, nullptr);
    return true;
}

void EdgeCollider2D::CreateShapes(Rigidbody2D* ignored)
{
    if (!CanCreateShapes() || m_Points.size() < 2)
        return;
    Matrix4x4f matrix;
    b2Body* body = FindBodyAndMatrix(ignored, matrix);
    const int count = int(m_Points.size());
    dynamic_array<Vector2f> kept(MemoryLabel::TempAlloc);
    kept.resize_uninitialized(uint64_t(count));
    // May keep fewer points than it gets, so the buffer is sized for all of them and only the
    // first keptCount entries are read later.
    const int keptCount = TransformEdgePoints(matrix, m_Offset, m_Points.data(), count, kept.data());
    if (keptCount < 2)
        return;
    dynamic_array<b2Vec2> chain(MemoryLabel::TempAlloc);
    chain.resize_uninitialized(uint64_t(keptCount));
    for (int i = 0; i < keptCount; ++i)
    {
        // One unusable point gives up the whole line; nothing has been attached yet, so no partial
        // shape remains.
        if (!IsUsablePoint(kept[uint64_t(i)]))
        {
            ReportUnusableShape();
            return;
        }
        chain[uint64_t(i)] = Box2D::ToB2(kept[uint64_t(i)]);
    }
    // Box2D's shapes have a vtable: made and copied as objects, never moved as bytes.
    std::vector<b2EdgeShape> edges(size_t(keptCount - 1));
    // Four kept points need room for three edges; the returned count says how many were filled.
    const int edgeCount = Box2D::MakeEdgeChain(chain.data(), keptCount, edges.data());
    dynamic_array<const b2Shape*> shapes(MemoryLabel::TempAlloc);
    shapes.resize_uninitialized(uint64_t(edgeCount));
    for (int i = 0; i < edgeCount; ++i)
        shapes[uint64_t(i)] = &edges[uint64_t(i)];
    // The pointers lead into the local edges vector, which must not grow after they are taken and
    // dies on return.
    AttachShapes(matrix, body, shapes.data(), edgeCount);
}

void RegisterClass_EdgeCollider2D()
{
    Object::RegisterClassCallbacks(EdgeCollider2D::kClassID, &EdgeCollider2D::RegisterClass, nullptr, nullptr,
                                   nullptr);
}
