// Skeleton and skeleton pose operations: creation, copies, node lookup and index maps, whole-pose
// and chain conversions between local and global form, and the muscle-space conversion of one
// node's local rotation through its Axes.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/Animation/movarin/MovarinMemory.h"

namespace movarin
{
Skeleton* SkeletonCreate(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
void SkeletonDestroy(Skeleton* skeleton, memory::Allocator& allocator);
SkeletonPose* SkeletonPoseCreate(const Skeleton& skeleton, memory::Allocator& allocator);
void SkeletonPoseDestroy(SkeletonPose* pose, memory::Allocator& allocator);
void SkeletonCopy(const Skeleton& source, Skeleton& destination);
void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination);
// destination[index[k]] = source[k]; entries of -1 (and any outside the destination) are skipped.
void SkeletonPoseCopyToIndices(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                               const int32_t* index);
int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id);
void SkeletonBuildIndexMap(int32_t* output, const Skeleton& source, const Skeleton& target);
void IndexMapInvert(int32_t* output, const int32_t* map, const Skeleton& source, const Skeleton& target);

// Source and destination may be the same pose.
void SkeletonPoseLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void SkeletonPoseChainLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    int32_t node, int32_t top);
void SkeletonPoseChainLocalToGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local,
                                            SkeletonPose& global, int32_t node, int32_t top);
void SkeletonPoseChainGlobalToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                    int32_t node, int32_t top);
void SkeletonPoseChainGlobalToLocalRotation(const Skeleton& skeleton, const SkeletonPose& global,
                                            SkeletonPose& local, int32_t node, int32_t top);

// The node's Axes, null when it has none.
const Axes* SkeletonNodeAxes(const Skeleton& skeleton, int32_t node);
// The local rotation a node's muscles give at zero.
float4 AxesNeutralRotation(const Axes& axes);
// Muscle vector (x twist, y, z) of a node's local rotation, and back.
float4 SkeletonGetMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);
void SkeletonSetMuscles(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int32_t node);
// Turns rotation so that its axes frame's x axis matches that of reference; returns it.
float4 SkeletonAlignTwistAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node);
} // namespace movarin
