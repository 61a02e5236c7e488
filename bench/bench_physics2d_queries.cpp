// 2D queries, contact delivery and polygon rebuilds, each beside its peer in the same program:
// 10,000 RaycastAll through a field of 200 colliders beside b2World::RayCast with a callback that
// collects every hit, on the same world; SendCallbacks over 2,000 resting pairs (half of them
// asleep) and 200 new contacts a step beside a bare loop that walks the same contact list once;
// and the rebuild of a 500-point path with 2 holes, with the pair update of the frame after it,
// beside tessTesselate of the same contours.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <box2d/box2d.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Geometry/Tesselator.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// The benchmarks that make engine objects call this first. The static flag turns later calls into
// no-ops, so they can run in any order, or one alone through a filter, without starting the class
// system twice.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // The 2D classes are linked in before the class system starts, because components are later
    // added by class ID and the classes must be known by then.
    LinkPhysics2DClasses();
    StartClassSystemWithModules();
}

GameObject& MakeObject(float x, float y)
{
    GameObject& gameObject = CreateGameObjectWithComponents("b", "Transform", nullptr);
    gameObject.GetTransform().SetPosition(Vector3f(x, y, 0.0f));
    return gameObject;
}

// The cast holds because the component is requested by T's own class ID. The result is
// dereferenced at once, so T must be a class that StartEngine has made available.
template<class T>
T& AddNew(GameObject& gameObject)
{
    return *static_cast<T*>(GameObject::AddComponentByClassID(gameObject, T::kClassID, nullptr));
}

void DestroyAll(std::vector<GameObject*>& objects)
{
    for (GameObject* object : objects)
        DestroyGameObjectHierarchy(*object);
    // The pointers dangle once the hierarchies are destroyed, so the list is emptied with them.
    objects.clear();
}

// ---------------------------------------------------------------------------------------------
// Ray casts: 200 boxes and circles on a 20 x 10 grid, rays across it.

const int kRays = 10000;

std::vector<GameObject*> MakeField()
{
    std::vector<GameObject*> field;
    for (int i = 0; i < 200; ++i)
    {
        // Column is i % 20 and row is i / 20, both spaced 2 units: i = 43 lands at (6, 4). A row
        // holds an even number of colliders, so odd columns are all boxes and even columns all
        // circles.
        GameObject& object = MakeObject(float(i % 20) * 2.0f, float(i / 20) * 2.0f);
        if (i % 2)
            AddNew<BoxCollider2D>(object);
        else
            AddNew<CircleCollider2D>(object);
        field.push_back(&object);
    }
    return field;
}

// Origins lie 2 units left of the first column, at heights from -0.5 to 18.7. The cycles of 97
// heights and 13 slopes share no factor, so 1,261 different rays pass before the sequence repeats.
Vector2f RayOrigin(int i) { return Vector2f(-2.0f, float(i % 97) * 0.2f - 0.5f); }
// Slopes run from -0.12 to 0.12. The vector is not of unit length, which matters to a caller that
// needs an end point.
Vector2f RayDirection(int i) { return Vector2f(1.0f, float(i % 13) * 0.02f - 0.12f); }

class CollectEveryHit : public b2RayCastCallback
{
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2&, float fraction) override
    {
        hits.push_back({fixture, point, fraction});
        // Box2D clips the ray to the returned fraction. Returning 1 leaves it at full length so
        // that every fixture is reported; returning the hit's fraction would drop what lies behind
        // it. Hits arrive in no sorted order.
        return 1.0f;
    }
    struct Hit
    {
        b2Fixture* fixture;
        b2Vec2 point;
        float fraction;
    };
    std::vector<Hit> hits;
};

void BM_RaycastAll(benchmark::State& state)
{
    StartEngine();
    std::vector<GameObject*> field = MakeField();
    dynamic_array<RaycastHit2D> hits(MemoryLabel::TempAlloc);
    size_t total = 0;
    for (auto _ : state)
        for (int i = 0; i < kRays; ++i)
            total += size_t(PhysicsQuery2D::RaycastAll(RayOrigin(i), RayDirection(i), -1, hits, 60.0f, -INFINITY, INFINITY));
    benchmark::DoNotOptimize(total);
    // The total covers all iterations, so it is divided by their number and by the rays in a pass.
    // The peer reports the same counter, and equal values show that both found the same hits.
    state.counters["hits/ray"] = double(total) / double(state.iterations()) / kRays;
    DestroyAll(field);
}

