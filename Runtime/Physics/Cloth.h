// Cloth: the vertices of a skinned mesh simulated as a kit cloth in the physics manager's cloth
// scene. The skinned renderer of the game object hands over its skinned vertices each time it
// skins; the cloth follows the renderer's root pose, keeps each particle within its maximum
// distance of the skinned position, collides with sphere and capsule colliders and writes the
// simulated positions and normals back into the renderer's buffers.
//
// No cloth class, skinned renderer, sphere or capsule collider is registered in this build, so the
// cloth is a plain object bound to a game object: the renderer reaches it through ClothRenderer
// (found by the lookup a renderer kind installs) and the colliders through ClothColliderSource. An
// owner calls Initialize when the cloth becomes active and Release when it goes away.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Cloth;
class GameObject;
class Mesh;
class Transform;

// What the cloth needs of the skinned renderer it simulates for.
class ClothRenderer
{
public:
    virtual ~ClothRenderer() {}
    virtual Mesh* GetClothMesh() const = 0;
    // The root bone, else the renderer's own transform.
    virtual Transform& GetClothRootTransform() const = 0;
    // The renderer's link to its cloth; null unlinks.
    virtual void SetCloth(Cloth* cloth) = 0;
    // The cloth scene's late step: skin for the cloth (handing the vertices over unfinished), then
    // after the step upload the result.
    virtual void PrepareClothSkinning() {}
    virtual void UploadClothSkinning() {}
};

// What the cloth reads of a sphere or capsule collider.
class ClothColliderSource
{
public:
    virtual ~ClothColliderSource() {}
    virtual Transform& GetColliderTransform() const = 0;
    virtual Vector3f GetCenter() const = 0;
    virtual float GetRadius() const = 0;
    // Capsules: height and axis (0 = X, 1 = Y, 2 = Z).
    virtual float GetHeight() const { return 0.0f; }
    virtual int GetDirection() const { return 1; }
};

// Two spheres; two distinct ones make a tapered capsule. Null stands for a collider that is gone.
struct ClothSphereColliderPair
{
    const ClothColliderSource* first = nullptr;
    const ClothColliderSource* second = nullptr;
};

// Per particle: the farthest it may go from its skinned position, and how far behind the skinned
// surface its collision sphere sits. Both free by default.
struct ClothConstrainCoefficients
{
    float maxDistance = FLT_MAX;
    float collisionSphereDistance = FLT_MAX;
};

class Cloth
{
public:
    explicit Cloth(GameObject& gameObject);
    ~Cloth();
    Cloth(const Cloth&) = delete;
    Cloth& operator=(const Cloth&) = delete;

    // Over the game object's skinned mesh renderer (an error without one).
    void Initialize();
    // Over the given renderer.
    void Initialize(ClothRenderer& renderer);
    void Release();
    // Skinned vertices in the root's frame (stride in bytes); normals may be null.
    void ProcessSkinnedVertices(void* positions, void* normals, int stride);
    // After the cloth scene has stepped: simulated positions (and normals) into the last buffers.
    void FetchResults();
    void ComputeNormals();
    void SetupColliders();
    void UpdateColliderSpheres();
    static void GetCapsuleExtents(const ClothColliderSource& capsule, float& radius, float& length);
    static void GetCapsulePose(const ClothColliderSource& capsule, Vector3f& position, Quaternionf& rotation);

    // Each stores the value (corrected with the logged message) and pushes it to a kit cloth.
    void SetBendingStiffness(float value);
    void SetStretchingStiffness(float value);
    void SetUseTethers(bool value);
    void SetUseGravity(bool value);
    void SetDamping(float value);
    void SetInertiaScale(float value);
    void SetFriction(float value);
    void SetCollisionMassScale(float value);
    void SetUseContinuousCollision(bool value);
    void SetUseVirtualParticles(bool value);
    void SetSolverFrequency(unsigned int value);
    void SetSleepThreshold(float value);
    void ApplySettings();

    float GetBendingStiffness() const { return m_BendingStiffness; }
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    bool GetUseTethers() const { return m_UseTethers; }
    bool GetUseGravity() const { return m_UseGravity; }
    float GetDamping() const { return m_Damping; }
    float GetInertiaScale() const { return m_InertiaScale; }
    float GetFriction() const { return m_Friction; }
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    bool GetUseContinuousCollision() const { return m_UseContinuousCollision; }
    bool GetUseVirtualParticles() const { return m_UseVirtualParticles; }
    unsigned int GetSolverFrequency() const { return m_SolverFrequency; }
    float GetSleepThreshold() const { return m_SleepThreshold; }

