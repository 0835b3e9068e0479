#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/HumanPose.h"
#include "Runtime/Animation/gaitmor/OffsetPtr.h"

// A layer of a controller constant: which state machine it runs and how its result is masked and
// weighted. The mask bits, the binding and the blending-mode codes are the evaluation's; the stored
// forms carry them unchanged.
namespace gaitmor
{
struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;
};

struct alignas(8) SkeletonMask
{
    BlobArray<SkeletonMaskElement> m_Data;
};

struct alignas(8) LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;
};

// The layer's fields inside its "LayerConstant" node; readers fill the record in place and make a
// missing skeleton mask on allocator.
template <class TransferFunction>
void TransferLayerConstant(TransferFunction& transfer, LayerConstant& layer, memory::Allocator* allocator);
} // namespace gaitmor
