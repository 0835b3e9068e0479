#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/Skeleton.h"

// Whole-pose and single-chain conversions between local and global transforms. Counts, parent links
// and indices are trusted (see ValidateAvatarConstant for constants read from files); poses hold at
// least the skeleton's node count.
namespace gaitmor
{
// count identity elements (no array for 0); null when the allocator fails, nothing left allocated.
SkeletonPose* CreateSkeletonPose(uint32_t count, memory::Allocator& allocator);
AffinePose* CreateAffinePose(uint32_t count, memory::Allocator& allocator);
template <class Record>
SkeletonPose* CreateSkeletonPose(const Record& record, memory::Allocator& allocator)
{
    return CreateSkeletonPose(*reinterpret_cast<const uint32_t*>(&record), allocator);
}
template <class Record>
AffinePose* CreateAffinePose(const Record& record, memory::Allocator& allocator)
{
    return CreateAffinePose(*reinterpret_cast<const uint32_t*>(&record), allocator);
}
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
void DestroyAffinePose(AffinePose* pose, memory::Allocator& allocator);

// The first min(both counts) transforms.
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination);
// destination[index[i]] = source[i] for i < count; an index of -1 (a node the destination lacks) is skipped.
void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index);
void SkeletonPoseToAffine(const SkeletonPose& pose, AffinePose& affine);

void ComputeGlobalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void ComputeGlobalAffinePose(const Skeleton& skeleton, const AffinePose& local, AffinePose& global);

// global[stop .. node] from the global of stop's parent (taken as valid); from the root when stop is
// not an ancestor of node.
void ComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop);
// local[node .. stop] from the globals; up to the root when stop is not an ancestor of node.
void ComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop);
// The same for the rotation only, renormalised; translations and scales are not touched.
void ComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop);
void ComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop);

// The global rotation of node from a local pose, each ancestor's negative scale lanes mirroring the
// rotation below it; not renormalised.
math::float4 GlobalRotationWithScaleSigns(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);
} // namespace gaitmor
