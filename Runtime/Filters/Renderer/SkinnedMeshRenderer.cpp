// Renderers: the skinned mesh renderer: cached mesh, blend-shape weights, the skin list of seen
// renderers, skinning records deformed on the CPU through the vector kernels inside the device's
// asynchronous vertex writes, bounds from the bones, and drawing from the skinned vertex buffer.
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "Runtime/BaseClasses/AnimationBinding.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/BlendShapes.h"
#include "Runtime/Filters/Renderer/RendererAnimationBinding.h"
#include "Runtime/Foundation/Geometry/AABBUtility.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Simd/VectorKernels.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

// Deforms a mesh's vertices by blend shapes and bones into a vertex buffer of the renderer's own
// and draws from that. Visibility messages put renderers on a linked list; UpdateAllSkinnedMeshes
// walks it and has PrepareSkin pack matrices, weights and source pointers into a record. The
// record is then run by a job, by the GPU or for a cloth, while Render skins on the spot when no
// step has done so. m_PendingWrite marks a job still writing the vertex buffer, and
// FinishPendingWrite has to run before the mesh or that buffer changes.
VELTO_IMPLEMENT_CLASS(SkinnedMeshRenderer)
VELTO_IMPLEMENT_OBJECT_TRANSFER(SkinnedMeshRenderer)

namespace
{
// Head of a list threaded through the renderers' own m_SkinPrev and m_SkinNext. It owns nothing,
// so a renderer has to unlink itself before it dies; Deactivate and CleanupOnDestroy both do.
SkinnedMeshRenderer* s_SkinListFront = nullptr;
// Asked for the bones per vertex when a renderer's own quality is 0. While it is null, such a
// renderer uses 4.
int (*s_BlendWeightsSource)() = nullptr;
bool s_GPUSkinningAllowed = false;
void (*s_ReleaseCloth)(Cloth&) = nullptr;

// The handlers below cast the receiver without a check. That holds because InitializeClass
// registers them under this class's ID.
void OnVisible(Object* receiver, int, MessageData&) { static_cast<SkinnedMeshRenderer*>(receiver)->OnBecameVisible(); }
void OnInvisible(Object* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->OnBecameInvisible();
}
void OnMeshDeleted(Object* receiver, int, MessageData&) { static_cast<SkinnedMeshRenderer*>(receiver)->ForgetCachedMesh(); }
void OnMeshChanged(Object* receiver, int, MessageData&) { static_cast<SkinnedMeshRenderer*>(receiver)->TransformChanged(); }

bool IsActiveComponent(const Component& c)
{
    const GameObject* go = c.GetGameObjectPtr();
    return go && go->IsActive();
}

// Scalar skinning for any stride: the vector kernels take packed records only. The blended
// matrix's 3x4 part, out[row * 4 + column].
template<int Bones>
void BlendMatrix(const Matrix4x4f* m, const void* influences, uint32_t v, float out[12])
{
    // The type behind the influences pointer depends on Bones: plain bone indices with an implied
    // weight of 1 for one bone, BoneInfluence2 for two, BoneInfluence for four. PrepareSkin
    // therefore has to fetch the influences for the same bone count that it stores in the record.
    if (Bones == 1)
    {
        const int32_t i = static_cast<const int32_t*>(influences)[v];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                out[r * 4 + c] = m[i].Get(r, c);
        return;
    }
    const float* w;
    const int32_t* idx;
    if (Bones == 2)
    {
        const BoneInfluence2& b = static_cast<const BoneInfluence2*>(influences)[v];
        w = b.weight;
        idx = b.boneIndex;
    }
    else
    {
        const BoneInfluence& b = static_cast<const BoneInfluence*>(influences)[v];
        w = b.weight;
        idx = b.boneIndex;
    }
    for (int k = 0; k < 12; ++k)
        out[k] = 0;
    // A weighted sum of the matrices, with no normalising of the weights. Weights 0.75 and 0.25 on
    // x translations of 4 and 8 give 3 + 2 = 5.
    for (int b = 0; b < Bones; ++b)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                out[r * 4 + c] += w[b] * m[idx[b]].Get(r, c);
}

// out[row * 4 + column] of the 3x4 part; columns 0-2 rotate, column 3 translates.
inline void Apply(const float m[12], const float in[3], float out[3], bool point)
{
    // With point false the translation column is left out, as directions such as normals and
    // tangents must turn with the bone but not move with it.
    for (int r = 0; r < 3; ++r)
        out[r] = m[r * 4 + 0] * in[0] + m[r * 4 + 1] * in[1] + m[r * 4 + 2] * in[2] + (point ? m[r * 4 + 3] : 0.0f);
}

template<int Bones>
void SkinScalar(const SkinMeshInfo& info, const uint8_t* src, uint8_t* dst)
{
    // Goes through memcpy and local arrays, so a record needs no particular alignment. The offsets
    // are computed in 64 bits, because vertex number times stride could pass the 32-bit range.
    for (uint32_t v = 0; v < info.vertexCount; ++v)
    {
        float m[12];
        BlendMatrix<Bones>(info.boneMatrices, info.influences, v, m);
        const uint8_t* in = src + uint64_t(v) * info.sourceStride;
        uint8_t* out = dst + uint64_t(v) * info.destinationStride;
        float a[3], b[3];
        memcpy(a, in, 12);
        Apply(m, a, b, true);
        memcpy(out, b, 12);
        if (info.hasNormals)
        {
            memcpy(a, in + info.normalOffset, 12);
            Apply(m, a, b, false);
            memcpy(out + info.normalOffset, b, 12);
        }
        if (info.hasTangents)
        {
            memcpy(a, in + info.tangentOffset, 12);
            Apply(m, a, b, false);
            memcpy(out + info.tangentOffset, b, 12);
            // The tangent's fourth float is a sign rather than part of the direction, so it is
            // copied unchanged.
            memcpy(out + info.tangentOffset + 12, in + info.tangentOffset + 12, 4);
        }
    }
}

// The packed record a vector kernel reads, or false when the layout is not one.
bool SkinVectorized(const SkinMeshInfo& info, const uint8_t* src, uint8_t* dst)
{
    // There is no kernel channel set for tangents without normals; such a layout goes to the
    // scalar code.
    if (info.hasTangents && !info.hasNormals)
        return false;
    const VertexKernelChannels channels = info.hasTangents  ? kVertexKernelPositionNormalTangent
                                          : info.hasNormals ? kVertexKernelPositionNormal
                                                            : kVertexKernelPosition;
    // Bytes of a packed record: 12 for the position, 12 more for the normal, 16 more for the
    // tangent. A stream that also holds two texture coordinate floats after position and normal
    // has a stride of 32, not 24, and is turned down.
    const uint32_t packed = channels == kVertexKernelPosition ? 12u : channels == kVertexKernelPositionNormal ? 24u : 40u;
    if (info.sourceStride != packed || info.destinationStride != packed || (info.hasNormals && info.normalOffset != 12) ||
        (info.hasTangents && info.tangentOffset != 24))
        return false;
    // A negative index means that no kernel exists for this pair of bone count and channels.
    const int index = SkinVerticesIndex(info.bonesPerVertex, channels);
    if (index < 0)
        return false;
    // The kernel takes the end of the source rather than a count: 100 vertices of 40 bytes end
    // 4000 bytes after src.
    GetVectorKernels().m_SkinVertices[index](info.boneMatrices, src, src + uint64_t(packed) * info.vertexCount,
                                             info.influences, dst);
    return true;
}
} // namespace

