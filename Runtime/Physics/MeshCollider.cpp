/*
 * Gives a collider its physics shape from a mesh asset. Create and ScaleChanged ask GetPhysicsMesh
 * for a kit mesh, either the one cached with the asset or a newly cooked one, and pass it to
 * CreateShapeFromMesh, which attaches it or queues a refusal. m_UsesSharedPhysicsMesh tells the
 * two apart, and a kit mesh is released here only when it is false, so the flag must describe the
 * current shape whenever Cleanup runs. While it uses a mesh, the collider stands in that mesh's
 * users list under m_UserMeshID.
 */
#include "Runtime/Physics/MeshCollider.h"

#include <cmath>

#include "Runtime/ObjectCore/ObjectCast.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(MeshCollider)
VELTO_IMPLEMENT_OBJECT_TRANSFER(MeshCollider)

namespace
{
// A mask to be tested with & against a change mask, not a bit position.
constexpr int kScaleChangedBit = 8;
const char* const kConcaveTrigger = "Triggers on concave MeshColliders are not supported";

// Only the shape goes: m_Mesh is left alone, so the collider still names the deleted mesh by ID.
void OnMeshDeleted(Object* receiver, int, MessageData&) { static_cast<MeshCollider*>(receiver)->Cleanup(); }

// Vertices alone are not enough: a mesh whose sub-meshes are all empty counts as having no
// primitives, and GetPhysicsMesh gives up on it before any cooking.
bool MeshHasPrimitives(const Mesh& mesh)
{
    if (mesh.GetVertexCount() == 0)
        return false;
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
        if (mesh.GetSubMeshFull(i).indexCount > 0)
            return true;
    return false;
}
} // namespace

MeshCollider::MeshCollider(MemoryLabel label)
    : Collider(label), m_Convex(false), m_UsesSharedPhysicsMesh(false), m_ShapeMeshID(0), m_UserMeshID(0)
{
    // The queued node lives inside this object, so the message carries a pointer back to its
    // collider.
    m_PendingMessage.collider = this;
}

MeshCollider::~MeshCollider()
{
    // The list node is a member, so it must be unlinked before its memory goes or the manager's
    // list would point into a dead object.
    m_PendingMessage.node.RemoveFromList();
}

void MeshCollider::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &OnMeshDeleted, Mesh::kClassID);
}

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // A remap pass is only interested in object references, so the bool is skipped.
    if (transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Mesh, "m_Mesh");
        return;
    }
    transfer.Transfer(m_Convex, "m_Convex");
    // The padding after the one-byte bool is part of the stored layout; without it m_Mesh would be
    // read from the wrong offset.
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

Object* MeshCollider::GetSharedMeshObject() const { return static_cast<Mesh*>(m_Mesh); }

// Works from the recorded ID and not from m_Mesh, which SetSharedMesh may already have pointed at
// another mesh. The lookup also copes with a mesh that no longer exists.
void MeshCollider::LeaveMeshUsers()
{
    if (m_UserMeshID != 0)
        if (Mesh* mesh = ObjectCast<Mesh>(PPtrToObject(m_UserMeshID)))
            mesh->RemoveObjectUser(this);
    m_UserMeshID = 0;
}

void MeshCollider::CleanupOnDestroy()
{
    LeaveMeshUsers();
    m_PendingMessage.node.RemoveFromList();
    Super::CleanupOnDestroy();
}

// Takes the kind from m_Convex, so it suits only a mesh just made under the present setting.
// Cleanup reads the kind from the shape instead, as m_Convex may have changed since.
void MeshCollider::ReleaseOwnedMesh(void* mesh) const
{
    if (mesh == nullptr)
        return;
    if (m_Convex)
        static_cast<PhysicsKit::ConvexMesh*>(mesh)->release();
    else
        static_cast<PhysicsKit::TriangleMesh*>(mesh)->release();
}

