// MeshCollider (class 64): a collider whose shape is a mesh asset, a convex hull when m_Convex is
// set, else a triangle mesh. A scale the kit's mesh scale can carry uses the mesh's shared cooked
// mesh; a mirrored or skewed scale cooks a copy of the collider's own with the scale baked in.
#pragma once

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/ScaleClass.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

class Mesh;

class MeshCollider : public Collider
{
    VELTO_DECLARE_OBJECT_CLASS(MeshCollider, 64, Collider)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit MeshCollider(MemoryLabel label);
    ~MeshCollider() override;

    static void InitializeClass();

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void Reset() override;
    void SetIsTrigger(bool trigger) override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int changeMask) override;
    Object* GetSharedMeshObject() const override;

    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    int32_t GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    bool UsesSharedPhysicsMesh() const { return m_UsesSharedPhysicsMesh; }
    // A kit ConvexMesh or TriangleMesh for the transform's scale, and the scale the shape carries.
    void* GetPhysicsMesh(Vector3f& scale);
    bool NeedsBakedScale(const Matrix3x3f& scale, ScaleClass scaleClass) const;
    void CreateShapeFromMesh(void* mesh, Rigidbody* ignore, const Vector3f& scale);
    const PendingColliderMessage& GetPendingMessage() const { return m_PendingMessage; }

private:
    void QueueMessage(const char* text);
    void ReleaseOwnedMesh(void* mesh) const;
    void LeaveMeshUsers();

    bool m_Convex;
    bool m_UsesSharedPhysicsMesh;
    PPtr<Mesh> m_Mesh;
    int32_t m_ShapeMeshID;
    // The mesh whose users list holds this collider.
    int32_t m_UserMeshID;
    PendingColliderMessage m_PendingMessage;
};

void RegisterClass_MeshCollider();