void SetSkinBlendWeightsSource(int (*source)()) { s_BlendWeightsSource = source; }

// One switch for all renderers. CanSkinOnGPU reads it whenever a record is prepared, so a change
// takes effect from the next record on.
void SkinnedMeshRenderer::SetGPUSkinningAllowed(bool allowed) { s_GPUSkinningAllowed = allowed; }

bool SkinnedMeshRenderer::CanSkinOnGPU() const
{
    // A cloth reads the skinned vertices on the CPU.
    return m_Cloth == nullptr && m_PoseBuffer != nullptr && s_GPUSkinningAllowed && GetGfxCaps().hasGPUSkinning;
}

void SetSkinnedClothReleaseFunction(void (*release)(Cloth& cloth)) { s_ReleaseCloth = release; }

// ---------------------------------------------------------------------------------------------
// Records

namespace
{
// Rounded up to a multiple of 16, so the matrices start at a 16-byte step from the block: a record
// of 100 bytes would give 112.
constexpr uint64_t kSkinMeshInfoHeader = (sizeof(SkinMeshInfo) + 15) & ~uint64_t(15);

// The matrices follow the record in its allocation.
Matrix4x4f* MatrixRoom(SkinMeshInfo* info)
{
    return reinterpret_cast<Matrix4x4f*>(reinterpret_cast<uint8_t*>(info) + kSkinMeshInfoHeader);
}
} // namespace

// Record, matrices and weights share one block in that order, so a single free releases them all.
// Two bones and three shapes take the header, two matrices and three floats. The matrices and
// weights are left unset for the caller to fill.
SkinMeshInfo* AllocateSkinMeshInfo(int boneCount, uint32_t blendShapeCount)
{
    // Room for one matrix even without bones (a cloth's root scale).
    const uint64_t matrices = boneCount > 0 ? uint64_t(boneCount) : 1u;
    const uint64_t header = kSkinMeshInfoHeader;
    const uint64_t bytes = header + matrices * sizeof(Matrix4x4f) + uint64_t(blendShapeCount) * sizeof(float);
    uint8_t* block = static_cast<uint8_t*>(VELTO_MALLOC(MemoryLabel::Skinning, bytes));
    SkinMeshInfo* info = new (block) SkinMeshInfo();
    // Stays null without bones even though the room exists. DeformSkinnedMesh takes a matrix with
    // a bone count of 0 as a scale to apply, so only the cloth case in PrepareSkin points it
    // there.
    info->boneMatrices = boneCount > 0 ? reinterpret_cast<Matrix4x4f*>(block + header) : nullptr;
    info->boneCount = boneCount;
    info->blendShapeCount = blendShapeCount;
    info->blendShapeWeights =
        blendShapeCount ? reinterpret_cast<float*>(block + header + matrices * sizeof(Matrix4x4f)) : nullptr;
    return info;
}

// Ends a record from AllocateSkinMeshInfo; null is accepted, which lets SkinNow pass on a failed
// preparation.
void FreeSkinMeshInfo(SkinMeshInfo* info)
{
    if (!info)
        return;
    // The pose job writes into matrices inside this very block, so it has to be done before the
    // block goes.
    if (!info->fence.IsNull())
        WaitForJobGroup(info->fence);
    ReleaseSharedMeshData(info->sharedMeshData);
    // The record was built in raw memory by placement new, so its destructor is called by hand
    // before the memory is returned.
    info->~SkinMeshInfo();
    VELTO_FREE(MemoryLabel::Skinning, info);
}

// Runs one record: waits for its pose, applies blend shapes, then bones, and writes to the
// destination. It does not free the record, and it returns without writing when source or
// destination is null. It is called both on worker threads and directly, so it works from the
// record and not from the renderer.
void DeformSkinnedMesh(SkinMeshInfo& info)
{
    if (!info.fence.IsNull())
        WaitForJobGroup(info.fence);
    // Memory supplied by the device for an asynchronous write takes the place of any destination
    // set earlier.
    if (info.deviceDestination)
        info.destination = info.deviceDestination;
    if (!info.destination || !info.source)
        return;
    const uint8_t* src = static_cast<const uint8_t*>(info.source);
    uint8_t* dst = static_cast<uint8_t*>(info.destination);
    const uint64_t bytes = uint64_t(info.sourceStride) * info.vertexCount;
    const bool bones = info.boneCount > 0 && info.influences && info.boneMatrices;
    // Nothing deforms the vertices, so the stream is copied whole; a cloth may still need its
    // scale applied afterwards.
    if (!bones && info.blendShapeCount == 0)
    {
        memcpy(dst, src, bytes);
        if (info.boneMatrices)
        {
            // A cloth without skin: the root's world scale on the positions.
            for (uint32_t v = 0; v < info.vertexCount; ++v)
            {
                float p[3];
                memcpy(p, dst + uint64_t(v) * info.destinationStride, 12);
                const Vector3f q = info.boneMatrices[0].MultiplyVector3(Vector3f(p[0], p[1], p[2]));
                memcpy(dst + uint64_t(v) * info.destinationStride, &q, 12);
            }
        }
        return;
    }
    // Holds the vertices between the two stages when both blend shapes and bones apply, as
    // skinning reads the blended result while it fills dst. It has to stay in scope until the
    // skinning below has finished, because src then points into it.
    dynamic_array<uint8_t> blended(MemoryLabel::TempAlloc);
    if (info.blendShapeCount > 0 && info.blendShapes)
    {
        BlendShapeApplyInput in;
        in.vertices = src;
        in.stride = info.sourceStride;
        in.vertexCount = info.vertexCount;
        in.hasNormals = info.hasNormals;
        in.hasTangents = info.hasTangents;
        in.normalOffset = info.normalOffset;
        in.tangentOffset = info.tangentOffset;
        in.weights = info.blendShapeWeights;
        in.weightCount = info.blendShapeCount;
        in.data = info.blendShapes;
        // With no bones to follow, the shapes write straight to the destination and the extra
        // buffer is not needed.
        if (!bones)
        {
            ApplyBlendShapes(in, dst);
            return;
        }
        blended.resize_uninitialized(bytes);
        ApplyBlendShapes(in, blended.data());
        src = blended.data();
    }
    if (!bones)
    {
        memcpy(dst, src, bytes);
        return;
    }
    // The kernels are tried first; the scalar versions take whatever layout or bone count they
    // turn down.
    if (SkinVectorized(info, src, dst))
        return;
    if (info.bonesPerVertex == 1)
        SkinScalar<1>(info, src, dst);
    else if (info.bonesPerVertex == 2)
        SkinScalar<2>(info, src, dst);
    else
        SkinScalar<4>(info, src, dst);
}

