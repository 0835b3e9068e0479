/*
 * Builds avatar constants in memory, so that tests need no asset data. The generic one is a plain
 * chain of nodes; the humanoid one starts from such a chain, replaces its parents and poses by
 * those of the rig, and adds a human skeleton with index maps in both directions. Every part comes
 * from the caller's allocator and is not freed here, so a constant is valid only as long as that
 * allocator's memory.
 */
#pragma once

#include <cstdint>
#include <new>

#include "Runtime/Animation/gaitmor/AvatarConstant.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Tests/Runtime/Animation/HumanoidTestRig.h"

// Avatar constants for the avatar asset and frame-step tests, built on the caller's allocator: a
// generic chain and the small humanoid of HumanoidTestRig.h under one extra avatar root node.
namespace avatar_test
{
using gaitmor::AvatarConstant;
using gaitmor::math::xform;

constexpr uint32_t kFirstNodeId = 100;

// The object is constructed in place with its default values, which remain in every field the
// builders do not set.
inline AvatarConstant* NewConstant(gaitmor::memory::Allocator& allocator)
{
    return new (allocator.Allocate(sizeof(AvatarConstant), alignof(AvatarConstant))) AvatarConstant();
}

// nodeCount nodes in a chain (ids 100, 101 ...), node i at (0, i, 0) in both poses.
inline AvatarConstant* MakeGenericConstant(gaitmor::memory::Allocator& allocator, uint32_t nodeCount)
{
    AvatarConstant* c = NewConstant(allocator);
    gaitmor::Skeleton* skeleton = gaitmor::CreateSkeleton(nodeCount, 0, allocator);
    gaitmor::SkeletonPose* pose = gaitmor::CreateSkeletonPose(nodeCount, allocator);
    gaitmor::SkeletonPose* defaults = gaitmor::CreateSkeletonPose(nodeCount, allocator);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        // Node 0 gets parent -1 and so is the root. Each other node has the one before it as
        // parent, which keeps parents ahead of their children.
        skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
        skeleton->m_ID[i] = kFirstNodeId + i;
        pose->m_X[i].t = gaitmor::math::float3{0.0f, float(i), 0.0f, 0.0f};
        defaults->m_X[i] = pose->m_X[i];
    }
    c->m_AvatarSkeleton.Set(skeleton);
    c->m_AvatarSkeletonPose.Set(pose);
    c->m_DefaultPose.Set(defaults);
    return c;
}

// Avatar node 0 is the avatar's root; human node j (the rig's node j) is avatar node j + 1.
inline int AvatarNodeOfHumanNode(int humanNode) { return humanNode + 1; }
constexpr uint32_t kHumanoidAvatarNodes = gaitmor::human::rigtest::kNodeCount + 1;

inline AvatarConstant* MakeHumanoidConstant(gaitmor::memory::Allocator& allocator)
{
    using namespace gaitmor;
    using namespace gaitmor::human::rigtest;
    // Taken from the chain are the ids, 100 and up, and the allocated arrays. Parents and poses
    // are overwritten below.
    AvatarConstant* c = MakeGenericConstant(allocator, kHumanoidAvatarNodes);
    human::Human* human = new (allocator.Allocate(sizeof(human::Human), alignof(human::Human))) human::Human();
    Skeleton* skeleton = CreateSkeleton(kNodeCount, human::kHumanBoneCount, allocator);
    SkeletonPose* reference = CreateSkeletonPose(kNodeCount, allocator);
    Skeleton* avatar = c->m_AvatarSkeleton.Get();
    // The body node belongs to no bone, so the loop over the bones does not reach it and it is set
    // up here as the root of the human skeleton.
    skeleton->m_Node[kBodyNode].m_ParentId = -1;
    // A node has the same id in both skeletons: human node 2 gets 100 + 3 = 103, which is the id
    // of avatar node 3.
    skeleton->m_ID[kBodyNode] = kFirstNodeId + uint32_t(AvatarNodeOfHumanNode(kBodyNode));
    for (int bone = 0; bone < human::kHumanBoneCount; ++bone)
    {
        const int node = NodeOf(bone);
        // A bone without a parent bone hangs from the body node.
        const int parent = kRig[bone].parent < 0 ? kBodyNode : NodeOf(kRig[bone].parent);
        skeleton->m_Node[node].m_ParentId = parent;
        // One set of axes per bone, found by the bone's number and not by the node's.
        skeleton->m_Node[node].m_AxesId = bone;
        skeleton->m_ID[node] = kFirstNodeId + uint32_t(AvatarNodeOfHumanNode(node));
        Axes& axes = skeleton->m_AxesArray[bone];
        axes = Axes{};
        axes.m_Type = 0;
        // All six limits differ in size, so mixing up two axes, or minimum and maximum, changes a
        // result.
        axes.m_Limit.m_Min = math::float3{-0.5f, -0.6f, -0.7f, 0};
        axes.m_Limit.m_Max = math::float3{0.8f, 0.9f, 1.0f, 0};
        axes.m_Length = 0.1f;
        reference->m_X[node].t = kRig[bone].offset;
        human->m_HumanBoneIndex[bone] = node;
        avatar->m_Node[AvatarNodeOfHumanNode(node)].m_ParentId = AvatarNodeOfHumanNode(parent);
    }
    avatar->m_Node[AvatarNodeOfHumanNode(kBodyNode)].m_ParentId = 0;
    for (uint32_t i = 0; i < kHumanoidAvatarNodes; ++i)
    {
        // Avatar node 0 gives -1: it has no node in the rig and takes a default transform. Avatar
        // node 1 takes the pose of human node 0.
        const int humanNode = int(i) - 1;
        c->m_AvatarSkeletonPose->m_X[i] = humanNode >= 0 ? reference->m_X[humanNode] : xform{};
        c->m_DefaultPose->m_X[i] = c->m_AvatarSkeletonPose->m_X[i];
    }
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(reference);
    c->m_Human.Set(human);
    auto* index = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * kNodeCount, alignof(int32_t)));
    // This map must be filled before the reverse one, which reads it. Its entry j is j + 1.
    BuildSkeletonIndexMap(index, *skeleton, *avatar);
    c->m_HumanSkeletonIndexCount = kNodeCount;
    c->m_HumanSkeletonIndexArray.Set(index);
    // One entry per avatar node, so it is one longer than the forward map because of the extra
    // root.
    auto* reverse = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * kHumanoidAvatarNodes, alignof(int32_t)));
    BuildReverseIndexMap(reverse, index, *skeleton, *avatar);
    c->m_HumanSkeletonReverseIndexCount = kHumanoidAvatarNodes;
    c->m_HumanSkeletonReverseIndexArray.Set(reverse);
    return c;
}
} // namespace avatar_test
