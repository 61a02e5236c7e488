/*
 * Ties a collider component to the Box2D fixtures that stand for it. Subclasses supply the
 * geometry in CreateShapes: they ask FindBodyAndMatrix which body carries the collider and how
 * local points map into it, then pass shapes to AttachShapes, which creates the fixtures and
 * records the matrix and scale they were built with. Most property changes go through
 * RecreateFixtures, which destroys the old fixtures before building new ones. Transform messages
 * compare the recorded matrix and scale with fresh ones to decide whether a rebuild is needed.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Physics2D/Box2DLayer.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_ABSTRACT_CLASS(Collider2D)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Collider2D)

namespace
{
// Used when neither the collider nor the settings name a material, and for a material whose
// friction is not a number.
constexpr float kDefaultFriction = 0.4f;
// An absolute limit for each matrix element, and for the length of the change in the body owner's
// scale.
constexpr float kMatrixTolerance = 0.00001f;

// Awake-mode values that this component tests.
enum
{
    kAwakeCreatedAtRunTime = 4,
    kAwakeRecreating = 16,
};

// A qualifying rigidbody is not the ignored one, sits on an active game object and has a body.
bool Qualifies(const Rigidbody2D* rigidbody, const Rigidbody2D* ignored)
{
    return rigidbody && rigidbody != ignored && rigidbody->GetGameObjectPtr() &&
           rigidbody->GetGameObjectPtr()->IsActive() && rigidbody->GetBody();
}

Rigidbody2D* RigidbodyOn(const GameObject& gameObject)
{
    return static_cast<Rigidbody2D*>(gameObject.FindComponentExact(Rigidbody2D::kClassID));
}

// Rz(-a) of the world rotation's z angle times the local-to-world matrix without its translation.
Matrix4x4f OwnBodyMatrix(const Transform& transform)
{
    // The body already carries the position and the z turn, so both are taken out here; otherwise
    // they would apply twice. Scale stays in: for an object at (5, 3), turned 90 degrees and
    // scaled (2, 1), the local point (1, 0) becomes (2, 0) on the body.
    Matrix4x4f local = transform.GetLocalToWorldMatrix();
    local.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    Matrix4x4f unturn;
    unturn.SetTR(Vector3f(0.0f, 0.0f, 0.0f), ZRotation(-ZAngleOf(transform.GetRotation())));
    return unturn * local;
}

// (T(p) Rz(a))^-1 of the body's transform times the collider's local-to-world matrix.
Matrix4x4f AncestorBodyMatrix(const Transform& collider, const Transform& bodyTransform)
{
    Vector3f position;
    Quaternionf rotation;
    bodyTransform.GetPositionAndRotation(position, rotation);
    Matrix4x4f toBody;
    // Only position and z angle are inverted, so an ancestor's scale remains in the result. With
    // an unturned body at (10, 0) and a collider at (12, 0), the matrix moves points by (2, 0).
    toBody.SetTRInverse(position, ZRotation(ZAngleOf(rotation)));
    return toBody * collider.GetLocalToWorldMatrix();
}

bool MatricesClose(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The negated test makes an element that is not a number count as different.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) <= kMatrixTolerance))
            return false;
    return true;
}

void CollectEnabledCollidersBelow(GameObject& gameObject, dynamic_array<Collider2D*>& colliders)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        // Disabled colliders are left out, whatever shapes they describe.
        if (component && component->IsDerivedFrom(Collider2D::kClassID) && static_cast<Collider2D*>(component)->GetEnabled())
            colliders.push_back(static_cast<Collider2D*>(component));
    }
    Transform* transform = gameObject.FindTransform();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        // An inactive child cuts off its whole subtree. The object the walk starts from is not
        // tested for being active.
        if (child && child->IsActive())
            CollectEnabledCollidersBelow(*child, colliders);
    }
}

void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->TransformChanged(data.GetData<int32_t>());
}

void OnLayersChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<Collider2D*>(receiver)->LayersChanged();
}

void OnDidAddComponentMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->ComponentAdded(static_cast<Component*>(data.GetObject()));
}

void OnDidRemoveComponentMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->ComponentRemoved(static_cast<Component*>(data.GetObject()));
}
} // namespace

void CollectEnabledColliders(GameObject& gameObject, dynamic_array<Collider2D*>& colliders)
{
    CollectEnabledCollidersBelow(gameObject, colliders);
}

Collider2D::Collider2D(MemoryLabel label)
    : Behaviour(label),
      m_IsTrigger(false),
      m_UsedByEffector(false),
      m_Offset(0.0f, 0.0f),
      m_Fixtures(MemoryLabel::Physics2D),
      m_BodyScale(1.0f, 1.0f, 1.0f),
      m_Effector(nullptr)
{
}

Collider2D::~Collider2D()
{
    // Each fixture holds this object's address as user data, so the fixtures must go before the
    // object does.
    DestroyFixtures(false);
}

void Collider2D::InitializeClass()
{
    // These handlers cast the receiver to Collider2D without a test, which holds because they are
    // registered under this class's ID.
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedMessage, kMessageDataInt);
    GameObject::RegisterMessageHandler(kClassID, kOnLayersChanged, &OnLayersChangedMessage, kMessageDataNone);
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponentMessage, Component::kClassID);
    GameObject::RegisterMessageHandler(kClassID, kOnDidRemoveComponent, &OnDidRemoveComponentMessage,
                                       Component::kClassID);
}

void Collider2D::Reset()
{
    Super::Reset();
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_Offset = Vector2f(0.0f, 0.0f);
}

template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The material is the one reference transferred here, so it comes before the exit for
    // remapping passes; the fields after it are plain data.
    transfer.Transfer(m_Material, "m_Material");
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    // The two flags are narrower than the floats that follow, so the stream is aligned between
    // them.
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset", 0x200000);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void Collider2D::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Mode 0 or either bit rebuilds; a mode such as 2 leaves the fixtures as they are. Only bit 16
    // has the old contacts reported as recreated rather than removed.
    if (awakeMode == 0 || (awakeMode & (kAwakeCreatedAtRunTime | kAwakeRecreating)))
        RecreateFixtures((awakeMode & kAwakeRecreating) != 0, nullptr);
    m_Effector = gameObject->FindComponentDerivedFrom(kEffectorClassID);
}

void Collider2D::Deactivate(int deactivateMode)
{
    Super::Deactivate(deactivateMode);
    // The fixtures go first, so the listener hears of the removed contacts before it is told that
    // the collider itself is gone. The listener and the manager may each be absent.
    DestroyFixtures(false);
    if (CollisionListener2D* listener = Physics2DWorld::GetListener())
        listener->ColliderRemoved(this);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveIgnoredPairs(this);
}

void Collider2D::AddToManager()
{
    CreateIfMissing();
}

void Collider2D::RemoveFromManager()
{
    // Ignored pairs and the effector survive this; Deactivate is where the pairs are dropped.
    DestroyFixtures(false);
}

void Collider2D::CreateIfMissing()
{
    // AttachShapes appends to the list, so building again over existing fixtures would double
    // them. Awake may already have made them.
    if (m_Fixtures.empty())
        CreateShapes(nullptr);
}

bool Collider2D::CanCreateShapes() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject && gameObject->IsActive() && Physics2DWorld::Exists();
}

void Collider2D::ReportUnusableShape() const
{
    ErrorStringObject("A 2D collider's points are not finite or far out of range; it has no shape", GetInstanceID());
}

// ---------------------------------------------------------------------------------------------
// Fixtures

void Collider2D::RecreateFixtures(bool recreating, Rigidbody2D* ignored)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        // An inactive object gets no new fixtures, so its contacts end as removed whatever the
        // caller asked for.
        DestroyFixtures(false);
        return;
    }
    const bool enabled = GetEnabled();
    // Contacts count as recreated only if new fixtures are meant to follow; a disabled collider
    // has none coming. The ignored rigidbody is skipped in the body search, even if it still has
    // its body.
    DestroyFixtures(recreating && enabled);
    if (enabled)
        CreateShapes(ignored);
}

void Collider2D::DestroyFixtures(bool recreating)
{
    if (!m_Fixtures.empty())
    {
        // The listener is told while the fixtures still exist, because Box2D ends their contacts
        // as it destroys them.
        if (CollisionListener2D* listener = Physics2DWorld::GetListener())
            listener->ColliderChanged(this, recreating ? kContactRecreated : kContactRemoved);
        // AttachShapes puts a collider's fixtures on a single body, so the first one names it for
        // all. It is read before the destruction, which frees the fixtures.
        b2Body* body = m_Fixtures[0]->GetBody();
        Box2D::DestroyFixtures(body, m_Fixtures.data(), int(m_Fixtures.size()));
        m_Fixtures.clear();
    }
    m_BodyMatrix.SetIdentity();
}

void Collider2D::ForgetFixtures()
{
    // Drops the pointers without calling Box2D. This is right only when the fixtures are freed
    // along with their body; otherwise they would stay in the world with no collider able to reach
    // them.
    m_Fixtures.clear();
    m_BodyMatrix.SetIdentity();
}

b2Body* Collider2D::FindBodyAndMatrix(Rigidbody2D* ignored, Matrix4x4f& matrix) const
{
    matrix.SetIdentity();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->FindTransform() : nullptr;
    if (transform == nullptr)
        return GetGroundBody();
    Rigidbody2D* own = RigidbodyOn(*gameObject);
    // A rigidbody that does not qualify, such as one without a body, does not end the search: the
    // ancestors are tried next, nearest first.
    if (Qualifies(own, ignored))
    {
        matrix = OwnBodyMatrix(*transform);
        return own->GetBody();
    }
    for (Transform* parent = transform->GetParent(); parent; parent = parent->GetParent())
    {
        GameObject* ancestor = parent->GetGameObjectPtr();
        Rigidbody2D* rigidbody = ancestor ? RigidbodyOn(*ancestor) : nullptr;
        if (Qualifies(rigidbody, ignored))
        {
            matrix = AncestorBodyMatrix(*transform, *parent);
            return rigidbody->GetBody();
        }
    }
    // With no qualifying rigidbody the shapes go on the ground body, in world coordinates.
    matrix = transform->GetLocalToWorldMatrix();
    return GetGroundBody();
}

namespace
{
// The local scale of the transform owning the body; (1, 1, 1) for the ground body.
Vector3f BodyOwnerScale(const b2Body* body)
{
    // The ground body has no Rigidbody2D as user data, which leads to the unit scale below.
    Rigidbody2D* rigidbody = Box2D::GetRigidbody(body);
    GameObject* owner = rigidbody ? rigidbody->GetGameObjectPtr() : nullptr;
    Transform* transform = owner ? owner->FindTransform() : nullptr;
    return transform ? transform->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
}
} // namespace

void Collider2D::AttachShapes(const Matrix4x4f& matrix, b2Body* body, const b2Shape* const* shapes, int count)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (body == nullptr || count <= 0 || gameObject == nullptr || !gameObject->IsActive() || !GetEnabled())
        return;
    float friction, bounciness;
    GetFrictionAndBounciness(friction, bounciness);
    dynamic_array<b2FixtureDef> definitions(MemoryLabel::TempAlloc);
    // Initialised entries start from Box2D's own defaults, so fields not set in the loop, such as
    // the filter, are valid.
    definitions.resize_initialized(uint64_t(count));
    for (int i = 0; i < count; ++i)
    {
        b2FixtureDef& definition = definitions[uint64_t(i)];
        definition.shape = shapes[i];
        definition.friction = friction;
        definition.restitution = bounciness;
        // Box2D::CreateFixtures replaces this with 0 before Box2D sees it; the shapes' mass comes
        // from the rigidbody's mass rule.
        definition.density = Box2D::kColliderDensity;
        definition.isSensor = m_IsTrigger;
        Box2D::SetUserData(definition, this);
    }
    const uint64_t first = m_Fixtures.size();
    // New fixtures go behind existing ones: with 2 present and 3 added, slots 2 to 4 are filled.
    // The list must grow before its address is taken, since growing can move the storage, and
    // CreateFixtures then writes each uninitialised slot.
    m_Fixtures.resize_uninitialized(first + uint64_t(count));
    Box2D::CreateFixtures(body, definitions.data(), count, m_Fixtures.data() + first);
    // The state these fixtures were built with, against which TransformChanged measures later
    // moves.
    m_BodyMatrix = matrix;
    m_BodyScale = BodyOwnerScale(body);
}

void Collider2D::GetFrictionAndBounciness(float& friction, float& bounciness) const
{
    // The collider's own material comes first, then the default one from the settings, then
    // friction 0.4 with no bounce.
    const PhysicsMaterial2D* material = m_Material;
    if (material == nullptr)
        if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
            material = settings->m_DefaultMaterial;
    friction = material ? material->GetFriction() : kDefaultFriction;
    bounciness = material ? material->GetBounciness() : 0.0f;
    // A material read without its check must not hand Box2D a negative or undefined value.
    if (!(friction >= 0.0f))
        friction = std::isnan(friction) ? kDefaultFriction : 0.0f;
    // The negated test also catches a value that is not a number. Neither value has an upper limit
    // here.
    if (!(bounciness >= 0.0f))
        bounciness = 0.0f;
}

void Collider2D::SetMaterial(int32_t materialInstanceID)
{
    // The test compares IDs only, so values edited inside the same material need a call to
    // RefreshMaterial.
    if (m_Material.GetInstanceID() == materialInstanceID)
        return;
    m_Material.SetInstanceID(materialInstanceID);
    RefreshMaterial();
}

void Collider2D::RefreshMaterial()
{
    float friction, bounciness;
    GetFrictionAndBounciness(friction, bounciness);
    for (b2Fixture* fixture : m_Fixtures)
    {
        // Fixtures are updated in place, which keeps their contacts alive. Box2D mixes these
        // values when a contact begins, so contacts that already exist keep their old mix.
        fixture->SetFriction(friction);
        fixture->SetRestitution(bounciness);
    }
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (m_IsTrigger == trigger)
        return;
    m_IsTrigger = trigger;
    // The flag reaches Box2D only through the fixture definitions, so a change needs new fixtures.
    RecreateFixtures(true, nullptr);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    m_Offset = offset;
    // There is no test for an equal offset: setting the same value again still rebuilds.
    RecreateFixtures(true, nullptr);
}

b2Body* Collider2D::GetBody() const
{
    return m_Fixtures.empty() ? nullptr : m_Fixtures[0]->GetBody();
}

Rigidbody2D* Collider2D::GetAttachedRigidbody() const
{
    b2Body* body = GetBody();
    // A static body reports no rigidbody, even when a Rigidbody2D owns it.
    if (body == nullptr || body->GetType() == b2_staticBody)
        return nullptr;
    return Box2D::GetRigidbody(body);
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    // The point is in world space. Triggers count as well, but edge shapes have no inside and
    // never contain a point.
    for (const b2Fixture* fixture : m_Fixtures)
        if (fixture->TestPoint(Box2D::ToB2(point)))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Messages

void Collider2D::TransformChanged(int mask)
{
    Physics2DManager* manager = GetPhysics2DManager();
    // While the manager has transform messages switched off, moves do not rebuild anything.
    if (!IsAddedToManager() || (manager && !manager->GetTransformMessagesEnabled()))
        return;
    if (mask & TransformChangeMask::Parent)
    {
        // A new parent can put the collider under another rigidbody. The fixtures must then change
        // bodies, even if the matrix happens to come out the same.
        if (GetAttachedRigidbody() != FindRigidbody2DInParents(GetGameObjectPtr(), nullptr))
        {
            RecreateFixtures(true, nullptr);
            return;
        }
    }
    Matrix4x4f matrix;
    b2Body* body = FindBodyAndMatrix(nullptr, matrix);
    const Vector3f scale = BodyOwnerScale(body);
    const Vector3f scaleDifference = scale - m_BodyScale;
    // Moving or turning about z an object that carries its own body changes neither value, since
    // OwnBodyMatrix leaves both out, so the fixtures stay. Moving a child collider relative to its
    // body changes the matrix and leads to a rebuild. The scale test compares squares, which saves
    // a root.
    if (SqrMagnitude(scaleDifference) <= kMatrixTolerance * kMatrixTolerance && MatricesClose(matrix, m_BodyMatrix))
        return;
    if (mask & (TransformChangeMask::Scale | TransformChangeMask::Position | TransformChangeMask::Rotation))
        RecreateFixtures(true, nullptr);
}

void Collider2D::LayersChanged()
{
    // Layers decide which pairs may collide, so Box2D is asked to filter the existing contacts
    // again; the shapes are unaffected.
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
}

void Collider2D::ComponentAdded(Component* component)
{
    // Covers an effector added after Awake has looked for one; the latest one added replaces the
    // earlier.
    if (component && component->IsDerivedFrom(kEffectorClassID))
        m_Effector = component;
}

void Collider2D::ComponentRemoved(Component* component)
{
    if (m_Effector && component && component->IsDerivedFrom(kEffectorClassID))
        m_Effector = nullptr;
}

void RegisterClass_Collider2D()
{
    // The class initialiser is passed so that the message handlers are registered along with the
    // class.
    Object::RegisterClassCallbacks(Collider2D::kClassID, &Collider2D::RegisterClass, &Collider2D::InitializeClass,
                                   nullptr, nullptr);
}
