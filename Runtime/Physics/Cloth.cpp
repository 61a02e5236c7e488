/*
 * Builds a simulated cloth from a skinned mesh, feeds it the skinned pose and writes the result
 * back into the same vertex buffers. Initialize welds the mesh into particles, makes the fabric
 * and the kit cloth, then sets up colliders and pushes the stored settings. After that a frame
 * runs in a fixed order: ProcessSkinnedVertices sets the target pose, constraints and collision
 * spheres and remembers the buffers, the cloth scene steps, and FetchResults writes positions and
 * normals to those buffers. Particles, constraints and colliders are held in the root transform's
 * frame without its scale, because the scale is already baked into the particle positions.
 * m_VertexToParticle links the two index spaces: buffers are indexed by vertex, while
 * coefficients, constraints and normals are indexed by particle.
 */
#include "Runtime/Physics/Cloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/SkinnedMeshCloth.h"

namespace
{
const char* const kAtLeastZero = "value must be greater than or equal to 0";
const char* const kAtMostOne = "value must be smaller than or equal to 1";

// [0, 1] with the two messages.
float ClampUnit(float value)
{
    if (value < 0.0f)
    {
        ErrorString(kAtLeastZero);
        return 0.0f;
    }
    if (value > 1.0f)
    {
        ErrorString(kAtMostOne);
        return 1.0f;
    }
    return value;
}

// There is no upper limit: -0.5 logs the message and gives 0, while 50 passes unchanged.
float ClampNonNegative(float value)
{
    if (value < 0.0f)
    {
        ErrorString(kAtLeastZero);
        return 0.0f;
    }
    return value;
}

PhysicsKit::Vec3 ToKit(const Vector3f& v) { return PhysicsKit::Vec3(v.x, v.y, v.z); }
PhysicsKit::Quat ToKit(const Quaternionf& q) { return PhysicsKit::Quat(q.x, q.y, q.z, q.w); }
Vector3f FromKit(const PhysicsKit::Vec3& v) { return Vector3f(v.x, v.y, v.z); }

float LargestAbs(const Vector3f& v) { return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z))); }

Vector3f& VertexAt(uint8_t* buffer, int stride, int index)
{
    // The stride is in bytes, so index 2 at stride 24 lies at byte 48. Widening both factors to
    // size_t before multiplying keeps large buffers from overflowing int.
    return *reinterpret_cast<Vector3f*>(buffer + size_t(index) * size_t(stride));
}
} // namespace

// Nothing is simulated until Initialize. The game object is only pointed to, so it must outlive
// the cloth.
Cloth::Cloth(GameObject& gameObject) : m_GameObject(&gameObject) {}

Cloth::~Cloth() { Release(); }

// Falls back to the game object's transform while no renderer is linked, so the collider methods
// also work before Initialize and after Release.
Transform& Cloth::RootTransform() const
{
    return m_Renderer ? m_Renderer->GetClothRootTransform() : m_GameObject->GetTransform();
}

void Cloth::Initialize()
{
    ClothRenderer* renderer = FindSkinnedMeshClothRenderer(*m_GameObject);
    if (renderer == nullptr)
    {
        // An earlier cloth is torn down as well, so a failed lookup leaves no simulation tied to
        // the previous renderer.
        Release();
        ErrorStringObject("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", m_GameObject->GetInstanceID());
        return;
    }
    Initialize(*renderer);
}

namespace
{
// Degenerate triangles go; the last one takes the place and is checked in turn.
void RemoveDegenerateTriangles(std::vector<uint16_t>& triangles)
{
    // Drops one or two leftover indices, so that the steps below can move whole triples.
    triangles.resize(triangles.size() / 3 * 3);
    for (size_t t = 0; t < triangles.size() / 3;)
    {
        const uint16_t* tri = &triangles[t * 3];
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2])
        {
            // t stays where it is, because the triangle moved into this slot has not been tested
            // yet. With (0,1,2) (3,3,4) (5,6,7), slot 1 receives (5,6,7), the list shrinks to two
            // triangles and slot 1 is tested again. Triangle order is therefore not kept.
            std::copy(triangles.end() - 3, triangles.end(), triangles.begin() + long(t * 3));
            triangles.resize(triangles.size() - 3);
        }
        else
            ++t;
    }
}
} // namespace