void MeshCollider::Cleanup()
{
    LeaveMeshUsers();
    m_PendingMessage.node.RemoveFromList();
    if (m_Shape == nullptr)
        return;
    // This refers into the shape, so the mesh pointer and its kind are copied out before
    // Collider::Cleanup drops the shape.
    const PhysicsKit::Geometry& geometry = m_Shape->getGeometry();
    void* mesh = geometry.type == PhysicsKit::kGeometryConvexMesh ? static_cast<void*>(geometry.convexMesh)
                                                                  : static_cast<void*>(geometry.triangleMesh);
    const bool convexMesh = geometry.type == PhysicsKit::kGeometryConvexMesh;
    Collider::Cleanup();
    // The shape held a reference of its own; this gives back the collider's. A shared mesh belongs
    // to the asset's cache and must not be released here.
    if (!m_UsesSharedPhysicsMesh && mesh)
    {
        if (convexMesh)
            static_cast<PhysicsKit::ConvexMesh*>(mesh)->release();
        else
            static_cast<PhysicsKit::TriangleMesh*>(mesh)->release();
    }
}

// The kit's scale is three factors along the axes, so it can't express skew, and mirroring is
// baked as well. Scale (1, 3, 1) has a positive diagonal and needs no baking; (1, -1, 1) has -1 on
// the diagonal and does.
bool MeshCollider::NeedsBakedScale(const Matrix3x3f& scale, ScaleClass scaleClass) const
{
    if (!HasScaleFlag(scaleClass, ScaleClass::NonUniform))
        return false;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const float value = scale.Get(row, column);
            // Off the diagonal, values up to 0.01 either way pass as rounding noise and are
            // ignored.
            if (row == column ? value < 0.0f : std::fabs(value) > 0.01f)
                return true;
        }
    return false;
}

// Sets m_UsesSharedPhysicsMesh as a side effect, so a caller that still has a shape must save the
// flag first. For a missing or empty mesh it returns null with both the flag and scale untouched.
void* MeshCollider::GetPhysicsMesh(Vector3f& scale)
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || !MeshHasPrimitives(*mesh))
        return nullptr;
    const Transform& transform = GetGameObject().GetTransform();
    Vector3f position;
    Quaternionf rotation;
    const ScaleClass scaleClass = transform.GetPositionRotationAndScaleClass(position, rotation);
    const Matrix3x3f worldScale = transform.GetWorldScale();
    // A dirty cache is not used even for a plain scale; the collider then cooks a copy for itself.
    if (NeedsBakedScale(worldScale, scaleClass) || mesh->GetCollisionCache().dirty)
    {
        m_UsesSharedPhysicsMesh = false;
        Matrix4x4f matrix;
        matrix.SetIdentity();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                matrix.Get(row, column) = worldScale.Get(row, column);
        // The vertices already carry the scale, so the shape must not apply it a second time.
        scale = Vector3f(1.0f, 1.0f, 1.0f);
        return CreateCollisionMesh(*mesh, m_Convex, matrix, int(scaleClass));
    }
    scale = Vector3f(worldScale.Get(0, 0), worldScale.Get(1, 1), worldScale.Get(2, 2));
    m_UsesSharedPhysicsMesh = true;
    return m_Convex ? mesh->GetConvexCollisionMesh() : mesh->GetTriangleCollisionMesh();
}

// Nothing is logged here: the message waits in the manager's list, and a later successful
// CreateShapeFromMesh can still withdraw it.
void MeshCollider::QueueMessage(const char* text)
{
    m_PendingMessage.text = text;
    m_PendingMessage.collider = this;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        // Unlinking first keeps the node from being inserted twice when a second refusal comes
        // before the first was logged.
        m_PendingMessage.node.RemoveFromList();
        m_PendingMessage.node.InsertBefore(*manager->m_PendingMeshErrors.First());
    }
}