    std::vector<ClothConstrainCoefficients>& GetCoefficients() { return m_Coefficients; }
    // The mesh (and its vertex count) the stored coefficients were made for; another mesh clears
    // them at initialisation.
    void SetCoefficientsMesh(int32_t meshID, int vertexCount)
    {
        m_CoefficientsMeshID = meshID;
        m_CoefficientsVertexCount = vertexCount;
    }
    std::vector<const ClothColliderSource*>& GetCapsuleColliders() { return m_CapsuleColliders; }
    std::vector<ClothSphereColliderPair>& GetSphereColliders() { return m_SphereColliders; }
    // 1 writes the simulated positions only; below it blends towards the skinned ones.
    void SetSkinnedBlend(float blend) { m_SkinnedBlend = blend; }
    float GetSkinnedBlend() const { return m_SkinnedBlend; }
    // The next skinning puts the particles on the skinned vertices.
    void SetTeleport() { m_Teleport = true; }

    GameObject& GetGameObject() const { return *m_GameObject; }
    PhysicsKit::Cloth* GetKitCloth() const { return m_KitCloth; }
    ClothRenderer* GetRenderer() const { return m_Renderer; }
    int GetParticleCount() const { return m_ParticleCount; }
    int GetVertexCount() const { return m_VertexCount; }
    const std::vector<uint16_t>& GetTriangles() const { return m_Triangles; }
    const std::vector<uint16_t>& GetVertexToParticle() const { return m_VertexToParticle; }
    const std::vector<Vector3f>& GetParticlePositions() const { return m_ParticlePositions; }
    const std::vector<Vector3f>& GetParticleNormals() const { return m_ParticleNormals; }
    const std::vector<PhysicsKit::ClothSphere>& GetCollisionSpheres() const { return m_CollisionSpheres; }
    bool HasFixedParticles() const { return m_HasFixedParticles; }
    Vector3f GetBoundsCenter() const { return m_BoundsCenter; }
    Vector3f GetBoundsExtents() const { return m_BoundsExtents; }

private:
    Transform& RootTransform() const;
    // The steps of Initialize.
    bool ReadClothMesh(Mesh& mesh);
    bool MakeParticles(const Transform& root, std::vector<PhysicsKit::ClothParticle>& particles);
    bool CreateKitCloth(PhysicsKit::Physics& physics, std::vector<PhysicsKit::ClothParticle>& particles,
                        const Vector3f& gravity);
    void UpdateBounds();
    void PushTethers();

    GameObject* m_GameObject;
    float m_BendingStiffness = 0.0f;
    float m_StretchingStiffness = 1.0f;
    bool m_UseTethers = false;
    bool m_UseGravity = true;
    float m_Damping = 0.0f;
    float m_InertiaScale = 1.0f;
    float m_Friction = 0.5f;
    float m_CollisionMassScale = 0.0f;
    bool m_UseContinuousCollision = false;
    bool m_UseVirtualParticles = false;
    unsigned int m_SolverFrequency = 120;
    float m_SleepThreshold = 0.1f;
    std::vector<ClothConstrainCoefficients> m_Coefficients;
    std::vector<const ClothColliderSource*> m_CapsuleColliders;
    std::vector<ClothSphereColliderPair> m_SphereColliders;
    float m_SkinnedBlend = 1.0f;

    int32_t m_MeshID = 0;
    int32_t m_CoefficientsMeshID = 0;
    int m_CoefficientsVertexCount = 0;
    int m_ParticleCount = 0;
    int m_VertexCount = 0;
    std::vector<uint16_t> m_VertexToParticle;
    std::vector<uint16_t> m_Triangles;
    std::vector<Vector3f> m_ParticlePositions;
    std::vector<Vector3f> m_ParticleNormals;
    std::vector<const ClothColliderSource*> m_UniqueSpheres;
    // Capsules as pairs of sphere indices.
    std::vector<uint32_t> m_Capsules;
    std::vector<PhysicsKit::ClothSphere> m_CollisionSpheres;
    PhysicsKit::Cloth* m_KitCloth = nullptr;
    PhysicsKit::ClothFabric* m_Fabric = nullptr;
    PhysicsKit::Scene* m_ClothScene = nullptr;
    ClothRenderer* m_Renderer = nullptr;
    uint8_t* m_VertexBuffer = nullptr;
    uint8_t* m_NormalBuffer = nullptr;
    int m_Stride = 0;
    bool m_Teleport = false;
    bool m_HasFixedParticles = false;
    Vector3f m_BoundsCenter;
    Vector3f m_BoundsExtents;
    Vector3f m_InitialScale;
};
