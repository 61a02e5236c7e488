// The kit's private records: what each public object holds, the Bullet objects behind a scene, an
// actor and a shape, the allocation helpers over the foundation's allocator and the scene's pair
// book-keeping. Only the kit's own sources include this header.
#pragma once

#include <new>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Platform/PhysicsKit/PhysicsKit.h"

namespace PhysicsKit
{
// Every block of the kit and of Bullet comes from the foundation's allocator.
void* KitAllocate(size_t size);
void KitFree(void* pointer);

template<class T, class... Args>
T* KitNew(Args&&... args)
{
    void* memory = KitAllocate(sizeof(T));
    return memory ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

template<class T>
void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object);
}

// A standard allocator over the kit's memory, for the kit's containers.
template<class T>
struct KitStlAllocator
{
    typedef T value_type;
    KitStlAllocator() = default;
    template<class U>
    KitStlAllocator(const KitStlAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        void* memory = KitAllocate(count * sizeof(T));
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) { KitFree(pointer); }
    template<class U>
    bool operator==(const KitStlAllocator<U>&) const
    {
        return true;
    }
    template<class U>
    bool operator!=(const KitStlAllocator<U>&) const
    {
        return false;
    }
};

template<class T>
using KitVector = std::vector<T, KitStlAllocator<T>>;

// Reports through the live foundation, if any.
void ReportKitError(int code, const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
#define KIT_ERROR(code, ...) ::PhysicsKit::ReportKitError((code), __FILE__, __LINE__, __VA_ARGS__)

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.q), ToBt(p.p)); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.x(), q.y(), q.z(), q.w()); }
inline Pose FromBt(const btTransform& t) { return Pose(FromBt(t.getOrigin()), FromBt(t.getRotation())); }
inline bool IsFinite(const Vec3& v)
{
    return __builtin_isfinite(v.x) && __builtin_isfinite(v.y) && __builtin_isfinite(v.z);
}
inline bool IsFinite(const Pose& p)
{
    return IsFinite(p.p) && __builtin_isfinite(p.q.x) && __builtin_isfinite(p.q.y) && __builtin_isfinite(p.q.z) &&
           __builtin_isfinite(p.q.w);
}

struct ActorState;
struct ShapeState;
struct SceneState;
struct ClothState;
struct JointState;

// What a collision object of the kit stands for: an actor's body (its solid shapes) or one
// trigger shape that follows its actor.
struct ObjectInfo
{
    ActorState* actor = nullptr;
    ShapeState* triggerShape = nullptr;
};

struct ShapeState
{
    Shape* shape = nullptr;
    ActorState* actor = nullptr;
    Geometry geometry;
    btCollisionShape* collisionShape = nullptr;
    uint8_t flags = 0;
    FilterData simulationFilter, queryFilter;
    float restOffset = 0.0f, contactOffset = 0.02f;
    Pose localPose;
    KitVector<Material*> materials;
    // A trigger's own collision object, in the world while its actor is in a scene.
    btCollisionObject* triggerObject = nullptr;
    ObjectInfo triggerInfo;
    ShapeState* nextBuried = nullptr;
    bool IsTrigger() const { return (flags & kShapeTrigger) != 0; }
};

struct ActorState
{
    // What every call reads first, together.
    ActorType type = kActorRigidStatic;
    uint8_t actorFlags = 0;
    uint8_t rigidBodyFlags = 0;
    // The centre-of-mass pose is the identity: actor pose and body transform are one.
    bool cmassIdentity = true;
    int triggerCount = 0;
    SceneState* scene = nullptr;
    btRigidBody* body = nullptr;
    Actor* actor = nullptr;
    Physics* physics = nullptr;
    btCompoundShape* compound = nullptr;
    btEmptyShape* emptyShape = nullptr;
    ObjectInfo bodyInfo;
    ActorState* nextBuried = nullptr;
    // Every actor not yet released, so the physics object can free what its user left.
    ActorState* prevLive = nullptr;
    ActorState* nextLive = nullptr;
    KitVector<ShapeState*> shapes;
    // Shapes in the compound, in child order.
    KitVector<ShapeState*> solidShapes;
    Pose cmassLocalPose;
    float mass = 1.0f;
    Vec3 inertia{1.0f, 1.0f, 1.0f};
    float linearDamping = 0.0f, angularDamping = 0.05f;
    bool hasKinematicTarget = false;
    Pose kinematicTarget;
    float sleepThreshold = 0.005f;
    uint32_t positionIterations = 4, velocityIterations = 1;
    // A cloth actor's record (null for rigid actors).
    ClothState* cloth = nullptr;
    // In its scene's world with a shape no broad-phase object holds (counted by the scene).
    bool looseInScene = false;
    // Once in a scene, events may name the actor until they are delivered.
    bool everInScene = false;
    bool IsDynamic() const { return type == kActorRigidDynamic; }
    bool IsCloth() const { return type == kActorCloth; }
    bool IsKinematic() const { return (rigidBodyFlags & kRigidBodyKinematic) != 0; }
};

// A pair of collision objects, lower address first.
struct ObjectPairKey
{
    const btCollisionObject* a;
    const btCollisionObject* b;
    bool operator==(const ObjectPairKey& o) const { return a == o.a && b == o.b; }
};
struct ObjectPairHash
{
    size_t operator()(const ObjectPairKey& k) const
    {
        return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
    }
};

// What the scene knows of a touching pair between steps.
struct TouchRecord
{
    Shape* shapes[2] = {nullptr, nullptr};
    RigidActor* actors[2] = {nullptr, nullptr};
    uint16_t pairFlags = 0;
    bool trigger = false;
    // Index of the trigger side (0 or 1) of a trigger pair.
    int triggerSide = 0;
    bool seen = false;
};

