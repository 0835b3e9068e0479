#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/Skeleton.h"

// The immutable description of a rig: the avatar's hierarchy with its poses, the humanoid part and
// the root-motion set-up, as one relocatable blob built through a gaitmor::memory::Allocator.
namespace gaitmor
{
namespace human
{
constexpr int kHumanBoneCount = 24;
constexpr int kHandBoneCount = 15; // finger f, phalange p at 3f + p

// The default share of the body mass per human bone, before dividing by kDefaultBoneMassSum.
inline constexpr float kDefaultBoneMass[kHumanBoneCount] = {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f,
                                                            24.0f, 1.0f,  4.0f,  0.5f, 0.5f, 2.0f, 2.0f, 1.5f,
                                                            1.5f,  0.5f,  0.5f,  0.2f, 0.2f, 0.0f, 0.0f, 0.0f};
constexpr float kDefaultBoneMassSum = 82.5f;

struct Hand
{
    Hand();
    int32_t m_HandBoneIndex[kHandBoneCount];
};

struct alignas(16) Handle
{
    math::xform m_X;
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
    uint32_t m_ID = 0xFFFFFFFFu;
};

struct alignas(16) Collider
{
    math::xform m_X;
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0.0f;
    float m_MaxLimitX = 0.0f;
    float m_MaxLimitY = 0.0f;
    float m_MaxLimitZ = 0.0f;
};

// The defaults of a new human (the humanoid code's InitHuman gives the same values).
struct alignas(16) Human
{
    Human();
    math::xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<Collider> m_ColliderArray;
    int32_t m_HumanBoneIndex[kHumanBoneCount];
    float m_HumanBoneMass[kHumanBoneCount];
    int32_t m_ColliderIndex[kHumanBoneCount];
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;
};
} // namespace human

struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<human::Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    math::xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;
};

// The record as the six binary back-ends and JSON store it (class version 3): every allocation goes
// to allocator, null OffsetPtrs get a default target when reading and when writing, and values stay
// as stored. A read constant is checked with ValidateAvatarConstant before anything evaluates it.
template <class TransferFunction>
void TransferAvatarConstant(TransferFunction& transfer, AvatarConstant& constant, const char* name, memory::Allocator& allocator);

// Former names of stored fields; called from the animation module's start (registering twice is harmless).
void RegisterAvatarConstantFieldRenames();

// Whether the kernels may run on the constant: nodes parents first, axes ids, human and hand bone
// indices, collider indices, index and reverse-index arrays inside their skeletons, and poses as
// long as their skeletons. reason (when given) receives the first fault found.
bool ValidateAvatarConstant(const AvatarConstant& constant, const char** reason = nullptr);
} // namespace gaitmor
