// The 3D scene through the engine beside Bullet's own loops on the same work:
// - 1,000 convex mesh bodies falling onto a static triangle-mesh ground, 600 steps of 0.02 through
//   PhysicsManager (write-back, interpolation, events), beside a btDiscreteDynamicsWorld of the
//   same bodies and ground stepped by stepSimulation(0.02, 0), each awake body's pose written into
//   a Transform and each manifold's contact count handed to a recorder;
// - 10,000 ray casts through the manager beside btCollisionWorld::rayTest with a closest-hit
//   callback applying the same trigger, layer and positive-distance tests on the same world;
// - IRaycast::Intersect of 10,000 segments against a 10,082-triangle mesh collider beside a bare
//   loop of the same batch algorithm over Bullet (one box query, then one single-ray test per
//   segment and overlapping object), then on 1, 2, 4 and 7 threads at once (records per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "bench/BenchPaired.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsStartup.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// The engine scene and the bare world both take their body count from here, and StartPosition lays
// out ten layers of 100, so the two sides stay comparable only while they share it.
const int kBodies = 1000;
// Five seconds of simulation: the bodies fall, collide and most come to rest.
const int kSteps = 300;
const int kGrid = 72;  // vertices a side: 71 x 71 x 2 = 10,082 triangles
// Used for the single rays as well as for the segments of the batch benchmarks.
const int kRays = 10000;

// A unit cube around the origin: corners 0 to 3 go round the face at z = -0.5 and 4 to 7 round the
// one at z = 0.5. The index list in StartScene depends on this order, while the bare hull needs
// only the points.
const Vector3f kCube[8] = {Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, -0.5f),
                           Vector3f(-0.5f, 0.5f, -0.5f), Vector3f(-0.5f, -0.5f, 0.5f), Vector3f(0.5f, -0.5f, 0.5f),
                           Vector3f(0.5f, 0.5f, 0.5f), Vector3f(-0.5f, 0.5f, 0.5f)};

// Ten layers of 10 by 10 bodies, 2 units apart, so unit cubes start with gaps of 1 between them.
// Body 237 is at (5, 6, -3): 7 * 2 - 9, 2 + 2 * 2 and 3 * 2 - 9.
Vector3f StartPosition(int i) { return Vector3f(float(i % 10) * 2.0f - 9.0f, 2.0f + float(i / 100) * 2.0f, float((i / 10) % 10) * 2.0f - 9.0f); }

// The ground is kept here as plain arrays besides the engine's mesh, because the bare world builds
// its shape from them. The indices are widened to int for Bullet; the engine's mesh takes 16-bit
// ones.
struct Scene3D
{
    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> bodies;
    std::vector<Vector3f> groundPoints;
    std::vector<int> groundIndices;
};

// The submesh count is set before the triangles, since they go into submesh 0. Indices come in
// threes and must stay below the number of points.
Mesh& MakeMesh(const std::vector<Vector3f>& points, const std::vector<uint16_t>& indices)
{
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->SetVertices(points.data(), int(points.size()));
    mesh->SetSubMeshCount(1, false);
    mesh->SetTrianglesU16(indices.data(), int(indices.size()), 0, kPrimitiveTriangles);
    return *mesh;
}