// Welded positions are the particles; the map takes each vertex to its particle.
bool Cloth::ReadClothMesh(Mesh& mesh)
{
    CollisionMeshData data;
    bool extracted = ExtractCollisionData(mesh, data);
    const size_t vertexCount = mesh.GetVertexCount();
    // An empty remap is read as no welding: vertex i becomes particle i.
    if (extracted && data.remap.empty())
    {
        data.remap.resize(vertexCount);
        for (size_t i = 0; i < vertexCount; ++i)
            data.remap[i] = uint16_t(i);
    }
    // One index outside the vertices rejects the whole mesh. ComputeNormals and the fabric later
    // use these indices without a check of their own.
    for (uint16_t index : data.indices)
        extracted = extracted && index < data.vertices.size();
    if (!extracted || data.vertices.empty() || data.remap.size() != vertexCount)
    {
        ErrorStringObject("Cannot initialize Cloth: Unable to extract collision mesh", m_GameObject->GetInstanceID());
        return false;
    }
    // Members are written only after the checks above, so a rejected mesh leaves the zero counts
    // set by Release.
    m_ParticleCount = int(data.vertices.size());
    m_VertexCount = int(data.remap.size());
    m_VertexToParticle = data.remap;
    m_ParticlePositions = data.vertices;
    m_Triangles = data.indices;
    RemoveDegenerateTriangles(m_Triangles);
    return true;
}

// Particles at the root's scale, free where their coefficient lets them move; false when none is free.
bool Cloth::MakeParticles(const Transform& root, std::vector<PhysicsKit::ClothParticle>& particles)
{
    // Entries added here take the default FLT_MAX, which makes their particles free. Values
    // already stored for this mesh are kept.
    m_Coefficients.resize(size_t(m_ParticleCount));
    // Baking the root's scale into the positions lets the cloth's pose be a plain position and
    // rotation, which is what ProcessSkinnedVertices hands to the kit.
    const Matrix3x3f scale = root.GetWorldScale();
    for (Vector3f& position : m_ParticlePositions)
        position = scale.MultiplyPoint3(position);
    particles.resize(static_cast<size_t>(m_ParticleCount));
    bool anyFree = false;
    m_HasFixedParticles = false;
    for (size_t i = 0; i < particles.size(); ++i)
    {
        // A maximum distance of exactly 0 pins the particle: its second argument becomes 0 instead
        // of 1. The same test sets m_HasFixedParticles, which PushTethers depends on.
        const bool free = m_Coefficients[i].maxDistance > 0.0f;
        particles[i] = PhysicsKit::ClothParticle(ToKit(m_ParticlePositions[i]), free ? 1.0f : 0.0f);
        anyFree |= free;
        m_HasFixedParticles |= !free;
    }
    if (!anyFree)
        LogString("All cloth particles are fixed so the Cloth component is not initialized");
    return anyFree;
}

// The fabric (tethers along its edges) and the kit's cloth over it; neither is kept when one fails.
bool Cloth::CreateKitCloth(PhysicsKit::Physics& physics, std::vector<PhysicsKit::ClothParticle>& particles,
                           const Vector3f& gravity)
{
    // The descriptor only points into particles and m_Triangles, so neither may be resized before
    // the fabric has been created.
    PhysicsKit::ClothMeshDesc desc;
    desc.points = particles.data();
    desc.pointCount = uint32_t(particles.size());
    desc.triangles = m_Triangles.data();
    desc.triangleCount = uint32_t(m_Triangles.size() / 3);
    m_Fabric = PhysicsKit::ClothFabricCreate(physics, desc, ToKit(gravity), true);
    if (m_Fabric == nullptr)
    {
        ErrorStringObject("Cannot initialize Cloth: Could not create the cloth fabric", m_GameObject->GetInstanceID());
        return false;
    }
    m_KitCloth = physics.createCloth(PhysicsKit::Pose(), *m_Fabric, particles.data(), 0);
    if (m_KitCloth == nullptr)
    {
        // The fabric is given up too, so m_Fabric and m_KitCloth are either both set or both null
        // after this method.
        m_Fabric->release();
        m_Fabric = nullptr;
        ErrorStringObject("Cannot initialize Cloth: Could not create the cloth", m_GameObject->GetInstanceID());
        return false;
    }
    return true;
}

