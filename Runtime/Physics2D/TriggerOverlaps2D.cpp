/*
 * Tracks trigger overlaps between fixtures whose bodies are both non-dynamic, for which Box2D
 * makes no contacts, and tells the collision listener when they begin and end. Update gathers the
 * present overlaps, compares them with those kept from the last call, then swaps the two sets.
 * BodyLeavesDynamic and FixtureDestroyed change the kept set between updates, so m_Pairs and
 * m_Keys must hold the same pairs whenever a method returns.
 */
#include "Runtime/Physics2D/TriggerOverlaps2D.h"

#include "Runtime/Physics2D/CollisionListener2D.h"

namespace
{
// Tests the exact shapes, child by child, because the broad phase's boxes are enlarged and may
// meet while the shapes do not.
bool FixturesOverlap(const b2Fixture* a, const b2Fixture* b)
{
    const b2Shape* shapeA = a->GetShape();
    const b2Shape* shapeB = b->GetShape();
    const b2Transform& transformA = a->GetBody()->GetTransform();
    const b2Transform& transformB = b->GetBody()->GetTransform();
    for (int32 i = 0; i < shapeA->GetChildCount(); ++i)
        for (int32 j = 0; j < shapeB->GetChildCount(); ++j)
            if (b2TestOverlap(shapeA, i, shapeB, j, transformA, transformB))
                return true;
    return false;
}

// A contact is listed on both of its bodies, so walking one list is enough. Box2D may store the
// two fixtures in either order, hence the double comparison.
bool HasTouchingContact(const b2Fixture* a, const b2Fixture* b)
{
    for (const b2ContactEdge* edge = a->GetBody()->GetContactList(); edge; edge = edge->next)
    {
        const b2Contact* contact = edge->contact;
        const b2Fixture* fixtureA = contact->GetFixtureA();
        const b2Fixture* fixtureB = contact->GetFixtureB();
        if (((fixtureA == a && fixtureB == b) || (fixtureA == b && fixtureB == a)) && contact->IsTouching())
            return true;
    }
    return false;
}

// Collects, for one trigger fixture, every other fixture whose box meets one of its boxes.
class CandidateQuery : public b2QueryCallback
{
public:
    explicit CandidateQuery(std::vector<b2Fixture*>& found) : m_Found(found) {}
    bool ReportFixture(b2Fixture* fixture) override
    {
        m_Found.push_back(fixture);
        // True keeps the query going; false would end it at the first fixture.
        return true;
    }

private:
    std::vector<b2Fixture*>& m_Found;
};
} // namespace

bool IsNonDynamicTriggerPair(const b2Fixture* a, const b2Fixture* b, const b2Body* ground)
{
    if (a == b || (!a->IsSensor() && !b->IsSensor()))
        return false;
    const b2Body* bodyA = a->GetBody();
    const b2Body* bodyB = b->GetBody();
    if (bodyA->GetType() == b2_dynamicBody || bodyB->GetType() == b2_dynamicBody)
        return false;
    if (!bodyA->IsEnabled() || !bodyB->IsEnabled())
        return false;
    // Fixtures on one rigidbody never trigger each other. The ground body is the exception:
    // unrelated colliders without a rigidbody share it.
    if (bodyA == bodyB && bodyA != ground)
        return false;
    const Collider2D* colliderA = Box2D::GetCollider(a);
    const Collider2D* colliderB = Box2D::GetCollider(b);
    return colliderA && colliderB && colliderA != colliderB;
}

TriggerOverlaps2D::PairKey TriggerOverlaps2D::MakeKey(const b2Fixture* a, const b2Fixture* b)
{
    // Ordering by address gives (a, b) and (b, a) the same key.
    return a < b ? PairKey{a, b} : PairKey{b, a};
}

// Holds a pair over while one body has turned dynamic but Box2D has not yet made its touching
// contact. Ending it at once would send an exit followed by an enter. Once the contact touches,
// this answers false and the pair ends here, with Box2D's contact carrying the count on.
bool TriggerOverlaps2D::AwaitsBox2DContact(const Pair& pair, ContactFilter2D& filter)
{
    const b2Body* bodyA = pair.a->GetBody();
    const b2Body* bodyB = pair.b->GetBody();
    if (bodyA == bodyB || !bodyA->IsEnabled() || !bodyB->IsEnabled())
        return false;
    if (bodyA->GetType() != b2_dynamicBody && bodyB->GetType() != b2_dynamicBody)
        return false;
    return FixturesOverlap(pair.a, pair.b) && filter.ShouldCollide(pair.a, pair.b) &&
           !HasTouchingContact(pair.a, pair.b);
}

