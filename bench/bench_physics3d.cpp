// 3D physics: 1,000 bodies taking a force, a velocity read and a move every step through
// Rigidbody, beside a bare loop doing the same work on the same bodies' Bullet bodies (the same
// zero-force, kinematic and in-scene tests, the same wake, the same library calls); and 10^6 calls
// of the scene's filter shader over a mixed table of pairs, beside a bare function doing the same
// work written directly over the same words, with Bullet's default group-and-mask test on the same
// pairs as a floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "bench/BenchPaired.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionFilter.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsStartup.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Physics/Rigidbody.h"

// A collider with no shape: both overrides are empty, so it serves only as an identity that filter
// data and ignore sets can point to. It is declared here, so StartEngine has to register it by
// hand before any can be produced.
class TBenchCollider : public Collider
{
    VELTO_DECLARE_OBJECT_CLASS(TBenchCollider, 272, Collider)
public:
    explicit TBenchCollider(MemoryLabel label) : Collider(label) {}
    void Create(Rigidbody*) override {}
    void ScaleChanged() override {}
};
VELTO_IMPLEMENT_CLASS(TBenchCollider)

namespace
{
const int kBodies = 1000;

// Builds the one physics manager of the process and returns the same pointer on later calls. The
// manager, and any setting a benchmark changes on it, such as the layer matrix, therefore carries
// over to the benchmarks that run afterwards.
PhysicsManager* StartEngine()
{
    static PhysicsManager* manager = nullptr;
    if (manager)
        return manager;
    LinkPhysicsClasses();
    // Registration must come before the class system starts, and the system must be running before
    // Object::Produce can make the manager.
    Object::RegisterClassCallbacks(TBenchCollider::kClassID, &TBenchCollider::RegisterClass, nullptr, nullptr, nullptr);
    StartClassSystemWithModules();
    manager = Object::Produce<PhysicsManager>();
    manager->Reset();
    // The slot is filled before Awake, so a lookup through it during Awake already finds this
    // manager. BareFilter also reaches the layer matrix through it.
    SetManagerPtrByIndex(kPhysicsManagerSlot, manager);
    manager->Awake(0);
    return manager;
}

void BM_RigidbodyForcesAndMoves(benchmark::State& state)
{
    StartEngine();
    std::vector<Rigidbody*> bodies;
    std::vector<GameObject*> objects;
    for (int i = 0; i < kBodies; ++i)
    {
        GameObject& gameObject = CreateGameObjectWithComponents("b", "Transform", nullptr);
        // The bodies stand on a grid 40 wide and 25 high, 3 units apart: body 85 is at (15, 6).
        gameObject.GetTransform().SetPosition(Vector3f(float(i % 40) * 3.0f, float(i / 40) * 3.0f, 0.0f));
        objects.push_back(&gameObject);
        bodies.push_back(static_cast<Rigidbody*>(GameObject::AddComponentByClassID(gameObject, Rigidbody::kClassID, nullptr)));
    }
    btDiscreteDynamicsWorld* world = GetPhysicsScene()->getLibraryWorld();
    std::vector<btRigidBody*> bare;
    // These are borrowed pointers to the Bullet bodies inside the engine's own, so both loops work
    // on the same memory. They are valid until the game objects are destroyed below.
    for (Rigidbody* body : bodies)
        bare.push_back(body->GetActor()->getLibraryBody());
    const Vector3f force(0.0f, 1.0f, 0.0f);
    // Both loops add to this sum and it is consumed after the run, so the compiler cannot drop the
    // velocity reads.
    float sink = 0.0f;
    RunPaired(
        state, "engine/bare",
        [&] {
            // Neither loop steps the world, so forces only add up in each body's accumulator and
            // do not change the velocity being read. The moves do take effect, 0.001 up for each
            // body and pass.
            for (Rigidbody* body : bodies)
            {
                body->AddForce(force, Rigidbody::kForce);
                const Vector3f v = body->GetVelocity();
                sink += v.y;
                body->MovePosition(body->GetPosition() + Vector3f(0.0f, 0.001f, 0.0f));
            }
        },
        [&] {
            for (btRigidBody* body : bare)
            {
                // The tests Rigidbody makes: in the scene, a force that is not zero, not kinematic.
                const btVector3 f(force.x, force.y, force.z);
                if (body->getBroadphaseHandle() && !(f.x() == 0.0f && f.y() == 0.0f && f.z() == 0.0f) &&
                    !body->isKinematicObject())
                {
                    body->applyCentralForce(f);
                    body->activate(true);
                }
                sink += body->getLinearVelocity().y();
                // The pose is copied, shifted and written back. The interpolation pose gets the
                // same value, because Bullet derives the pose it shows between steps from that
                // one.
                btTransform pose = body->getWorldTransform();
                pose.setOrigin(pose.getOrigin() + btVector3(0.0f, 0.001f, 0.0f));
                body->setWorldTransform(pose);
                body->setInterpolationWorldTransform(pose);
                // Moving a body by hand does not refresh its broad-phase box; this call does it
                // for the one body.
                world->updateSingleAabb(body);
                body->activate(true);
            }
        });
    benchmark::DoNotOptimize(sink);
    for (GameObject* gameObject : objects)
        DestroyGameObjectHierarchy(*gameObject);
}
BENCHMARK(BM_RigidbodyForcesAndMoves)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One input of the filter: the attributes and filter words of both sides. In the words used here,
// the low byte of word0 is the layer, the bits above it are flags, and word2 holds the bits for
// the suppression and matching tests.
struct PairCase
{
    uint32_t attributes0, attributes1;
    PhysicsKit::FilterData a, b;
};

// The shader's work written directly: the matrix row (found through the manager's slot, as the
// shader finds it), the sorted ignore set, the suppression test and the flag build. A function of
// its own, called per pair as the kit calls the shader.
__attribute__((noinline)) uint16_t BareFilter(const PairCase& c, uint16_t& flags)
{
    const uint32_t* matrix = GetPhysicsManagerPtr()->m_LayerCollisionMatrix.data();
    const uint32_t layerA = c.a.word0 & 0xFF, layerB = c.b.word0 & 0xFF;
    // The range tests come first because a layer of 32 or more would read past the matrix and
    // shift by too many bits. Only row A is read, so the result depends on the order of the pair
    // if the matrix is not symmetric.
    const bool ignoreLayers = layerA < 32 && layerB < 32 && (matrix[layerA] & (1u << layerB)) == 0;
    const Collider* first = ColliderFromFilterData(c.a);
    const Collider* second = ColliderFromFilterData(c.b);
    bool ignorePair = false;
    if (first && second)
    {
        const std::vector<Collider*>& set = first->GetIgnoredColliders();
        // The binary search needs the set to be in pointer order. Only the first collider's set is
        // looked at.
        ignorePair = std::binary_search(set.begin(), set.end(), const_cast<Collider*>(second));
    }
    // A suppressed pair returns 2 and leaves flags untouched, so the caller must initialise it.
    if ((c.a.word2 & 16) || ignoreLayers || ignorePair || (c.b.word2 & 16))
        return 2;
    // For a.word0 = 0x21C00 and no flags in b, the shift gives 0x21C. The next line turns it into
    // 0x61D when neither side has attribute 32, and leaves it at 0x21C when one has.
    uint16_t f = uint16_t((c.a.word0 | c.b.word0) >> 8);
    f |= ((c.attributes0 | c.attributes1) & 32) ? 20 : 1025;
    // Each side's bits, moved down by two, are matched with the other's. With a.word2 = 6 and
    // b.word2 = 1, 6 >> 2 is 1 and meets b's 1, so 2049 is added. Pair 9 of MakePairs is such a
    // case and ends with flags 3073.
    if ((((c.b.word2 >> 2) & c.a.word2) | ((c.a.word2 >> 2) & c.b.word2)) & 0x3FF3)
        f |= 2049;
    flags = f;
    return 0;
}

const int kCalls = 1000000;

// Fills the caller's list with 64 colliders and returns 1,024 cases that point to them through
// their filter data. The colliders must outlive the use of the pairs, and the caller deletes them.
std::vector<PairCase> MakePairs(std::vector<Collider*>& colliders)
{
    for (int i = 0; i < 64; ++i)
        colliders.push_back(Object::Produce<TBenchCollider>());
    // Collider i ignores i + 1, i + 8 and so on below 64: collider 0 ignores nine others, from 1
    // to 57, and collider 60 only 61.
    for (int i = 0; i < 64; ++i)
        for (int j = i + 1; j < 64; j += 7)
            colliders[size_t(i)]->IgnoreCollision(*colliders[size_t(j)], true);
    std::vector<PairCase> pairs;
    for (int i = 0; i < 1024; ++i)
    {
        PairCase c;
        // The remainders by 5, 3, 4, 9 and 11 fall out of step with each other, so the cases mix
        // the branches instead of repeating a short pattern.
        c.attributes0 = (i % 5 == 0) ? 33u : 1u;
        c.attributes1 = (i % 3 == 0) ? 0u : 1u;
        c.a.word0 = uint32_t(i % 32) | ((i % 4 == 0) ? 0x21C00u : 0u);
        c.b.word0 = uint32_t((i * 7) % 32);
        c.a.word2 = (i % 9 == 0) ? 2u | 4u : 2u;
        c.b.word2 = (i % 11 == 0) ? 16u : ((i % 3 == 0) ? 1u : 2u);
        SetColliderInFilterData(c.a, colliders[size_t(i % 64)]);
        SetColliderInFilterData(c.b, colliders[size_t((i * 13) % 64)]);
        pairs.push_back(c);
    }
    return pairs;
}

void BM_FilterShader(benchmark::State& state)
{
    PhysicsManager* manager = StartEngine();
    // Row i loses the one bit (i * 5) % 32, so row 1 ignores layer 5. MakePairs joins layers i %
    // 32 and (i * 7) % 32, which meet a cleared bit when i is a multiple of 16: 64 of the 1,024
    // pairs.
    for (int i = 0; i < 32; ++i)
        manager->m_LayerCollisionMatrix[uint64_t(i)] = 0xFFFFFFFFu & ~(1u << ((i * 5) % 32));
    std::vector<Collider*> colliders;
    const std::vector<PairCase> pairs = MakePairs(colliders);
    uint32_t sink = 0;
    RunPaired(
        state, "engine/bare",
        [&] {
            for (int i = 0; i < kCalls; ++i)
            {
                // The mask wraps the index and works because MakePairs returns exactly 1,024
                // cases, a power of two. A pass goes round the table 976 times and then takes 576
                // more.
                const PairCase& c = pairs[size_t(i) & 1023];
                uint16_t flags = 0;
                sink += CollisionFilterShader(c.attributes0, c.a, c.attributes1, c.b, flags, nullptr, 0) + flags;
            }
        },
        [&] {
            for (int i = 0; i < kCalls; ++i)
            {
                uint16_t flags = 0;
                sink += BareFilter(pairs[size_t(i) & 1023], flags) + flags;
            }
        });
    // An inverted rate is time divided by count, in seconds: a million calls in 5 ms show as 5 ns.
    state.counters["ns/pair"] = benchmark::Counter(double(kCalls) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(sink);
    for (Collider* collider : colliders)
        DeleteObject(collider);
}
BENCHMARK(BM_FilterShader)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor: Bullet's default broad-phase test (group against mask, both ways) on the same pairs.
void BM_FilterBulletGroupMask(benchmark::State& state)
{
    StartEngine();
    std::vector<Collider*> colliders;
    const std::vector<PairCase> pairs = MakePairs(colliders);
    std::vector<std::pair<btBroadphaseProxy, btBroadphaseProxy>> proxies(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        // A group is a single bit, so the layer is cut to its low four bits; layers 3 and 19 share
        // a group.
        proxies[i].first.m_collisionFilterGroup = int(1u << (pairs[i].a.word0 & 15));
        proxies[i].first.m_collisionFilterMask = int(~0u);
        proxies[i].second.m_collisionFilterGroup = int(1u << (pairs[i].b.word0 & 15));
        proxies[i].second.m_collisionFilterMask = int(pairs[i].a.word2 & 16 ? 0u : ~0u);
    }
    uint32_t sink = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            const auto& p = proxies[size_t(i) & 1023];
            sink += ((p.first.m_collisionFilterGroup & p.second.m_collisionFilterMask) != 0) &&
                    ((p.second.m_collisionFilterGroup & p.first.m_collisionFilterMask) != 0);
        }
        // Makes the compiler assume that memory may have changed, so that one pass cannot reuse
        // what the pass before it loaded.
        benchmark::ClobberMemory();
    }
    state.counters["ns/pair"] = benchmark::Counter(double(kCalls) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(sink);
    for (Collider* collider : colliders)
        DeleteObject(collider);
}
BENCHMARK(BM_FilterBulletGroupMask)->Unit(benchmark::kMillisecond);
} // namespace
