#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/AvatarConstant.h"
#include "Runtime/Animation/gaitmor/HumanPose.h"
#include "Runtime/Animation/gaitmor/Skeleton.h"

// The skeleton-independent muscle space of humanoids: the names of its bones, muscles and finger
// values, which muscle drives which axis of which bone, the mapping between a muscle triple and a
// node's local rotation through the node's axes, and retargeting a human pose onto the human
// skeleton. The tables are constant; the kernels run on caller-owned poses without allocating.
namespace gaitmor::human
{
enum HumanBone
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kLastHumanBone
};
static_assert(kLastHumanBone == kHumanBoneCount, "one enumerator per human bone");

constexpr int kFingerCount = 5;
constexpr int kPhalangeCount = 3;
constexpr int kFingerDoFPerFinger = 4;
static_assert(kFingerCount * kPhalangeCount == kHandBoneCount, "a hand holds five fingers of three phalanges");
static_assert(kFingerCount * kFingerDoFPerFinger == kHandDoFCount, "a hand pose holds four values per finger");

// Fixed texts; indices must be in range (finger 0..4, phalange 0..2, finger value 0..3, bone 0..23,
// muscle 0..51).
const char* GetFingerName(int index);
const char* GetPhalangeName(int index);
const char* GetFingerDoFName(int index);
const char* GetBoneName(int index);
const char* GetMuscleName(int index);

// The muscle driving axis 0 (x), 1 (y) or 2 (z) of a human bone, -1 for a fixed axis.
int GetBoneMuscle(int bone, int axis);
// The bone TDoF i moves (0..6), else -1; and the bone it moves against.
int GetTDoFBone(int index);
int GetTDoFReferenceBone(int index);

// Muscle value to axis angle by the limit's minimum and maximum (-1 to min, +1 to max), and back.
float LimitUnproject(float minimum, float maximum, float value);
float LimitProject(float minimum, float maximum, float angle);

void InitHuman(Human& human);
void InitHand(Hand& hand);

// Sets and returns local[node].q for the muscle triple (x, y, z lanes).
math::float4 MusclesToRotation(const Skeleton& skeleton, SkeletonPose& local, const math::float4& muscles, int32_t node);
// The muscle triple of local[node].q (w lane 0).
math::float4 RotationToMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);

// These read the hips, legs, feet, spine, arms and hands unchecked: the human must have passed
// ValidateAvatarConstant.
math::float3 HumanSegmentCentre(const Human& human, const SkeletonPose& global, int bone);
math::float4 HumanBodyOrientation(const Human& human, const SkeletonPose& global);
math::xform HumanBodyXform(const Human& human, const SkeletonPose& global);

// Muscles of a missing neck, chest or shoulder handed to the bone that carries them.
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose);
void SetBodyRotationsFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& local);
void ApplyTDoF(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global);

// pose placed on the human skeleton: local gets the body at node 0, the hips relative to it, every
// mapped bone's rotation and the TDoF; work gets the scaled, root-composed root and goals the IK reads.
// With a muscle pose the limbs take its muscles while the body stays placed by pose's. global is
// scratch afterwards.
void RetargetToSkeleton(const Human& human, const HumanPose& pose, const HumanPose* musclePose, const math::xform& rootX,
                        HumanPose& work, SkeletonPose& local, SkeletonPose& global);
} // namespace gaitmor::human
