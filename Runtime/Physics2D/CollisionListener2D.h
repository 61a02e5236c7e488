// The world's contact filter and contact listener. The filter decides which fixture pairs may
// touch; the listener is where Box2D reports touching pairs during a step and where the step's
// contact messages are delivered afterwards (SendCallbacks).
#pragma once

#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Physics2D/Box2DLayer.h"
#include "Runtime/Physics2D/PointerPair2D.h"

class Collider2D;
class Rigidbody2D;

// The state of one touching pair of colliders.
enum ContactState2D
{
    kContactRemoved = 0,
    kContactEnter = 1,
    kContactExit = 2,
    kContactStay = 3,
    kContactRecreated = 4,
};

class ContactFilter2D : public b2ContactFilter
{
public:
    // Static and kinematic bodies touch only through triggers; disabled colliders, layers that
    // ignore each other and the manager's ignored pairs never touch. Box2D's own category, mask
    // and group bits are not consulted.
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// One touching pair of colliders. A is the collider of Box2D's fixture A of the contact that
// made or last restarted the record.
struct ContactRecord2D
{
    Rigidbody2D* m_RigidbodyA = nullptr;
    Rigidbody2D* m_RigidbodyB = nullptr;
    Collider2D* m_ColliderA = nullptr;
    Collider2D* m_ColliderB = nullptr;
    // Manifold points of the latest pre-solve (0 to 2).
    int m_PointCount = 0;
    // Box2D contacts currently touching between the two colliders.
    int m_ContactCount = 0;
    // Normal from A to B, points and separations of the latest pre-solve.
    b2WorldManifold m_WorldManifold = {};
    // B's velocity minus A's at the first manifold point.
    Vector2f m_RelativeVelocity = Vector2f(0.0f, 0.0f);
    int m_State = kContactRemoved;
    // Set while messages go to side A: the script record then describes side B.
    bool m_Swapped = false;
    bool m_TriggerPair = false;
    // Queued at least once as Enter or Stay.
    bool m_Reported = false;
    bool m_ContactEnabled = false;
};

// What a receiver's collision record says: always the other side, with the normal pointing from
// the other collider towards the receiver's and the receiver's velocity minus the other's.
struct Collision2DView
{
    Rigidbody2D* rigidbody = nullptr;
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    Vector2f normal;
    Vector2f relativeVelocity;
    int pointCount = 0;
    Vector2f points[2];
    bool enabled = false;
};
Collision2DView DescribeCollision2D(const ContactRecord2D& record);

class CollisionListener2D : public b2ContactListener
{
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    // What BeginContact and EndContact do for a contact of the two fixtures; the engine's own
    // trigger pass (TriggerOverlaps2D) reports the pairs Box2D never makes through these.
    void BeginPair(b2Fixture* fixtureA, b2Fixture* fixtureB, bool enabled);
    void EndPair(b2Fixture* fixtureA, b2Fixture* fixtureB);

    // Once per fixed step, after the world step, with immediate destruction forbidden: the step's
    // "Enter", "Stay" and "Exit" messages of every pair.
    void SendCallbacks();
    // Before a collider's fixtures go: kContactRecreated when they will be rebuilt, else kContactRemoved.
    void ColliderChanged(Collider2D* collider, ContactState2D state);
    // After a deactivated collider's fixtures are gone.
    void ColliderRemoved(Collider2D* collider);
    // After the colliders left a deactivated rigidbody's body.
    void RigidbodyRemoved(Rigidbody2D* rigidbody);

    // For tests and benchmarks.
    size_t GetRecordCount() const { return m_Contacts.size(); }
    const ContactRecord2D* FindRecord(const Collider2D* a, const Collider2D* b) const;
    template<class Visit>
    void ForEachRecord(Visit visit) const
    {
        for (const auto& entry : m_Contacts)
            visit(entry.second);
    }
    // Adds a record as BeginContact would have it (benchmarks and tests of delivery).
    ContactRecord2D& InsertRecord(const ContactRecord2D& record);

private:
    typedef PointerPair2D<Collider2D> PairKey;
    typedef PairKey::Hash PairKeyHash;
    static PairKey MakeKey(const Collider2D* a, const Collider2D* b);
    void Deliver(ContactRecord2D& queued);

    std::unordered_map<PairKey, ContactRecord2D, PairKeyHash> m_Contacts;
    std::vector<ContactRecord2D> m_CallbackQueue;
};
