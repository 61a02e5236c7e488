// Renderers: the skinned mesh renderer (class 137), which deforms its mesh by bones and blend
// shapes every frame it is seen and draws the result from a vertex buffer of its own in place of
// the mesh's first vertex stream. Its bounds live in the space of its root bone.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Foundation/Jobs/JobTypes.h"

struct SkinMeshInfo;
class Animator;
class Cloth;

class SkinnedMeshRenderer : public Renderer
{
    VELTO_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, 137, Renderer)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    // PrepareSkin flags.
    enum
    {
        kPrepareKeepVertexBuffer = 1,
        kPrepareToStaging = 2,
        kPrepareAllowGPU = 8,
    };

    explicit SkinnedMeshRenderer(MemoryLabel label);
    ~SkinnedMeshRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void Reset() override;
    void Deactivate(int deactivateMode) override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ShaderChannelBindings& channels) override;

    Mesh* GetMesh() const { return m_Mesh; }
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // The reference is read at Awake, as for a loaded renderer; this sets it and reads it.
    void SetMesh(PPtr<Mesh> mesh);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void UpdateCachedMesh();
    // The mesh told its users it is going away.
    void ForgetCachedMesh();

    void SetBones(const std::vector<PPtr<Transform>>& bones);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetRootBone(PPtr<Transform> bone) { m_RootBone = bone; SetTransformDirty(); }
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    Transform& GetRootBoneOrRenderTransform() const;
    void SetQuality(int bonesPerVertex) { m_Quality = bonesPerVertex; }
    int GetQuality() const { return m_Quality; }
    // 1, 2 or 4: m_Quality, or the quality level's blend weights when it is 0.
    int GetBonesPerVertex() const;
    void SetUpdateWhenOffscreen(bool value) { m_UpdateWhenOffscreen = value; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    const AABB& GetLocalAABB() const { return m_AABB; }
    void SetLocalAABB(const AABB& box)
    {
        m_AABB = box;
        m_DirtyAABB = false;
        BoundsChanged();
    }

    float GetBlendShapeWeight(uint32_t index) const;
    void SetBlendShapeWeight(uint32_t index, float value);
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    // 1 + the last channel whose weight counts (above 1e-4), or 0.
    uint32_t GetActiveBlendShapeCount() const;

    bool IsSeen() const { return m_Seen; }
    bool IsInSkinList() const { return m_InSkinList; }
    bool NeedsSkinning() const { return m_NeedsSkinning; }
    VertexBuffer* GetSkinnedVertexBuffer() const { return m_SkinnedVertices; }
    GPUSkinPoseBuffer* GetGPUSkinPoseBuffer() const { return m_PoseBuffer; }

    void OnBecameVisible();
    void OnBecameInvisible();
    void UpdateSkinListMembership(bool active);

    // The skinning of one renderer: the record a job deforms, or null when there is nothing to do.
    SkinMeshInfo* PrepareSkin(int flags);
    // Deforms at once into the skinned vertex buffer (for a renderer first seen after the pass).
    bool SkinNow();
    bool ComputeSkinningMatrices(const Matrix4x4f& rootInverse, Matrix4x4f* out, int count);
    bool GetBoneWorldMatrices(Matrix4x4f* out, int count);
    bool CalculateBoneBounds(const Matrix4x4f* matrices, int count, MinMaxAABB& out);
    bool CalculateRootLocalBounds(AABB& out);
    void BindToAnimator();
    void UnbindAnimator();
    bool IsBoundToAnimator() const { return !m_SkeletonIndices.empty(); }
    // The skinning pose from the bound animator (binding first when needed); with bind poses it
    // holds the final skinning matrices, relative to the renderer's node.
    // With a fence the pose is a job after the animator's fence, whose fence is stored there and as
    // this renderer's pose-job fence; without, it is computed at once.
    bool ComputeAnimatorPose(Matrix4x4f* out, int count, bool withBindPoses, JobGroupRef* fence = nullptr);
    void WaitForPoseJob();
    void FinishPendingWrite();
    // No cloth, a pose buffer, GPU skinning allowed by the player settings and done by the device.
    bool CanSkinOnGPU() const;
    static void SetGPUSkinningAllowed(bool allowed);

    // The cloth simulating this renderer's vertices, set and cleared by the cloth. While set, the
    // skinned vertices go to the cloth through the physics module and the cloth's results reach
    // the vertex buffer after its step.
    void SetCloth(Cloth* cloth) { m_Cloth = cloth; }
    Cloth* GetCloth() const { return m_Cloth; }
    // Skins into the staging vertices at once and hands them over finished (for a new mesh).
    void SkinForCloth();
    // The cloth scene's step: skins into the staging vertices and hands them over unfinished;
    // false when there was nothing to skin.
    bool PrepareClothSkinning();
    // After the cloth step: the staged vertices into the vertex buffer, and the bounds from the
    // cloth's world box brought into the root's space.
    void ApplyClothResult(const AABB& clothWorldBounds);
    const dynamic_array<uint8_t>& GetStagingVertices() const { return m_StagingVertices; }

    // Skins every renderer of the skin list; the player loop runs it with renderingPath true before
    // the cameras draw. The renderers it processed go to out when given.
    static void UpdateAllSkinnedMeshes(bool renderingPath, std::vector<SkinnedMeshRenderer*>* out);
    // The skin list, front first (new members join at the front).
    static SkinnedMeshRenderer* GetSkinListFront();
    SkinnedMeshRenderer* GetNextInSkinList() const { return m_SkinNext; }

private:
    void LinkSkinList(bool linked);
    Animator* GetBoundAnimator();
    void HandOverToCloth(const SkinMeshInfo& info, bool finish);
    // Deforms the cloth records (as jobs when there are workers), hands each over and frees it.
    static void SkinClothRecords(std::vector<std::pair<SkinnedMeshRenderer*, SkinMeshInfo*>>& records);

    uint32_t m_PendingWrite = 0;
    JobGroupRef m_PoseJobFence;
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<uint16_t> m_SkeletonIndices;
    uint16_t m_RootSkeletonIndex = 0;
    // The animator component whose pose gives the bones; re-resolved at each use, so one destroyed
    // meanwhile only unbinds.
    PPtr<Component> m_AnimatorComponent;
    uint32_t m_BlendShapeChannelCount = 0;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB = AABB::zero;
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;
    bool m_Seen = false;
    bool m_NeedsSkinning = false;
    bool m_InSkinList = false;
    VertexBuffer* m_SkinnedVertices = nullptr;
    uint32_t m_SkinnedVertexBytes = 0;
    int m_SkinnedVertexUsage = -1;
    dynamic_array<uint8_t> m_StagingVertices;
    uint32_t m_ChannelMask = 0;
    GPUSkinPoseBuffer* m_PoseBuffer = nullptr;
    Cloth* m_Cloth = nullptr;
    SkinnedMeshRenderer* m_SkinPrev = nullptr;
    SkinnedMeshRenderer* m_SkinNext = nullptr;
};

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", 0x800);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 0x800);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
    transfer.Align();
}

