#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/gaitmor/ValueArray.h"

class BlobWriter;

// What changes while one animator plays: the state of each state machine, of the controller, and the
// avatar's root and feet tracking. Each record and everything it points to can be compacted into one
// relocatable block (WriteMemoryBlob, CompactMemoryBlob) and used in place there.
namespace gaitmor
{
// Bits of StateMachineMemory::m_TransitionType.
enum TransitionTypeBits : uint32_t
{
    kTransitionBit = 1,
    kTransitionPassedEntryBit = 2,
    kTransitionPassedExitBit = 4,
};

struct alignas(8) StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1; // -1: the any-state list
    uint32_t m_TransitionType = kTransitionBit;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;
};

struct alignas(8) ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    // 0 new, 1 the first evaluation with a time step, 2 after it.
    uint32_t m_FirstEval = 0;
    bool m_InPlayback = false;
};

struct alignas(16) AvatarMemory
{
    math::xform m_AvatarX;
    math::xform m_LeftFootX;
    math::xform m_RightFootX;
    math::float3 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
};

// The record's own bytes in blob form (each field at its alignment; nothing it points to).
size_t BlobSize(const ValueArray& record);
size_t BlobSize(const StateMachineMemory& record);
size_t BlobSize(const ControllerMemory& record);
size_t BlobSize(const AvatarMemory& record);

// The record, then what it points to depth first in field order, each block at its alignment with
// zero bytes between; the writer must be for the running platform.
void WriteMemoryBlob(BlobWriter& writer, const ValueArray& record);
void WriteMemoryBlob(BlobWriter& writer, const StateMachineMemory& record);
void WriteMemoryBlob(BlobWriter& writer, const ControllerMemory& record);
void WriteMemoryBlob(BlobWriter& writer, const AvatarMemory& record);

// The record written into one 16-aligned block of the allocator, answered as the record at its new
// place (free it with one Deallocate); size (when given) receives the block's length. Null when the
// allocator fails.
template <class Record>
Record* CompactMemoryBlob(const Record& record, memory::Allocator& allocator, size_t* size = nullptr);
} // namespace gaitmor