void TriggerOverlaps2D::Update(b2World& world, const b2Body* ground, ContactFilter2D& filter,
                               CollisionListener2D& listener)
{
    m_Found.clear();
    m_FoundKeys.clear();
    CandidateQuery query(m_Candidates);
    for (b2Body* body = world.GetBodyList(); body; body = body->GetNext())
    {
        // Pairs with a dynamic body are Box2D's to report, so counting them here would report them
        // twice.
        if (body->GetType() == b2_dynamicBody || !body->IsEnabled())
            continue;
        for (b2Fixture* trigger = body->GetFixtureList(); trigger; trigger = trigger->GetNext())
        {
            if (!trigger->IsSensor())
                continue;
            m_Candidates.clear();
            for (int32 child = 0; child < trigger->GetShape()->GetChildCount(); ++child)
                world.QueryAABB(&query, trigger->GetAABB(child));
            for (b2Fixture* other : m_Candidates)
            {
                if (!IsNonDynamicTriggerPair(trigger, other, ground))
                    continue;
                const PairKey key = MakeKey(trigger, other);
                // Two triggers find each other, and a shape of several children may be reported
                // once per child.
                if (m_FoundKeys.count(key))
                    continue;
                if (!FixturesOverlap(trigger, other) || !filter.ShouldCollide(trigger, other))
                    continue;
                m_FoundKeys.insert(key);
                m_Found.push_back(Pair{trigger, other});
            }
        }
    }

    // Beginnings first: a collider of several pieces whose touching piece changes within one step
    // keeps its count above zero and so neither leaves nor enters.
    for (const Pair& pair : m_Found)
        if (!m_Keys.count(MakeKey(pair.a, pair.b)))
            listener.BeginPair(pair.a, pair.b, true);
    for (const Pair& pair : m_Pairs)
    {
        const PairKey key = MakeKey(pair.a, pair.b);
        if (m_FoundKeys.count(key))
            continue;
        if (AwaitsBox2DContact(pair, filter))
        {
            // Carried over with no event, and entered in both sets so that they still agree after
            // the swap.
            m_FoundKeys.insert(key);
            m_Found.push_back(pair);
            continue;
        }
        listener.EndPair(pair.a, pair.b);
    }
    // The old sets become the scratch space that the next call clears and reuses.
    m_Pairs.swap(m_Found);
    m_Keys.swap(m_FoundKeys);
}

// Must run while the body is still dynamic and has its contacts; after the change of type it
// returns at once and the handover is lost.
void TriggerOverlaps2D::BodyLeavesDynamic(b2Body& body, CollisionListener2D& listener)
{
    if (body.GetType() != b2_dynamicBody)
        return;
    for (b2ContactEdge* edge = body.GetContactList(); edge; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        if (!contact->IsTouching() || (!a->IsSensor() && !b->IsSensor()))
            continue;
        // If the other body stays dynamic, Box2D goes on handling the pair and nothing is taken
        // over.
        if (edge->other->GetType() == b2_dynamicBody || !edge->other->IsEnabled())
            continue;
        if (Box2D::GetCollider(a) == nullptr || Box2D::GetCollider(b) == nullptr)
            continue;
        // Begun here before Box2D ends its contact, the pair's count never reaches zero.
        if (m_Keys.insert(MakeKey(a, b)).second)
        {
            listener.BeginPair(a, b, true);
            m_Pairs.push_back(Pair{a, b});
        }
    }
}

// Pairs are kept by address, so a fixture's pairs must go with it, or a later fixture at the same
// address could match them. With a null listener they are dropped silently.
void TriggerOverlaps2D::FixtureDestroyed(const b2Fixture* fixture, CollisionListener2D* listener)
{
    if (m_Pairs.empty())
        return;
    size_t kept = 0;
    for (size_t i = 0; i < m_Pairs.size(); ++i)
    {
        const Pair pair = m_Pairs[i];
        if (pair.a != fixture && pair.b != fixture)
        {
            // Closes gaps in place, keeping the order: if the second of three pairs goes, the
            // third moves to index 1 and the list is cut to 2.
            m_Pairs[kept++] = pair;
            continue;
        }
        m_Keys.erase(MakeKey(pair.a, pair.b));
        if (listener)
            listener->EndPair(pair.a, pair.b);
    }
    m_Pairs.resize(kept);
}

// Forgets the pairs without sending any ends to a listener.
void TriggerOverlaps2D::Clear()
{
    m_Pairs.clear();
    m_Keys.clear();
    m_Candidates.clear();
    m_Found.clear();
    m_FoundKeys.clear();
}
