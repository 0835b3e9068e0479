#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/OffsetPtr.h"
#include "Runtime/Foundation/Math/Vector2.h"

// The blend trees a state plays: an array of nodes, each a leaf clip or a 1D, 2D or direct blend of
// its children. Blend-type codes and the 2D helper arrays are the evaluation's; stored as given.
namespace gaitmor
{
constexpr uint32_t kNoBlendEvent = 0xFFFFFFFFu;
constexpr uint32_t kNoClip = 0xFFFFFFFFu;

struct alignas(8) Blend1dDataConstant
{
    BlobArray<float> m_ChildThresholdArray;
};

struct alignas(8) MotionNeighborList
{
    BlobArray<uint32_t> m_NeighborArray;
};

struct alignas(8) Blend2dDataConstant
{
    BlobArray<Vector2f> m_ChildPositionArray;
    BlobArray<float> m_ChildMagnitudeArray;
    BlobArray<Vector2f> m_ChildPairVectorArray;
    BlobArray<float> m_ChildPairAvgMagInvArray;
    BlobArray<MotionNeighborList> m_ChildNeighborListArray;
};

struct alignas(8) BlendDirectDataConstant
{
    BlobArray<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;
};

struct alignas(8) BlendTreeNodeConstant
{
    static constexpr int kVersion = 2;
    uint32_t m_BlendType = 0;
    uint32_t m_BlendEventID = kNoBlendEvent;
    uint32_t m_BlendEventYID = kNoBlendEvent;
    BlobArray<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = kNoClip;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;
};

struct alignas(8) BlendTreeConstant
{
    BlobArray<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
};

// The tree's fields inside its "BlendTreeConstant" node; every node gets a record of its own.
template <class TransferFunction>
void TransferBlendTreeConstant(TransferFunction& transfer, BlendTreeConstant& tree, memory::Allocator* allocator);

// Frees a tree built at run time record by record: per node its child indices, 1D, direct and 2D
// data (every neighbour list's array with them) and the node, then the node array and the tree;
// null pointers are skipped.
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator);
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator);
} // namespace gaitmor
