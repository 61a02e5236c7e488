// Physics2DManager: the 2D module's interface implementation: the fixed step with the write-back
// of body poses into transforms (parents before children, from 64 depth-ordered lists), the
// per-frame interpolation of rigidbodies between steps, the ignored collider pairs and the switch
// that mutes the colliders' transform reaction around the module's own transform writes. Also the
// module's registration with the engine.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "Runtime/Foundation/Containers/LinkedList.h"
#include "Runtime/Modules/IPhysics2D.h"

class Collider2D;
class Rigidbody2D;

class Physics2DManager : public IPhysics2D
{
public:
    enum { kDepthListCount = 64 };

    Physics2DManager();
    ~Physics2DManager() override;

    // History, the world step with the engine's trigger pass, the write-back, then the step's
    // contact messages.
    void Step() override;
    void Interpolate() override;
    // The parts of the step around the world step.
    void AdvanceInterpolationHistory();
    void WriteBackPoses();
    ScriptingObjectPtr CreateCollision2D(const ContactRecord2D& contact) override;
    bool GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D& hit, float distance) override;
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;

    // Appends the rigidbody to the list of its transform's depth (63 for anything deeper), out of
    // whichever list held it; the interpolated list is rebuilt at the next step.
    void SetRigidbodyDepth(Rigidbody2D& rigidbody);
    void RemoveRigidbody(Rigidbody2D& rigidbody);

    bool IsIgnoredPair(const Collider2D* a, const Collider2D* b) const;
    void AddIgnoredPair(const Collider2D* a, const Collider2D* b);
    void RemoveIgnoredPairs(const Collider2D* collider);

    // Mutes or restores "OnTransformChanged" for every collider class at once.
    void SetColliderTransformMessages(bool on);
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }

    const ListHead& GetDepthList(int depth) const { return m_RigidbodiesByDepth[depth]; }
    const ListHead& GetInterpolatedBodies() const { return m_InterpolatedBodies; }

private:
    typedef uint64_t PairKey;
    static PairKey MakePairKey(const Collider2D* a, const Collider2D* b);
    void WriteBack(Rigidbody2D& rigidbody);

    std::unordered_set<PairKey> m_IgnoredPairs;
    ListHead m_RigidbodiesByDepth[kDepthListCount];
    ListHead m_InterpolatedBodies;
    std::vector<int> m_ColliderClassIDs;
    bool m_TransformMessagesEnabled;
    bool m_InterpolationListDirty;
};

// The world's stored interface as the manager; null without world or module.
Physics2DManager* GetPhysics2DManager();

// Module registration: writes the creation and destruction callbacks into the engine's module
// callback arrays. The engine's list of linked modules calls it as RegisterModule_Physics2D.
void RegisterPhysics2DModule();
void RegisterModule_Physics2D();
void CreatePhysics2DModule();
void DestroyPhysics2DModule();
