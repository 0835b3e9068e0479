/*
 * Builds and frees the three run-time companions of a controller constant: the memory with its
 * current values and weights, the scratch workspace, and the input with one state request per
 * layer. The constant itself is only read. Each creator returns either a finished object or null,
 * and on failure hands the partly built object to its matching destroyer. The destroyers therefore
 * have to cope with half-filled objects, which works because slot arrays start zeroed and pointers
 * are stored as soon as they are obtained. Create and destroy must be given the same allocator.
 */
#include "Runtime/Animation/gaitmor/ControllerWorkspace.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Animation/gaitmor/ValueArray.h"

namespace gaitmor
{
namespace
{
// Null means either a count of 0 or a failed allocation, so callers test the count before treating
// null as an error. No constructor runs: use it only for types whose all-zero bytes are a valid
// start.
template <class T>
T* AllocateZeroed(size_t count, memory::Allocator& allocator, size_t alignment = alignof(T))
{
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(T) * count, alignment);
    if (block != nullptr)
        std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}

// Value-initialises the record, so a destroyer called early sees the type's own defaults rather
// than raw memory.
template <class T>
T* NewRecord(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(T), alignof(T));
    return block != nullptr ? new (block) T() : nullptr;
}

// The index must be below the array's size; an empty slot gives null, which callers have to
// handle.
const StateMachineConstant* Machine(const ControllerConstant& constant, uint32_t index)
{
    return constant.m_StateMachineArray[index].Get();
}
} // namespace

// Bools and triggers are counted together: parameters of type float, bool, trigger and int give 2.
// CreateControllerWorkspace sizes consumedTriggers with this, one byte per counted parameter.
uint32_t CountTriggerBytes(const ControllerConstant& constant)
{
    const ValueArrayConstant* values = constant.m_Values.Get();
    if (values == nullptr)
        return 0;
    uint32_t count = 0;
    for (const ValueConstant& value : values->m_ValueArray)
        if (value.m_Type == kBoolType || value.m_Type == kTriggerType)
            ++count;
    return count;
}

