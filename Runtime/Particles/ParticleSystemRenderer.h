// ParticleSystemRenderer (class 199): draws the particles of the system on its game object (and
// of the renderer-less systems below it), rebuilding camera-facing quads or mesh copies on the
// CPU at every draw.
#pragma once

#include <cstdint>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"

// Holds what is needed to draw a particle system: the stored drawing settings, four mesh slots and
// the run-time data kept beside them. Transfer moves the settings and mesh references, while the
// cached meshes, indices and bounds are not stored. The system passes its box in through
// SetLocalAABB after its update, and its own bounds calculation reads the render mode and the
// stretch scales back from here. The inline setters store their argument as it comes, with no
// range check and no cache rebuild.
enum ParticleSystemRenderMode
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretch = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4,
};

// These numbers are what m_SortMode holds and Transfer stores, so renumbering a value would change
// the meaning of settings already saved.
enum ParticleSystemSortMode
{
    kParticleSortNone = 0,
    kParticleSortDistance = 1,
    kParticleSortOldestInFront = 2,
    kParticleSortYoungestInFront = 3,
};

class ParticleSystem;

class ParticleSystemRenderer : public Renderer
{
    VELTO_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, 199, Renderer)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    // Sizes four parallel arrays that share one slot index. Transfer names each slot by hand and
    // two of the arrays list four initial values, so a larger number needs changes there as well.
    enum { kMaxMeshes = 4 };

    explicit ParticleSystemRenderer(MemoryLabel label);
    ~ParticleSystemRenderer() override;

    static void InitializeClass();

    void Reset() override;
    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void UpdateLocalAABB() override;
    void UpdateRenderer() override;
    void UpdateTransformInfo() override;

    // BaseRenderer drawing.
    void Render(int subsetIndex, const ShaderChannelBindings& channels) override;
    bool CanJoinDynamicBatch() const override { return CanRenderMultiple(); }
    void RenderMultiple(const RenderNode* nodes, int count, const ShaderChannelBindings& channels) override;
    float GetSortingFudge() const override { return m_SortingFudge; }

    // The test is for inequality, so any value other than mesh mode passes, even one outside the
    // enum that SetRenderMode let through.
    bool CanRenderMultiple() const { return m_RenderMode != kParticleRenderMesh; }
    const AABB& GetLocalAABB() const { return m_LocalBounds; }
    AABB GetWorldAABB() const;
    // From the system after its update: the bounds of it and its renderer-less children.
    void SetLocalAABB(const AABB& bounds);

    void CacheMeshes();
    void OnMeshDeleted(Mesh* mesh);
    Mesh* GetCachedMesh(int slot) const { return m_CachedMeshes[slot]; }
    const dynamic_array<uint16_t>& GetCachedIndices(int slot) const { return m_CachedIndices[slot]; }

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    int GetSortMode() const { return m_SortMode; }
    void SetSortMode(int mode) { m_SortMode = mode; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float value) { m_NormalDirection = value; }
    void SetSortingFudge(float value) { m_SortingFudge = value; }
    // Changes the stored reference alone: the cached mesh and indices of the slot stay as they
    // were. The index is not checked and must be 0 to 3.
    void SetMesh(int index, const PPtr<Mesh>& mesh) { m_Meshes[index] = mesh; }

    // The system drawn by this renderer: the one on its game object.
    ParticleSystem* GetParticleSystem() const;

private:
    void UnlinkMeshes();

    int32_t m_RenderMode = kParticleRenderBillboard;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    int32_t m_SortMode = kParticleSortNone;
    PPtr<Mesh> m_Meshes[kMaxMeshes];

    // Plain pointers, which do not keep a mesh alive. A deleted mesh therefore has to be dropped
    // from its slot before the slot is read again.
    Mesh* m_CachedMeshes[kMaxMeshes] = {nullptr, nullptr, nullptr, nullptr};
    dynamic_array<uint16_t> m_CachedIndices[kMaxMeshes];
    bool m_UserLinked[kMaxMeshes] = {false, false, false, false};
    // Empty until the system hands over a box, which HandBoundsToRenderer computes in a frame
    // built from the object's position and rotation, without its scale.
    AABB m_LocalBounds = AABB::zero;
};

// The quoted names identify the fields in stored data, so a member can be renamed freely but its
// string cannot. Slot 0 is stored without a number, the others as 1 to 3.
template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Meshes[0], "m_Mesh");
    transfer.Transfer(m_Meshes[1], "m_Mesh1");
    transfer.Transfer(m_Meshes[2], "m_Mesh2");
    transfer.Transfer(m_Meshes[3], "m_Mesh3");
}

void RegisterClass_ParticleSystemRenderer();