// The job owns its record and frees it at the end, so whoever schedules it must not touch the
// record afterwards.
void SkinMeshJob(void* data)
{
    SkinMeshInfo* info = static_cast<SkinMeshInfo*>(data);
    DeformSkinnedMesh(*info);
    FreeSkinMeshInfo(info);
}

// ---------------------------------------------------------------------------------------------
// Class set-up and lifetime

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label)
    : Renderer(kRendererSkinnedMesh, label), m_Bones(label), m_SkeletonIndices(label), m_BlendShapeWeights(label),
      m_StagingVertices(label)
{
}

// The pose job reads m_SkeletonIndices, which is a member, so it must not outlive the renderer.
SkinnedMeshRenderer::~SkinnedMeshRenderer() { WaitForPoseJob(); }

void SkinnedMeshRenderer::WaitForPoseJob()
{
    if (!m_PoseJobFence.IsNull())
        WaitForJobGroup(m_PoseJobFence);
    // Dropping the finished group makes a further call return without waiting.
    m_PoseJobFence = JobGroupRef();
}

// Ties the class to visibility and mesh messages and registers its blend-shape binding, which
// CleanupClass forgets again.
void SkinnedMeshRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnBecameVisible, &OnVisible, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnBecameInvisible, &OnInvisible, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &OnMeshDeleted, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshBounds, &OnMeshChanged, 0);
    RegisterSkinnedMeshRendererAnimationBinding();
}

void SkinnedMeshRenderer::CleanupClass() { ForgetSkinnedMeshRendererAnimationBinding(); }

// Lets go of everything that still refers to this renderer. The pending write comes first, because
// its job reads the mesh and fills the vertex buffer released below.
void SkinnedMeshRenderer::CleanupOnDestroy()
{
    FinishPendingWrite();
    // The cloth keeps pointers to this renderer and its staging vertices.
    if (m_Cloth && s_ReleaseCloth)
        s_ReleaseCloth(*m_Cloth);
    m_Cloth = nullptr;
    // Takes the renderer off the mesh's list of users, so that the mesh does not keep a pointer to
    // a dead object.
    if (m_CachedMesh)
        m_CachedMesh->RemoveObjectUser(this);
    m_CachedMesh = nullptr;
    LinkSkinList(false);
    UnbindAnimator();
    // At shutdown the device may already be gone; the buffer pointers are then simply dropped.
    if (GfxDevice* device = GetGfxDevice())
    {
        if (m_PoseBuffer)
            device->DeleteGPUSkinPoseBuffer(m_PoseBuffer);
        if (m_SkinnedVertices)
            device->DeleteVertexBuffer(m_SkinnedVertices);
    }
    m_PoseBuffer = nullptr;
    m_SkinnedVertices = nullptr;
    Super::CleanupOnDestroy();
}

void SkinnedMeshRenderer::Awake(int awakeMode)
{
    GfxDevice* device = GetGfxDevice();
    // Awake can run more than once; an existing pose buffer is kept instead of being created
    // again.
    if (!m_PoseBuffer && device)
        m_PoseBuffer = device->CreateGPUSkinPoseBuffer();
    Super::Awake(awakeMode);
    UpdateCachedMesh();
    UpdateSkinListMembership(IsActiveComponent(*this));
    TransformChanged();
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_AABB = AABB::zero;
    // 0 means no setting of its own: GetBonesPerVertex then asks the shared source.
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
}

// Leaves the list but keeps m_Seen, so the membership check in Awake or UpdateRenderer can link
// the renderer again when it is active.
void SkinnedMeshRenderer::Deactivate(int deactivateMode)
{
    Super::Deactivate(deactivateMode);
    LinkSkinList(false);
    UnbindAnimator();
}

void SkinnedMeshRenderer::SetMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

// Brings the plain pointer m_CachedMesh, which the rest of the code works with, into line with the
// reference m_Mesh. It accepts null, which detaches the renderer from its mesh.
void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* m = m_Mesh;
    if (m != m_CachedMesh)
    {
        // Must come before the old mesh is let go: a job in flight still reads that mesh's
        // vertices.
        FinishPendingWrite();
        if (m_CachedMesh)
            m_CachedMesh->RemoveObjectUser(this);
        m_CachedMesh = m;
        BoundsChanged();
        SetTransformDirty();
        // Makes the next UpdateTransformInfo work out m_AABB from the new mesh.
        m_DirtyAABB = true;
        if (m)
            m->AddObjectUser(this);
        if (m_Cloth)
            SkinForCloth();
    }
    // Done even when the mesh is the same one, since its shapes or bone names may have changed.
    // Unbinding makes the skeleton indices be looked up afresh at the next pose.
    m_BlendShapeChannelCount = m ? uint32_t(m->GetBlendShapeChannelCount()) : 0;
    UnbindAnimator();
}

// Called when the mesh reports its deletion, so the renderer does not ask to be removed from its
// users. m_Mesh keeps its reference; only the resolved pointer and the channel count are cleared.
void SkinnedMeshRenderer::ForgetCachedMesh()
{
    FinishPendingWrite();
    m_CachedMesh = nullptr;
    m_BlendShapeChannelCount = 0;
}

// An explicit list of bones takes precedence over the animator. An empty list sends the pose
// through the animator, so a binding made earlier is dropped either way.
void SkinnedMeshRenderer::SetBones(const std::vector<PPtr<Transform>>& bones)
{
    m_Bones.assign(bones.data(), bones.data() + bones.size());
    UnbindAnimator();
    SetTransformDirty();
}

Transform& SkinnedMeshRenderer::GetRootBoneOrRenderTransform() const
{
    // Also covers a root bone that was set but no longer resolves: the renderer falls back to its
    // own render transform.
    if (Transform* root = m_RootBone)
        return *root;
    return GetRenderTransform();
}

// Rounds up to a count that has an influence layout: 3 becomes 4, and 0 or less from the source
// becomes 1.
int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    int n = m_Quality != 0 ? m_Quality : s_BlendWeightsSource ? s_BlendWeightsSource() : 4;
    return n <= 1 ? 1 : n <= 2 ? 2 : 4;
}

// ---------------------------------------------------------------------------------------------
// Blend-shape weights