void BM_RaycastAll_Box2DPeer(benchmark::State& state)
{
    StartEngine();
    std::vector<GameObject*> field = MakeField();
    b2World* world = GetBox2DWorld();
    CollectEveryHit callback;
    size_t total = 0;
    for (auto _ : state)
        for (int i = 0; i < kRays; ++i)
        {
            // Clearing for each ray keeps the vector's capacity, so after the first rays the peer
            // rarely allocates.
            callback.hits.clear();
            const Vector2f origin = RayOrigin(i);
            // RayCast takes two end points, so the direction is normalised before it is scaled to
            // the 60 units given to RaycastAll. For i = 0 the direction (1, -0.12) has length
            // about 1.007, and the ray ends near x = 57.6 instead of 58.
            const Vector2f d = RayDirection(i) / Magnitude(RayDirection(i));
            world->RayCast(&callback, b2Vec2(origin.x, origin.y), b2Vec2(origin.x + d.x * 60.0f, origin.y + d.y * 60.0f));
            total += callback.hits.size();
        }
    benchmark::DoNotOptimize(total);
    state.counters["hits/ray"] = double(total) / double(state.iterations()) / kRays;
    DestroyAll(field);
}

// ---------------------------------------------------------------------------------------------
// Contact delivery: records over bodies far apart, so the world itself makes no contact.

const int kRestingPairs = 2000;
const int kNewContacts = 200;

// The three lists run in parallel: index i names one object, its body and its collider. MakeRecord
// relies on this when it fills a record from two indices.
struct ContactScene
{
    std::vector<GameObject*> objects;
    std::vector<Rigidbody2D*> bodies;
    std::vector<Collider2D*> colliders;
};

ContactScene MakeContactScene(int count)
{
    ContactScene scene;
    for (int i = 0; i < count; ++i)
    {
        GameObject& object = MakeObject(float(i) * 5.0f, 1000.0f);
        Rigidbody2D& body = AddNew<Rigidbody2D>(object);
        // Without gravity the bodies stay where they were put, 5 units apart.
        body.SetGravityScale(0.0f);
        scene.colliders.push_back(&AddNew<CircleCollider2D>(object));
        scene.bodies.push_back(&body);
        scene.objects.push_back(&object);
    }
    return scene;
}

ContactRecord2D MakeRecord(const ContactScene& scene, int a, int b, int state)
{
    ContactRecord2D record;
    record.m_RigidbodyA = scene.bodies[size_t(a)];
    record.m_RigidbodyB = scene.bodies[size_t(b)];
    record.m_ColliderA = scene.colliders[size_t(a)];
    record.m_ColliderB = scene.colliders[size_t(b)];
    record.m_ContactCount = 1;
    record.m_PointCount = 1;
    record.m_State = state;
    // A resting pair starts as already reported, while a new one, made with kContactEnter, does
    // not.
    record.m_Reported = state == kContactStay;
    return record;
}

// Pairs (2i, 2i + 1) rest; pairs past them are the step's new contacts. The first half of the
// resting bodies sleep.
void FillResting(CollisionListener2D& listener, ContactScene& scene)
{
    for (int i = 0; i < kRestingPairs; ++i)
        listener.InsertRecord(MakeRecord(scene, 2 * i, 2 * i + 1, kContactStay));
    // This loop counts bodies, not pairs: bodies 0 to 1999 are both sides of pairs 0 to 999, so
    // those pairs sleep whole and pairs 1000 to 1999 stay awake.
    for (int i = 0; i < kRestingPairs; ++i)
        scene.bodies[size_t(i)]->SetSleeping(true);
}

void BM_SendCallbacks(benchmark::State& state)
{
    StartEngine();
    ContactScene scene = MakeContactScene(2 * (kRestingPairs + kNewContacts));
    CollisionListener2D& listener = *Physics2DWorld::GetListener();
    FillResting(listener, scene);
    for (auto _ : state)
    {
        // New pairs use the bodies after the resting ones: 4000 and 4001 for i = 0, up to 4398 and
        // 4399. Inserting them is part of the timed work.
        for (int i = 0; i < kNewContacts; ++i)
            listener.InsertRecord(MakeRecord(scene, 2 * (kRestingPairs + i), 2 * (kRestingPairs + i) + 1, kContactEnter));
        listener.SendCallbacks();
        // The new contacts end again before the next step.
        state.PauseTiming();
        // Removing one collider of each pair is enough to end its contact. The timer is paused, so
        // this cleanup is not counted.
        for (int i = 0; i < kNewContacts; ++i)
            listener.ColliderRemoved(scene.colliders[size_t(2 * (kRestingPairs + i))]);
        state.ResumeTiming();
    }
    // The listener belongs to the world and outlives this scene. Its records point at these
    // colliders, so they are taken out before the objects are destroyed.
    for (Collider2D* collider : scene.colliders)
        listener.ColliderRemoved(collider);
    DestroyAll(scene.objects);
}

