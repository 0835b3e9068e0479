#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/ControllerConstant.h"
#include "Runtime/Animation/gaitmor/MemoryBlobs.h"
#include "Runtime/Animation/gaitmor/StateMachineStep.h"

// The three run-time records of one controller instance beside its shared constant: the memory
// (what persists and may be compacted), the workspace (scratch reused every frame) and the input
// (the playback speed and one state request per layer). Created in that order on every bind.
namespace gaitmor
{
struct alignas(8) ControllerInput
{
    float speed = 1.0f;
    void* reserved[2] = {}; // zero; the evaluation does not read them
    StateRequest* stateRequests = nullptr;
};

struct alignas(8) ControllerWorkspace
{
    StateMachineScratch** stateMachineScratches = nullptr;
    StateMachineStepOutput** stateMachineOutputs = nullptr;
    uint8_t* consumedTriggers = nullptr; // one byte per bool or trigger parameter
    int32_t stateMachineCount = 0;
    float* motionSetWeights = nullptr; // for the machine with the most motion sets
    uint32_t consumedTriggerCount = 0;
};

// The constant's layer weights from their defaults, its default parameter values and one memory per
// state machine. Null when an allocation fails (what was made is freed).
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);
ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator);

// The bool values a parameter of type bool or trigger takes: the consumed-trigger byte count.
uint32_t CountTriggerBytes(const ControllerConstant& constant);
} // namespace gaitmor