float SkinnedMeshRenderer::GetBlendShapeWeight(uint32_t index) const
{
    // The stored weights may be more than the current mesh has channels, or fewer. With 5 stored
    // and 3 channels, index 3 reads as 0 although a value is kept for it.
    const uint32_t stored = uint32_t(m_BlendShapeWeights.size());
    return index < (stored < m_BlendShapeChannelCount ? stored : m_BlendShapeChannelCount) ? m_BlendShapeWeights[index]
                                                                                          : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(uint32_t index, float value)
{
    if (index >= m_BlendShapeChannelCount)
    {
        ErrorStringObject(FormatString("Array index (%d) is out of bounds (size=%d)", int(index),
                                       int(m_BlendShapeWeights.size())),
                          GetInstanceID());
        return;
    }
    // The array grows at the first write, straight to the full channel count. Setting index 2 of 4
    // on an empty array gives 0, 0, value, 0.
    if (index >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize_initialized(m_BlendShapeChannelCount, 0.0f);
    m_BlendShapeWeights[index] = value;
}

// Returns the position after the last weight above the threshold, not the number of such weights:
// 0, 0.5, 0 gives 2. Zeros in front are kept, so that a weight's index is still its channel.
uint32_t SkinnedMeshRenderer::GetActiveBlendShapeCount() const
{
    const uint32_t stored = uint32_t(m_BlendShapeWeights.size());
    const uint32_t n = stored < m_BlendShapeChannelCount ? stored : m_BlendShapeChannelCount;
    for (uint32_t i = n; i > 0; --i)
        if (m_BlendShapeWeights[i - 1] > kBlendShapeWeightEpsilon)
            return i;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Visibility and the skin list

void SkinnedMeshRenderer::OnBecameVisible()
{
    m_Seen = true;
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        SetTransformDirty();
    UpdateSkinListMembership(IsActiveComponent(*this));
    // An unseen renderer is off the skin list, so its vertices may be out of date. If no skinning
    // step reaches it before it is drawn, this flag makes Render skin it.
    m_NeedsSkinning = true;
}

void SkinnedMeshRenderer::OnBecameInvisible()
{
    m_Seen = false;
    UpdateSkinListMembership(IsActiveComponent(*this));
}

// Being seen, enabled and active are all needed; it is called after a change to any of them, and
// asking for the present state costs nothing.
void SkinnedMeshRenderer::UpdateSkinListMembership(bool active) { LinkSkinList(m_Seen && m_Enabled && active); }

void SkinnedMeshRenderer::LinkSkinList(bool linked)
{
    // Makes repeated calls harmless. Linking twice would point the front element at itself and
    // turn the walk into an endless loop.
    if (linked == m_InSkinList)
        return;
    if (linked)
    {
        m_SkinPrev = nullptr;
        m_SkinNext = s_SkinListFront;
        if (s_SkinListFront)
            s_SkinListFront->m_SkinPrev = this;
        s_SkinListFront = this;
    }
    else
    {
        // Without a predecessor this is the front element, so the head moves on to the next one.
        if (m_SkinPrev)
            m_SkinPrev->m_SkinNext = m_SkinNext;
        else
            s_SkinListFront = m_SkinNext;
        if (m_SkinNext)
            m_SkinNext->m_SkinPrev = m_SkinPrev;
        m_SkinPrev = m_SkinNext = nullptr;
    }
    m_InSkinList = linked;
}

SkinnedMeshRenderer* SkinnedMeshRenderer::GetSkinListFront() { return s_SkinListFront; }

void SkinnedMeshRenderer::UpdateRenderer()
{
    const bool active = IsActiveComponent(*this);
    // The test looks at the root bone's ID and not at the object, so it costs no lookup.
    if (m_Enabled && active && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        // Processed again at the next flush, so the bounds follow the bones every frame.
        SetPendingUpdate(true);
        TransformChanged();
    }
    UpdateSkinListMembership(active);
    Super::UpdateRenderer();
}

// ---------------------------------------------------------------------------------------------
// Bones and bounds

bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, int count)
{
    // World matrices for the first count bones. With no bone list they come from the animator,
    // without bind poses; the mesh must have bind poses for that.
    if (m_Bones.empty())
        return m_CachedMesh && !m_CachedMesh->GetBindPoses().empty() && ComputeAnimatorPose(out, count, false);
    // More bones than asked for are accepted, fewer are not.
    if (count < 1 || size_t(count) > m_Bones.size())
        return false;
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        // A bone that does not resolve gets the identity and the others still work. The call fails
        // only when not one bone of the list is found.
        if (Transform* bone = m_Bones[size_t(i)])
        {
            out[i] = bone->GetLocalToWorldMatrix();
            any = true;
        }
        else
            out[i] = Matrix4x4f::identity;
    }
    return any;
}

// Each result takes a vertex from the mesh to its bone by the bind pose, to the world by the bone
// and back into the root's space by rootInverse. On failure the contents of out must not be used,
// as they may be partly filled.
bool SkinnedMeshRenderer::ComputeSkinningMatrices(const Matrix4x4f& rootInverse, Matrix4x4f* out, int count)
{
    if (!m_CachedMesh || !GetBoneWorldMatrices(out, count))
        return false;
    const dynamic_array<Matrix4x4f>& poses = m_CachedMesh->GetBindPoses();
    if (poses.size() < size_t(count))
        return false;
    for (int i = 0; i < count; ++i)
    {
        // The product goes through a local matrix because out[i] is both an input and the final
        // result.
        Matrix4x4f boneBind;
        MultiplyMatrices4x4(&out[i], &poses[size_t(i)], &boneBind);
        MultiplyMatrices4x4(&rootInverse, &boneBind, &out[i]);
    }
    return true;
}

// Joins the bones' boxes, each moved by its matrix, in whatever space the matrices lead to: world
// space from UpdateTransformInfo, root space from CalculateRootLocalBounds.
bool SkinnedMeshRenderer::CalculateBoneBounds(const Matrix4x4f* matrices, int count, MinMaxAABB& out)
{
    if (!m_CachedMesh || !m_CachedMesh->ValidateBoneIndices(count))
        return false;
    const dynamic_array<MinMaxAABB>& bounds = m_CachedMesh->GetCachedBoneBounds();
    if (bounds.size() < size_t(count))
        return false;
    out.Init();
    for (int i = 0; i < count; ++i)
    {
        const MinMaxAABB& b = bounds[size_t(i)];
        // A bone that moves no vertices has an empty box with infinite corners. Transforming it
        // would spoil the union, so it is left out.
        if (b.m_Min == Vector3f(INFINITY, INFINITY, INFINITY) || b.m_Max == Vector3f(-INFINITY, -INFINITY, -INFINITY))
            continue;
        out.Encapsulate(TransformMinMaxAABB(b, matrices[i]));
    }
    return true;
}

// The same bone boxes, but in the root's local space with its scale divided out. That is the space
// in which m_AABB is kept, so the result can be stored and reused while the root moves.
bool SkinnedMeshRenderer::CalculateRootLocalBounds(AABB& out)
{
    if (!m_CachedMesh)
        return false;
    const int n = int(m_CachedMesh->GetBindPoses().size());
    if (n < 1)
        return false;
    dynamic_array<Matrix4x4f> matrices(MemoryLabel::TempAlloc);
    matrices.resize_uninitialized(size_t(n));
    if (!GetBoneWorldMatrices(matrices.data(), n))
        return false;
    const Matrix4x4f toRoot = GetRootBoneOrRenderTransform().GetWorldToLocalMatrix();
    for (Matrix4x4f& m : matrices)
    {
        Matrix4x4f local;
        MultiplyMatrices4x4(&toRoot, &m, &local);
        m = local;
    }
    MinMaxAABB box;
    if (!CalculateBoneBounds(matrices.data(), n, box))
        return false;
    out = AABB(box);
    return true;
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform& root = GetRootBoneOrRenderTransform();
    Vector3f position;
    Quaternionf rotation;
    const int type = int(root.GetPositionRotationAndScaleClass(position, rotation));
    // Without a mesh the renderer counts as skinned, which keeps the code below from reading mesh
    // bounds that do not exist.
    const bool skinned = !m_CachedMesh || !m_CachedMesh->GetSkin().empty();
    Matrix4x4f& world = m_TransformInfo.worldMatrix;
    int usedType;
    if (skinned || m_Cloth || type == 0)
    {
        // PrepareSkin builds the matrices with the root's inverse without scale, so skinned
        // vertices already carry the scale. Putting it into the world matrix too would apply it
        // twice.
        world.SetTR(position, rotation);
        m_TransformInfo.transformType = uint32_t(type & 4);
        usedType = type;
    }
    else
    {
        // Vertices that no bone moves carry no scale yet, so here the full matrix is used.
        world = root.GetLocalToWorldMatrix();
        usedType = ComputeTransformScaleType(world, 0.00001f);
        m_TransformInfo.transformType = uint32_t(usedType);
    }
    if (GetBonesPerVertex() != 1)
        m_TransformInfo.transformType |= 2;

    // The bounds are taken from the bones at each update. The matrices are world matrices, so the
    // box is a world box, and the local one is found by undoing position and rotation. m_AABB is
    // left alone on this path.
    if (m_UpdateWhenOffscreen && skinned && m_CachedMesh)
    {
        const int n = int(m_CachedMesh->GetBindPoses().size());
        dynamic_array<Matrix4x4f> matrices(MemoryLabel::TempAlloc);
        matrices.resize_uninitialized(size_t(n > 0 ? n : 1));
        MinMaxAABB box;
        if (n > 0 && GetBoneWorldMatrices(matrices.data(), n) && CalculateBoneBounds(matrices.data(), n, box))
        {
            m_TransformInfo.worldAABB = AABB(box);
            m_TransformInfo.localAABB = InverseTransformAABB(m_TransformInfo.worldAABB, position, rotation);
            return;
        }
    }
    // The flag stays set when the bone bounds cannot be had, for instance before an animator is
    // found. The box is then zero for now and tried again at the next update.
    if (m_DirtyAABB)
    {
        if (!skinned && m_CachedMesh)
        {
            m_AABB = m_CachedMesh->GetBounds();
            m_DirtyAABB = false;
        }
        else if (CalculateRootLocalBounds(m_AABB))
            m_DirtyAABB = false;
        else
            m_AABB = AABB::zero;
    }
    // m_AABB lies below the root's scale, while localAABB has to fit the world matrix without it.
    // With the root at x = 5, a scale of 2 and a half size of 1, the world box has centre 5 and
    // half size 2, and the local box centre 0 and half size 2.
    if (usedType != 0)
    {
        const Matrix4x4f full = root.GetLocalToWorldMatrix();
        m_TransformInfo.worldAABB = TransformAABB(m_AABB, full);
        Matrix4x4f inverseTR, local;
        inverseTR.SetTRInverse(position, rotation);
        MultiplyMatrices4x4(&inverseTR, &full, &local);
        m_TransformInfo.localAABB = TransformAABB(m_AABB, local);
    }
    else
    {
        // Without scale both spaces are the same and the stored box serves as it is.
        m_TransformInfo.localAABB = m_AABB;
        m_TransformInfo.worldAABB = TransformAABBByPositionRotation(m_AABB, position, rotation);
    }
}

// ---------------------------------------------------------------------------------------------
// The animator's pose

namespace
{
constexpr int kAnimatorClassID = 95;

// The path of the transform below the ancestor, names joined with "/".
std::string PathBelow(Transform& t, Transform& ancestor)
{
    // Built from the end, each parent's name going in front: a Spine under Hips under the ancestor
    // gives "Hips/Spine". The ancestor's own name is left out, so the path from it to itself is
    // empty.
    std::string path;
    for (Transform* at = &t; at && at != &ancestor; at = at->GetParent())
        path = path.empty() ? std::string(at->GetGameObject().GetName()) : std::string(at->GetGameObject().GetName()) + "/" + path;
    return path;
}
} // namespace

// The component is held by reference, so it resolves to null once the animator is destroyed. The
// indices belong to that skeleton and are cleared with it, which lets the next pose bind to
// another animator.
Animator* SkinnedMeshRenderer::GetBoundAnimator()
{
    IAnimation* animation = GetIAnimation();
    Component* component = m_AnimatorComponent;
    Animator* animator = animation && component ? animation->AnimatorFromComponent(*component) : nullptr;
    if (!animator && !m_SkeletonIndices.empty())
        UnbindAnimator();
    return animator;
}

// Finds the nearest animator at or above the game object and looks up the mesh's bones in its
// skeleton by name hash. It reports no result: callers see from a filled m_SkeletonIndices that it
// worked, so each failure has to leave that array empty.
void SkinnedMeshRenderer::BindToAnimator()
{
    UnbindAnimator();
    if (!m_CachedMesh)
        return;
    const dynamic_array<uint32_t>& hashes = m_CachedMesh->GetBoneNameHashes();
    // Index i has to mean the same bone in both arrays, because poses and bind poses are later
    // combined by position.
    if (hashes.size() != m_CachedMesh->GetBindPoses().size())
    {
        ErrorStringObject("Bones do not match bindpose.", m_CachedMesh->GetInstanceID());
        return;
    }
    IAnimation* animation = GetIAnimation();
    GameObject* own = GetGameObjectPtr();
    if (!animation || !own || hashes.empty())
        return;
    Component* found = nullptr;
    for (Transform* t = &own->GetTransform(); t && !found; t = t->GetParent())
        found = t->GetGameObject().FindComponentDerivedFrom(kAnimatorClassID);
    Animator* animator = found ? animation->AnimatorFromComponent(*found) : nullptr;
    if (!animator)
        return;
    uint16_t root = 0;
    // With the animator on the renderer's own object the root index stays 0. Otherwise the root is
    // the mesh's root bone or, when the mesh names none, the renderer's own transform by its path
    // below the animator.
    if (&found->GetGameObject() != own)
    {
        uint32_t rootHash = m_CachedMesh->GetRootBoneNameHash();
        if (rootHash == 0)
            rootHash = GetNameCrc32(PathBelow(own->GetTransform(), found->GetGameObject().GetTransform()).c_str());
        if (rootHash == 0 || !animation->ResolveSkeletonIndices(*animator, &rootHash, 1, &root))
            return;
    }
    m_SkeletonIndices.resize_uninitialized(hashes.size());
    if (!animation->ResolveSkeletonIndices(*animator, hashes.data(), int(hashes.size()), m_SkeletonIndices.data()))
    {
        // The array was sized for the lookup to fill; left like that it would pass for a binding.
        m_SkeletonIndices.clear();
        return;
    }
    m_RootSkeletonIndex = root;
    m_AnimatorComponent = PPtr<Component>(found);
}

void SkinnedMeshRenderer::UnbindAnimator()
{
    // A pose job still reads the skeleton indices.
    WaitForPoseJob();
    m_SkeletonIndices.clear();
    m_RootSkeletonIndex = 0;
    m_AnimatorComponent = PPtr<Component>();
}

bool SkinnedMeshRenderer::ComputeAnimatorPose(Matrix4x4f* out, int count, bool withBindPoses, JobGroupRef* fence)
{
    // Binds at first use. UnbindAnimator empties the indices after a change of mesh or bones, and
    // this is where they are found again.
    if (m_SkeletonIndices.empty())
        BindToAnimator();
    Animator* animator = GetBoundAnimator();
    if (!animator || !m_CachedMesh || size_t(count) > m_SkeletonIndices.size())
        return false;
    const dynamic_array<Matrix4x4f>& poses = m_CachedMesh->GetBindPoses();
    if (withBindPoses && poses.size() < size_t(count))
        return false;
    const Matrix4x4f* bindPoses = withBindPoses ? poses.data() : nullptr;
    // With a fence the pose may be left to a job: out then has to stay allocated, and must not be
    // read, until the fence is done. If no job is scheduled, the pose is computed at once below
    // and the fence is not needed.
    if (fence && GetIAnimation()->ScheduleSkinningPose(*animator, m_SkeletonIndices.data(), m_RootSkeletonIndex, count,
                                                       bindPoses, out, *fence))
    {
        // Kept by the renderer too, so that UnbindAnimator and the destructor can wait before the
        // skeleton indices go.
        m_PoseJobFence = *fence;
        return true;
    }
    return GetIAnimation()->ComputeSkinningPose(*animator, m_SkeletonIndices.data(), m_RootSkeletonIndex, count,
                                                bindPoses, out);
}

// ---------------------------------------------------------------------------------------------
// Preparing and running the skinning

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkin(int flags)
{
    // Builds the record for one deformation, or returns null with nothing left allocated; the
    // caller owns the result. The flags allow the GPU path, aim the output at the staging
    // vertices, or leave the device's vertex buffer alone.
    m_NeedsSkinning = false;
    Mesh* mesh = m_CachedMesh;
    if (!mesh || mesh->GetSubMeshCount() == 0 || mesh->GetVertexCount() == 0)
        return nullptr;
    int bones = int(mesh->GetBindPoses().size());
    const uint32_t blendShapes = GetActiveBlendShapeCount();
    if (bones >= 1)
    {
        // Checked before any matrix is used, as the skinning loops index the matrices by the
        // influences without a check of their own.
        if (!mesh->ValidateBoneIndices(bones))
        {
            ErrorStringObject("Bone influences do not match bones.", GetInstanceID());
            return nullptr;
        }
        // Without weights, or without bone list and animator, the mesh is drawn undeformed by
        // bones rather than not at all.
        if (mesh->GetSkin().empty())
            bones = 0;
        else if (m_Bones.empty() && m_SkeletonIndices.empty())
        {
            BindToAnimator();
            if (m_SkeletonIndices.empty())
                bones = 0;
        }
    }
    m_ChannelMask = mesh->GetAvailableChannels();
    const VertexData& data = mesh->GetVertexData();
    const VertexStreamInfo& stream = data.GetStream(0);
    auto floatChannel = [&](int channel, uint32_t offset, int dimension) {
        const ChannelInfo& c = data.GetChannel(channel);
        return (data.GetChannelMask() & (1u << channel)) && c.stream == 0 && c.offset == offset &&
               c.format == kChannelFormatFloat && c.dimension == dimension;
    };
    // The skinning program writes packed float positions, normals and tangents: the GPU takes only
    // a first stream of that layout.
    const bool normals = floatChannel(kShaderChannelNormal, 12, 3);
    const bool tangents = floatChannel(kShaderChannelTangent, normals ? 24 : 12, 4);
    // The size of a record that holds nothing else: 40 bytes with normals and tangents, 28 with
    // tangents alone.
    const uint32_t packed = 12 + (normals ? 12 : 0) + (tangents ? 16 : 0);
    const uint32_t others = data.GetChannelMask() & ~uint32_t(kChannelMaskVertex | (1u << kShaderChannelNormal) |
                                                              (1u << kShaderChannelTangent));
    bool stream0Others = false;
    for (int c = 0; c < kShaderChannelCount; ++c)
        stream0Others |= (others & (1u << c)) && data.GetChannel(c).stream == 0;
    // Blend shapes are applied on the CPU, so one active shape is enough to keep the renderer off
    // the GPU.
    const bool onGPU = bones > 0 && blendShapes == 0 && (flags & kPrepareAllowGPU) && CanSkinOnGPU() &&
                       stream.stride == packed && !stream0Others;
    // The deformation reads three floats from the very start of each record, so a position stored
    // elsewhere or in another format cannot be skinned.
    if (stream.stride == 0 || !(data.GetChannelMask() & kChannelMaskVertex) ||
        data.GetChannel(kShaderChannelVertex).stream != 0 || data.GetChannel(kShaderChannelVertex).offset != 0 ||
        data.GetChannel(kShaderChannelVertex).format != kChannelFormatFloat || !data.IsChannelAligned(kShaderChannelVertex))
        return nullptr;

    SkinMeshInfo* info = AllocateSkinMeshInfo(bones, blendShapes);
    info->vertexCount = mesh->GetVertexCount();
    info->onGPU = onGPU;
    if (bones > 0)
    {
        info->bonesPerVertex = GetBonesPerVertex();
        info->influences = mesh->GetSkinInfluences(info->bonesPerVertex);
        // Leaves the scale in the vertices, to match the world matrix without scale that
        // UpdateTransformInfo sets.
        const Matrix4x4f rootInverse = GetRootBoneOrRenderTransform().GetWorldToLocalMatrixNoScale();
        // The explicit bones are worked out here and now. An animator's pose may still be on its
        // way, which is why every reader of the matrices first waits for the record's fence.
        const bool posed = m_Bones.empty() ? ComputeAnimatorPose(info->boneMatrices, bones, true, &info->fence)
                                           : ComputeSkinningMatrices(rootInverse, info->boneMatrices, bones);
        if (!posed)
        {
            FreeSkinMeshInfo(info);
            return nullptr;
        }
    }
    else if (m_Cloth)
    {
        // The cloth works in the root's unscaled space: the positions carry the root's scale.
        info->boneMatrices = MatrixRoom(info);
        // The bone count stays 0, which tells DeformSkinnedMesh to use this matrix as a scale on
        // the positions.
        info->boneMatrices[0] = Matrix4x4f(GetRootBoneOrRenderTransform().GetWorldScale());
    }
    if (blendShapes > 0)
    {
        // The weights are copied, so SetBlendShapeWeight does not disturb a job that is already
        // running.
        memcpy(info->blendShapeWeights, m_BlendShapeWeights.data(), blendShapes * sizeof(float));
        info->blendShapes = &mesh->GetBlendShapeData();
    }
    if (onGPU)
    {
        info->influenceBuffer = mesh->GetSkinInfluenceBuffer(info->bonesPerVertex);
        info->channelMask = kChannelMaskVertex | (normals ? 1u << kShaderChannelNormal : 0u) |
                            (tangents ? 1u << kShaderChannelTangent : 0u);
        // Without influences on the device the record goes back to the CPU. This is settled before
        // the vertex buffer below is set up, since the buffer's usage depends on it.
        if (!info->influenceBuffer)
            info->onGPU = false;
    }
    // Holds the mesh data that source points to until FreeSkinMeshInfo gives it back.
    info->sharedMeshData = mesh->AcquireSharedMeshData();
    info->source = data.GetDataPtr() + stream.offset;
    info->sourceStride = info->destinationStride = stream.stride;

    const uint32_t bytes = stream.stride * info->vertexCount;
    if (!(flags & kPrepareKeepVertexBuffer))
    {
        GfxDevice* device = GetGfxDevice();
        if (!device)
        {
            FreeSkinMeshInfo(info);
            return nullptr;
        }
        if (!m_SkinnedVertices)
            m_SkinnedVertices = device->CreateVertexBuffer();
        const int usage = info->onGPU ? kGfxBufferModeStreamOut : kGfxBufferModeStream;
        // The buffer is set up again only when its size or its usage changes, for example when a
        // renderer moves from the CPU to the GPU. Otherwise it is reused from frame to frame.
        if (m_SkinnedVertices && (usage != m_SkinnedVertexUsage || bytes != m_SkinnedVertexBytes))
        {
            device->UpdateVertexBuffer(m_SkinnedVertices, usage, 0, bytes, nullptr, 0);
            m_SkinnedVertexUsage = usage;
            m_SkinnedVertexBytes = bytes;
        }
        if (!m_SkinnedVertices)
        {
            FreeSkinMeshInfo(info);
            return nullptr;
        }
    }
    auto channelIn = [&](int channel) {
        const ChannelInfo& c = data.GetChannel(channel);
        return (data.GetChannelMask() & (1u << channel)) && c.stream == 0 && c.format == kChannelFormatFloat &&
               c.dimension >= 3;
    };
    // Looser than the GPU test above: the CPU takes normals and tangents at any offset of the
    // first stream. Tangents need four floats, because the fourth is copied along.
    info->hasNormals = channelIn(kShaderChannelNormal);
    info->hasTangents = channelIn(kShaderChannelTangent) && data.GetChannel(kShaderChannelTangent).dimension == 4;
    info->normalOffset = data.GetChannel(kShaderChannelNormal).offset;
    info->tangentOffset = data.GetChannel(kShaderChannelTangent).offset;
    if (flags & kPrepareToStaging)
    {
        // The record points straight into this array, so it must not be resized while the record
        // is in use.
        m_StagingVertices.resize_uninitialized(bytes);
        info->destination = m_StagingVertices.data();
    }
    return info;
}

void SkinnedMeshRenderer::FinishPendingWrite()
{
    // 0 stands for no write under way, which makes the call cheap enough to put before each use of
    // the buffer.
    if (m_PendingWrite == 0)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->FinishAsyncVertexWrite(m_PendingWrite);
    m_PendingWrite = 0;
}

// Skins on the calling thread into the device's buffer, for a draw that cannot wait for the next
// step. Passing no flags keeps it on the CPU.
bool SkinnedMeshRenderer::SkinNow()
{
    FinishPendingWrite();
    SkinMeshInfo* info = PrepareSkin(0);
    GfxDevice* device = GetGfxDevice();
    if (!info || !device)
    {
        FreeSkinMeshInfo(info);
        return false;
    }
    void* out = device->BeginWriteVertices(m_SkinnedVertices, 0, m_SkinnedVertexBytes);
    if (out)
    {
        info->destination = out;
        DeformSkinnedMesh(*info);
    }
    // The write is ended even when no memory was given, then with a size of 0.
    device->EndWriteVertices(m_SkinnedVertices, out ? m_SkinnedVertexBytes : 0);
    FreeSkinMeshInfo(info);
    return out != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Cloth

void SkinnedMeshRenderer::HandOverToCloth(const SkinMeshInfo& info, bool finish)
{
    // The cloth reads positions, normals and tangents from the same interleaved records, one
    // stride apart. A channel the mesh lacks is passed as null.
    IPhysics* physics = GetIPhysics();
    if (!m_Cloth || !physics || !info.destination)
        return;
    uint8_t* vertices = static_cast<uint8_t*>(info.destination);
    physics->UpdateClothFromMesh(*m_Cloth, vertices, info.hasNormals ? vertices + info.normalOffset : nullptr,
                                 info.hasTangents ? vertices + info.tangentOffset : nullptr,
                                 int(info.destinationStride), finish);
}

void SkinnedMeshRenderer::SkinForCloth()
{
    if (!m_Cloth)
        return;
    // Only the cloth needs these vertices, so the device's buffer is neither created nor resized.
    SkinMeshInfo* info = PrepareSkin(kPrepareKeepVertexBuffer | kPrepareToStaging);
    if (!info)
        return;
    DeformSkinnedMesh(*info);
    HandOverToCloth(*info, true);
    FreeSkinMeshInfo(info);
}

namespace
{
// Unlike SkinMeshJob it leaves the record alive, because the hand-over to the cloth still reads
// it.
void DeformClothRecord(void* data) { DeformSkinnedMesh(*static_cast<SkinMeshInfo*>(data)); }
} // namespace

void SkinnedMeshRenderer::SkinClothRecords(std::vector<std::pair<SkinnedMeshRenderer*, SkinMeshInfo*>>& records)
{
    // Sized once before the loop, so the entries do not move while jobs are being scheduled on
    // them.
    std::vector<JobGroupRef> jobs(records.size());
    const bool workers = HasJobQueue();
    // A record posed by an animator waits for its pose job before it starts.
    for (size_t i = 0; i < records.size(); ++i)
        if (workers)
            ScheduleJobAfter(jobs[i], &DeformClothRecord, records[i].second, records[i].second->fence);
        else
            DeformSkinnedMesh(*records[i].second);
    // All jobs are started before the first wait, so they can run side by side. The hand-over
    // itself stays on the calling thread and in list order.
    for (size_t i = 0; i < records.size(); ++i)
    {
        if (workers)
            WaitForJobGroup(jobs[i]);
        // The record lives until the cloth has the vertices: it holds the mesh's data.
        records[i].first->HandOverToCloth(*records[i].second, false);
        FreeSkinMeshInfo(records[i].second);
    }
    records.clear();
}

bool SkinnedMeshRenderer::PrepareClothSkinning()
{
    if (!m_Cloth)
        return false;
    FinishPendingWrite();
    // The device's buffer is brought to the right size here as well, since ApplyClothResult copies
    // into it only when the sizes agree.
    SkinMeshInfo* info = PrepareSkin(kPrepareToStaging);
    if (!info)
        return false;
    std::vector<std::pair<SkinnedMeshRenderer*, SkinMeshInfo*>> records = {{this, info}};
    SkinClothRecords(records);
    return true;
}

void SkinnedMeshRenderer::ApplyClothResult(const AABB& clothWorldBounds)
{
    GfxDevice* device = GetGfxDevice();
    if (m_StagingVertices.empty() || !device)
        return;
    const uint32_t bytes = uint32_t(m_StagingVertices.size());
    // After a change of mesh the sizes may differ; the copy is then skipped, but the bounds are
    // still taken over.
    if (m_SkinnedVertices && bytes == m_SkinnedVertexBytes)
    {
        FinishPendingWrite();
        void* out = device->BeginWriteVertices(m_SkinnedVertices, 0, bytes);
        if (out)
            memcpy(out, m_StagingVertices.data(), bytes);
        device->EndWriteVertices(m_SkinnedVertices, out ? bytes : 0);
    }
    // Stored in the root's scaled local space like any other m_AABB. Clearing the flag keeps
    // UpdateTransformInfo from replacing the cloth's box with one made from the bones.
    m_AABB = TransformAABB(clothWorldBounds, GetRootBoneOrRenderTransform().GetWorldToLocalMatrix());
    m_DirtyAABB = false;
    BoundsChanged();
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(bool renderingPath, std::vector<SkinnedMeshRenderer*>* out)
{
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    std::vector<AsyncVertexWriteRequest> requests;
    std::vector<SkinnedMeshRenderer*> processed;
    std::vector<std::pair<SkinnedMeshRenderer*, SkinMeshInfo*>> onGPU, cloth;
    for (SkinnedMeshRenderer* r = s_SkinListFront; r; r = r->m_SkinNext)
    {
        // A cloth's renderer is skinned by the cloth scene's step, the others before drawing.
        if ((r->m_Cloth == nullptr) != renderingPath)
            continue;
        // Last frame's job may still be filling the buffer that PrepareSkin is about to resize.
        r->FinishPendingWrite();
        if (!renderingPath)
        {
            if (SkinMeshInfo* info = r->PrepareSkin(kPrepareToStaging))
            {
                cloth.push_back({r, info});
                processed.push_back(r);
            }
            continue;
        }
        SkinMeshInfo* info = r->PrepareSkin(kPrepareAllowGPU);
        if (!info)
            continue;
        processed.push_back(r);
        if (info->onGPU)
        {
            onGPU.push_back({r, info});
            continue;
        }
        AsyncVertexWriteRequest request;
        request.handle = int32_t(device->GetAsyncVertexWriteHandles().Allocate());
        // From here the record belongs to the job, which frees it; the renderer keeps just the
        // handle in m_PendingWrite to wait on.
        request.jobData = info;
        request.buffer = r->m_SkinnedVertices;
        request.offset = 0;
        request.size = r->m_SkinnedVertexBytes;
        r->m_PendingWrite = uint32_t(request.handle);
        requests.push_back(request);
    }
    // GPU records: the matrices into the pose buffer, then one queued skin each; the last flushes.
    for (size_t i = 0; i < onGPU.size(); ++i)
    {
        SkinnedMeshRenderer& r = *onGPU[i].first;
        SkinMeshInfo* info = onGPU[i].second;
        // The matrices are uploaded as they are now, so the animator's job must have finished
        // writing them.
        if (!info->fence.IsNull())
            WaitForJobGroup(info->fence);
        device->UpdateSkinPoseBuffer(r.m_PoseBuffer, info->boneMatrices, info->boneCount);
        MeshDrawBuffers buffers;
        buffers.Clear();
        // The first stream is enough, because PrepareSkin lets only meshes with position, normal
        // and tangent packed there onto the GPU.
        if (r.m_CachedMesh && r.m_CachedMesh->GetDrawBuffers(buffers, r.m_ChannelMask, nullptr, 0) && buffers.streamCount > 0)
            device->SkinOnGPU(buffers.streams[0], info->influenceBuffer, r.m_PoseBuffer, r.m_SkinnedVertices,
                              int(info->vertexCount), info->bonesPerVertex, info->channelMask, i + 1 == onGPU.size());
        else if (i + 1 == onGPU.size())
            device->SkinOnGPU(VertexStreamSource{nullptr, 0}, nullptr, r.m_PoseBuffer, nullptr, 0, 0, 0, true);
        FreeSkinMeshInfo(info);
    }
    if (!requests.empty())
        device->ScheduleAsyncVertexWrites(&SkinMeshJob, requests.data(), int(requests.size()));
    SkinClothRecords(cloth);
    // Replaces the caller's list with the renderers that got a record; those turned down by
    // PrepareSkin are missing from it.
    if (out)
        *out = processed;
}

void UpdateSkinnedMeshesStep() { SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr); }

// ---------------------------------------------------------------------------------------------
// Drawing

void SkinnedMeshRenderer::Render(int subsetIndex, const ShaderChannelBindings& channels)
{
    GfxDevice* device = GetGfxDevice();
    if (!m_CachedMesh || !device)
        return;
    // Covers a renderer that came into view after the step, or has no buffer yet. If it cannot be
    // skinned, nothing is drawn.
    if ((m_NeedsSkinning || !m_SkinnedVertices) && !SkinNow())
        return;
    if (m_CustomProperties)
        device->SetShaderProperties(*m_CustomProperties);
    // The job may still be writing these vertices, so it has to end before they are drawn.
    FinishPendingWrite();
    MeshDrawBuffers buffers;
    buffers.Clear();
    if (!m_CachedMesh->GetDrawBuffers(buffers, channels.sourceMask, nullptr, 0) || buffers.streamCount < 1)
        return;
    // Only the first stream is swapped; indices and other streams stay the mesh's own. The vertex
    // declaration still fits because the skinned records keep the source stride.
    buffers.streams[0].buffer = m_SkinnedVertices;
    const int subMeshes = m_CachedMesh->GetSubMeshCount();
    // Has to come before the clamp below, which would turn an empty mesh into index -1.
    if (subMeshes == 0)
        return;
    // More materials than submeshes draw the last one again: with 2 submeshes, subset 5 becomes 1.
    const int index = subsetIndex < 0 ? 0 : subsetIndex >= subMeshes ? subMeshes - 1 : subsetIndex;
    const DrawBuffersRange range = m_CachedMesh->GetSubMesh(index, false).AsDrawRange();
    device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                        buffers.vertexDeclaration, channels);
}

void RegisterClass_SkinnedMeshRenderer()
{
    Object::RegisterClassCallbacks(SkinnedMeshRenderer::kClassID, &SkinnedMeshRenderer::RegisterClass,
                                   &SkinnedMeshRenderer::InitializeClass, nullptr, &SkinnedMeshRenderer::CleanupClass);
}
