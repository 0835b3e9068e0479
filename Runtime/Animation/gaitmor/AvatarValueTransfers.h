#pragma once

#include <cstdint>

#include "Runtime/Animation/ClipBindingSet.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Runtime/Animation/gaitmor/ValueArray.h"

// Moving animated values between value arrays, skeleton poses and sampled clips. Node bindings and
// index arrays are trusted (made by the binding code from the same constants); clip buffers and
// tables are read only within their stated lengths. No allocation; any thread on the caller's records.
namespace gaitmor
{
// The value indices of one skeleton node's translation, rotation and scale (-1: not animated).
struct BoneValueIndices
{
    int32_t position = -1;
    int32_t quaternion = -1;
    int32_t scale = -1;
};

// Nodes from firstNode on take their bound values, else the reference pose's; with a reverse index
// the nodes the human pose drives (entry not -1) are skipped. The animator passes 1: the root is its.
void ValuesToSkeletonPose(const Skeleton& skeleton, const SkeletonPose& reference, const ValueArray& values, const BoneValueIndices* bindings,
                          SkeletonPose& pose, const int32_t* humanReverseIndex, uint32_t firstNode);
// Every pose node's transform into its bound values (-1 skipped).
void SkeletonPoseToValues(const SkeletonPose& pose, const BoneValueIndices* bindings, ValueArray& values);

// One clip's sampled floats (count long) into the value array laid out by its animation set: vectors
// and quaternions from their curves, Euler curves through the rotation order, object references
// through the clip's reference table; values without a curve take the default. The mask says 1 where
// a curve gave the value, defaultMask elsewhere.
void ClipValuesToValueArray(const ValueArray& defaults, const float* clipValues, uint32_t count, const AnimationSetClip& clip,
                            ValueArray& values, ValueArrayMask& mask, uint8_t defaultMask);
// For every masked value with a curve: the clip's start and stop values and its reference pose (the
// start when the clip has none).
void ClipDeltasToValueArrays(const ClipMuscleConstant& clip, const AnimationSetClip& bindings, const ValueArrayMask& mask, ValueArray& start,
                             ValueArray& stop, ValueArray& reference);

// The root-motion chain from node up to (not including) stop, parents first: each node's local
// transform from the bound values of its avatar node (index[node]), else the reference pose's.
void RootMotionChainFromValues(const Skeleton& skeleton, const SkeletonPose& reference, const ValueArray& values,
                               const BoneValueIndices* bindings, const int32_t* index, SkeletonPose& pose, int32_t node, int32_t stop);
// The same chain of the pose written back into the bound values.
void RootMotionChainToValues(const Skeleton& skeleton, const SkeletonPose& pose, const BoneValueIndices* bindings, const int32_t* index,
                             ValueArray& values, int32_t node, int32_t stop);
} // namespace gaitmor