// The first call builds the whole scene and later calls return the same one. Bodies therefore stay
// where the benchmark before left them, and one that needs a known start calls ResetEngineBodies.
Scene3D& StartScene()
{
    static Scene3D scene;
    if (scene.manager)
        return scene;
    LinkPhysicsClasses();
    KeepRegistrationsLinked({&RegisterClass_TimeManager});
    StartClassSystemWithModules();
    // The time manager is produced, woken and put in its slot before the physics manager exists,
    // so physics code that looks up the time finds it from the start.
    TimeManager* time = Object::Produce<TimeManager>();
    time->Reset();
    time->Awake(0);
    SetManagerPtrByIndex(kTimeManagerSlot, time);
    scene.manager = Object::Produce<PhysicsManager>();
    scene.manager->Reset();
    SetManagerPtrByIndex(kPhysicsManagerSlot, scene.manager);
    scene.manager->Awake(0);

    // The ground: a grid of 1 m cells around the origin at height 0.
    std::vector<Vector3f> points;
    std::vector<uint16_t> indices;
    // Points go row by row, so vertex (x, z) has index z * 72 + x. All 5,184 of them fit in a
    // 16-bit index.
    for (int z = 0; z < kGrid; ++z)
        for (int x = 0; x < kGrid; ++x)
            points.emplace_back(float(x) - kGrid / 2, 0.0f, float(z) - kGrid / 2);
    for (int z = 0; z + 1 < kGrid; ++z)
        for (int x = 0; x + 1 < kGrid; ++x)
        {
            // The first cell has a = 0, b = 1, c = 72, d = 73 and gives the triangles (0, 72, 1)
            // and (1, 72, 73), whose winding makes their normals point up. The last cell ends at
            // index 5183.
            const uint16_t a = uint16_t(z * kGrid + x), b = uint16_t(a + 1), c = uint16_t(a + kGrid), d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    scene.groundPoints = points;
    scene.groundIndices.assign(indices.begin(), indices.end());
    Mesh& groundMesh = MakeMesh(points, indices);
    GameObject& ground = CreateGameObjectWithComponents("ground", "Transform", nullptr);
    static_cast<MeshCollider*>(GameObject::AddComponentByClassID(ground, MeshCollider::kClassID, nullptr))
        ->SetSharedMesh(&groundMesh);

    const std::vector<Vector3f> cube(kCube, kCube + 8);
    // Twelve triangles, two for each face, wound so that their normals point out of the cube.
    const std::vector<uint16_t> cubeIndices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                               2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
    // One mesh is shared by all the bodies' colliders.
    Mesh& cubeMesh = MakeMesh(cube, cubeIndices);
    for (int i = 0; i < kBodies; ++i)
    {
        GameObject& body = CreateGameObjectWithComponents("body", "Transform", nullptr);
        body.GetTransform().SetPosition(StartPosition(i));
        MeshCollider* collider =
            static_cast<MeshCollider*>(GameObject::AddComponentByClassID(body, MeshCollider::kClassID, nullptr));
        collider->SetConvex(true);
        collider->SetSharedMesh(&cubeMesh);
        Rigidbody* rigidbody = static_cast<Rigidbody*>(GameObject::AddComponentByClassID(body, Rigidbody::kClassID, nullptr));
        rigidbody->SetInterpolation(1);
        scene.bodies.push_back(&body);
    }
    return scene;
}

// Puts each body back at its start, at rest. Actor and Transform are both written, because a pose
// set on only one would leave the two in disagreement when the next Simulate begins.
void ResetEngineBodies(Scene3D& scene)
{
    for (int i = 0; i < kBodies; ++i)
    {
        Rigidbody* body = scene.bodies[size_t(i)]->QueryComponent<Rigidbody>();
        PhysicsKit::RigidDynamic* actor = body->GetActor();
        const Vector3f p = StartPosition(i);
        actor->setGlobalPose(PhysicsKit::Pose(PhysicsKit::Vec3(p.x, p.y, p.z), PhysicsKit::Quat()));
        actor->setLinearVelocity(PhysicsKit::Vec3());
        actor->setAngularVelocity(PhysicsKit::Vec3());
        scene.bodies[size_t(i)]->GetTransform().SetPositionAndRotationWithoutNotification(p, Quaternionf(0, 0, 0, 1));
    }
}

// Bullet's own demo world of the same bodies and ground.
struct BareWorld
{
    // Declaration order matters here: the world is built from the addresses of the configuration,
    // dispatcher, broad phase and solver, so they must be declared before it. They are then also
    // destroyed after it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btTriangleIndexVertexArray* groundArray = nullptr;
    btBvhTriangleMeshShape* groundShape = nullptr;
    btRigidBody* ground = nullptr;
    // All the falling bodies share this one hull, so it must exist as long as they do.
    btConvexHullShape hull;
    std::vector<btRigidBody*> bodies;
    std::vector<btDefaultMotionState*> states;
    // Plain objects with only a Transform, which receive the poses that Step writes out.
    std::vector<GameObject*> objects;
    std::vector<int> received;

    explicit BareWorld(Scene3D& scene)
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        // Bullet keeps pointers to these arrays and does not copy them. They belong to the static
        // scene, so they outlive this world; changing their size while it exists would leave the
        // shape reading freed memory.
        groundArray = new btTriangleIndexVertexArray(int(scene.groundIndices.size() / 3), scene.groundIndices.data(),
                                                     3 * sizeof(int), int(scene.groundPoints.size()),
                                                     &scene.groundPoints[0].x, sizeof(Vector3f));
        groundShape = new btBvhTriangleMeshShape(groundArray, true);
        // A mass of 0 makes the body static.
        ground = new btRigidBody(0.0f, nullptr, groundShape);
        world.addRigidBody(ground);
        // Passing false puts off the bounding box update, so it is done once after the last point
        // instead of eight times.
        for (const Vector3f& p : kCube)
            hull.addPoint(btVector3(p.x, p.y, p.z), false);
        hull.recalcLocalAabb();
        btVector3 inertia;
        // The hull's inertia is worked out from its bounding box, so this must follow
        // recalcLocalAabb.
        hull.calculateLocalInertia(1.0f, inertia);
        // The bodies are created on top of each other at the origin. Reset has to run before the
        // first Step to spread them out.
        for (int i = 0; i < kBodies; ++i)
        {
            states.push_back(new btDefaultMotionState());
            btRigidBody* body = new btRigidBody(1.0f, states.back(), &hull, inertia);
            world.addRigidBody(body);
            bodies.push_back(body);
            objects.push_back(&CreateGameObjectWithComponents("bare", "Transform", nullptr));
        }
    }
    // Bodies leave the world before they are deleted, or the world would keep pointers to freed
    // memory. Motion states go after the bodies that use them, and the ground's shape goes before
    // the array it reads.
    ~BareWorld()
    {
        for (btRigidBody* body : bodies)
        {
            world.removeRigidBody(body);
            delete body;
        }
        for (btDefaultMotionState* state : states)
            delete state;
        world.removeRigidBody(ground);
        delete ground;
        delete groundShape;
        delete groundArray;
    }
    void Reset()
    {
        for (int i = 0; i < kBodies; ++i)
        {
            const Vector3f p = StartPosition(i);
            btTransform pose(btQuaternion(0, 0, 0, 1), btVector3(p.x, p.y, p.z));
            bodies[size_t(i)]->setWorldTransform(pose);
            // Bullet fills motion states from the interpolation pose, so a pose left over from the
            // last run would show through if only the world transform were set.
            bodies[size_t(i)]->setInterpolationWorldTransform(pose);
            bodies[size_t(i)]->setLinearVelocity(btVector3(0, 0, 0));
            bodies[size_t(i)]->setAngularVelocity(btVector3(0, 0, 0));
            // Bodies that fell asleep in the last run must be woken, or they would hang at their
            // start, and Step would skip writing their pose.
            bodies[size_t(i)]->activate(true);
        }
        world.getBroadphase()->resetPool(&dispatcher);
        // Resetting the solver also restores its random seed, so the constraint order does not
        // depend on earlier runs.
        solver.reset();
    }
    void Step()
    {
        // With 0 substeps Bullet advances once by exactly the time given, instead of dividing it
        // into fixed steps.
        world.stepSimulation(0.02f, 0);
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            // A sleeping body does not move, so its Transform already holds its last pose.
            if (!bodies[i]->isActive())
                continue;
            const btTransform& t = bodies[i]->getWorldTransform();
            const btQuaternion q = t.getRotation();
            objects[i]->GetTransform().SetPositionAndRotation(Vector3f(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z()),
                                                              Quaternionf(q.x(), q.y(), q.z(), q.w()));
        }
        received.clear();
        // A manifold can exist for two bodies whose boxes overlap without touching. Those have
        // zero contacts and are not recorded.
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
            if (const int contacts = dispatcher.getManifoldByIndexInternal(m)->getNumContacts())
                received.push_back(contacts);
    }
};

