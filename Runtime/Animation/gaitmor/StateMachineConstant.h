#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/BlendTreeConstant.h"
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/OffsetPtr.h"

// A state machine of a controller constant: states with their transitions and blend trees, the
// transitions from any state and the entry and exit selectors. Ids are name hashes; condition modes,
// interruption sources and destination encodings are the evaluation's, carried unchanged.
namespace gaitmor
{
struct ConditionConstant
{
    static constexpr uint32_t kDefaultMode = 1;
    uint32_t m_ConditionMode = kDefaultMode;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;
};

struct alignas(8) TransitionConstant
{
    static constexpr float kDefaultExitTime = 0.9f;
    BlobArray<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = kDefaultExitTime;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = 0;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;
};

// The condition count directly follows the destination: 16 bytes.
struct alignas(8) SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
};

struct alignas(8) SelectorStateConstant
{
    BlobArray<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;
};

// Only states stored before blend-tree leaves held clip indices carry these.
struct alignas(8) LeafInfoConstant
{
    BlobArray<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;
};

struct alignas(8) StateConstant
{
    static constexpr int kVersion = 3;
    BlobArray<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    BlobArray<int32_t> m_BlendTreeConstantIndexArray;
    BlobArray<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;
};

struct alignas(8) StateMachineConstant
{
    BlobArray<OffsetPtr<StateConstant>> m_StateConstantArray;
    BlobArray<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    BlobArray<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;
};

// The state machine's fields inside its "StateMachineConstant" node; every state, transition,
// condition and selector gets a record of its own.
template <class TransferFunction>
void TransferStateMachineConstant(TransferFunction& transfer, StateMachineConstant& machine, memory::Allocator* allocator);

// Frees a record built at run time: a state's transitions, blend trees and their arrays; a state
// machine's states, any-state transitions, selectors and their arrays; then the record. Null does
// nothing.
void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator);
void DestroyStateMachineConstant(StateMachineConstant* machine, memory::Allocator& allocator);
} // namespace gaitmor
