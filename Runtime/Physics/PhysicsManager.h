// PhysicsManager (class 55, manager slot 9): the global manager of 3D physics. Its class start-up
// starts the physics kit once (foundation, physics object, the one scene) and its clean-up shuts it
// down; the instance holds the 3D settings (gravity, thresholds, contact offset, solver count, the
// layer collision matrix, the default material) and is the scene's simulation event callback.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/Core/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Containers/LinkedList.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Collider;
class PhysicMaterial;
class Rigidbody;

// An intrusive link that knows its owner.
template<class T>
class OwnedListNode : public ListElement
{
public:
    explicit OwnedListNode(T* owner = nullptr) : m_Owner(owner) {}
    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }

private:
    T* m_Owner;
};

// A trigger pair reported in a step, by its two colliders.
struct TriggerPairRecord
{
    Collider* trigger = nullptr;
    Collider* other = nullptr;
    int status = 0;
};

struct ContactRecord;

class PhysicsManager : public GlobalGameManager, public PhysicsKit::SimulationEventCallback
{
    VELTO_DECLARE_OBJECT_CLASS(PhysicsManager, 55, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum { kLayerCount = 32, kDepthListCount = 64 };

    explicit PhysicsManager(MemoryLabel label);
    ~PhysicsManager() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void Reset() override;

    static void CreateScene(bool enableAdaptiveForce);
    static void ReleaseScene();
    static void RecreateScene();
    void ApplyDefaultMaterial();
    // Every loaded PhysicMaterial, each one's kit material released.
    static void CollectPhysicMaterials(std::vector<PhysicMaterial*>& materials);

    Vector3f GetGravity() const { return m_Gravity; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    void SetDefaultContactOffset(float offset);
    // Whether the two layers do not collide; a layer outside 0-31 logs an error and collides.
    // Rows past a short stored matrix read as all bits set. Read by the filter on the kit's threads.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const
    {
        if (uint32_t(layer1) > uint32_t(kLayerCount - 1) || uint32_t(layer2) > uint32_t(kLayerCount - 1))
            return ReportLayersOutOfRange();
        // A stored matrix may be shorter than 32 rows: the missing rows collide with everything.
        if (uint64_t(layer1) >= m_LayerCollisionMatrix.size())
            return false;
        return (m_LayerCollisionMatrix[uint64_t(layer1)] & (1u << layer2)) == 0;
    }
    PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }
    const std::vector<int>& GetColliderClassIDs() const { return m_ColliderClassIDs; }
    bool IsRigidbodyRegistered() const { return m_RigidbodyRegistered; }

    // The body's link in the list of its hierarchy depth (clamped to 63).
    void SetRigidbodyDepth(OwnedListNode<Rigidbody>& node, int depth);
    ListHead& GetRigidbodiesAtDepth(int depth) { return m_RigidbodiesByDepth[depth]; }
    ListHead& GetInterpolatedBodies() { return m_InterpolatedBodies; }
    void SetColliderTransformMessages(bool enabled) { m_TransformMessagesEnabled = enabled; }
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }

    // Trigger pairs of a collider or of a body's colliders leave both maps; a receiver of
    // "OnTriggerStay" has its pairs kept in the stay map.
    void RemoveTriggerPairs(const Collider* collider);
    void RemoveTriggerPairs(const Rigidbody* body);
    void MoveTriggerPairsToStayMap(const Collider* collider);
    void MoveTriggerPairsToStayMap(const Rigidbody* body);
    size_t GetTriggerPairCount() const { return m_TriggerMap.size() + m_TriggerStayMap.size(); }
    void AddTriggerPair(Collider* trigger, Collider* other);

    // Kit simulation events.
    virtual void onTrigger(PhysicsKit::TriggerPair* pairs, uint32_t count) override;
    virtual void onContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs,
                           uint32_t count) override;
    virtual void onConstraintBreak(PhysicsKit::ConstraintInfo* constraints, uint32_t count) override;
    virtual void onWake(PhysicsKit::Actor** actors, uint32_t count) override;
    virtual void onSleep(PhysicsKit::Actor** actors, uint32_t count) override;

    Vector3f m_Gravity;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    float m_BounceThreshold;
    bool m_RaycastsHitTriggers;
    bool m_EnableAdaptiveForce;
    bool m_TransformMessagesEnabled;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_CachedDefaultMaterial;
    std::vector<TriggerPairRecord> m_TriggerPairs;
    std::vector<int32_t> m_BrokenJoints;
    int32_t m_SolverIterationCount;
    std::vector<int> m_ColliderClassIDs;
    ListHead m_InterpolatedBodies;
    ListHead m_RigidbodiesByDepth[kDepthListCount];
    ListHead m_PendingMeshErrors;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
    std::map<std::pair<Collider*, Collider*>, int> m_TriggerStayMap;
    std::map<std::pair<Collider*, Collider*>, int> m_TriggerMap;
    bool m_RigidbodyRegistered;

private:
    // Logs the layers' range and answers that they collide.
    static bool ReportLayersOutOfRange();
    template<class Match>
    void RemoveTriggerPairsWhere(Match match);
    template<class Match>
    void MoveTriggerPairsWhere(Match match);
};

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();
// The process-wide kit objects; null before start-up or after a failed one.
PhysicsKit::Physics* GetPhysicsSDK();
PhysicsKit::Scene* GetPhysicsScene();
PhysicsKit::Foundation* GetPhysicsFoundation();

void RegisterClass_PhysicsManager();