// Allocates the flat arrays first and checks them together, then fills in weights and per-machine
// memory. Unlike the workspace, an empty state machine slot makes the whole creation fail.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerMemory* memory = NewRecord<ControllerMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    memory->m_LayerCount = constant.m_LayerCount;
    memory->m_StateMachineCount = constant.m_StateMachineArray.size();
    bool complete = true;
    if (memory->m_StateMachineCount != 0)
    {
        // The machine count is already set at this point, so if this allocation fails the
        // destroyer meets a nonzero count with a null array and tests for that.
        auto* slots = AllocateZeroed<OffsetPtr<StateMachineMemory>>(memory->m_StateMachineCount, allocator, 8);
        memory->m_StateMachineMemory.Set(slots);
        complete = slots != nullptr;
    }
    if (memory->m_LayerCount != 0)
    {
        float* weights = AllocateZeroed<float>(memory->m_LayerCount, allocator);
        memory->m_LayerWeights.Set(weights);
        complete = complete && weights != nullptr;
    }
    if (const ValueArrayConstant* values = constant.m_Values.Get())
    {
        ValueArray* array = CreateValueArray(*values, allocator);
        memory->m_Values.Set(array);
        complete = complete && array != nullptr;
        // Without stored defaults the array keeps the contents CreateValueArray gave it.
        if (array != nullptr && constant.m_DefaultValues.Get() != nullptr)
            CopyValueArray(*constant.m_DefaultValues, *array);
    }
    // This check must stay ahead of the loops below, which index the weights and slots without
    // testing them.
    if (!complete)
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    for (uint32_t i = 0; i < memory->m_LayerCount; ++i)
    {
        const LayerConstant* layer = constant.m_LayerArray[i].Get();
        memory->m_LayerWeights[i] = layer != nullptr ? layer->m_DefaultWeight : 0.0f;
    }
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
    {
        const StateMachineConstant* machine = Machine(constant, i);
        StateMachineMemory* machineMemory = machine != nullptr ? CreateStateMachineMemory(*machine, allocator) : nullptr;
        if (machineMemory == nullptr)
        {
            DestroyControllerMemory(memory, allocator);
            return nullptr;
        }
        // Stored at once so that a later failure can find it: if the third of three machines
        // fails, the first two are freed through their slots and the third slot is still zero.
        memory->m_StateMachineMemory[i].Set(machineMemory);
    }
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // Each machine's memory goes before the slot array, the only way to reach it.
    if (OffsetPtr<StateMachineMemory>* slots = memory->m_StateMachineMemory.Get())
        for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
            DestroyStateMachineMemory(slots[i].Get(), allocator);
    DestroyValueArray(memory->m_Values.Get(), allocator);
    allocator.Deallocate(memory->m_LayerWeights.Get());
    allocator.Deallocate(memory->m_StateMachineMemory.Get());
    memory->~ControllerMemory();
    allocator.Deallocate(memory);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerWorkspace* workspace = NewRecord<ControllerWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t machines = constant.m_StateMachineArray.size();
    bool complete = true;
    if (machines != 0)
    {
        workspace->stateMachineOutputs = AllocateZeroed<StateMachineStepOutput*>(machines, allocator, 8);
        workspace->stateMachineScratches = AllocateZeroed<StateMachineScratch*>(machines, allocator, 8);
        complete = workspace->stateMachineOutputs != nullptr && workspace->stateMachineScratches != nullptr;
        // The count becomes nonzero only when both arrays exist, because the destroyer indexes
        // both up to it. If just one was obtained, the loop there is skipped and that array is
        // still freed.
        workspace->stateMachineCount = complete ? int32_t(machines) : 0;
    }
    // The machines share one weight buffer, sized for the most demanding of them: motion set
    // counts of 4, 9 and 2 give 9 floats. Its contents therefore belong to one machine at a time.
    uint32_t widest = 0;
    for (uint32_t i = 0; i < machines; ++i)
        if (const StateMachineConstant* machine = Machine(constant, i))
            widest = std::max(widest, MotionSetCount(*machine));
    if (widest != 0)
    {
        workspace->motionSetWeights = AllocateZeroed<float>(widest, allocator);
        complete = complete && workspace->motionSetWeights != nullptr;
    }
    // Stops at the first failure, leaving later entries null from the zero fill. An empty machine
    // slot is not a failure here; its output and scratch simply stay null.
    for (uint32_t i = 0; complete && i < machines; ++i)
    {
        const StateMachineConstant* machine = Machine(constant, i);
        if (machine == nullptr)
            continue;
        workspace->stateMachineOutputs[i] = CreateStateMachineOutput(allocator);
        workspace->stateMachineScratches[i] = CreateStateMachineScratch(*machine, LargestBlendTreeNodeCount(*machine), allocator);
        complete = workspace->stateMachineOutputs[i] != nullptr && workspace->stateMachineScratches[i] != nullptr;
    }
    workspace->consumedTriggerCount = CountTriggerBytes(constant);
    if (complete && workspace->consumedTriggerCount != 0)
    {
        workspace->consumedTriggers = AllocateZeroed<uint8_t>(workspace->consumedTriggerCount, allocator, 1);
        complete = workspace->consumedTriggers != nullptr;
    }
    if (!complete)
    {
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

// Accepts a workspace at any stage of construction, so entries that were never filled are passed
// on as null. The per-machine objects go before the two arrays that lead to them.
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (int32_t i = 0; i < workspace->stateMachineCount; ++i)
    {
        DestroyStateMachineOutput(workspace->stateMachineOutputs[i], allocator);
        DestroyStateMachineScratch(workspace->stateMachineScratches[i], allocator);
    }
    allocator.Deallocate(workspace->motionSetWeights);
    allocator.Deallocate(workspace->consumedTriggers);
    allocator.Deallocate(workspace->stateMachineScratches);
    allocator.Deallocate(workspace->stateMachineOutputs);
    workspace->~ControllerWorkspace();
    allocator.Deallocate(workspace);
}

// Makes one request per layer, indexed like the layers; with no layers, no array is allocated.
ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerInput* input = NewRecord<ControllerInput>(allocator);
    if (input == nullptr)
        return nullptr;
    if (constant.m_LayerCount != 0)
    {
        void* block = allocator.Allocate(sizeof(StateRequest) * constant.m_LayerCount, alignof(StateRequest));
        if (block == nullptr)
        {
            DestroyControllerInput(input, allocator);
            return nullptr;
        }
        input->stateRequests = static_cast<StateRequest*>(block);
        // The block is raw memory, and the requests are constructed in place so that they start
        // from StateRequest's own defaults, not from zero bytes.
        for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
            new (input->stateRequests + i) StateRequest();
    }
    return input;
}

// The requests are released as one block without running their destructors, so StateRequest must
// not come to own anything.
void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    allocator.Deallocate(input->stateRequests);
    input->~ControllerInput();
    allocator.Deallocate(input);
}
} // namespace gaitmor
