// Bone matrices from the animator's pose.
#include "Runtime/Animation/AnimatorSkinning.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/Animation/Evaluation/HumanMath.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace
{
// Turns an animator's skeleton pose into the bone matrices of a skinned mesh.
// ResolveAnimatorSkeletonIndices runs first and maps bone name hashes to skeleton nodes;
// ComputeSkinningPose then looks those nodes up in the pose from GetAnimatedPose and, given bind
// poses, makes them relative to the root node. While no evaluated pose is ready that pose is a
// temporary, which must go to ReleaseAnimatedPose: both use this one function-static allocator.
movarin::memory::MovarinAllocator& TemporaryAllocator()
{
    static movarin::memory::MovarinAllocator allocator(MemoryLabel::TempAlloc);
    return allocator;
}

// The rotation is normalised first, as a quaternion of another length would not give a pure
// rotation.
Matrix4x4f MatrixOf(const movarin::float4& t, const movarin::float4& q, const movarin::float4& s)
{
    const movarin::float4 n = movarin::math::QNormalize(q);
    Matrix4x4f m;
    m.SetTRS(Vector3f(t.x, t.y, t.z), Quaternionf(n.x, n.y, n.z, n.w), Vector3f(s.x, s.y, s.z));
    return m;
}
} // namespace

bool ResolveAnimatorSkeletonIndices(Animator& animator, const uint32_t* nameHashes, int count, uint16_t* indices)
{
    if (animator.GetHasTransformHierarchy())
        return false;
    if (animator.GetEvaluationSet().m_Memory == nullptr)
        animator.Rebind();
    const movarin::AvatarConstant* avatar = animator.GetEvaluationSet().m_AvatarConstant;
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return false;
    // An empty list succeeds, but only after the skeleton was found.
    if (count <= 0)
        return true;
    const movarin::Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    for (int i = 0; i < count; ++i)
    {
        const int32_t node = movarin::SkeletonFindNode(skeleton, nameHashes[i]);
        // 0xFFFF marks a missing node. It is written before the return, so entries up to the
        // failing one are filled and later ones keep their old content.
        indices[i] = node < 0 ? 0xFFFF : uint16_t(node);
        if (node < 0)
        {
            Avatar* source = animator.GetAvatar();
            ErrorStringObject(FormatString("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if "
                                           "the Avatar is generated in optimized mode, or if the Avatar is valid for the "
                                           "attached SkinnedMeshRenderer.",
                                           source ? source->GetName() : "NULL"),
                              source ? source->GetInstanceID() : 0);
            return false;
        }
    }
    return true;
}

const movarin::SkeletonPose* GetAnimatedPose(const Animator& animator, movarin::SkeletonPose*& temporary)
{
    temporary = nullptr;
    const AnimatorEvaluationSet& set = animator.GetEvaluationSet();
    movarin::SkeletonPose* pose = set.m_Output ? set.m_Output->m_SkeletonPoseOutput : nullptr;
    // Without an output pose the answer is null, even if the avatar has a default pose.
    if (pose == nullptr || (set.m_Memory && set.m_Memory->m_SkeletonPoseOutputReady))
        return pose;
    const movarin::AvatarConstant* avatar = set.m_AvatarConstant;
    const movarin::Skeleton* skeleton = avatar ? avatar->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr || skeleton->m_NodeCount == 0 || set.m_Memory == nullptr)
        return nullptr;
    temporary = movarin::SkeletonPoseCreate(*skeleton, TemporaryAllocator());
    if (temporary == nullptr)
        return nullptr;
    if (const movarin::SkeletonPose* defaults = avatar->m_DefaultPose.Get())
        movarin::SkeletonPoseCopy(*defaults, *temporary);
    // Node 0 must take the avatar root before the conversion to global, which carries it to the
    // nodes below.
    temporary->m_X[0] = set.m_Memory->m_AvatarX;
    movarin::SkeletonPoseLocalToGlobal(*skeleton, *temporary, *temporary);
    return temporary;
}

void ReleaseAnimatedPose(movarin::SkeletonPose* temporary)
{
    movarin::SkeletonPoseDestroy(temporary, TemporaryAllocator());
}

void ComputeSkinningPose(void* data)
{
    SkinningPoseJob& job = *static_cast<SkinningPoseJob*>(data);
    movarin::SkeletonPose* temporary = nullptr;
    const movarin::SkeletonPose* pose = job.animator ? GetAnimatedPose(*job.animator, temporary) : nullptr;
    // Without a pose no inverse root exists: the bind-pose step then takes the identity.
    Matrix4x4f inverseRoot;
    if (pose)
    {
        // A root index past the pose gives the default transform, so the bones stay in global
        // space.
        const movarin::xform root = job.rootIndex < pose->m_XCount ? pose->m_X[job.rootIndex] : movarin::xform();
        const movarin::float4 conj = movarin::math::QConj(root.q);
        // The inverse of rotation and translation: an unrotated root at (10, 0, 0) gives a shift
        // of (-10, 0, 0). The root's scale is left out.
        inverseRoot = MatrixOf(movarin::math::QRotate(conj, movarin::float4(-root.t.x, -root.t.y, -root.t.z, 0.0f)), conj, movarin::float4(1, 1, 1, 1));
        for (int32_t i = 0; i < job.boneCount; ++i)
        {
            // Without an index list each bone gets 0xFFFF, which fails the range test below in a
            // pose of at most 65535 nodes and yields the default matrix.
            const uint16_t node = job.skeletonIndices ? job.skeletonIndices[i] : uint16_t(0xFFFF);
            job.destination[i] =
                node < pose->m_XCount ? MatrixOf(pose->m_X[node].t, pose->m_X[node].q, pose->m_X[node].s) : Matrix4x4f();
        }
    }
    else
    {
        ErrorString("no animated pose. thread failure.");
        for (int32_t i = 0; i < job.boneCount; ++i)
            job.destination[i].SetIdentity();
    }
    // The matrices are copied by now. The temporary is null when the evaluated pose was used.
    ReleaseAnimatedPose(temporary);
    // Read right to left: the bind pose, the bone's global matrix, the inverse root. A bone at x
    // 14 under a root at x 10 lands at 4 with an identity bind pose. Without bind poses the
    // matrices stay global.
    if (job.bindPoses)
        for (int32_t i = 0; i < job.boneCount; ++i)
            job.destination[i] = inverseRoot * job.destination[i] * job.bindPoses[i];
    // The job owns its record, so the caller's pointer is dead after this call.
    VELTO_DELETE(&job, MemoryLabel::Animation);
}
