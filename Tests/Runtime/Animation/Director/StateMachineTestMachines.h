/*
 * Turns plain lists describing states, transitions, selectors and parameters into the blob
 * constants that the state machine code runs on. A test fills a Machine, and MachineBuilder::Build
 * walks it top down, allocating each record through AllocateArray and Slot and returning the
 * parameter list as a separate value constant. BuildController does this for several machines,
 * binds layers to them by index and creates the default values. Both halves depend on the speed
 * parameter being inserted ahead of the listed ones, because the default for it is written by
 * position.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Animation/gaitmor/BlendTreeWeights.h"
#include "Runtime/Animation/gaitmor/StateMachineStep.h"
#include "Tests/Runtime/Animation/ControllerConstantTestSupport.h"

// State machines for the state machine and controller playable tests, written as plain lists and
// built into a constant. Every state plays clip i (its own index) through a one-leaf tree, so that
// with clips of 1 s normalized times are seconds. Parameter kSpeed (a float) is every state's speed
// modifier and comes first.
namespace state_machine_test
{
using namespace gaitmor;

// One test on a parameter. The parameter is named by its id, the same number as Parameter::id, and
// not by its position in the list.
struct Condition
{
    uint32_t mode = 1;
    uint32_t parameter = 0;
    float threshold = 0.0f;
};

// Used both for a state's own transitions and for the any-state list, and copied field by field
// without checks. The exit time is copied even when hasExitTime is false, so the 0.75 default
// still reaches the constant.
struct Transition
{
    uint32_t destination = 0;
    std::vector<Condition> conditions;
    float duration = 0.0f;
    float offset = 0.0f;
    bool hasExitTime = false;
    float exitTime = 0.75f;
    bool fixedDuration = false;
    int32_t interruptionSource = 0;
    bool orderedInterruption = false;
    bool canTransitionToSelf = false;
};

struct State
{
    std::vector<Transition> transitions;
    float speed = 1.0f;
    // With thresholds: a 1D blend on this float parameter of one leaf per threshold (clips
    // i, i + 1, ... wrapping at clipCount) instead of the one leaf.
    uint32_t blendParameter = 0;
    std::vector<float> thresholds;
    // Read only when thresholds is not empty. Zero is treated as 1, which makes every leaf play
    // clip 0.
    uint32_t clipCount = 0;
};

struct SelectorTransition
{
    uint32_t destination = 0;
    std::vector<Condition> conditions;
};

struct Selector
{
    uint32_t pathId = 0;
    bool entry = true;
    std::vector<SelectorTransition> transitions;
};

// Build adds kSpeed itself, so listing it here as well would put two entries with the same id in
// the value constant.
struct Parameter
{
    uint32_t id = 0;
    uint32_t type = kFloatType;
};

// The position of a state in the list fixes its clip and its ids, so inserting a state in the
// middle shifts both for the ones after it.
struct Machine
{
    std::vector<State> states;
    std::vector<Transition> anyState;
    std::vector<Selector> selectors;
    std::vector<Parameter> parameters;
    uint32_t defaultState = 0;
};

// A power of two, so repeated steps add up without rounding: eight of them make exactly 1.0f.
constexpr float kFrame = 0.125f;
// State i gets this plus i as its name, path and full path id, so state 2 is 1002.
constexpr uint32_t kFirstStateId = 1000;
constexpr uint32_t kSelector = kSelectorDestinationBase;
constexpr uint32_t kSpeed = 11;
constexpr uint32_t kCount = 12;
constexpr uint32_t kFlag = 13;
constexpr uint32_t kJump = 14;

// Adds an index to the per-element callback by counting its calls, so the index matches the
// element's position as long as elements are visited in order. The callback has to initialise the
// element it is handed.
template <class T, class Make>
inline void AllocateArray(BlobArray<T>& array, size_t count, memory::Allocator& allocator, Make&& make)
{
    size_t i = 0;
    AllocateBlobArray(array.m_Count, array.m_Data, count, allocator, [&](T* element) { make(element, i++); });
}

// Constructs the pointer in place before setting it, then returns the new record so that the
// caller can fill it in.
template <class T>
T* Slot(OffsetPtr<T>* element, memory::Allocator& allocator)
{
    new (element) OffsetPtr<T>();
    T* record = CreateBlobSlotRecord<T>(allocator);
    element->Set(record);
    return record;
}

// Leaves the conditions empty, so exit time is the only criterion set. Note the argument order:
// exit time comes before duration, while When takes its conditions in that position.
inline Transition ExitAt(uint32_t destination, float exitTime, float duration = 0.0f)
{
    Transition t;
    t.destination = destination;
    t.hasExitTime = true;
    t.exitTime = exitTime;
    t.duration = duration;
    return t;
}

// Leaves hasExitTime false, so the conditions alone are the criteria set.
inline Transition When(uint32_t destination, std::vector<Condition> conditions, float duration = 0.0f)
{
    Transition t;
    t.destination = destination;
    t.conditions = std::move(conditions);
    t.duration = duration;
    return t;
}

// Holds no state between builds apart from the allocator, so one builder can build several
// machines.
class MachineBuilder
{
public:
    explicit MachineBuilder(memory::Allocator& allocator) : m_Allocator(allocator) {}

    // The machine's constant and its parameters' value constant, on the allocator.
    StateMachineConstant* Build(const Machine& machine, ValueArrayConstant*& values)
    {
        StateMachineConstant* constant = CreateBlobSlotRecord<StateMachineConstant>(m_Allocator);
        constant->m_MotionSetCount = 1;
        constant->m_DefaultState = machine.defaultState;
        const size_t stateCount = machine.states.size();
        AllocateArray(constant->m_StateConstantArray, stateCount, m_Allocator, [&](OffsetPtr<StateConstant>* slot, size_t i) {
            StateConstant* state = Slot(slot, m_Allocator);
            state->m_NameID = state->m_PathID = state->m_FullPathID = kFirstStateId + uint32_t(i);
            state->m_Speed = machine.states[i].speed;
            state->m_SpeedParamID = kSpeed;
            state->m_Loop = true;
            // With a single motion set there is one index, and it selects the only tree, allocated
            // just below.
            AllocateArray(state->m_BlendTreeConstantIndexArray, 1, m_Allocator, [](int32_t* index, size_t) { *index = 0; });
            const State& from = machine.states[i];
            const size_t leaves = from.thresholds.size();
            AllocateArray(state->m_BlendTreeConstantArray, 1, m_Allocator, [&](OffsetPtr<BlendTreeConstant>* treeSlot, size_t) {
                BlendTreeConstant* tree = Slot(treeSlot, m_Allocator);
                // A blend needs a root in front of its leaves: three thresholds give four nodes,
                // with the root at 0 and the leaves at 1 to 3. Without thresholds the single node
                // is itself the leaf.
                AllocateArray(tree->m_NodeArray, leaves == 0 ? 1 : leaves + 1, m_Allocator, [&](OffsetPtr<BlendTreeNodeConstant>* nodeSlot, size_t n) {
                    BlendTreeNodeConstant* node = Slot(nodeSlot, m_Allocator);
                    node->m_Duration = 1.0f;
                    // Leaf n plays clip (i + n - 1) modulo clipCount. State 2 with three
                    // thresholds and clipCount 3 plays clips 2, 0 and 1.
                    if (leaves == 0)
                        node->m_ClipID = uint32_t(i);
                    else if (n != 0)
                        node->m_ClipID = uint32_t((i + n - 1) % std::max<uint32_t>(from.clipCount, 1));
                    else
                    {
                        node->m_BlendType = kBlend1D;
                        node->m_BlendEventID = from.blendParameter;
                        // Child k is node k + 1 because the root occupies node 0. Thresholds are
                        // stored in the same order, so threshold k belongs to child k.
                        AllocateArray(node->m_ChildIndices, leaves, m_Allocator, [](uint32_t* child, size_t k) { *child = uint32_t(k + 1); });
                        auto* data = CreateBlobSlotRecord<Blend1dDataConstant>(m_Allocator);
                        AllocateArray(data->m_ChildThresholdArray, leaves, m_Allocator, [&](float* t, size_t k) { *t = from.thresholds[k]; });
                        node->m_Blend1dData.Set(data);
                    }
                });
            });
            Transitions(state->m_TransitionConstantArray, machine.states[i].transitions);
        });
        Transitions(constant->m_AnyStateTransitionConstantArray, machine.anyState);
        AllocateArray(constant->m_SelectorStateConstantArray, machine.selectors.size(), m_Allocator,
                      [&](OffsetPtr<SelectorStateConstant>* slot, size_t i) {
                          const Selector& from = machine.selectors[i];
                          SelectorStateConstant* selector = Slot(slot, m_Allocator);
                          selector->m_FullPathID = from.pathId;
                          selector->m_IsEntry = from.entry;
                          AllocateArray(selector->m_TransitionConstantArray, from.transitions.size(), m_Allocator,
                                        [&](OffsetPtr<SelectorTransitionConstant>* tSlot, size_t k) {
                                            SelectorTransitionConstant* t = Slot(tSlot, m_Allocator);
                                            t->m_Destination = from.transitions[k].destination;
                                            // The selector transition keeps its count and array
                                            // pointer as two separate fields, so the conditions
                                            // are built in a local array first and both parts are
                                            // then handed over. The records live on the allocator
                                            // and outlast the local.
                                            BlobArray<OffsetPtr<ConditionConstant>> conditions;
                                            Conditions(conditions, from.transitions[k].conditions);
                                            t->m_ConditionConstantCount = conditions.m_Count;
                                            t->m_ConditionConstantArray.Set(conditions.m_Data.Get());
                                        });
                      });

        // Parameters: the speed modifier first, then the machine's own.
        std::vector<Parameter> parameters = machine.parameters;
        // Being first gives the speed modifier float index 0, which BuildController relies on when
        // it writes the default.
        parameters.insert(parameters.begin(), Parameter{kSpeed, kFloatType});
        values = CreateBlobSlotRecord<ValueArrayConstant>(m_Allocator);
        // Next free index for each type, indexed by the type value, which therefore has to be
        // below 16.
        uint32_t perType[16] = {};
        AllocateArray(values->m_ValueArray, parameters.size(), m_Allocator, [&](ValueConstant* value, size_t i) {
            new (value) ValueConstant();
            value->m_ID = parameters[i].id;
            value->m_Type = parameters[i].type;
            // Triggers share the bool counter: a bool followed by a trigger get indices 0 and 1,
            // while the first float still gets 0.
            const uint32_t kind = parameters[i].type == kTriggerType ? kBoolType : parameters[i].type;
            value->m_Index = perType[kind]++;
        });
        return constant;
    }

private:
    void Conditions(BlobArray<OffsetPtr<ConditionConstant>>& array, const std::vector<Condition>& conditions)
    {
        AllocateArray(array, conditions.size(), m_Allocator, [&](OffsetPtr<ConditionConstant>* slot, size_t i) {
            ConditionConstant* c = Slot(slot, m_Allocator);
            c->m_ConditionMode = conditions[i].mode;
            c->m_EventID = conditions[i].parameter;
            c->m_EventThreshold = conditions[i].threshold;
        });
    }
    // Serves states and the any-state list alike, keeping the order in which the test lists the
    // transitions.
    void Transitions(BlobArray<OffsetPtr<TransitionConstant>>& array, const std::vector<Transition>& transitions)
    {
        AllocateArray(array, transitions.size(), m_Allocator, [&](OffsetPtr<TransitionConstant>* slot, size_t i) {
            const Transition& from = transitions[i];
            TransitionConstant* t = Slot(slot, m_Allocator);
            t->m_DestinationState = from.destination;
            t->m_TransitionDuration = from.duration;
            t->m_TransitionOffset = from.offset;
            t->m_HasExitTime = from.hasExitTime;
            t->m_ExitTime = from.exitTime;
            t->m_HasFixedDuration = from.fixedDuration;
            t->m_InterruptionSource = from.interruptionSource;
            t->m_OrderedInterruption = from.orderedInterruption;
            t->m_CanTransitionToSelf = from.canTransitionToSelf;
            Conditions(t->m_ConditionConstantArray, from.conditions);
        });
    }

    // Held by reference, so the allocator has to outlive the builder.
    memory::Allocator& m_Allocator;
};

// The machine field is an index into the list given to BuildController; several layers may name
// the same one.
struct LayerSpec
{
    uint32_t machine = 0;
    float defaultWeight = 1.0f;
    int32_t blendingMode = 0;
};

// A controller constant of these machines and layers; the parameters are the first machine's,
// kSpeed defaulting to 1.
inline ControllerConstant* BuildController(const std::vector<Machine>& machines, const std::vector<LayerSpec>& layers,
                                           memory::Allocator& allocator)
{
    ControllerConstant* constant = CreateEmptyControllerConstant(allocator);
    controller_test::AddRecords(constant->m_LayerCount, constant->m_LayerArray, uint32_t(layers.size()), allocator);
    for (size_t i = 0; i < layers.size(); ++i)
    {
        LayerConstant& layer = *constant->m_LayerArray[i];
        layer.m_StateMachineIndex = layers[i].machine;
        layer.m_DefaultWeight = layers[i].defaultWeight;
        layer.m_LayerBlendingMode = layers[i].blendingMode;
        layer.m_SkeletonMask.Set(CreateBlobTarget<SkeletonMask>(allocator));
    }
    controller_test::AddRecords(constant->m_StateMachineArray, uint32_t(machines.size()), allocator);
    // Set while building machine 0 and dereferenced after the loop, so the list of machines must
    // not be empty.
    ValueArrayConstant* values = nullptr;
    for (size_t i = 0; i < machines.size(); ++i)
    {
        // Only the values of machine 0 are attached to the controller, so a parameter that a later
        // machine uses has to be listed in the first machine too.
        ValueArrayConstant* own = nullptr;
        // AddRecords has already put a record in this slot. It is released before the pointer is
        // replaced by the built machine, since nothing would refer to it afterwards.
        allocator.Deallocate(constant->m_StateMachineArray[i].Get());
        constant->m_StateMachineArray[i].Set(MachineBuilder(allocator).Build(machines[i], own));
        if (i == 0)
            values = own;
    }
    constant->m_Values.Set(values);
    ValueArray* defaults = CreateValueArray(*values, allocator);
    // Index 0 is right only because Build puts kSpeed ahead of every other float. Each state names
    // it as its speed parameter, so this default of 1 leaves State::speed unscaled.
    defaults->m_FloatValues[0] = 1.0f; // kSpeed
    constant->m_DefaultValues.Set(defaults);
    return constant;
}
} // namespace state_machine_test