void BM_FallingConvexBodies(benchmark::State& state)
{
    Scene3D& scene = StartScene();
    // The scene must exist first, since the bare world points into its ground arrays. The two
    // worlds share no bodies, so stepping one leaves the other alone.
    BareWorld bare(scene);
    float sink = 0.0f;
    RunPaired(
        state, "engine/bare",
        [&] {
            // Each side goes back to the start inside its own timed function, so a repeated run
            // simulates the same fall instead of a heap already at rest.
            ResetEngineBodies(scene);
            for (int step = 0; step < kSteps; ++step)
            {
                scene.manager->Simulate();
                scene.manager->InterpolateRigidbodies();
            }
            sink += scene.bodies[0]->GetTransform().GetPosition().y;
        },
        [&] {
            bare.Reset();
            for (int step = 0; step < kSteps; ++step)
                bare.Step();
            sink += bare.objects[0]->GetTransform().GetPosition().y;
        });
    benchmark::DoNotOptimize(sink);
    // Where the first body came to rest in each, as a check that both did the same work.
    state.counters["engine_y"] = scene.bodies[0]->GetTransform().GetPosition().y;
    state.counters["bare_y"] = bare.objects[0]->GetTransform().GetPosition().y;
}
// One iteration is already 300 steps of 1,000 bodies, so the count is fixed at 1 instead of being
// chosen by the library.
BENCHMARK(BM_FallingConvexBodies)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The manager's closest-hit tests: solid or trigger as asked, on the mask's layers, beyond 0.
struct BareClosestHit : btCollisionWorld::ClosestRayResultCallback
{
    int layerMask = -1;
    bool hitTriggers = true;
    BareClosestHit(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Bullet's user index is -1 unless set. Clamping makes that layer 0 and avoids a shift by
        // a negative number.
        const int layer = std::max(0, object->getUserIndex());
        if ((layerMask & (1 << layer)) == 0)
            return false;
        if (!hitTriggers && (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
            return false;
        // Bullet's own group and mask test still applies after the two above.
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        // A fraction of 0 is a surface met right at the ray's origin. Returning the closest
        // fraction so far skips it without shortening the ray; returning 0 would hide everything
        // beyond.
        if (result.m_hitFraction <= 0.0f)
            return m_closestHitFraction;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
};

std::vector<Ray> MakeRays()
{
    // The fixed seed gives the same rays in each run. They start at height 30, above the highest
    // starting layer at 20, and fall within 12 units of the centre, well inside the ground.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-12.0f, 12.0f);
    std::vector<Ray> rays;
    for (int i = 0; i < kRays; ++i)
        rays.emplace_back(Vector3f(spread(random), 30.0f, spread(random)), Vector3f(0.0f, -1.0f, 0.0f));
    return rays;
}

void BM_Raycasts(benchmark::State& state)
{
    Scene3D& scene = StartScene();
    ResetEngineBodies(scene);
    // The bodies first fall for 200 steps, so the rays meet a heap and not the regular starting
    // grid. Nothing moves during the timed part, and both sides query the same world.
    for (int step = 0; step < 200; ++step)
        scene.manager->Simulate();
    const std::vector<Ray> rays = MakeRays();
    btDiscreteDynamicsWorld* world = GetPhysicsScene()->getLibraryWorld();
    int engineHits = 0, bareHits = 0;
    RunPaired(
        state, "engine/bare",
        [&] {
            // The count restarts with each pass, so the counter shows the hits of one pass however
            // many were run.
            engineHits = 0;
            RaycastHit hit;
            for (const Ray& ray : rays)
                engineHits += scene.manager->Raycast(ray, hit, -1, 100.0f);
        },
        [&] {
            bareHits = 0;
            for (const Ray& ray : rays)
            {
                const btVector3 from(ray.m_Origin.x, ray.m_Origin.y, ray.m_Origin.z);
                // Bullet wants an end point where the manager takes a direction and a length: a
                // ray from height 30 ends at -70.
                const btVector3 to = from + btVector3(ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z) * 100.0f;
                BareClosestHit callback(from, to);
                // The trigger setting is read from the manager so that both sides accept the same
                // objects. The layer mask keeps its default of -1, the value also passed to the
                // manager.
                callback.hitTriggers = scene.manager->m_RaycastsHitTriggers;
                world->rayTest(from, to, callback);
                bareHits += callback.hasHit();
            }
        });
    state.counters["engine_hits"] = engineHits;
    state.counters["bare_hits"] = bareHits;
}
BENCHMARK(BM_Raycasts)->UseManualTime()->Unit(benchmark::kMillisecond);

std::vector<ParticleRaySegment> MakeSegments()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-30.0f, 30.0f);
    std::vector<ParticleRaySegment> segments(kRays);
    for (int i = 0; i < kRays; ++i)
    {
        const float x = spread(random), z = spread(random);
        segments[size_t(i)].particleIndex = i;
        // Each segment goes from 0.3 above the ground to 0.3 below it and crosses height 0
        // halfway, at x + 0.025. Positions stay within 30 units of the centre and the grid reaches
        // at least 35, so each one meets the ground.
        segments[size_t(i)].start = Vector3f(x, 0.3f, z);
        segments[size_t(i)].end = Vector3f(x + 0.05f, -0.3f, z);
    }
    return segments;
}

// The batch over Bullet: the static objects meeting the batch's box, then each segment's ray on
// each of them whose box it meets.
struct StaticCollector : btBroadphaseAabbCallback
{
    std::vector<btCollisionObject*> objects;
    bool process(const btBroadphaseProxy* proxy) override
    {
        btCollisionObject* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // Moving and kinematic bodies are left out. The pointers are borrowed from the world and
        // are used only within one BareBatch call.
        if (object->isStaticObject())
            objects.push_back(object);
        // True asks the broad phase to go on to the next overlapping object.
        return true;
    }
};

// Returns the number of segments that hit something, at most one for each. A count of 0 returns 0.
int BareBatch(btDiscreteDynamicsWorld& world, const ParticleRaySegment* segments, int count)
{
    // The box starts inside out, with the largest value as its low corner and the smallest as its
    // high one, so the first point replaces both.
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
    for (int i = 0; i < count; ++i)
        for (const Vector3f& p : {segments[i].start, segments[i].end})
        {
            low.setMin(btVector3(p.x, p.y, p.z));
            high.setMax(btVector3(p.x, p.y, p.z));
        }
    StaticCollector collector;
    world.getBroadphase()->aabbTest(low, high, collector);
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const btVector3 from(segments[i].start.x, segments[i].start.y, segments[i].start.z);
        const btVector3 to(segments[i].end.x, segments[i].end.y, segments[i].end.z);
        // The end can lie below the start on an axis, so both corners are taken over the two
        // points. From (x, 0.3, z) to (x + 0.05, -0.3, z) the box spans -0.3 to 0.3 in height.
        btVector3 segmentLow = from, segmentHigh = from;
        segmentLow.setMin(to);
        segmentHigh.setMax(to);
        // One callback serves all objects of a segment. It keeps the closest fraction so far, so a
        // later object replaces the hit only if it is nearer.
        btCollisionWorld::ClosestRayResultCallback best(from, to);
        for (btCollisionObject* object : collector.objects)
        {
            btVector3 objectLow, objectHigh;
            object->getCollisionShape()->getAabb(object->getWorldTransform(), objectLow, objectHigh);
            if (!TestAabbAgainstAabb2(segmentLow, segmentHigh, objectLow, objectHigh))
                continue;
            // rayTestSingle takes transforms, but a ray has no orientation, so the rotation is
            // identity and only the origins carry data.
            btTransform rayFrom, rayTo;
            rayFrom.setIdentity();
            rayFrom.setOrigin(from);
            rayTo.setIdentity();
            rayTo.setOrigin(to);
            btCollisionWorld::rayTestSingle(rayFrom, rayTo, object, object->getCollisionShape(),
                                            object->getWorldTransform(), best);
        }
        written += best.hasHit();
    }
    return written;
}