struct PendingContact
{
    ContactPairHeader header;
    ContactPair pair;
};

// The packed answer of the filter kept in each broad-phase pair.
enum PairFilterBits : uint32_t
{
    kPairFiltered = 0x80000000u,
    kPairSuppressed = 0x40000000u,
    kPairTriggerPair = 0x20000000u,
    kPairFlagsMask = 0xFFFFu,
};

class FilteringPairCache;

struct SceneState
{
    explicit SceneState(Physics& physics, const SceneDesc& desc);
    ~SceneState();

    Physics* physics;
    Scene* scene = nullptr;
    SceneDesc desc;
    btDefaultCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    FilteringPairCache* pairCache = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;
    SimulationEventCallback* callback = nullptr;
    TaskManager taskManager;
    KitVector<ActorState*> actors;
    // Cloth actors, stepped after the rigid bodies; queries do not see them.
    KitVector<ActorState*> cloths;
    // Actors in the world with shapes no broad-phase object holds: ray casts test those one by one.
    int looseActors = 0;
    // Joints in the world's solver, and the breaks of the last step.
    KitVector<JointState*> joints;
    KitVector<ConstraintInfo> pendingBreaks;

    // The step.
    class StepTask : public LightCpuTask
    {
    public:
        SceneState* scene = nullptr;
        void run() override;
        // The step counts as done once the continuation has its reference back.
        void release() override;
        const char* getName() const override { return "PhysicsKit.Step"; }
    };
    StepTask stepTask;
    float stepTime = 0.0f;
    std::atomic<bool> simulating{false};
    std::atomic<bool> stepDone{false};

    // Pairs and events.
    std::unordered_map<ObjectPairKey, TouchRecord, ObjectPairHash, std::equal_to<ObjectPairKey>,
                       KitStlAllocator<std::pair<const ObjectPairKey, TouchRecord>>>
        touching;
    KitVector<PendingContact> pendingContacts;
    KitVector<TriggerPair> pendingTriggers;

    // Answers of the filter shader for a pair of collision objects, packed.
    uint32_t FilterObjects(const btCollisionObject& a, const btCollisionObject& b) const;
    void RunStep();
    void GatherEvents();
    void DeliverEvents();
    // The pairs of an object leaving the world end, reported with the removed flags given.
    void EndPairsOf(const btCollisionObject* object, const ShapeState* removedShape, bool actorRemoved);
    void RefilterObject(btCollisionObject* object);
    void AddActorObjects(ActorState& actor);
    void RemoveActorObjects(ActorState& actor, const ShapeState* removedShape, bool actorRemoved);
};

// Internals of actors and shapes that the scene reaches.
struct ShapeAccess
{
    static Shape* Make(ShapeState* state) { return KitNew<Shape>(state); }
};
struct MaterialAccess
{
    static void AddReference(Material& material) { ++material.m_References; }
    static void RemoveReference(Material& material);
};

// The actor's body pose (its centre-of-mass frame) from the actor pose, and back.
btTransform BodyTransformOf(const ActorState& actor, const btTransform& actorPose);
btTransform ActorPoseOf(const ActorState& actor);
// Rebuilds the compound and the trigger objects from the shape flags (out of the world).
void RebuildActorCollision(ActorState& actor);
// The body's collision shape: empty, its one solid shape when that sits at the body's frame, else
// the compound; refreshed (with the body's pairs let go) when poses change it.
btCollisionShape* BodyShapeOf(const ActorState& actor);
void RefreshBodyShape(ActorState& actor);
// Puts trigger objects where their actor and local pose say.
void UpdateTriggerPoses(ActorState& actor);
btCollisionShape* MakeCollisionShape(const Geometry& geometry);
const float* ConvexPointsOf(const ConvexMesh& mesh);
// The mesh's own (unscaled) corners of one of its triangles; false for an index it lacks.
bool TriangleCornersOf(const TriangleMesh& mesh, int32_t triangle, btVector3 (&corners)[3]);
// Meshes over arrays the kit has checked.
TriangleMesh* MakeTriangleMesh(KitVector<float>&& points, KitVector<int>&& indices, KitVector<uint32_t>&& remap);
ConvexMesh* MakeConvexMesh(KitVector<float>&& points);
// A height-field geometry's shape: Bullet's terrain in a compound that puts the grid's corner at
// the origin.
btCollisionShape* MakeHeightFieldShape(const Geometry& geometry);
// The lowest and highest sample of a height field.
void HeightFieldRange(const HeightField& field, int16_t& lowest, int16_t& highest);
// The corners of the triangle under grid coordinates (row, column), as (row, height, column) in
// sample units, split as the collision shape splits its cells; false outside the grid.
bool HeightFieldTriangleAt(const HeightField& field, float row, float column, btVector3 (&corners)[3]);
void DestroyCollisionShape(btCollisionShape* shape);
// Released actors and shapes stay until the events that may name them are delivered.
void BuryShape(ShapeState* shape);
void BuryActor(ActorState* actor);
// The list of actors not yet released.
void LinkLiveActor(ActorState& state);
void UnlinkLiveActor(ActorState& state);
void EmptyGraveyard();
void ReleaseLiveActors();
uint32_t FilterAttributesOf(const ShapeState& shape);
// Cloth actors: one step of the scene's gravity, and their release.
void StepCloth(ClothState& cloth, float dt, const Vec3& gravity);
void ReleaseClothActor(ActorState& actor);
// Joints: break limits for the step's length before it, forces and breaks read after it, and
// the joints of an actor leaving the scene taken out of the solver.
void PrepareJoints(SceneState& scene, float dt);
void GatherJointBreaks(SceneState& scene);
void DetachJointsOf(SceneState& scene, ActorState& actor);
void DetachAllJoints(SceneState& scene);
} // namespace PhysicsKit
