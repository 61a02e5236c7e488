// Fuzz target of the polygon and edge builders: arbitrary point paths (NaN, infinities, huge and
// repeated points) as scripts and scene files give them. Input: byte 0 picks the collider (bit 0:
// edge instead of polygon; bit 1: on a rigidbody; bit 2: a scaled and turned transform); then
// paths, each a count byte and that many x, y float pairs. Every fixture made must be a valid
// Box2D shape, the world must step, and the scene must go away cleanly.
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// Turns the input bytes into point paths, feeds them to one edge or polygon collider on a fresh
// object and inspects the Box2D shapes that come out. The physics world outlives each input: it is
// set up once in LLVMFuzzerInitialize, so an input must take away all it added, which the two
// checks at the end test. Within an input the order is transform, optional rigidbody, collider,
// paths, shape check, steps and destruction.
template<class T>
T& AddNew(GameObject& gameObject)
{
    Component* component = GameObject::AddComponentByClassID(gameObject, T::kClassID, nullptr);
    VELTO_FUZZ_CHECK(component != nullptr, "the scene's components are added (their classes are registered)");
    return *static_cast<T*>(component);
}

// Tests the built shapes and not the input points, so odd input is fine as long as the builder
// drops or repairs it. A collider with no fixtures passes, as the loop then has nothing to look
// at.
void CheckFixtures(const Collider2D& collider)
{
    for (const b2Fixture* fixture : collider.GetFixtures())
    {
        const b2Shape* shape = fixture->GetShape();
        if (shape->GetType() == b2Shape::e_polygon)
        {
            const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
            VELTO_FUZZ_CHECK(polygon->m_count >= 3 && polygon->m_count <= b2_maxPolygonVertices,
                             "a polygon piece has 3 to 8 corners");
            for (int i = 0; i < polygon->m_count; ++i)
                VELTO_FUZZ_CHECK(std::isfinite(polygon->m_vertices[i].x) && std::isfinite(polygon->m_vertices[i].y),
                                 "a polygon corner is not finite");
        }
        else if (shape->GetType() == b2Shape::e_edge)
        {
            const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
            VELTO_FUZZ_CHECK(std::isfinite(edge->m_vertex1.x) && std::isfinite(edge->m_vertex2.y),
                             "an edge end is not finite");
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LinkPhysics2DClasses();
    StartClassSystemWithModules();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool edge = data[0] & 1;
    const bool onBody = data[0] & 2;
    const bool transformed = data[0] & 4;
    std::vector<Polygon2D::Path> paths;
    // At most 16 paths are taken, and bytes after them are ignored. A count byte of 0 gives an
    // empty path, which is kept as input for the builders.
    for (size_t at = 1; at < size && paths.size() < 16;)
    {
        const size_t count = data[at++];
        Polygon2D::Path path;
        // A point is read only if all its 8 bytes are there, so a count may promise more than the
        // input holds. With a count of 3 and 20 bytes left, two points are read, and the 4 bytes
        // left over are then taken as count bytes of further paths.
        for (size_t i = 0; i < count && at + 8 <= size; ++i, at += 8)
        {
            Vector2f p;
            // Copied bytewise because the offset need not be aligned for a float. Any bit pattern
            // may result, NaN and infinities included.
            std::memcpy(&p.x, data + at, 4);
            std::memcpy(&p.y, data + at + 4, 4);
            path.push_back(p);
        }
        paths.push_back(path);
    }

    GameObject& holder = CreateGameObjectWithComponents("paths", "Transform", nullptr);
    if (transformed)
    {
        holder.GetTransform().SetLocalScale(Vector3f(3.0f, 0.25f, 1.0f));
        holder.GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.7f)));
    }
    if (onBody)
        AddNew<Rigidbody2D>(holder);
    Collider2D* collider = nullptr;
    if (edge)
    {
        EdgeCollider2D& edgeCollider = AddNew<EdgeCollider2D>(holder);
        for (const Polygon2D::Path& path : paths)
        {
            // Each path replaces the points of the one before, so the shapes are checked after
            // every call and not just for the last path.
            edgeCollider.SetPoints(path.data(), int(path.size()));
            CheckFixtures(edgeCollider);
        }
        collider = &edgeCollider;
    }
    else
    {
        PolygonCollider2D& polygon = AddNew<PolygonCollider2D>(holder);
        // The polygon takes all paths together, since they may be outlines and holes of one
        // another. The paths are edited directly in the polygon data, and Recreate then builds the
        // fixtures from the whole set.
        polygon.GetPolygon().SetPathCount(int(paths.size()));
        for (size_t i = 0; i < paths.size(); ++i)
            polygon.GetPolygon().SetPath(int(i), paths[i]);
        polygon.Recreate();
        collider = &polygon;
    }
    CheckFixtures(*collider);
    Physics2DManager* manager = GetPhysics2DManager();
    for (int i = 0; i < 2; ++i)
        manager->Step();
    DestroyGameObjectHierarchy(holder);
    // The ground body stays for the life of the world, so a count of 1 means that the holder's own
    // body, if it had one, is gone.
    VELTO_FUZZ_CHECK(GetBox2DWorld()->GetBodyCount() == 1, "destroying the scene leaves only the ground body");
    VELTO_FUZZ_CHECK(GetGroundBody()->GetFixtureList() == nullptr, "and no fixture on it");
    return 0;
}