// The flag must already describe the mesh passed in. When it is false this method takes over the
// mesh: it ends up with the shape or is released on the way out.
void MeshCollider::CreateShapeFromMesh(void* mesh, Rigidbody* ignore, const Vector3f& scale)
{
    if (mesh == nullptr)
        return;
    // An earlier refusal is out of date once a new attempt starts.
    m_PendingMessage.node.RemoveFromList();
    const PhysicsKit::Vec3 kitScale = ToKit(scale);
    if (m_Convex)
    {
        AttachToActor(PhysicsKit::Geometry::Convex(*static_cast<PhysicsKit::ConvexMesh*>(mesh), kitScale), ignore);
        // With no shape to hold it, Cleanup would return early and the owned mesh would leak, so
        // it is released now.
        if (m_Shape == nullptr && !m_UsesSharedPhysicsMesh)
            ReleaseOwnedMesh(mesh);
        return;
    }
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    const char* refusal = nullptr;
    // The body is checked before the trigger flag, so a concave trigger on a non-kinematic body
    // gets only the body message.
    if (body && !body->GetIsKinematic())
        refusal = "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Velto 5.\nIf you "
                  "want to use a non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody "
                  "component.";
    else if (m_IsTrigger)
        refusal = "Non-convex MeshCollider cannot be used as a trigger in Velto 5.\nIf you want to use this mesh as "
                  "a trigger you have to make the MeshCollider convex.";
    if (refusal)
    {
        QueueMessage(refusal);
        if (!m_UsesSharedPhysicsMesh)
            ReleaseOwnedMesh(mesh);
        return;
    }
    AttachToActor(PhysicsKit::Geometry::Mesh(*static_cast<PhysicsKit::TriangleMesh*>(mesh), kitScale), ignore);
    if (m_Shape == nullptr && !m_UsesSharedPhysicsMesh)
        ReleaseOwnedMesh(mesh);
}

void MeshCollider::Create(Rigidbody* ignore)
{
    // Must come before GetPhysicsMesh, which overwrites the ownership flag that Cleanup needs for
    // the old mesh.
    if (m_Shape)
        Cleanup();
    // Recorded before the outcome is known, so SetSharedMesh treats this mesh as handled even if
    // no shape comes of it.
    m_ShapeMeshID = m_Mesh.GetInstanceID();
    Vector3f scale;
    void* physicsMesh = GetPhysicsMesh(scale);
    if (physicsMesh == nullptr)
        return;
    // Joining comes before the shape is tried, so a collider whose shape is refused is still among
    // the mesh's users.
    LeaveMeshUsers();
    if (Mesh* mesh = m_Mesh)
    {
        mesh->AddObjectUser(this);
        m_UserMeshID = mesh->GetInstanceID();
    }
    CreateShapeFromMesh(physicsMesh, ignore, scale);
}

void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    // GetPhysicsMesh overwrites the flag while the old shape still exists. Going from scale 2 to a
    // mirrored scale, wasShared is true and nowShared false: true is put back for Cleanup, which
    // then spares the cached mesh, and false is set for the new, owned one.
    const bool wasShared = m_UsesSharedPhysicsMesh;
    Vector3f scale;
    void* mesh = GetPhysicsMesh(scale);
    const bool nowShared = m_UsesSharedPhysicsMesh;
    m_UsesSharedPhysicsMesh = wasShared;
    // The old shape stays in place with its former scale.
    if (mesh == nullptr)
    {
        LogMessage("Setting scale failed, ignoring request. Please check all scaling axes are non-zero.", 0, "", 0,
                   kLogModeWarning, GetInstanceID(), 0, 0);
        return;
    }
    // The kit's shapes keep their geometry: the old shape goes (its owned mesh with it) and one is
    // made with the new mesh and scale.
    const int32_t userMesh = m_UserMeshID;
    // Cleanup would take the collider off the users list; with the ID at 0 that step does nothing,
    // and the entry stays valid for the same mesh.
    m_UserMeshID = 0;
    Cleanup();
    m_UserMeshID = userMesh;
    m_UsesSharedPhysicsMesh = nowShared;
    CreateShapeFromMesh(mesh, nullptr, scale);
}