void BM_SendCallbacks_BareWalkPeer(benchmark::State& state)
{
    StartEngine();
    ContactScene scene = MakeContactScene(2 * (kRestingPairs + kNewContacts));
    CollisionListener2D& listener = *Physics2DWorld::GetListener();
    FillResting(listener, scene);
    // Here the extra records go in once, as resting contacts, so each pass walks the same 2,200
    // records.
    for (int i = 0; i < kNewContacts; ++i)
        listener.InsertRecord(MakeRecord(scene, 2 * (kRestingPairs + i), 2 * (kRestingPairs + i) + 1, kContactStay));
    int64_t sum = 0;
    for (auto _ : state)
    {
        listener.ForEachRecord([&](const ContactRecord2D& record) { sum += record.m_State + record.m_PointCount; });
        benchmark::DoNotOptimize(sum);
    }
    for (Collider2D* collider : scene.colliders)
        listener.ColliderRemoved(collider);
    DestroyAll(scene.objects);
}

// ---------------------------------------------------------------------------------------------
// Polygon rebuild: a 500-point outline around two holes.

std::vector<std::vector<Vector2f>> MakeContours()
{
    std::vector<std::vector<Vector2f>> contours(3);
    for (int i = 0; i < 500; ++i)
    {
        // The outline runs counter-clockwise with a radius between 9.5 and 10.5 in seven waves.
        const float a = 2.0f * float(M_PI) * float(i) / 500.0f;
        const float r = 10.0f + 0.5f * std::sin(7.0f * a);
        contours[0].push_back(Vector2f(r * std::cos(a), r * std::sin(a)));
    }
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < 12; ++i)
        {
            // The negative angle makes the holes run clockwise, against the outline. They have
            // radius 2 around x = -4 and x = 4, so they touch neither each other nor the outline.
            const float a = -2.0f * float(M_PI) * float(i) / 12.0f;
            contours[size_t(h + 1)].push_back(Vector2f((h ? 4.0f : -4.0f) + 2.0f * std::cos(a), 2.0f * std::sin(a)));
        }
    return contours;
}

void BM_PolygonRebuild(benchmark::State& state)
{
    StartEngine();
    GameObject& object = MakeObject(0.0f, 0.0f);
    PolygonCollider2D& polygon = AddNew<PolygonCollider2D>(object);
    const std::vector<std::vector<Vector2f>> contours = MakeContours();
    b2World* world = GetBox2DWorld();
    // The path count is set first so that each SetPath index exists. All of this happens before
    // timing starts.
    polygon.GetPolygon().SetPathCount(int(contours.size()));
    for (size_t i = 0; i < contours.size(); ++i)
        polygon.GetPolygon().SetPath(int(i), contours[i]);
    for (auto _ : state)
    {
        polygon.Recreate();
        // The next frame's pair update empties the broad phase's move buffer; without it the buffer
        // only grows and each removal scans it, which no frame of a game does.
        world->Step(0.0f, 1, 1);
        benchmark::DoNotOptimize(polygon.GetFixtures().size());
    }
    state.counters["pieces"] = double(polygon.GetFixtures().size());
    DestroyGameObjectHierarchy(object);
}

void BM_PolygonRebuild_TessPeer(benchmark::State& state)
{
    const std::vector<std::vector<Vector2f>> contours = MakeContours();
    int elements = 0;
    for (auto _ : state)
    {
        // Creating and deleting the tesselator inside the loop makes its allocations part of the
        // measured cost.
        TESStesselator* tess = tessNewTess(nullptr);
        for (const std::vector<Vector2f>& contour : contours)
            tessAddContour(tess, 2, &contour[0].x, int(sizeof(Vector2f)), int(contour.size()));
        // Odd winding leaves the holes empty whatever their direction. Pieces have at most 8
        // vertices of 2 coordinates each, and the null normal lets the library work out the plane.
        tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 8, 2, nullptr);
        elements = tessGetElementCount(tess);
        // The element array belongs to the tesselator, so it is used before tessDeleteTess.
        benchmark::DoNotOptimize(tessGetElements(tess));
        tessDeleteTess(tess);
    }
    state.counters["pieces"] = double(elements);
}
} // namespace

// One iteration is all 10,000 rays, so 1 ms here means 100 ns a ray.
BENCHMARK(BM_RaycastAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaycastAll_Box2DPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendCallbacks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendCallbacks_BareWalkPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PolygonRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PolygonRebuild_TessPeer)->Unit(benchmark::kMicrosecond);
