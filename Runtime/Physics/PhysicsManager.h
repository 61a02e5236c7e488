// PhysicsManager (class 55, manager slot 9): the global manager of 3D physics. Its class start-up
// starts the physics kit once (foundation, physics object, the one scene) and its clean-up shuts it
// down; the instance holds the 3D settings (gravity, thresholds, contact offset, solver count, the
// layer collision matrix, the default material) and is the scene's simulation event callback.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Containers/LinkedList.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Player/Input/CollisionReport.h"

class Collider;
class PhysicMaterial;
struct RaycastHit;
class Ray;
class Rigidbody;

// A trigger pair reported in a step, by its two colliders.
struct TriggerPairRecord
{
    Collider* trigger = nullptr;
    Collider* other = nullptr;
    int status = 0;
};

// The two colliders of an overlapping trigger pair.
struct TriggerPairInfo
{
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};
// Keyed by (trigger shape, other shape), compared as addresses.
typedef std::map<std::pair<PhysicsKit::Shape*, PhysicsKit::Shape*>, TriggerPairInfo> TriggerPairMap;

// A contact pair reported in a step: its events and the record a collision report is built from
// (its side flag says which body the delivery is for).
struct ContactRecord
{
    enum { kMaxContacts = 16 };
    int events = 0;
    CollisionPairRecord pair;
};

// A message a collider queued for the next step to log, with the collider's description.
struct PendingColliderMessage
{
    OwnedListNode<PendingColliderMessage> node;
    Collider* collider = nullptr;
    std::string text;
    PendingColliderMessage() : node(this) {}
};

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
    // Mutes or restores "OnTransformChanged" for every collider class, around the manager's writes.
    void SetColliderTransformMessages(bool enabled);

    // The player-loop steps: the first fixed step puts interpolated bodies back on their simulated
    // poses; each fixed step simulates, writes poses back parents first and delivers the events;
    // after the fixed steps the visible poses are blended; the late frame runs the cloth scene.
    void ResetInterpolatedPoses();
    void Simulate();
    void InterpolateRigidbodies();
    void UpdateClothScene();
    void StepClothScene();
    void FinishClothSkinning();
    // The cloth scene, made on first use with the manager's gravity; it goes when it holds no
    // cloth at the late step, or with the scene.
    static PhysicsKit::Scene* GetClothScene();
    static PhysicsKit::Scene* GetClothSceneIfAny();
    static void ReleaseClothScene();
    // Queued messages are logged by the next step, each with the collider's description.
    void QueueColliderMessage(PendingColliderMessage& message);
    void LogPendingColliderMessages();
    // Installs or empties the four player-loop steps.
    static void InstallPlayerLoopHooks(bool install);

    // The step's records turned into messages: triggers, stays, collisions, broken joints.
    void DispatchSimulationEvents();
    void ProcessTriggerPairs();
    void SendTriggerStayMessages();
    void SendCollisionMessages();
    void ProcessBrokenJoints();
    void SendTriggerMessage(Collider* trigger, Collider* other, const struct MessageIdentifier& message);
    // Reads a joint's constraint force; a joint kind that keeps one installs it.
    typedef Vector3f (*JointForceFunction)(Object& joint);
    static void SetJointConstraintForceFunction(JointForceFunction function);
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }

    // Trigger pairs of a collider or of a body's colliders leave both maps; a receiver of
    // "OnTriggerStay" has its pairs kept in the stay map.
    void RemoveTriggerPairs(const Collider* collider);
    void RemoveTriggerPairs(const Rigidbody* body);
    void MoveTriggerPairsToStayMap(const Collider* collider);
    void MoveTriggerPairsToStayMap(const Rigidbody* body);
    size_t GetTriggerPairCount() const { return m_TriggerMap.size() + m_TriggerStayMap.size(); }
    // Puts a pair of two colliders with shapes in the map a step would choose.
    void AddTriggerPair(Collider* trigger, Collider* other);

    // Ray queries on the scene: the closest collider on the mask's layers at a positive distance
    // (infinity as FLT_MAX), and every one (the returned hits stay until the next call).
    bool Raycast(const Ray& ray, RaycastHit& hit, int layerMask, float distance) const;
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, int layerMask, float distance);
    // The module's ray interface, set up with the kit and gone with it.
    static void CreateRaycastInterface();
    static void DestroyRaycastInterface();

    // Kit simulation events.
    virtual void onTrigger(PhysicsKit::TriggerPair* pairs, uint32_t count) override;
    virtual void onContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs,
                           uint32_t count) override;
    virtual void onConstraintBreak(PhysicsKit::ConstraintInfo* constraints, uint32_t count) override;
    // One contact pair into the step's records, its points capped at 16 (the kit's extraction, or
    // points a caller gives).
    void RecordContactPair(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair& pair);
    void RecordContactPair(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair& pair,
                           const PhysicsKit::ContactPairPoint* points, uint32_t pointCount);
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
    std::vector<ContactRecord> m_ContactRecords;
    std::vector<int32_t> m_BrokenJoints;
    int32_t m_SolverIterationCount;
    std::vector<int> m_ColliderClassIDs;
    ListHead m_InterpolatedBodies;
    ListHead m_RigidbodiesByDepth[kDepthListCount];
    ListHead m_PendingMeshErrors;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
    TriggerPairMap m_TriggerStayMap;
    TriggerPairMap m_TriggerMap;
    bool m_RigidbodyRegistered;
    std::vector<RaycastHit> m_RaycastHits;
    // The renderers whose skinning was prepared for this frame's cloth step.
    std::vector<class ClothRenderer*> m_ClothSkinningResults;

private:
    // Logs the layers' range and answers that they collide.
    static bool ReportLayersOutOfRange();
    void RemoveTriggerPairsWhereAny(const std::function<bool(const Collider*)>& match);
    void MoveTriggerPairsWhereAny(const std::function<bool(const Collider*)>& match);
};

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();
// The process-wide kit objects; null before start-up or after a failed one.
PhysicsKit::Physics* GetPhysicsSDK();
PhysicsKit::Scene* GetPhysicsScene();
PhysicsKit::Foundation* GetPhysicsFoundation();

void RegisterClass_PhysicsManager();