void MeshCollider::TransformChanged(int changeMask)
{
    Collider::TransformChanged(changeMask);
    // A collider left without a shape, for instance after a refusal, tries again on each transform
    // change while active and enabled.
    if (m_Shape == nullptr)
    {
        if (GetGameObjectPtr() && GetGameObject().IsActive() && m_Enabled)
            Create(nullptr);
        return;
    }
    if (changeMask & kScaleChangedBit)
        ScaleChanged();
    // The rebuild for the new scale may have been refused, which leaves no shape to pose.
    if (m_Shape == nullptr)
        return;
    if (Rigidbody* body = GetRigidbody())
    {
        Matrix4x4f pose;
        if (GetRelativePose(body->GetGameObject().GetTransform(), pose))
            SetLocalPoseAndWake(*m_Shape, *m_Shape->getActor(), pose);
        // Mass depends on the shape's size and its place relative to the body. A collider on the
        // body's own object moves with it, so there only a scale change matters.
        if ((changeMask & kScaleChangedBit) || body->GetGameObjectPtr() != GetGameObjectPtr())
            UpdateRigidbodyMass();
        return;
    }
    UpdateStaticPose();
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        LogMessage(kConcaveTrigger, 0, "", 0, kLogModeError, GetInstanceID(), 0, 0);
        return;
    }
    Collider::SetIsTrigger(trigger);
}

// Mirrors SetIsTrigger: a trigger can't become concave, so the trigger flag has to be cleared
// first.
void MeshCollider::SetConvex(bool convex)
{
    if (GetIsTrigger() && !convex)
    {
        LogMessage(kConcaveTrigger, 0, "", 0, kLogModeError, GetInstanceID(), 0, 0);
        return;
    }
    // Create does not run for an inactive object, so a shape of the old kind is dropped here.
    if (m_Shape && convex != m_Convex)
        Cleanup();
    m_Convex = convex;
    if (GetGameObjectPtr() && GetGameObject().IsActive())
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Compares with the mesh last given to Create, not with m_Mesh. That lets Awake pass m_Mesh
    // itself and get a rebuild only when it differs from what the shape was made from.
    if (mesh.GetInstanceID() == m_ShapeMeshID)
        return;
    m_Mesh = mesh;
    // m_Enabled is not consulted. On an inactive object only the reference is stored.
    if (GetGameObjectPtr() && GetGameObject().IsActive())
        Create(nullptr);
}

void MeshCollider::Awake(int awakeMode)
{
    if (m_Shape)
    {
        const bool shapeConvex = m_Shape->getGeometryType() == PhysicsKit::kGeometryConvexMesh;
        if (m_Convex != shapeConvex)
        {
            // The shape's mesh kind is the old one: it is released as that kind.
            m_Convex = shapeConvex;
            Cleanup();
            m_Convex = !shapeConvex;
        }
        // Skipped when the kind changed, as the shape is gone by then.
        if (m_Shape)
            SetSharedMesh(m_Mesh);
    }
    Super::Awake(awakeMode);
}

void MeshCollider::Reset()
{
    Super::Reset();
    if (GetGameObjectPtr())
        if (MeshFilter* filter = GetGameObject().QueryComponent<MeshFilter>())
            if (m_Mesh.GetInstanceID() == 0)
            {
                PPtr<Mesh> mesh(filter->GetSharedMesh());
                // Both IDs are 0 when the filter has no mesh either, and then nothing is built.
                if (mesh.GetInstanceID() != m_Mesh.GetInstanceID())
                {
                    m_Mesh = mesh;
                    if (GetGameObject().IsActive())
                        Create(nullptr);
                }
            }
    m_Convex = false;
}

void RegisterClass_MeshCollider()
{
    Object::RegisterClassCallbacks(MeshCollider::kClassID, &MeshCollider::RegisterClass,
                                   &MeshCollider::InitializeClass, nullptr, nullptr);
}