void Cloth::Initialize(ClothRenderer& renderer)
{
    // Must come before m_Renderer is replaced, because Release unlinks the renderer stored there.
    // Initialising again over the same renderer unlinks it and then links it anew.
    Release();
    m_Renderer = &renderer;
    renderer.SetCloth(this);
    Mesh* mesh = renderer.GetClothMesh();
    // From here on an early return leaves the renderer linked but m_KitCloth null, and
    // ProcessSkinnedVertices and FetchResults then do nothing to the buffers.
    if (mesh == nullptr)
        return;

    Transform& root = RootTransform();
    m_InitialScale = root.GetWorldScaleLossy();
    // Compared with what the coefficients were made for, not with the live counts, which a
    // release zeroes: re-activating the cloth keeps them.
    if (m_CoefficientsMeshID != mesh->GetInstanceID() || m_CoefficientsVertexCount != int(mesh->GetVertexCount()))
        m_Coefficients.clear();
    // The identity is recorded after the comparison above and before the mesh is read.
    // ProcessSkinnedVertices compares against m_MeshID, so a cloth whose particles are all fixed
    // is not rebuilt at every skinning of an unchanged mesh.
    m_MeshID = m_CoefficientsMeshID = mesh->GetInstanceID();
    m_CoefficientsVertexCount = int(mesh->GetVertexCount());
    if (!ReadClothMesh(*mesh))
        return;
    ComputeNormals();

    m_ClothScene = PhysicsManager::GetClothScene();
    PhysicsKit::Physics* physics = GetPhysicsSDK();
    if (m_ClothScene == nullptr || physics == nullptr)
    {
        ErrorStringObject("Cannot initialize Cloth: the physics kit is not running", m_GameObject->GetInstanceID());
        return;
    }
    // The particles are in the root's frame, so the scene's gravity is turned into that frame
    // before the fabric is built from it.
    const Vector3f gravity = RotateVectorByQuat(Inverse(root.GetRotation()), FromKit(m_ClothScene->getGravity()));
    std::vector<PhysicsKit::ClothParticle> particles;
    if (!MakeParticles(root, particles) || !CreateKitCloth(*physics, particles, gravity))
        return;
    SetupColliders();
    m_KitCloth->userData = this;
    m_ClothScene->addActor(*m_KitCloth);
    // Buffers from an earlier run may no longer exist. Clearing them makes FetchResults return
    // until the next ProcessSkinnedVertices supplies new ones.
    m_VertexBuffer = m_NormalBuffer = nullptr;
    m_Stride = 0;
    UpdateBounds();
    // Setters called before this point could only store their values; this hands them to the new
    // kit cloth. It has to follow MakeParticles and ReadClothMesh, since tethers need
    // m_HasFixedParticles and virtual particles need m_Triangles.
    ApplySettings();
}

// May be called repeatedly, as every pointer is nulled once it is dealt with. Settings,
// coefficients and collider lists survive, so a later Initialize can pick them up again.
void Cloth::Release()
{
    // The cloth goes before the fabric it was created over.
    if (m_KitCloth)
    {
        m_KitCloth->release();
        m_KitCloth = nullptr;
    }
    if (m_Fabric)
    {
        m_Fabric->release();
        m_Fabric = nullptr;
    }
    // This calls into the renderer, so a renderer that is going away needs Release to run while it
    // still exists.
    if (m_Renderer)
        m_Renderer->SetCloth(nullptr);
    m_Renderer = nullptr;
    m_ParticleCount = 0;
    m_VertexCount = 0;
}

