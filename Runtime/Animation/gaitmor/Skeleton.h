#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/HumanPose.h"
#include "Runtime/Animation/gaitmor/OffsetPtr.h"
#include "Runtime/Animation/gaitmor/XformKernels.h"

// A transform hierarchy and its poses, as blob records. Nodes are stored parents first (every
// parent index below its node's, node 0 the root): the pose kernels rely on it without checking.
namespace gaitmor
{
struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;
};

// A default limit has its minimum above its maximum (no limit set).
struct alignas(16) Limit
{
    math::float3 m_Min{1.0f, 1.0f, 1.0f, 1.0f};
    math::float3 m_Max{-1.0f, -1.0f, -1.0f, -1.0f};
};

struct alignas(16) Axes
{
    static constexpr uint32_t kDefaultType = 3;
    math::float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    math::float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};
    math::float3 m_Sgn{1.0f, 1.0f, 1.0f, 1.0f};
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = kDefaultType;
};

// m_NodeCount is the one count of m_Node and m_ID.
struct alignas(8) Skeleton
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;
};

// One element per skeleton node: local or global transforms, or their affine matrices.
template <class T>
struct alignas(8) SkeletonPoseT
{
    uint32_t m_Count = 0;
    OffsetPtr<T> m_X;
};
using SkeletonPose = SkeletonPoseT<math::xform>;
using AffinePose = SkeletonPoseT<math::affineX>;

// Headers aligned to 8, transform arrays to 16, node and id arrays to 4. Null when the allocator fails
// (nothing is left allocated then).
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator);
// destination was created with the source's counts.
void CopySkeleton(const Skeleton& source, Skeleton& destination);

// The first node with that id, else -1.
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id);
// out[i] = the node of b with a's i-th id, or -1; out holds a's node count.
int32_t* BuildSkeletonIndexMap(int32_t* out, const Skeleton& a, const Skeleton& b);
// out[j] = -1 for b's nodes, then out[map[i]] = i for a's mapped nodes (a later i wins).
int32_t* BuildReverseIndexMap(int32_t* out, const int32_t* map, const Skeleton& a, const Skeleton& b);
} // namespace gaitmor