void BM_BatchIntersect(benchmark::State& state)
{
    StartScene();
    const std::vector<ParticleRaySegment> segments = MakeSegments();
    // One slot for each segment, which is enough because a segment gives at most its closest hit.
    std::vector<ParticleRayHit> hits(segments.size());
    btDiscreteDynamicsWorld* world = GetPhysicsScene()->getLibraryWorld();
    IRaycast* raycast = GetIRaycast();
    int engineHits = 0, bareHits = 0;
    RunPaired(
        state, "engine/bare",
        [&] { engineHits = raycast->Intersect(segments.data(), int(segments.size()), hits.data(), ~0u, true); },
        [&] { bareHits = BareBatch(*world, segments.data(), int(segments.size())); });
    // The two counts are reported side by side so that a difference in the work done shows up next
    // to the times.
    state.counters["engine_hits"] = engineHits;
    state.counters["bare_hits"] = bareHits;
}
BENCHMARK(BM_BatchIntersect)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same 10,000 segments split between threads calling Intersect at once, as the particle
// system's job workers do.
void BM_BatchIntersectWorkers(benchmark::State& state)
{
    StartScene();
    const int workers = int(state.range(0));
    const std::vector<ParticleRaySegment> segments = MakeSegments();
    std::vector<ParticleRayHit> hits(segments.size());
    IRaycast* raycast = GetIRaycast();
    double seconds = 0.0;
    for (auto _ : state)
    {
        // Wall time is measured by hand, because the main thread mostly waits and its CPU time
        // would miss the workers. Starting and joining the threads is included.
        const double start = WallClock::Seconds();
        std::vector<std::thread> threads;
        // The share is rounded up so that no segment is left over. With 7 workers it is 1,429: six
        // take that many, 8,574 together, and the last takes the remaining 1,426.
        const int share = (kRays + workers - 1) / workers;
        // The worker number is captured by value, because the loop changes it while threads are
        // starting. Each thread writes only to its own slice of hits, so the results need no lock.
        for (int w = 0; w < workers; ++w)
            threads.emplace_back([&, w] {
                const int first = w * share, count = std::min(share, kRays - first);
                if (count > 0)
                    raycast->Intersect(segments.data() + first, count, hits.data() + first, ~0u, true);
            });
        // Joining before the clock is read makes the slowest worker set the time, and the vectors
        // the threads refer to stay alive until all are done.
        for (std::thread& thread : threads)
            thread.join();
        const double elapsed = WallClock::Seconds() - start;
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    // The rate counts all segments of all iterations over the summed wall time, so it should grow
    // with the number of workers as far as the calls run in parallel.
    state.counters["records_per_s"] = seconds > 0.0 ? double(kRays) * double(state.iterations()) / seconds : 0.0;
}
BENCHMARK(BM_BatchIntersectWorkers)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
