// Triggers between bodies that are not dynamic. Box2D makes contacts only when one of the two
// bodies is dynamic, yet a trigger also meets static and kinematic colliders (a kinematic
// platform passing a static trigger, two static triggers, a static collider inside a kinematic
// trigger). After every world step this pass finds those overlaps itself, tests them with Box2D's
// own shape overlap (the test Box2D uses for its sensor contacts) and reports their beginnings and
// ends to the contact listener, which turns them into trigger messages like any other pair.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "Runtime/Physics2D/Box2DLayer.h"
#include "Runtime/Physics2D/PointerPair2D.h"

class CollisionListener2D;
class ContactFilter2D;

class TriggerOverlaps2D
{
public:
    // After b2World::Step: begins the pairs that overlap now and did not before, then ends the
    // ones that no longer overlap. A pair whose body became dynamic ends once Box2D's own contact
    // for it touches, so the pair's messages go on without an "Exit" and a second "Enter".
    void Update(b2World& world, const b2Body* ground, ContactFilter2D& filter, CollisionListener2D& listener);
    // Before a dynamic body turns static or kinematic: Box2D is about to end its touching trigger
    // contacts, and those with another body that is not dynamic carry on here.
    void BodyLeavesDynamic(b2Body& body, CollisionListener2D& listener);
    // Before Box2D destroys the fixture: its pairs end, as Box2D ends a destroyed fixture's contacts.
    void FixtureDestroyed(const b2Fixture* fixture, CollisionListener2D* listener);
    // The world goes: every pair is dropped without a report.
    void Clear();

    size_t GetPairCount() const { return m_Pairs.size(); }

private:
    struct Pair
    {
        b2Fixture* a; // the trigger fixture the pair was found from
        b2Fixture* b;
    };
    // The two fixture addresses, the lower first.
    typedef PointerPair2D<b2Fixture> PairKey;
    typedef PairKey::Hash PairKeyHash;
    static PairKey MakeKey(const b2Fixture* a, const b2Fixture* b);
    // A pair of a body that became dynamic, still overlapping, before Box2D's contact touches.
    static bool AwaitsBox2DContact(const Pair& pair, ContactFilter2D& filter);

    // The overlapping pairs in the order they were found, and their keys.
    std::vector<Pair> m_Pairs;
    std::unordered_set<PairKey, PairKeyHash> m_Keys;
    // Scratch of Update, kept to reuse its storage.
    std::vector<b2Fixture*> m_Candidates;
    std::vector<Pair> m_Found;
    std::unordered_set<PairKey, PairKeyHash> m_FoundKeys;
};

// Whether two fixtures form a pair that only the engine's pass reports: neither body is dynamic
// and at least one fixture is a trigger; fixtures of one body meet only on the ground body, where
// every collider without a rigidbody sits, and never within one collider.
bool IsNonDynamicTriggerPair(const b2Fixture* a, const b2Fixture* b, const b2Body* ground);
