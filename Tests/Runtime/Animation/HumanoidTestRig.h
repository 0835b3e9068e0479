#pragma once

#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/MuscleSpace.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"

// A small humanoid for the muscle-space and IK tests: a body node, then one node per human bone.
namespace gaitmor::human::rigtest
{
using math::float3;
using math::xform;

constexpr int kBodyNode = 0;
constexpr int kNodeCount = kHumanBoneCount + 1; // the body node, then one node per human bone
inline int NodeOf(int bone) { return bone + 1; }

// Parent bone of each human bone (-1: the body node), and its offset from the parent.
struct BoneSetup
{
    int parent;
    float3 offset;
};
inline const BoneSetup kRig[kHumanBoneCount] = {
    {-1, {0, 1.0f, 0}},                                                              // hips
    {kHips, {-0.1f, -0.05f, 0}},          {kHips, {0.1f, -0.05f, 0}},                // upper legs
    {kLeftUpperLeg, {0, -0.45f, 0}},      {kRightUpperLeg, {0, -0.45f, 0}},          // lower legs
    {kLeftLowerLeg, {0, -0.45f, 0}},      {kRightLowerLeg, {0, -0.45f, 0}},          // feet
    {kHips, {0, 0.1f, 0}},                {kSpine, {0, 0.15f, 0}},                   // spine, chest
    {kChest, {0, 0.25f, 0}},              {kNeck, {0, 0.1f, 0}},                     // neck, head
    {kChest, {-0.05f, 0.2f, 0}},          {kChest, {0.05f, 0.2f, 0}},                // shoulders
    {kLeftShoulder, {-0.15f, 0, 0}},      {kRightShoulder, {0.15f, 0, 0}},           // upper arms
    {kLeftUpperArm, {-0.3f, 0, 0}},       {kRightUpperArm, {0.3f, 0, 0}},            // lower arms
    {kLeftLowerArm, {-0.25f, 0, 0}},      {kRightLowerArm, {0.25f, 0, 0}},           // hands
    {kLeftFoot, {0, -0.05f, 0.12f}},      {kRightFoot, {0, -0.05f, 0.12f}},          // toes
    {kHead, {-0.03f, 0.05f, 0.08f}},      {kHead, {0.03f, 0.05f, 0.08f}},            // eyes
    {kHead, {0, -0.03f, 0.06f}},                                                     // jaw
};

// A 24-bone humanoid: every bone with its own axes (limits -0.5..0.8, -0.6..0.9, -0.7..1.0, type 0
// unless changed), right to +x, up +y, forward +z.
class Rig
{
public:
    Rig() : m_Allocator(1 << 16)
    {
        skeleton = CreateSkeleton(kNodeCount, kHumanBoneCount, m_Allocator);
        reference = CreateSkeletonPose(kNodeCount, m_Allocator);
        local = CreateSkeletonPose(kNodeCount, m_Allocator);
        global = CreateSkeletonPose(kNodeCount, m_Allocator);
        skeleton->m_Node[kBodyNode].m_ParentId = -1;
        for (int bone = 0; bone < kHumanBoneCount; ++bone)
        {
            Node& node = skeleton->m_Node[NodeOf(bone)];
            node.m_ParentId = kRig[bone].parent < 0 ? kBodyNode : NodeOf(kRig[bone].parent);
            node.m_AxesId = bone;
            Axes& axes = skeleton->m_AxesArray[bone];
            axes = Axes{};
            axes.m_Type = 0;
            axes.m_Limit.m_Min = float3{-0.5f, -0.6f, -0.7f, 0};
            axes.m_Limit.m_Max = float3{0.8f, 0.9f, 1.0f, 0};
            axes.m_Length = 0.1f;
            reference->m_X[NodeOf(bone)] = xform{};
            reference->m_X[NodeOf(bone)].t = kRig[bone].offset;
            human.m_HumanBoneIndex[bone] = NodeOf(bone);
        }
        reference->m_X[kBodyNode] = xform{};
        human.m_Skeleton.Set(skeleton);
        human.m_SkeletonPose.Set(reference);
    }

    Human human;
    Skeleton* skeleton = nullptr;
    SkeletonPose* reference = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;

private:
    memory::ChainedAllocator m_Allocator;
};

} // namespace gaitmor::human::rigtest