// One skinning task. The first field receives the mapped vertex buffer when the device runs the
// job inside its asynchronous vertex writes.
struct SkinMeshInfo
{
    void* deviceDestination = nullptr;
    int bonesPerVertex = 0;
    const void* influences = nullptr;
    int boneCount = 0;
    uint32_t blendShapeCount = 0;
    const void* source = nullptr;
    void* destination = nullptr;
    uint32_t sourceStride = 0;
    uint32_t destinationStride = 0;
    uint32_t normalOffset = 0;
    uint32_t tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    uint32_t vertexCount = 0;
    Matrix4x4f* boneMatrices = nullptr;
    float* blendShapeWeights = nullptr;
    const BlendShapeData* blendShapes = nullptr;
    bool onGPU = false;
    VertexBuffer* influenceBuffer = nullptr; // GPU: the mesh's influences in the bones-per-vertex form
    uint32_t channelMask = 0;                // GPU: position, normal (bit 1) and tangent (bit 7) present
    SharedMeshData* sharedMeshData = nullptr;
    JobGroupRef fence; // the pose job writing boneMatrices; waited for before they are read
};

// A record with room for the matrices and weights in the same allocation.
SkinMeshInfo* AllocateSkinMeshInfo(int boneCount, uint32_t blendShapeCount);
void FreeSkinMeshInfo(SkinMeshInfo* info);
// CPU skinning of one record: blend shapes, then bones.
void DeformSkinnedMesh(SkinMeshInfo& info);
// Deforms the record into its destination and frees it.
void SkinMeshJob(void* info);

// Where a renderer with m_Quality 0 takes its bones per vertex; installed by the quality settings'
// layer (null: 4).
void SetSkinBlendWeightsSource(int (*source)());

// How a renderer going away with a cloth attached lets go of it; installed by the physics module
// (null: the link is only dropped).
void SetSkinnedClothReleaseFunction(void (*release)(Cloth& cloth));

// The player loop's per-frame skinning step.
void UpdateSkinnedMeshesStep();

void RegisterClass_SkinnedMeshRenderer();
