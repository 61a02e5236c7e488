/*
 * Decides which fixtures may touch and turns Box2D's contact events into enter, stay and exit
 * messages. The events update m_Contacts, which holds one record per pair of colliders however
 * many of their fixtures touch. SendCallbacks then copies the records that are due into
 * m_CallbackQueue, moves the originals on to their next state and delivers the copies. The change
 * and removal notices edit both containers, as they can arrive from a script in the middle of
 * delivery.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Two bodies that are not dynamic are not pushed by each other, so the pair is dropped early.
    // A sensor on either side keeps it, since a trigger needs an overlap and no response.
    if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
        !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* a = Box2D::GetCollider(fixtureA);
    Collider2D* b = Box2D::GetCollider(fixtureB);
    // A fixture without a collider has no enabled state, layer or ignored pair to ask about, so it
    // collides.
    if (a == nullptr || b == nullptr)
        return true;
    if (!a->GetEnabled() || !b->GetEnabled())
        return false;
    GameObject* objectA = a->GetGameObjectPtr();
    GameObject* objectB = b->GetGameObjectPtr();
    // The layer rule applies when both game objects and the settings exist; otherwise the decision
    // falls to the ignored pairs.
    if (objectA && objectB)
        if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
            if (settings->GetIgnoreLayerCollision(int(objectA->GetLayer()), int(objectB->GetLayer())))
                return false;
    if (Physics2DManager* manager = GetPhysics2DManager())
        if (manager->IsIgnoredPair(a, b))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Contact records

namespace
{
// Live means enabled and on an active game object. EndPair uses this to tell a real separation
// from a contact that ended because a collider was switched off.
bool IsColliderLive(const Collider2D* collider)
{
    if (collider == nullptr || !collider->GetEnabled())
        return false;
    const GameObject* gameObject = collider->GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

// A collider without a rigidbody counts as part of the ground body, which is static and so adds no
// velocity.
b2Body* VelocityBody(const Collider2D* collider)
{
    if (collider)
        if (Rigidbody2D* rigidbody = collider->GetAttachedRigidbody())
            if (rigidbody->GetBody())
                return rigidbody->GetBody();
    return GetGroundBody();
}

// Velocity of the body's material at the world point p: the linear part plus the spin around the
// centre of mass. With w = 2 and p one unit to the right of the centre, the spin adds (0, 2).
b2Vec2 VelocityAt(const b2Body* body, const b2Vec2& p)
{
    if (body == nullptr)
        return b2Vec2(0.0f, 0.0f);
    const b2Vec2 v = body->GetLinearVelocity();
    const float w = body->GetAngularVelocity();
    const b2Vec2 c = body->GetWorldCenter();
    return b2Vec2(v.x - w * (p.y - c.y), v.y + w * (p.x - c.x));
}

// Starts a record afresh with one touching pair of fixtures and no points; PreSolve fills those in
// later. m_Reported is left as it was, because the callers differ: a new enter clears it, a
// rebuilt pair keeps it.
void Refill(ContactRecord2D& record, Collider2D* a, Collider2D* b, bool enabled, bool trigger, int state)
{
    record.m_RigidbodyA = a ? a->GetAttachedRigidbody() : nullptr;
    record.m_RigidbodyB = b ? b->GetAttachedRigidbody() : nullptr;
    record.m_ColliderA = a;
    record.m_ColliderB = b;
    record.m_ContactEnabled = enabled;
    record.m_ContactCount = 1;
    record.m_Swapped = false;
    record.m_TriggerPair = trigger;
    record.m_PointCount = 0;
    record.m_RelativeVelocity = Vector2f(0.0f, 0.0f);
    record.m_State = state;
}

bool Names(const ContactRecord2D& record, const Collider2D* collider)
{
    return record.m_ColliderA == collider || record.m_ColliderB == collider;
}
} // namespace

// Shows the record from the receiver's side, so that "rigidbody" and "collider" name the other
// party. m_Swapped is true while side A is the receiver.
Collision2DView DescribeCollision2D(const ContactRecord2D& record)
{
    Collision2DView view;
    const bool receiverIsA = record.m_Swapped;
    view.rigidbody = receiverIsA ? record.m_RigidbodyB : record.m_RigidbodyA;
    view.collider = receiverIsA ? record.m_ColliderB : record.m_ColliderA;
    view.otherCollider = receiverIsA ? record.m_ColliderA : record.m_ColliderB;
    // The stored velocity is B's minus A's. With A moving at (3, 0) and B at rest it is (-3, 0): B
    // is shown that value and A the negated (3, 0), so each sees its own velocity relative to the
    // other.
    const float sign = receiverIsA ? -1.0f : 1.0f;
    view.normal = Vector2f(sign * record.m_WorldManifold.normal.x, sign * record.m_WorldManifold.normal.y);
    view.relativeVelocity = record.m_RelativeVelocity * sign;
    // The view and Box2D's manifold hold two points at most, so the count is bounded before it
    // drives the loop.
    view.pointCount = record.m_PointCount < 0 ? 0 : (record.m_PointCount > 2 ? 2 : record.m_PointCount);
    for (int i = 0; i < view.pointCount; ++i)
        view.points[i] = Box2D::FromB2(record.m_WorldManifold.points[i]);
    view.enabled = record.m_ContactEnabled;
    return view;
}

// Box2D may name the two fixtures in either order, so the key is sorted by instance ID: 12 and -4
// give (-4, 12) both ways. A missing collider counts as 0.
CollisionListener2D::PairKey CollisionListener2D::MakeKey(const Collider2D* a, const Collider2D* b)
{
    const int32_t idA = a ? a->GetInstanceID() : 0;
    const int32_t idB = b ? b->GetInstanceID() : 0;
    return idA <= idB ? PairKey{a, b} : PairKey{b, a};
}

// Null when the pair has no record. The result points into m_Contacts and must not be kept past
// the next change to it.
const ContactRecord2D* CollisionListener2D::FindRecord(const Collider2D* a, const Collider2D* b) const
{
    auto found = m_Contacts.find(MakeKey(a, b));
    return found == m_Contacts.end() ? nullptr : &found->second;
}

// Replaces the pair's record if there is one already.
ContactRecord2D& CollisionListener2D::InsertRecord(const ContactRecord2D& record)
{
    return m_Contacts[MakeKey(record.m_ColliderA, record.m_ColliderB)] = record;
}

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    BeginPair(contact->GetFixtureA(), contact->GetFixtureB(), contact->IsEnabled());
}

// Counts pairs of touching fixtures per pair of colliders. A collider whose three fixtures all
// touch the same floor gives a count of 3 and one enter message.
void CollisionListener2D::BeginPair(b2Fixture* fixtureA, b2Fixture* fixtureB, bool enabled)
{
    Collider2D* a = Box2D::GetCollider(fixtureA);
    Collider2D* b = Box2D::GetCollider(fixtureB);
    const bool trigger = fixtureA->IsSensor() || fixtureB->IsSensor();
    // Creates an empty record when the pair is new and otherwise leaves the existing one as it is,
    // so one lookup serves both cases.
    auto [entry, inserted] = m_Contacts.try_emplace(MakeKey(a, b));
    ContactRecord2D& record = entry->second;
    if (inserted)
    {
        Refill(record, a, b, enabled, trigger, kContactEnter);
        record.m_Reported = false;
        return;
    }
    record.m_ContactEnabled = enabled;
    switch (record.m_State)
    {
        case kContactEnter:
        case kContactStay:
            ++record.m_ContactCount;
            break;
        case kContactRecreated:
            // The collider rebuilt its fixtures and the pair still touches: no second "Enter".
            Refill(record, a, b, enabled, trigger, kContactStay);
            break;
        // The pair had ended or been removed but touches again before SendCallbacks ran. It starts
        // over as an enter, and the pending exit is not sent.
        default:
            Refill(record, a, b, enabled, trigger, kContactEnter);
            record.m_Reported = false;
            break;
    }
}

// Box2D calls this for touching solid contacts before it solves them. With several fixtures in
// touch, each call overwrites the last one's points, so the record describes the contact handled
// last.
void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    Collider2D* a = Box2D::GetCollider(contact->GetFixtureA());
    Collider2D* b = Box2D::GetCollider(contact->GetFixtureB());
    auto found = m_Contacts.find(MakeKey(a, b));
    if (found == m_Contacts.end())
        return;
    ContactRecord2D& record = found->second;
    record.m_ContactEnabled = contact->IsEnabled();
    // A record that has ended keeps the points and velocity of its last touch.
    if (record.m_State != kContactEnter && record.m_State != kContactStay && record.m_State != kContactRecreated)
        return;
    const b2Fixture* fixtureA = contact->GetFixtureA();
    const b2Fixture* fixtureB = contact->GetFixtureB();
    record.m_PointCount = contact->GetManifold()->pointCount;
    record.m_WorldManifold.Initialize(contact->GetManifold(), fixtureA->GetBody()->GetTransform(),
                                      fixtureA->GetShape()->m_radius, fixtureB->GetBody()->GetTransform(),
                                      fixtureB->GetShape()->m_radius);
    // The record's A is the first collider of the contact that made it; velocities follow the
    // record's sides.
    const b2Vec2 p = record.m_WorldManifold.points[0];
    const b2Vec2 va = VelocityAt(VelocityBody(record.m_ColliderA), p);
    const b2Vec2 vb = VelocityAt(VelocityBody(record.m_ColliderB), p);
    // The velocities are those before the solver acts, so the value is the speed of approach and
    // not what is left after the impact. The first contact point stands for the whole contact.
    record.m_RelativeVelocity = Vector2f(vb.x - va.x, vb.y - va.y);
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    EndPair(contact->GetFixtureA(), contact->GetFixtureB());
}

void CollisionListener2D::EndPair(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    Collider2D* a = Box2D::GetCollider(fixtureA);
    Collider2D* b = Box2D::GetCollider(fixtureB);
    auto found = m_Contacts.find(MakeKey(a, b));
    if (found == m_Contacts.end())
        return;
    ContactRecord2D& record = found->second;
    // Other fixtures of the two colliders still touch: with two in contact, the first end leaves 1
    // and the pair goes on.
    if (--record.m_ContactCount > 0)
        return;
    // Disabling or deactivating a collider ends its contacts without an exit message:
    // SendCallbacks drops a removed record silently.
    if (!IsColliderLive(a) || !IsColliderLive(b))
    {
        record.m_State = kContactRemoved;
        return;
    }
    // A recreated record has to survive the end of its old fixtures' contacts. BeginPair then
    // turns it into a stay, or SendCallbacks into an exit.
    if (record.m_State == kContactRemoved || record.m_State == kContactRecreated)
        return;
    // A pair that touched and parted between two rounds of messages was never announced, so it is
    // dropped without an enter or an exit.
    if (record.m_Reported)
        record.m_State = kContactExit;
    else
        m_Contacts.erase(found);
}

// Walks the records first and sends afterwards, because a message can lead to the change notices,
// which erase from m_Contacts and would break the loop over it.
void CollisionListener2D::SendCallbacks()
{
    for (auto it = m_Contacts.begin(); it != m_Contacts.end();)
    {
        ContactRecord2D& record = it->second;
        switch (record.m_State)
        {
            case kContactRemoved:
                it = m_Contacts.erase(it);
                continue;
            case kContactExit:
                m_CallbackQueue.push_back(record);
                it = m_Contacts.erase(it);
                continue;
            case kContactRecreated:
                // The rebuilt collider no longer touches the other one.
                record.m_State = kContactExit;
                m_CallbackQueue.push_back(record);
                it = m_Contacts.erase(it);
                continue;
            default:
            {
                record.m_Reported = true;
                // Stay messages pause while both bodies sleep. A pair in which one side has no
                // rigidbody does not count as resting and keeps sending them.
                const bool resting = record.m_State == kContactStay && record.m_RigidbodyA && record.m_RigidbodyB &&
                                     record.m_RigidbodyA->IsSleeping() && record.m_RigidbodyB->IsSleeping();
                if (!resting)
                    m_CallbackQueue.push_back(record);
                // Must follow the push: the queued copy still says enter, while the record itself
                // is a stay from the next round on.
                record.m_State = kContactStay;
                ++it;
                continue;
            }
        }
    }
    // Scripts may change colliders while messages go out: the queue holds copies, which the
    // change notices mark, and is walked by index as nothing is appended meanwhile.
    for (size_t i = 0; i < m_CallbackQueue.size(); ++i)
        Deliver(m_CallbackQueue[i]);
    m_CallbackQueue.clear();
}

void CollisionListener2D::Deliver(ContactRecord2D& queued)
{
    const bool trigger = queued.m_TriggerPair;
    const int state = queued.m_State;
    const MessageIdentifier& message =
        state == kContactEnter ? (trigger ? kOnTriggerEnter2D : kOnCollisionEnter2D)
                               : (state == kContactExit ? (trigger ? kOnTriggerExit2D : kOnCollisionExit2D)
                                                        : (trigger ? kOnTriggerStay2D : kOnCollisionStay2D));
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const bool changeStops = settings && settings->m_ChangeStopsCallbacks;
    // With the setting on, a notice that marked this queue entry during a message ends the
    // delivery to the receivers still to come.
    auto stopped = [&]() {
        return changeStops && (queued.m_State == kContactRemoved || queued.m_State == kContactRecreated);
    };

    // Side A's rigidbody and collider come first, then side B's. A collider on the same game
    // object as its rigidbody is left out, so that this object is not told twice; one on a child
    // object is told in addition to the rigidbody.
    Component* receivers[4] = {
        queued.m_RigidbodyA,
        (queued.m_RigidbodyA && queued.m_ColliderA &&
         queued.m_RigidbodyA->GetGameObjectPtr() == queued.m_ColliderA->GetGameObjectPtr())
            ? nullptr
            : queued.m_ColliderA,
        queued.m_RigidbodyB,
        (queued.m_RigidbodyB && queued.m_ColliderB &&
         queued.m_RigidbodyB->GetGameObjectPtr() == queued.m_ColliderB->GetGameObjectPtr())
            ? nullptr
            : queued.m_ColliderB,
    };
    for (int i = 0; i < 4; ++i)
    {
        const bool sideA = i < 2;
        if (Component* receiver = receivers[i])
        {
            MessageData data;
            // A trigger message carries the other side's collider directly and needs no view of
            // the contact.
            if (trigger)
                data.SetData(static_cast<Object*>(sideA ? queued.m_ColliderB : queued.m_ColliderA),
                             Collider2D::kClassID);
            else
            {
                // Set anew before each message, as DescribeCollision2D reads it to pick the side.
                // The message holds a pointer to the queue entry itself, which must stay in place
                // until the call returns.
                queued.m_Swapped = sideA;
                data.SetData(static_cast<const void*>(&queued), kMessageDataCollision2D);
            }
            receiver->SendEngineMessage(message, data);
        }
        if (i < 3 && stopped())
            return;
    }
}

// Records take the given state unless they are already removed, which is final here. Queued copies
// are marked removed whatever the state, since they describe the collider as it was before the
// change.
void CollisionListener2D::ColliderChanged(Collider2D* collider, ContactState2D state)
{
    for (auto& entry : m_Contacts)
        if (entry.second.m_State != kContactRemoved && (entry.first.first == collider || entry.first.second == collider))
            entry.second.m_State = state;
    for (ContactRecord2D& queued : m_CallbackQueue)
        if (Names(queued, collider))
            queued.m_State = kContactRemoved;
}

// Erases the pair's records outright, so no exit message follows. The collider is compared by
// address and not read, and queue entries are marked instead of erased because SendCallbacks may
// be walking the queue by index.
void CollisionListener2D::ColliderRemoved(Collider2D* collider)
{
    for (auto it = m_Contacts.begin(); it != m_Contacts.end();)
        if (it->first.first == collider || it->first.second == collider)
            it = m_Contacts.erase(it);
        else
            ++it;
    for (ContactRecord2D& queued : m_CallbackQueue)
        if (Names(queued, collider))
            queued.m_State = kContactRemoved;
}

// Matches the rigidbodies noted when the record was filled, not those that the colliders have now.
// If the colliders touch again afterwards, BeginPair finds no record and starts with a new enter.
void CollisionListener2D::RigidbodyRemoved(Rigidbody2D* rigidbody)
{
    for (auto it = m_Contacts.begin(); it != m_Contacts.end();)
        if (it->second.m_RigidbodyA == rigidbody || it->second.m_RigidbodyB == rigidbody)
            it = m_Contacts.erase(it);
        else
            ++it;
    for (ContactRecord2D& queued : m_CallbackQueue)
        if (queued.m_RigidbodyA == rigidbody || queued.m_RigidbodyB == rigidbody)
            queued.m_State = kContactRemoved;
}