// Works on whatever m_ParticlePositions holds: the mesh's own positions during Initialize, the
// simulated ones in FetchResults.
void Cloth::ComputeNormals()
{
    m_ParticleNormals.assign(m_ParticlePositions.size(), Vector3f(0.0f, 0.0f, 0.0f));
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        const uint16_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        // The cross product is left unnormalised on purpose of weighting: its length is twice the
        // triangle's area, so larger triangles pull the shared normal further their way.
        const Vector3f n = Cross(m_ParticlePositions[b] - m_ParticlePositions[a], m_ParticlePositions[c] - m_ParticlePositions[a]);
        m_ParticleNormals[a] += n;
        m_ParticleNormals[b] += n;
        m_ParticleNormals[c] += n;
    }
    for (Vector3f& n : m_ParticleNormals)
    {
        const float length = Magnitude(n);
        // A sum too short to give a direction becomes a zero normal instead of being divided by
        // almost nothing. A lone triangle with two perpendicular sides of 0.001 sums to 1e-6 and
        // falls below the limit.
        n = length > 1e-5f ? n / length : Vector3f(0.0f, 0.0f, 0.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// Colliders

void Cloth::SetupColliders()
{
    // Builds one sphere list with capsules as index pairs into it: shared spheres first, then two
    // end spheres per capsule collider. Pairs (A,B) and (B,C) plus one capsule collider give A=0,
    // B=1, C=2 and ends 3 and 4, so m_Capsules is 0,1, 1,2, 3,4.
    m_UniqueSpheres.clear();
    m_Capsules.clear();
    // Looks a sphere up by pointer and appends it on first sight, so a collider used in several
    // pairs occupies one slot.
    auto indexOf = [this](const ClothColliderSource* sphere) {
        for (size_t i = 0; i < m_UniqueSpheres.size(); ++i)
            if (m_UniqueSpheres[i] == sphere)
                return uint32_t(i);
        m_UniqueSpheres.push_back(sphere);
        return uint32_t(m_UniqueSpheres.size() - 1);
    };
    std::vector<uint32_t> pairCapsules;
    for (const ClothSphereColliderPair& pair : m_SphereColliders)
    {
        const uint32_t first = pair.first ? indexOf(pair.first) : 0u;
        const uint32_t second = pair.second ? indexOf(pair.second) : 0u;
        // A pair with one null, or with the same sphere twice, adds its sphere but no capsule. The
        // 0 standing in for a null index is therefore never used.
        if (pair.first && pair.second && pair.first != pair.second)
            pairCapsules.insert(pairCapsules.end(), {first, second});
    }
    m_Capsules = pairCapsules;
    // Numbering continues after the shared spheres and skips null capsules. UpdateColliderSpheres
    // must emit spheres in exactly this order, or the capsules would join the wrong ones.
    uint32_t next = uint32_t(m_UniqueSpheres.size());
    for (const ClothColliderSource* capsule : m_CapsuleColliders)
        if (capsule)
        {
            m_Capsules.insert(m_Capsules.end(), {next, next + 1});
            next += 2;
        }
    UpdateColliderSpheres();
    if (m_KitCloth)
    {
        // The spheres are sent first, because the capsules refer to them by index.
        m_KitCloth->setCollisionSpheres(m_CollisionSpheres.data(), uint32_t(m_CollisionSpheres.size()));
        for (size_t i = 0; i + 1 < m_Capsules.size(); i += 2)
            m_KitCloth->addCollisionCapsule(m_Capsules[i], m_Capsules[i + 1]);
    }
}

// Gives the scaled radius and the distance between the end spheres' centres, not the full height.
// Along Y with scale (2,3,1), radius 0.5 and height 4, the larger cross scale is 2, so the radius
// is 1 and the length is 12 - 2 = 10.
void Cloth::GetCapsuleExtents(const ClothColliderSource& capsule, float& radius, float& length)
{
    const Vector3f s = capsule.GetColliderTransform().GetWorldScaleLossy();
    const float axes[3] = {s.x, s.y, s.z};
    const int direction = std::min(std::max(capsule.GetDirection(), 0), 2);
    float across = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        if (axis != direction)
            across = std::max(across, std::fabs(axes[axis]));
    radius = capsule.GetRadius() * across;
    length = std::max(std::fabs(capsule.GetHeight() * axes[direction]), 1e-5f) - 2.0f * radius;
    radius = std::max(radius, 1e-5f);
    // A capsule no taller than its two caps would give zero or a negative length; it shrinks to
    // nearly a sphere instead. Height 1 with radius 1 gives -1, which becomes 1e-5.
    length = std::max(length, 1e-5f);
}

void Cloth::GetCapsulePose(const ClothColliderSource& capsule, Vector3f& position, Quaternionf& rotation)
{
    const Transform& transform = capsule.GetColliderTransform();
    position = transform.TransformPoint(capsule.GetCenter());
    // The kit's capsules lie along X.
    Quaternionf axis(0.0f, 0.0f, 0.0f, 1.0f);
    // A quarter turn about Y lays X along the Z axis, and one about Z lays it along the Y axis.
    // Which way it points does not matter, since UpdateColliderSpheres puts equal spheres at both
    // ends.
    if (capsule.GetDirection() == 2)
        axis = Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    else if (capsule.GetDirection() == 1)
        axis = Quaternionf(0.0f, 0.0f, -0.70710677f, 0.70710677f);
    // The axis turn is on the right, so it applies in the collider's own frame before the
    // collider's rotation.
    rotation = transform.GetRotation() * axis;
}

void Cloth::UpdateColliderSpheres()
{
    m_CollisionSpheres.clear();
    // The matrix leaves out the root's scale because the particles already carry it. Sphere radii
    // are in world units for the same reason.
    const Matrix4x4f toRoot = RootTransform().GetWorldToLocalMatrixNoScale();
    for (const ClothColliderSource* sphere : m_UniqueSpheres)
    {
        const Transform& transform = sphere->GetColliderTransform();
        const Vector3f centre = toRoot.MultiplyPoint3(transform.TransformPoint(sphere->GetCenter()));
        // A sphere cannot be stretched, so it takes the largest axis scale: radius 0.5 at scale
        // (1,-3,2) becomes 1.5. The floor keeps a collider scaled to zero from having no radius.
        const float radius = std::max(std::fabs(sphere->GetRadius() * LargestAbs(transform.GetWorldScaleLossy())), 1e-5f);
        m_CollisionSpheres.emplace_back(ToKit(centre), radius);
    }
    for (const ClothColliderSource* capsule : m_CapsuleColliders)
    {
        // Skipped just as in SetupColliders, which keeps the sphere indices of later capsules in
        // step.
        if (capsule == nullptr)
            continue;
        float radius, length;
        GetCapsuleExtents(*capsule, radius, length);
        Vector3f position;
        Quaternionf rotation;
        GetCapsulePose(*capsule, position, rotation);
        for (float end : {0.5f * length, -0.5f * length})
        {
            const Vector3f world = position + RotateVectorByQuat(rotation, Vector3f(end, 0.0f, 0.0f));
            m_CollisionSpheres.emplace_back(ToKit(toRoot.MultiplyPoint3(world)), radius);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Settings

void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = ClampUnit(value);
    if (m_KitCloth)
    {
        // The current configuration is read first, so that only the stiffness changes and its
        // other values stay as they are.
        PhysicsKit::ClothStretchConfig config = m_KitCloth->getStretchConfig(PhysicsKit::kClothPhaseBending);
        config.stiffness = m_BendingStiffness;
        m_KitCloth->setStretchConfig(PhysicsKit::kClothPhaseBending, config);
    }
}

// A NaN fails both comparisons and so takes the lower branch, ending at 1e-4. The value goes to
// the vertical and horizontal phases; bending has its own setter.
void Cloth::SetStretchingStiffness(float value)
{
    if (value > 1.0f)
    {
        ErrorString(kAtMostOne);
        value = 1.0f;
    }
    else if (!(value > 0.0f))
    {
        // Zero would leave the springs without strength: the smallest the kit takes stands in.
        ErrorString("value must be greater than 0");
        value = 1e-4f;
    }
    m_StretchingStiffness = value;
    if (m_KitCloth)
        for (PhysicsKit::ClothFabricPhaseType phase : {PhysicsKit::kClothPhaseVertical, PhysicsKit::kClothPhaseHorizontal})
        {
            PhysicsKit::ClothStretchConfig config = m_KitCloth->getStretchConfig(phase);
            config.stiffness = m_StretchingStiffness;
            m_KitCloth->setStretchConfig(phase, config);
        }
}

void Cloth::PushTethers()
{
    // Tethers hold particles relative to fixed ones, so with none fixed their first value stays 0
    // even when they are switched on. The stored choice is untouched and is pushed again by
    // ApplySettings after a rebuild.
    if (m_KitCloth)
        m_KitCloth->setTetherConfig(
            PhysicsKit::ClothTetherConfig{m_UseTethers && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f});
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    PushTethers();
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    // The kit's flag disables gravity, hence the inverted value.
    if (m_KitCloth)
        m_KitCloth->setActorFlag(PhysicsKit::kActorDisableGravity, !value);
}

void Cloth::SetDamping(float value)
{
    m_Damping = ClampUnit(value);
    if (m_KitCloth)
        m_KitCloth->setDampingCoefficient(PhysicsKit::Vec3(m_Damping, m_Damping, m_Damping));
}

void Cloth::SetInertiaScale(float value)
{
    m_InertiaScale = value;
    if (m_KitCloth)
    {
        m_KitCloth->setLinearInertiaScale(PhysicsKit::Vec3(value, value, value));
        m_KitCloth->setAngularInertiaScale(PhysicsKit::Vec3(value, value, value));
    }
}

void Cloth::SetFriction(float value)
{
    m_Friction = ClampUnit(value);
    if (m_KitCloth)
        m_KitCloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = ClampNonNegative(value);
    if (m_KitCloth)
        m_KitCloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    if (m_KitCloth)
        m_KitCloth->setClothFlag(PhysicsKit::kClothSweptContact, value);
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (m_KitCloth == nullptr)
        return;
    if (!value)
    {
        m_KitCloth->setVirtualParticles(0, nullptr, 0, nullptr);
        return;
    }
    // One at the centre of every triangle.
    std::vector<uint32_t> indices;
    // Four numbers per triangle: its three particle indices and an index into the weight table.
    // The table has one entry, so the last number is always 0; two triangles give 8 numbers and a
    // count of 2.
    indices.reserve(m_Triangles.size() / 3 * 4);
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
        indices.insert(indices.end(), {m_Triangles[t], m_Triangles[t + 1], m_Triangles[t + 2], 0u});
    // Equal weights that sum to 1 place the point at the triangle's centroid.
    const PhysicsKit::Vec3 centre(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f);
    m_KitCloth->setVirtualParticles(uint32_t(indices.size() / 4), indices.data(), 1, &centre);
}

void Cloth::SetSolverFrequency(unsigned int value)
{
    if (value == 0)
    {
        ErrorString("value must be greater than or equal to 1");
        value = 1;
    }
    m_SolverFrequency = value;
    if (m_KitCloth)
        m_KitCloth->setSolverFrequency(float(value));
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = ClampNonNegative(value);
    if (m_KitCloth)
        m_KitCloth->setSleepLinearVelocity(m_SleepThreshold);
}

// Goes through the public setters, so stored values are corrected again on the way and reach the
// kit cloth if there is one.
void Cloth::ApplySettings()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    SetUseGravity(m_UseGravity);
    SetDamping(m_Damping);
    SetInertiaScale(m_InertiaScale);
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    SetUseContinuousCollision(m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    SetSolverFrequency(m_SolverFrequency);
    SetSleepThreshold(m_SleepThreshold);
}

// ---------------------------------------------------------------------------------------------
// Skinning

void Cloth::ProcessSkinnedVertices(void* positions, void* normals, int stride)
{
    // The stride must hold at least one whole vector, otherwise neighbouring vertices would
    // overlap.
    if (m_Renderer == nullptr || positions == nullptr || stride < int(sizeof(Vector3f)))
        return;
    Mesh* mesh = m_Renderer->GetClothMesh();
    // A swapped or resized mesh no longer fits m_VertexToParticle, so the cloth is rebuilt. The
    // rebuild searches for the renderer again and may fail, which is why both pointers are tested
    // afterwards.
    if (mesh == nullptr || mesh->GetInstanceID() != m_MeshID || int(mesh->GetVertexCount()) != m_VertexCount)
        Initialize();
    if (m_KitCloth == nullptr || m_Renderer == nullptr)
        return;
    uint8_t* vertices = static_cast<uint8_t*>(positions);
    uint8_t* normalBuffer = static_cast<uint8_t*>(normals);
    Transform& root = RootTransform();
    Vector3f rootPosition;
    Quaternionf rootRotation;
    root.GetPositionAndRotation(rootPosition, rootRotation);
    const PhysicsKit::Pose target(ToKit(rootPosition), ToKit(rootRotation));
    m_KitCloth->setTargetPose(target);

    // The request is used up by a single skinning, even if the particle data cannot be locked; the
    // pose still jumps in that case.
    if (m_Teleport)
    {
        m_Teleport = false;
        PhysicsKit::ClothParticleData* data = m_KitCloth->lockParticleData();
        if (data)
        {
            // Working on a copy keeps the particles' other data, such as which ones are fixed, and
            // lets the lock go before setParticles is called.
            std::vector<PhysicsKit::ClothParticle> particles(data->particles, data->particles + data->count);
            data->unlock();
            for (int v = 0; v < m_VertexCount; ++v)
                particles[m_VertexToParticle[size_t(v)]].pos = ToKit(VertexAt(vertices, stride, v));
            // The same array serves as both arguments, so the two particle states agree after the
            // jump.
            m_KitCloth->setParticles(particles.data(), particles.data());
        }
        m_KitCloth->setGlobalPose(target);
        m_KitCloth->clearInterpolation();
    }

    // Motion spheres around the skinned positions.
    const Vector3f lossy = root.GetWorldScaleLossy();
    // A sphere has one radius, so an uneven scale is averaged: scale (1,2,3) gives 2, and a
    // maximum distance of 0.5 becomes a radius of 1.
    const float meanScale = (lossy.x + lossy.y + lossy.z) / 3.0f;
    std::vector<PhysicsKit::ClothSphere> motion(static_cast<size_t>(m_ParticleCount));
    bool limited = false;
    for (int v = 0; v < m_VertexCount; ++v)
    {
        // Welded vertices share a particle, and the last of them in vertex order sets its sphere.
        const uint16_t p = m_VertexToParticle[size_t(v)];
        const float maxDistance = m_Coefficients[p].maxDistance;
        // FLT_MAX means no limit. It is passed on unscaled, because multiplying it by a scale
        // above 1 would overflow to infinity.
        const bool bounded = maxDistance < FLT_MAX;
        limited |= bounded;
        motion[p] = PhysicsKit::ClothSphere(ToKit(VertexAt(vertices, stride, v)), bounded ? meanScale * maxDistance : FLT_MAX);
    }
    // With a blend other than 1 the spheres are sent even when nothing is limited, because
    // FetchResults reads the skinned positions back from their centres. Otherwise constraints left
    // from an earlier skinning are cleared.
    if (limited || m_SkinnedBlend != 1.0f)
        m_KitCloth->setMotionConstraints(motion.data());
    else if (m_KitCloth->getNbMotionConstraints() != 0)
        m_KitCloth->setMotionConstraints(nullptr);

    // Separation spheres behind the skinned surface.
    if (normalBuffer)
    {
        const float g = Magnitude(mesh->GetBounds().GetExtent());
        std::vector<PhysicsKit::ClothSphere> separation = motion;
        bool anySeparation = false;
        for (int v = 0; v < m_VertexCount; ++v)
        {
            const uint16_t p = m_VertexToParticle[size_t(v)];
            const ClothConstrainCoefficients& c = m_Coefficients[p];
            // Doubling FLT_MAX overflows to infinity, and the minimum then picks g. At scale 1
            // with g = 1, maxDistance 0.1 and collisionSphereDistance 0.05, reach is 0.2, so the
            // centre lies 0.25 behind the vertex with radius 0.2. The sphere's near side is thus
            // 0.05 behind the surface.
            const float reach = std::min(g, 2.0f * c.maxDistance);
            const float t = c.collisionSphereDistance + reach;
            const bool bounded = t < FLT_MAX;
            anySeparation |= bounded;
            // A free particle's sphere lies out of reach: an empty one at the vertex does the same.
            const Vector3f centre = VertexAt(vertices, stride, v) - VertexAt(normalBuffer, stride, v) * (bounded ? t : 0.0f);
            separation[p] = PhysicsKit::ClothSphere(ToKit(centre), bounded ? meanScale * reach : 0.0f);
        }
        if (anySeparation)
            m_KitCloth->setSeparationConstraints(separation.data());
        else if (m_KitCloth->getNbSeparationConstraints() != 0)
            m_KitCloth->setSeparationConstraints(nullptr);
    }

    // Only the pointers are kept, so the caller's buffers must stay valid and in place until
    // FetchResults has written to them.
    m_VertexBuffer = vertices;
    m_NormalBuffer = normalBuffer;
    m_Stride = stride;
    // Colliders may have moved since the last skinning. Only the spheres are sent again; the
    // capsules keep their indices, which relies on the sphere order being unchanged.
    UpdateColliderSpheres();
    if (!m_CollisionSpheres.empty())
        m_KitCloth->setCollisionSpheres(m_CollisionSpheres.data(), uint32_t(m_CollisionSpheres.size()));
}

void Cloth::FetchResults()
{
    // Also covers a call made before the first skinning after Initialize, when no buffer is known
    // yet.
    if (m_VertexBuffer == nullptr || m_KitCloth == nullptr)
        return;
    PhysicsKit::ClothParticleData* data = m_KitCloth->lockParticleData();
    if (data == nullptr)
        return;
    // The loop below indexes by particle without a check, so a different count leaves the buffers
    // untouched. The lock has to be given back on this path as well.
    if (data->particles == nullptr || data->count != uint32_t(m_ParticleCount))
    {
        data->unlock();
        return;
    }
    std::vector<PhysicsKit::ClothSphere> motion;
    // The blend may have been changed since the skinning, so the constraints must really be there;
    // without them the simulated positions are written alone.
    const bool blend = m_SkinnedBlend != 1.0f && m_KitCloth->getNbMotionConstraints() != 0;
    if (blend)
    {
        motion.resize(m_KitCloth->getNbMotionConstraints());
        m_KitCloth->getMotionConstraints(motion.data());
    }
    for (int v = 0; v < m_VertexCount; ++v)
    {
        const uint16_t p = m_VertexToParticle[size_t(v)];
        // At blend 0.25, a simulated x of 4 and a skinned x of 8 give 1 + 6 = 7. Welded vertices
        // read the same particle and so stay together.
        Vector3f position = FromKit(data->particles[p].pos);
        if (blend)
            position = position * m_SkinnedBlend + FromKit(motion[p].pos) * (1.0f - m_SkinnedBlend);
        VertexAt(m_VertexBuffer, m_Stride, v) = position;
        // The blended position is stored, so ComputeNormals below matches the surface that is
        // written out. The kit's own particles are not changed.
        m_ParticlePositions[p] = position;
    }
    if (m_NormalBuffer)
    {
        ComputeNormals();
        // Normals are computed per particle, so vertices welded together receive the same one.
        for (int v = 0; v < m_VertexCount; ++v)
            VertexAt(m_NormalBuffer, m_Stride, v) = m_ParticleNormals[m_VertexToParticle[size_t(v)]];
    }
    data->unlock();
    UpdateBounds();
}

void Cloth::UpdateBounds()
{
    // Needs a kit cloth and does not test for one: Initialize calls it after creating the cloth,
    // FetchResults after its own null check.
    const PhysicsKit::Bounds3 bounds = m_KitCloth->getWorldBounds(1.0f);
    // The box is kept as centre and half size: from -1 to 3 along an axis gives centre 1 and
    // extent 2.
    m_BoundsCenter = (FromKit(bounds.maximum) + FromKit(bounds.minimum)) * 0.5f;
    m_BoundsExtents = (FromKit(bounds.maximum) - FromKit(bounds.minimum)) * 0.5f;
}
