#pragma once

#include <cstdint>

#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/LayerConstant.h"
#include "Runtime/Animation/gaitmor/OffsetPtr.h"
#include "Runtime/Animation/gaitmor/StateMachineConstant.h"
#include "Runtime/Animation/gaitmor/ValueArray.h"

// The evaluation-ready form of an animator controller: layers, the state machines they run (shared
// by index), the parameters and their defaults, all carved from the controller's ChainedAllocator
// and released with it in one step.
namespace gaitmor
{
struct alignas(8) ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    BlobArray<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
};

// A constant with empty arrays and null references on allocator, or null.
ControllerConstant* CreateEmptyControllerConstant(memory::Allocator& allocator);

// "m_ControllerSize" (the constant's byte size when it was built: a hint for one reservation, never
// checked), then "m_Controller". A controller without a constant gets an empty one after reserving
// the stored size (capped by the data left); one that has a constant is read into in place, every
// array on fresh storage. The remapper visits nothing: the constant holds no object references.
template <class TransferFunction>
void TransferControllerConstant(TransferFunction& transfer, ControllerConstant*& constant, uint32_t& size,
                                memory::ChainedAllocator& allocator);

// Whether every slot of every record array holds a record, every pointer the readers make is set and
// every array's storage is null exactly when its count is 0: what a reader of the constant trusts.
bool IsCompleteControllerConstant(const ControllerConstant& constant);

// Frees, one record and array at a time through allocator, a constant built at run time with one
// layer, one state machine and one state (default values as one block); null does nothing.
void DestroyGeneratedControllerConstant(ControllerConstant* constant, memory::Allocator& allocator);

// The constant's former field names, for the converting reader.
void RegisterControllerConstantFieldRenames();
} // namespace gaitmor
