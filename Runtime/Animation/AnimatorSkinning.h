// The skinning pose of an animator without transform hierarchy: the bone matrices a skinned mesh
// under it takes from the animator's pose in memory, its bones found once by their name hashes.
// The skinned mesh renderer reaches it through IAnimation::ComputeSkinningPose, which makes the record.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

class Animator;
namespace movarin
{
struct SkeletonPose;
}

struct SkinningPoseJob
{
    Animator* animator = nullptr;
    const uint16_t* skeletonIndices = nullptr; // per bone, from ResolveSkeletonIndices
    uint16_t rootIndex = 0;                    // 0 for a renderer on the animator's own object
    int32_t boneCount = 0;
    const Matrix4x4f* bindPoses = nullptr;     // the mesh's bind poses, or null
    Matrix4x4f* destination = nullptr;         // boneCount matrices
};

// The avatar skeleton's node of each name hash; false (with the avatar's error) at the first hash
// the skeleton lacks, and false without a message for an animator with transform hierarchy.
bool ResolveAnimatorSkeletonIndices(Animator& animator, const uint32_t* nameHashes, int count, uint16_t* indices);

// The animator's global pose of its avatar skeleton: the evaluated pose when it is ready, else a
// temporary of the default pose at the avatar root (the caller releases it); null without pose.
const movarin::SkeletonPose* GetAnimatedPose(const Animator& animator, movarin::SkeletonPose*& temporary);
void ReleaseAnimatedPose(movarin::SkeletonPose* temporary);

// Job function: fills the job's matrices and frees the job record (made with VELTO_NEW under the
// animation label).
void ComputeSkinningPose(void* job);
