/*
 * Advances one layer's state machine by a frame: it moves the playing states' normalized time,
 * weighs their blend tree clips, starts, interrupts and finishes transitions, and writes weights,
 * clips and message masks into the playable graph. StepStateMachine builds a Step around the
 * caller's constant, input, output, memory and scratch and runs its stages in a fixed order, since
 * later stages read what earlier ones left in it. Memory carries the machine from one step to the
 * next, while scratch holds caches and work buffers. A finished transition hands its state indices
 * over at once but its mixer ports only at the start of the next step. The rest creates and frees
 * these records and measures the constant to size them.
 */
#include "Runtime/Animation/gaitmor/StateMachineStep.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/Objects/HierarchyPrefetch.h"

namespace gaitmor
{
namespace
{
// Real duration of a state that stands still. Dividing by it gives 0, so time offsets and
// normalized progress vanish, but multiplying 0 by it would give NaN, hence the isinf tests
// further down.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Passes of the transition search by interruption source (a running transition's); 0 beyond 4.
constexpr int kPassesBySource[] = {0, 2, 2, 3, 3};
// Pass 0 scans the any-state list and pass 1 the current state's own list, as PassList lays out
// when no transition is active.
constexpr int kPassesWithoutTransition = 2;

// These values index kPassesBySource and select the lists in PassList and GetOwnListPass; the
// three have to be changed together.
enum InterruptionSource : int32_t
{
    kInterruptNone = 0,
    kInterruptSource = 1,
    kInterruptDestination = 2,
    kInterruptSourceThenDestination = 3,
    kInterruptDestinationThenSource = 4,
};

// Values as stored in ConditionConstant::m_ConditionMode. There is no mode 5; a condition with an
// unlisted mode fails in CheckCondition.
enum ConditionMode : uint32_t
{
    kIf = 1,
    kIfNot = 2,
    kGreater = 3,
    kLess = 4,
    kEquals = 6,
    kNotEqual = 7,
};

// A side is at once a mixer port, an index into sideMasksClear and heldAt, and a factor in the
// tree memo index, so the two values have to stay 0 and 1.
enum Side : int
{
    kCurrentSide = kCurrentStatePort,
    kNextSide = kNextStatePort,
};
constexpr uint32_t kStateSides = 2;

// Which transition list a pass scans.
enum ListKind : int
{
    kAnyStateList = 0,
    kCurrentList = 1,
    kNextList = 2,
    kNoList = 3,
};

// Only the value field that matches type is filled. boolIndex is the position in the bool array,
// which FlagConsumedTriggers uses as the position in the consumed-trigger array too.
struct Parameter
{
    uint32_t type = 0;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    bool boolValue = false;
    uint32_t boolIndex = 0;
};

// A state mixer's input entries, read once from its node: the step walks a mixer's clip inputs
// several times a frame. The last entry is the pose; the others are clip inputs (the controller
// builds this shape and locks it against scripts, so the hot paths cast by position). Valid until
// the step reconnects ports.
struct StateMixerView
{
    AnimationPlayable* mixer = nullptr;
    PlayableConnection* inputs = nullptr;
    int count = 0;

    explicit operator bool() const { return mixer != nullptr; }
    // An input array of 4 entries means 3 clips and the pose; an empty one means no clips instead
    // of -1.
    int ClipCount() const { return count > 0 ? count - 1 : 0; }
    AnimationClipPlayable* Clip(int index) const { return static_cast<AnimationClipPlayable*>(inputs[index].playable); }
};

// overshoot tells how far past the exit time the step went, in normalized cycles. It stays 0 for a
// transition without an exit time.
struct TransitionResult
{
    bool taken = false;
    float overshoot = 0.0f;
};

// One step's working set.
struct Step
{
    const StateMachineConstant& constant;
    const StateMachineStepInput& input;
    StateMachineStepOutput& output;
    StateMachineMemory& memory;
    StateMachineScratch& scratch;
    // The smaller of the constant's and the memory's motion set counts, so that indices below it
    // fit the weight array.
    uint32_t motionSets;
    // Seconds scaled by the input speed only; a state's own speed enters through its real
    // duration.
    float delta;
    float* autoWeights;
    float lastOvershoot = 0.0f;
    // Set when a script called from FollowSelectors made the sender lose its controller; the step
    // then ends without touching the graph further.
    bool lost = false;
    // Carried between the stages of one step.
    float before = 0.0f;
    // Taken before a request or the search can start a transition, which lets both tell an
    // interruption from a fresh start.
    bool wasInTransition = false;
    // A transition began in this step, by request or by search. tookTransition covers the search
    // alone.
    bool changed = false;
    bool tookTransition = false;
    // The transition that was running when the search began, not the one the search takes. It is
    // null when nothing runs and during a requested transition, which has no constant.
    const TransitionConstant* active = nullptr;

    const StateConstant* State(uint32_t index) const
    {
        return index < constant.m_StateConstantArray.size() ? constant.m_StateConstantArray[index].Get() : nullptr;
    }
    // These accessors map a side to its half of the memory or output, letting AdvanceState and
    // BindStateClips serve the current and the next state with the same code.
    uint32_t& StateIndex(Side side) { return side == kCurrentSide ? memory.m_CurrentStateIndex : memory.m_NextStateIndex; }
    float& Time(Side side) { return side == kCurrentSide ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime; }
    float& Duration(Side side) { return side == kCurrentSide ? memory.m_CurrentStateDuration : memory.m_NextStateDuration; }
    float& SpeedModifier(Side side) { return side == kCurrentSide ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier; }
    uint32_t& Messages(Side side) { return side == kCurrentSide ? output.currentMessages : output.nextMessages; }

    AnimationPlayable* Mixer(uint32_t motionSet) const { return output.mixers != nullptr ? output.mixers[motionSet] : nullptr; }
    AnimationPlayable* StateMixer(uint32_t motionSet, Side side) const
    {
        AnimationPlayable* mixer = Mixer(motionSet);
        return mixer != nullptr ? static_cast<AnimationPlayable*>(mixer->GetInput(side)) : nullptr;
    }
    StateMachinePortLayout* Layout(uint32_t motionSet) const
    {
        return motionSet < scratch.portLayoutCount && scratch.portLayouts[motionSet].ports != nullptr ? &scratch.portLayouts[motionSet]
                                                                                                        : nullptr;
    }
    // Finds the state mixer at a port without walking the graph when a layout is available. An
    // empty port gives an empty view, which callers must test before using inputs.
    StateMixerView StateView(uint32_t motionSet, Side side) const
    {
        StateMixerView view;
        if (StateMachinePortLayout* layout = Layout(motionSet))
        {
            const Playable* atPort = layout->ports[side].playable;
            if (atPort == nullptr)
                return view;
            // Transitions move the same few playables between ports. heldAt remembers which
            // recorded entry was last seen at this port; if another sits there now, the loop looks
            // through the entries and updates the memory, so the search is paid once per move.
            const StateMachinePortLayout::PortPlayable* entry = &layout->playables[layout->heldAt[side]];
            for (uint8_t k = 0; entry->playable != atPort && k < StateMachinePortLayout::kPortCount; ++k)
                if (layout->playables[k].playable == atPort)
                {
                    layout->heldAt[side] = k;
                    entry = &layout->playables[k];
                }
            if (entry->playable == atPort)
            {
                view.mixer = static_cast<AnimationPlayable*>(const_cast<Playable*>(atPort));
                view.inputs = entry->inputs;
                view.count = entry->count;
                return view;
            }
        }
        // No layout, or a playable at the port that the layout did not record: read the inputs
        // from the graph itself.
        view.mixer = StateMixer(motionSet, side);
        if (view.mixer != nullptr)
        {
            view.inputs = view.mixer->GetInputConnections();
            view.count = view.mixer->GetInputCount();
        }
        return view;
    }
    bool SenderValid() const { return IsSenderValid(input.behaviourContext); }

    bool FindParameter(uint32_t id, Parameter& parameter) const;
    bool CheckCondition(const ConditionConstant& condition) const;
    bool ConditionsHold(const OffsetPtr<ConditionConstant>* conditions, uint32_t count) const;
    void FlagConsumedTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count) const;
    TransitionResult CheckTransition(const TransitionConstant& transition, float now, float then) const;
    uint32_t FollowSelectors(uint32_t destination);
    bool ScanTransitionList(const BlobArray<OffsetPtr<TransitionConstant>>& list, uint32_t count, float now, float then,
                            int32_t sourceIndex);
    const TransitionConstant* GetActiveTransition() const;

    // A state may have fewer motion sets than the machine; the sets beyond its own are not visited
    // when it is weighed or advanced.
    uint32_t StateMotionSets(const StateConstant& state) const
    {
        return std::min(state.m_BlendTreeConstantIndexArray.size(), motionSets);
    }
    // Without supplied weights, motion set 0 counts fully and the others not at all.
    float MotionSetWeight(uint32_t motionSet) const
    {
        if (input.motionSetWeights != nullptr)
            return input.motionSetWeights[motionSet];
        return motionSet == 0 ? 1.0f : 0.0f;
    }
    float WeighStateLeaves(Side side, const StateConstant& state);
    void AdvanceState(Side side, const StateConstant& state, bool continueRequest);
    void BindStateClips(Side side);
    void FinishTransitionPorts();
    uint32_t CountWeightedStateInputs(uint32_t motionSet, Side side) const;
    void SetStateMessageMask(uint32_t mask, Side side);
    void SetPortWeights(uint32_t motionSet, AnimationPlayable* mixer, float current, float next);
    // Once ports move, a different state mixer sits on each side and the "already clear" marks no
    // longer describe it. Without this reset, SetStateMessageMask would skip clearing and leave
    // old message masks on the clips.
    void MarkPortsMoved() { scratch.sideMasksClear[kCurrentSide] = scratch.sideMasksClear[kNextSide] = 0; }

    // The stages of one step, in order; a false return ends the step.
    bool ClearFlagsAndIndices();
    void SettlePorts();
    bool AdvanceCurrentState();
    void ServeStateRequest();
    bool SearchTransitions();
    void FreezeInterruptedBlend();
    bool RunTransition();
    void EndTransition();
};

// The last input of a state mixer holds the pose; the others are clip inputs. The controller builds
// this shape and locks it against scripts, so the hot paths cast by position.
int ClipInputCount(const AnimationPlayable* stateMixer)
{
    return stateMixer != nullptr ? std::max(stateMixer->GetInputCount() - 1, 0) : 0;
}

AnimationClipPlayable* ClipInput(const AnimationPlayable* stateMixer, int index)
{
    return static_cast<AnimationClipPlayable*>(stateMixer->GetInput(index));
}

// Any other playable type, and null, is passed over by the cast.
void RequestCapture(Playable* playable)
{
    if (auto* pose = dynamic_cast<AnimationPosePlayable*>(playable))
        pose->RequestCapture();
}

// Resolves an id to its value entry and then to a slot of the array for its type. It fails on an
// unknown id, a missing value array, an index past the array's count or another type; the callers
// then treat a condition as unmet or keep the state's stored setting.
bool Step::FindParameter(uint32_t id, Parameter& parameter) const
{
    const ValueArrayConstant* values = scratch.valueConstant;
    const ValueArray* array = input.values;
    const int32_t found = FindValueIndex(values, id);
    if (found < 0 || array == nullptr)
        return false;
    const ValueConstant& value = values->m_ValueArray[uint32_t(found)];
    parameter.type = value.m_Type;
    switch (value.m_Type)
    {
    case kFloatType:
        if (value.m_Index >= array->m_FloatCount)
            return false;
        parameter.floatValue = array->m_FloatValues[value.m_Index];
        return true;
    case kIntType:
        if (value.m_Index >= array->m_IntCount)
            return false;
        parameter.intValue = array->m_IntValues[value.m_Index];
        return true;
    // Bools and triggers share one array; only the type tells them apart.
    case kBoolType:
    case kTriggerType:
        if (value.m_Index >= array->m_BoolCount)
            return false;
        parameter.boolValue = array->m_BoolValues[value.m_Index];
        parameter.boolIndex = value.m_Index;
        return true;
    default:
        return false;
    }
}

// A condition on a missing parameter or on the wrong type fails, and that includes kIfNot: "not
// set" must be read from an existing bool or trigger. Ints are compared as floats, which hold
// integers exactly up to 16777216 in magnitude.
bool Step::CheckCondition(const ConditionConstant& condition) const
{
    Parameter parameter;
    if (!FindParameter(condition.m_EventID, parameter))
        return false;
    const float threshold = condition.m_EventThreshold;
    const bool isBool = parameter.type == kBoolType || parameter.type == kTriggerType;
    switch (condition.m_ConditionMode)
    {
    case kIf:
        return isBool && parameter.boolValue;
    case kIfNot:
        return isBool && !parameter.boolValue;
    case kGreater:
        if (parameter.type == kIntType)
            return float(parameter.intValue) > threshold;
        return parameter.type == kFloatType && parameter.floatValue > threshold;
    case kLess:
        if (parameter.type == kIntType)
            return float(parameter.intValue) < threshold;
        return parameter.type == kFloatType && parameter.floatValue < threshold;
    // Equality is for ints only; a float parameter satisfies neither kEquals nor kNotEqual.
    case kEquals:
        return parameter.type == kIntType && float(parameter.intValue) == threshold;
    case kNotEqual:
        return parameter.type == kIntType && !(float(parameter.intValue) == threshold);
    default:
        return false;
    }
}

// All conditions must hold. An empty list holds, which makes a selector transition without
// conditions a default branch, while a null entry fails the whole list.
bool Step::ConditionsHold(const OffsetPtr<ConditionConstant>* conditions, uint32_t count) const
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant* condition = conditions[i].Get();
        if (condition == nullptr || !CheckCondition(*condition))
            return false;
    }
    return true;
}

// Marks the triggers that let a transition through and leaves their values as they are, so a later
// condition in the same step still reads them as set. Only kIf conditions on triggers count; a
// kIfNot condition or a plain bool marks nothing.
void Step::FlagConsumedTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count) const
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant* condition = conditions[i].Get();
        Parameter parameter;
        if (condition == nullptr || condition->m_ConditionMode != kIf || !FindParameter(condition->m_EventID, parameter) ||
            parameter.type != kTriggerType)
            continue;
        if (scratch.consumedTriggers != nullptr && parameter.boolIndex < scratch.consumedTriggerCount)
            scratch.consumedTriggers[parameter.boolIndex] = 1;
    }
}

// Decides on the half-open interval from then (excluded) to now (included), both normalized times
// of the state whose list is scanned. Adjacent steps therefore cannot both meet the same exit
// point.
TransitionResult Step::CheckTransition(const TransitionConstant& transition, float now, float then) const
{
    TransitionResult result;
    const uint32_t conditionCount = transition.m_ConditionConstantArray.size();
    result.taken = conditionCount != 0;
    if (transition.m_HasExitTime)
    {
        const float exit = transition.m_ExitTime;
        result.taken = false;
        // An exit time above 1 is a single point on the uncut time line. With exit 2.5, then 2.4
        // and now 2.6, it is met with an overshoot of 0.1 and is not met again in later cycles.
        if (exit > 1.0f)
        {
            if (then < exit && exit <= now)
            {
                result.taken = true;
                result.overshoot = now - exit;
            }
        }
        else
        {
            // Met once per cycle: in the cycle of then, or in the next one when the step crossed a cycle end.
            const float thenCycle = std::trunc(then);
            const float nowCycle = std::trunc(now);
            // For exit 0.9, then 3.85 and now 3.95, the cycle is 3 and 0.85 < 0.9 <= 0.95 holds,
            // with an overshoot of 0.05. An exit of exactly 1.0 also comes here: from 3.9 to 4.05
            // it is met with 0.05 to spare.
            if (then - thenCycle < exit && exit <= now - thenCycle)
            {
                result.taken = true;
                result.overshoot = now - thenCycle - exit;
            }
            else if (thenCycle != nowCycle && then - nowCycle < exit && exit <= now - nowCycle)
            {
                // For exit 0.1, then 3.95 and now 4.15, the first test fails because 0.95 is past
                // 0.1. Measured from cycle 4, -0.05 < 0.1 <= 0.15 holds and the overshoot is 0.05.
                result.taken = true;
                result.overshoot = now - nowCycle - exit;
            }
        }
        if (!result.taken)
            return result;
    }
    else if (conditionCount == 0)
        return result;
    // Reached with the exit time met or with conditions alone. Since an empty list holds, an exit
    // time needs no conditions; a transition with neither has already returned as not taken. The
    // conditions must hold in the very step that passes the exit time.
    result.taken = ConditionsHold(transition.m_ConditionConstantArray.begin(), conditionCount);
    return result;
}

// Turns a stored destination into a state index. Values from kSelectorDestinationBase up name
// entry or exit selectors, each of which picks its own next destination; lower values are state
// indices. Every dead end, such as a bad index, a null node or no matching branch, resolves to
// state 0. Since that is also a valid result, the caller has to check the sender separately.
uint32_t Step::FollowSelectors(uint32_t destination)
{
    const uint32_t selectorCount = constant.m_SelectorStateConstantArray.size();
    // A stored chain may lead back to itself: no more hops than there are nodes.
    for (uint32_t hop = 0; hop <= selectorCount; ++hop)
    {
        if (!SenderValid() || destination == kNoDestination)
            return 0;
        if (destination < kSelectorDestinationBase)
            return destination < constant.m_StateConstantArray.size() ? destination : 0;
        const uint32_t nodeIndex = destination - kSelectorDestinationBase;
        const SelectorStateConstant* node =
            nodeIndex < selectorCount ? constant.m_SelectorStateConstantArray[nodeIndex].Get() : nullptr;
        if (node == nullptr)
            return 0;
        // Bits add up over the hops, so the type records whether an entry, an exit or both were
        // passed. The caller sets the base bit first.
        memory.m_TransitionType |= node->m_IsEntry ? kTransitionPassedEntryBit : kTransitionPassedExitBit;
        const BehaviourSenderRecord* context = input.behaviourContext;
        if (context != nullptr && context->sender != nullptr && context->sender->HasStateMachineBehaviours())
        {
            SendStateMachineMessage(context, node->m_FullPathID, input.layerIndex,
                                    node->m_IsEntry ? kMessageStateMachineEnter : kMessageStateMachineExit);
            // The message runs script code, which may have removed the controller.
            if (!SenderValid())
                return 0;
        }
        const SelectorTransitionConstant* chosen = nullptr;
        for (const OffsetPtr<SelectorTransitionConstant>& slot : node->m_TransitionConstantArray)
        {
            const SelectorTransitionConstant* transition = slot.Get();
            if (transition != nullptr && ConditionsHold(transition->m_ConditionConstantArray.Get(), transition->m_ConditionConstantCount))
            {
                // The first branch whose conditions hold wins, so stored order is priority and a
                // branch without conditions hides those after it.
                chosen = transition;
                break;
            }
        }
        if (chosen == nullptr)
            return 0;
        FlagConsumedTriggers(chosen->m_ConditionConstantArray.Get(), chosen->m_ConditionConstantCount);
        destination = chosen->m_Destination;
    }
    return 0;
}

// Takes the first transition in the list that may fire and writes it to memory as the running one.
// count may cut the list short for ordered interruption. sourceIndex is the state that owns the
// list, or -1 for the any-state list. A false result means nothing was taken or, with lost set,
// that the controller is gone.
bool Step::ScanTransitionList(const BlobArray<OffsetPtr<TransitionConstant>>& list, uint32_t count, float now, float then,
                              int32_t sourceIndex)
{
    const TransitionConstant* taken = nullptr;
    uint32_t takenIndex = 0;
    TransitionResult result;
    for (uint32_t i = 0; i < count && i < list.size(); ++i)
    {
        const TransitionConstant* transition = list[i].Get();
        if (transition == nullptr)
            continue;
        result = CheckTransition(*transition, now, then);
        lastOvershoot = result.overshoot;
        // Without this, an any-state transition whose condition stays true would restart its
        // target over and over. The scan goes on to the next entry. The raw destination is
        // compared, so a selector destination does not match here.
        if (result.taken && !transition->m_CanTransitionToSelf && !memory.m_InTransition &&
            transition->m_DestinationState == memory.m_CurrentStateIndex)
            continue;
        if (result.taken)
        {
            FlagConsumedTriggers(transition->m_ConditionConstantArray.begin(), transition->m_ConditionConstantArray.size());
            taken = transition;
            takenIndex = i;
            break;
        }
    }
    if (taken == nullptr)
        return false;
    memory.m_InTransition = true;
    // Must come before FollowSelectors, which adds its entry and exit bits to this value.
    memory.m_TransitionType = kTransitionBit;
    memory.m_NextStateIndex = FollowSelectors(taken->m_DestinationState);
    if (!SenderValid())
    {
        lost = true;
        return false;
    }
    // The index and the source state together name the transition; GetActiveTransition finds it
    // again from this pair in later steps.
    memory.m_TransitionIndex = int32_t(takenIndex);
    memory.m_TransitionSourceStateIndex = sourceIndex;
    memory.m_TransitionTime = 0.0f;
    memory.m_TransitionDuration = taken->m_TransitionDuration;
    memory.m_TransitionOffset = taken->m_TransitionOffset;
    memory.m_TransitionStartTime = taken->m_HasExitTime ? taken->m_ExitTime : now;
    // The request record is reused to carry the start of the next state. State id 0 with this flag
    // makes AdvanceState begin at the transition offset instead of at the side's stored time.
    memory.m_ActiveGotoState = true;
    memory.m_FixedTransition = taken->m_HasFixedDuration;
    if (StateRequest* request = input.stateRequest)
    {
        request->stateId = 0;
        request->normalizedTime = taken->m_TransitionOffset;
        // The overshoot is turned into seconds because the next state has its own length. An
        // overshoot of 0.05 in a 2 s state gives 0.1 s, which AdvanceState makes 0.2 cycles of a
        // 0.5 s state. For an infinite duration the product could be NaN, so 0 is used.
        request->timeOffset = std::isinf(memory.m_CurrentStateDuration) ? 0.0f : result.overshoot * memory.m_CurrentStateDuration;
    }
    output.nextMessages = kEnterMessages;
    return true;
}

// Index -1 stands for no transition or a requested one, and gives null. An index or source state
// beyond the constant also gives null, which the search treats as no active transition.
const TransitionConstant* Step::GetActiveTransition() const
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = uint32_t(memory.m_TransitionIndex);
    const BlobArray<OffsetPtr<TransitionConstant>>* list = &constant.m_AnyStateTransitionConstantArray;
    if (memory.m_TransitionSourceStateIndex != -1)
    {
        const StateConstant* source = State(uint32_t(memory.m_TransitionSourceStateIndex));
        if (source == nullptr)
            return nullptr;
        list = &source->m_TransitionConstantArray;
    }
    return index < list->size() ? (*list)[index].Get() : nullptr;
}

// Tells which pass scans the list the running transition came from: sourceKind is 0 for any state,
// 1 for the current state, 2 for another state. -1 means that no pass does. The caller compares it
// as unsigned, where -1 becomes the largest value, so no pass lies beyond it and no list is
// shortened.
int GetOwnListPass(int32_t source, int sourceKind)
{
    if (sourceKind == 0)
        return 0;
    switch (source)
    {
    case kInterruptSource:
        return sourceKind == 1 ? 1 : -1;
    case kInterruptDestination:
        return sourceKind == 2 ? 1 : -1;
    case kInterruptSourceThenDestination:
        return sourceKind == 1 ? 1 : 2;
    case kInterruptDestinationThenSource:
        return sourceKind == 2 ? 1 : 2;
    default:
        return -1;
    }
}

// Order of the lists for each interruption source. The any-state list comes first regardless of
// the source; a pass number beyond the source's lists gives kNoList.
ListKind PassList(int pass, const TransitionConstant* active)
{
    if (pass == 0)
        return kAnyStateList;
    if (active == nullptr)
        return pass == 1 ? kCurrentList : kNoList;
    switch (active->m_InterruptionSource)
    {
    case kInterruptSource:
        return pass == 1 ? kCurrentList : kNoList;
    case kInterruptDestination:
        return pass == 1 ? kNextList : kNoList;
    case kInterruptSourceThenDestination:
        return pass == 1 ? kCurrentList : pass == 2 ? kNextList : kNoList;
    case kInterruptDestinationThenSource:
        return pass == 1 ? kNextList : pass == 2 ? kCurrentList : kNoList;
    default:
        return kNoList;
    }
}

// Evaluates the state's blend tree for each motion set, writes the leaf weights, speed, mirroring
// and identity into the clip inputs, and returns the state's length in seconds, blended over the
// motion sets. AdvanceState relies on the weights left here to choose which clips get messages and
// whether the pose is needed.
float Step::WeighStateLeaves(Side side, const StateConstant& state)
{
    Parameter parameter;
    bool mirror = state.m_Mirror;
    // A parameter overrides the stored setting only if it exists and has the right type; otherwise
    // the value from the constant stands.
    if (state.m_MirrorParamID != 0 && FindParameter(state.m_MirrorParamID, parameter) &&
        (parameter.type == kBoolType || parameter.type == kTriggerType))
        mirror = parameter.boolValue;
    float cycle = state.m_CycleOffset;
    if (state.m_CycleOffsetParamID != 0 && FindParameter(state.m_CycleOffsetParamID, parameter) && parameter.type == kFloatType)
        cycle = parameter.floatValue;
    cycle = std::clamp(cycle, 0.0f, 1.0f);

    const uint32_t sets = StateMotionSets(state);
    BlendTreeScratchSet* blend = scratch.blendSets;
    for (uint32_t i = 0; i < sets; ++i)
    {
        const StateMixerView view = StateView(i, side);
        if (!view)
            continue;
        // The evaluation lists only the leaves it wants, so every input, the pose included, starts
        // at zero; a leaf that dropped out would otherwise keep its last weight.
        for (int k = 0; k < view.count; ++k)
            view.inputs[k].weight = 0.0f;
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        if (tree == nullptr || blend == nullptr || i >= blend->motionSetCount)
            continue;
        BlendTreeEvalContext* context = blend->contexts[i];
        BlendTreeLeafSet* leaves = blend->leafSets[i];
        context->valueConstant = scratch.valueConstant;
        context->values = input.values;
        // One memo for each side and motion set: with 2 motion sets, set 1 of the next side uses 1
        // * 2 + 1 = 3. The current and next state thus do not overwrite each other's results.
        const uint32_t memo = uint32_t(side) * blend->motionSetCount + i;
        if (memo < scratch.treeMemoCount)
            EvaluateBlendTreeMemo(*tree, *context, *leaves, *blend->scratches[i], input.clipConstants, scratch.treeMemos[memo]);
        else
            EvaluateBlendTree(*tree, *context, *leaves, *blend->scratches[i], input.clipConstants);
        const int clipInputs = view.ClipCount();
        for (uint32_t l = 0; l < leaves->capacity && leaves->leaves[l].clipId != kNoLeafClip; ++l)
        {
            const BlendTreeLeaf& leaf = leaves->leaves[l];
            // Keeps a leaf from reaching the last input, which is the pose, or beyond the array.
            if (leaf.inputIndex >= uint32_t(clipInputs))
                continue;
            // Negative weights are ignored, as SetInputWeight ignores them.
            if (leaf.weight >= 0.0f)
                view.inputs[leaf.inputIndex].weight = leaf.weight;
            AnimationClipPlayable* clip = view.Clip(int(leaf.inputIndex));
            if (clip == nullptr)
                continue;
            clip->SetSpeed(state.m_Speed * leaf.speed);
            // Mirroring on both the leaf and the state cancels out.
            clip->SetMirror(leaf.mirror != mirror);
            // A mirrored state is also shifted by half a cycle: a cycle offset of 0.2 becomes 0.7,
            // plus the leaf's own. The shift follows the state's setting, not the leaf's.
            clip->SetCycleOffset(leaf.cycleOffset + cycle + (mirror ? 0.5f : 0.0f));
            AnimationClipStateInfo& info = clip->GetStateInfo();
            info.nameHash = state.m_NameID;
            info.pathHash = state.m_PathID;
            info.fullPathHash = state.m_FullPathID;
            info.tagHash = state.m_TagID;
            info.loop = state.m_Loop ? 1 : 0;
        }
    }

    float duration = 0.0f;
    for (uint32_t i = 0; i < sets; ++i)
    {
        if (GetStateBlendTree(state, i) == nullptr || blend == nullptr || i >= blend->motionSetCount)
            continue;
        // Later motion sets cover earlier ones, so each set counts only for the share the later
        // ones leave. With durations 2 and 1 and weights 1 and 0.25, the result is 1 * 2 * 0.75 +
        // 0.25 * 1 = 1.75. Sets without a tree cover nothing.
        float later = 1.0f;
        for (uint32_t l = i + 1; l < sets; ++l)
            if (GetStateBlendTree(state, l) != nullptr)
                later *= 1.0f - MotionSetWeight(l);
        duration += MotionSetWeight(i) * blend->leafSets[i]->duration * later;
    }
    return duration;
}

// Moves one side's state to its new normalized time and hands that time to its clips.
// continueRequest is true only for the next state in the step that serves a state request.
// WeighStateLeaves comes first because the step size depends on the blended duration.
void Step::AdvanceState(Side side, const StateConstant& state, bool continueRequest)
{
    float duration = WeighStateLeaves(side, state);
    // A state without clips has no length; one second keeps the divisions below defined and lets
    // its time run.
    if (duration == 0.0f)
        duration = 1.0f;
    float modifier = 1.0f;
    Parameter parameter;
    if (state.m_SpeedParamID != 0 && FindParameter(state.m_SpeedParamID, parameter) && parameter.type == kFloatType)
        modifier = parameter.floatValue;
    SpeedModifier(side) = modifier;
    // The stored speed enters by its magnitude; its sign reaches the clips through SetSpeed. A
    // negative input speed or speed parameter does make normalized time run backwards.
    const float effective = input.speed * (modifier * std::fabs(state.m_Speed));
    const float realDuration = effective == 0.0f ? kInfinity : duration / std::fabs(effective);
    Duration(side) = realDuration;
    // With duration 2, input and state speed 1, speed parameter 0.5 and a frame of 0.1 s, the
    // effective speed is 0.5, the real duration 4 s and the step 0.025 cycles.
    const float step = effective * input.deltaTime / duration;

    StateRequest* request = input.stateRequest;
    float t1;
    // Three ways to the new time. A start marked by state id 0 begins at the requested offset; a
    // served request begins at the time ServeStateRequest stored; otherwise the state advances by
    // one step. The offset is cleared after use so that it is not added again.
    if (memory.m_ActiveGotoState && request != nullptr && request->stateId == 0)
    {
        t1 = request->normalizedTime + request->timeOffset / realDuration;
        memory.m_ActiveGotoState = false;
        request->timeOffset = 0.0f;
    }
    else if (continueRequest)
    {
        t1 = memory.m_NextStatePreviousTime + (request != nullptr ? request->timeOffset / realDuration : 0.0f);
        if (request != nullptr)
            request->timeOffset = 0.0f;
    }
    else
        t1 = Time(side) + step;
    // Derived from the new time, not read from memory, so a state that has just started gets a
    // previous time one step back, which may be below 0.
    const float t0 = t1 - step;

    const uint32_t enterOrUpdate = input.firstEvaluation == kFirstEvaluation ? kEnterMessages : kUpdateMessages;
    const uint32_t sets = StateMotionSets(state);
    for (uint32_t i = 0; i < sets; ++i)
    {
        const StateMixerView view = StateView(i, side);
        if (!view || view.count == 0)
            continue;
        const int poseIndex = view.count - 1;
        bool poseUsed = false;
        if (GetStateBlendTree(state, i) == nullptr)
            poseUsed = !state.m_WriteDefaultValues;
        else
        {
            bool any = false;
            for (int k = 0; k < poseIndex; ++k)
            {
                const float weight = view.inputs[k].weight;
                any = any || weight > 0.0f;
                AnimationClipPlayable* clip = view.Clip(k);
                if (clip == nullptr || clip->GetClip() == nullptr)
                    continue;
                // Only a clear mask is replaced. A clip without weight keeps kNoStateMessages and
                // so sends nothing.
                if (clip->GetMessageMask() == kNoStateMessages && weight > 0.0f)
                {
                    clip->SetMessageMask(enterOrUpdate);
                    // The side now carries a mask, so the next request to clear it must not be
                    // skipped.
                    scratch.sideMasksClear[side] = 0;
                }
                const float length = clip->GetClip()->GetAverageDuration();
                AnimationClipStateInfo& info = clip->GetStateInfo();
                info.ikOnFeet = state.m_IKOnFeet ? 1 : 0;
                // Normalized time is scaled by each clip's own length, which keeps clips of
                // different lengths in phase: at 1.5 cycles a 2 s clip stands at 3 s and a 1 s
                // clip at 1.5 s.
                info.time = t1 * length;
                info.previousTime = t0 * length;
                // The clip's info keeps the address of the memory record, not a copy, so the
                // record has to outlive its use there.
                info.memory = &memory;
                info.firstEvaluation = input.firstEvaluation;
                info.writeDefaults = state.m_WriteDefaultValues ? 1 : 0;
                info.normalizedTime = t1;
                info.duration = realDuration;
                info.speed = state.m_Speed;
                info.speedModifier = modifier;
                info.layerIndex = input.layerIndex;
                clip->SetStateTimes(info.time, info.previousTime);
            }
            // The pose stands in when no clip has weight and the state does not write defaults.
            poseUsed = !any && !state.m_WriteDefaultValues;
        }
        view.inputs[poseIndex].weight = poseUsed ? 1.0f : 0.0f;
        if (poseUsed)
            RequestCapture(view.inputs[poseIndex].playable);
        output.poseInputUsed = poseUsed ? 1 : 0;
        // A transition that began in this step has already asked for enter messages on its side;
        // that choice is kept.
        if (Messages(side) == kNoStateMessages)
            Messages(side) = enterOrUpdate;
    }
    Time(side) = t1;
}

// Gives the clip inputs of a side the clips of its state. The nth node with a clip id goes to the
// nth clip input, so the node order of the tree and the leaf input indices must agree.
void Step::BindStateClips(Side side)
{
    output.graphRebound = 1;
    const StateConstant* state = State(StateIndex(side));
    if (state == nullptr)
        return;
    const uint32_t sets = StateMotionSets(*state);
    for (uint32_t i = 0; i < sets; ++i)
    {
        const BlendTreeConstant* tree = GetStateBlendTree(*state, i);
        AnimationPlayable* stateMixer = StateMixer(i, side);
        if (tree == nullptr || stateMixer == nullptr)
            continue;
        const int clipInputs = ClipInputCount(stateMixer);
        int leaf = 0;
        for (const OffsetPtr<BlendTreeNodeConstant>& slot : tree->m_NodeArray)
        {
            const BlendTreeNodeConstant* node = slot.Get();
            if (node == nullptr || node->m_ClipID == kNoClip)
                continue;
            // The input number is used up before the clip is looked up, so a clip missing from the
            // table does not shift the leaves after it.
            const int j = leaf++;
            if (j >= clipInputs)
                continue;
            AnimationClip* clip = node->m_ClipID < input.clipCount ? input.clipTable[node->m_ClipID].clip : nullptr;
            if (clip == nullptr)
                continue;
            // The first override for the clip decides; one without a replacement leaves the
            // original clip in place.
            for (uint32_t o = 0; o < input.clipOverrideCount; ++o)
            {
                if (input.clipOverrides[o].clipInstanceID != clip->GetInstanceID())
                    continue;
                if (AnimationClip* replacement = input.clipOverrides[o].replacement)
                    clip = replacement;
                break;
            }
            if (AnimationClipPlayable* playable = ClipInput(stateMixer, j))
                playable->SetClip(clip);
        }
        // Inputs beyond this state's leaves may still hold clips of a state that used the mixer
        // before.
        for (int j = leaf; j < clipInputs; ++j)
            if (AnimationClipPlayable* playable = ClipInput(stateMixer, j))
                playable->SetClip(nullptr);
    }
}

// All three ports are emptied before any is filled, because the playables only trade places and
// each must leave its old port first. Callers therefore read the inputs before the call. A target
// that is null or not an AnimationPlayable leaves its port empty.
void ReconnectPorts(AnimationPlayable* mixer, Playable* toCurrent, Playable* toNext, Playable* toSnapshot)
{
    for (int port = kCurrentStatePort; port <= kPoseSnapshotPort; ++port)
        AnimationPlayable::DisconnectAnimation(mixer, port);
    Playable* targets[] = {toCurrent, toNext, toSnapshot};
    for (int port = kCurrentStatePort; port <= kPoseSnapshotPort; ++port)
        if (auto* playable = dynamic_cast<AnimationPlayable*>(targets[port]))
            AnimationPlayable::ConnectAnimation(playable, mixer, 0, port);
}

// Brings the ports in line with the state indices EndTransition swapped in the step before. Until
// then the leaving state stays on the current port, where its clips carry the exit messages.
void Step::FinishTransitionPorts()
{
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        AnimationPlayable* mixer = Mixer(i);
        if (mixer == nullptr || mixer->GetInputCount() <= kPoseSnapshotPort)
            continue;
        Playable* p0 = mixer->GetInput(kCurrentStatePort);
        Playable* p1 = mixer->GetInput(kNextStatePort);
        Playable* p2 = mixer->GetInput(kPoseSnapshotPort);
        MarkPortsMoved();
        // During an interrupted transition port 0 holds the pose, port 1 the next state and port 2
        // the former current state's mixer. The next state moves to port 0, the spare mixer to
        // port 1 and the pose returns to port 2.
        if (memory.m_InInterruptedTransition)
            ReconnectPorts(mixer, p1, p2, p0);
        else
        {
            // In the plain case the two state mixers trade places. The former current one is then
            // stripped of weights and clips, to be filled for the next transition.
            ReconnectPorts(mixer, p1, p0, p2);
            if (auto* former = dynamic_cast<AnimationPlayable*>(p0))
            {
                const int clipInputs = ClipInputCount(former);
                for (int k = 0; k < clipInputs; ++k)
                {
                    Playable::SetInputWeight(former, k, 0.0f);
                    if (AnimationClipPlayable* clip = ClipInput(former, k))
                        clip->SetClip(nullptr);
                }
            }
        }
        Playable::SetInputWeight(mixer, kNextStatePort, 0.0f);
        Playable::SetInputWeight(mixer, kPoseSnapshotPort, 0.0f);
    }
    memory.m_CleanAfterTransition = false;
    memory.m_InInterruptedTransition = false;
}

// Counts inputs with weight, the pose included, to tell whether a side contributes to a motion
// set. While an interrupted transition runs, the current side holds a frozen pose instead of a
// state mixer and counts as one input.
uint32_t Step::CountWeightedStateInputs(uint32_t motionSet, Side side) const
{
    if (side == kCurrentSide && memory.m_InInterruptedTransition)
        return 1;
    if (motionSet >= motionSets)
        return 0;
    const StateMixerView view = StateView(motionSet, side);
    uint32_t count = 0;
    for (int k = 0; k < view.count; ++k)
        if (view.inputs[k].weight != 0.0f)
            ++count;
    return count;
}

// Gives the mask to clips with weight and kNoStateMessages to the rest. Most steps ask to clear
// clips that are already clear, so sideMasksClear lets that case return early; code that sets a
// clip's mask elsewhere has to reset it, as AdvanceState does.
void Step::SetStateMessageMask(uint32_t mask, Side side)
{
    const bool clearing = mask == kNoStateMessages;
    if (clearing && scratch.sideMasksClear[side] != 0)
        return;
    scratch.sideMasksClear[side] = clearing ? 1 : 0;
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        const StateMixerView view = StateView(i, side);
        if (!view)
            break;
        const int clipInputs = view.ClipCount();
        // Clearing needs no weights.
        for (int k = 0; k < clipInputs; ++k)
            if (AnimationClipPlayable* clip = view.Clip(k))
                clip->SetMessageMask(clearing || view.inputs[k].weight > 0.0f ? mask : uint32_t(kNoStateMessages));
    }
}

void SetPortWeights(AnimationPlayable* mixer, float current, float next)
{
    Playable::SetInputWeight(mixer, kCurrentStatePort, current);
    Playable::SetInputWeight(mixer, kNextStatePort, next);
}

// With a layout the weights are written straight into the port connections; without one they go
// through the playable call.
void Step::SetPortWeights(uint32_t motionSet, AnimationPlayable* mixer, float current, float next)
{
    const StateMachinePortLayout* layout = Layout(motionSet);
    if (layout == nullptr)
    {
        gaitmor::SetPortWeights(mixer, current, next);
        return;
    }
    // As SetInputWeight: a negative weight is ignored.
    if (current >= 0.0f)
        layout->ports[kCurrentStatePort].weight = current;
    if (next >= 0.0f)
        layout->ports[kNextStatePort].weight = next;
}
bool Step::ClearFlagsAndIndices()
{
    output.interrupted = 0;
    output.graphRebound = 0;
    const uint32_t stateCount = constant.m_StateConstantArray.size();
    if (stateCount == 0)
    {
        // Runs over the memory's own count, not motionSets, so every weight in the array is
        // zeroed.
        for (uint32_t i = 0; i < memory.m_MotionSetCount && autoWeights != nullptr; ++i)
            autoWeights[i] = 0.0f;
        return false;
    }
    // A restored memory may name states the constant does not have.
    if (memory.m_CurrentStateIndex >= stateCount)
        memory.m_CurrentStateIndex = 0;
    if (memory.m_NextStateIndex >= stateCount)
        memory.m_NextStateIndex = 0;
    return true;
}

// The order matters. Masks are cleared while the clips still sit under the sides that carried
// them, then ports are moved, and only then is the current side checked for clips, since it may
// now be a different mixer.
void Step::SettlePorts()
{
    output.currentMessages = kNoStateMessages;
    output.nextMessages = kNoStateMessages;
    SetStateMessageMask(kNoStateMessages, kCurrentSide);
    SetStateMessageMask(kNoStateMessages, kNextSide);
    if (memory.m_CleanAfterTransition)
        FinishTransitionPorts();
    if (CountWeightedStateInputs(0, kCurrentSide) == 0 || memory.m_ResetPlayableGraph)
        BindStateClips(kCurrentSide);
    for (uint32_t i = 0; i < motionSets; ++i)
        if (AnimationPlayable* mixer = Mixer(i))
            SetPortWeights(i, mixer, 1.0f, 0.0f);
}

bool Step::AdvanceCurrentState()
{
    // Saved before AdvanceState overwrites it; the search uses it as the start of the interval in
    // which exit times are met.
    before = memory.m_CurrentStatePreviousTime;
    const StateConstant* current = State(memory.m_CurrentStateIndex);
    if (current == nullptr)
        return false;
    if (!memory.m_InInterruptedTransition)
        AdvanceState(kCurrentSide, *current, false);
    wasInTransition = memory.m_InTransition;
    for (uint32_t i = 0; i < motionSets && autoWeights != nullptr; ++i)
        autoWeights[i] = CountWeightedStateInputs(i, kCurrentSide) != 0 ? 1.0f : 0.0f;
    return true;
}

// Starts a transition towards a state named by id, with its duration and offset taken from the
// request. An id of 0 is normally used up earlier, by AdvanceState on the current state, as a jump
// within that state. An id that no state has leaves the request flag set.
void Step::ServeStateRequest()
{
    StateRequest* request = input.stateRequest;
    if (!memory.m_ActiveGotoState || request == nullptr)
        return;
    const int32_t found = FindStateById(constant, request->stateId);
    if (found < 0)
        return;
    memory.m_ActiveGotoState = false;
    memory.m_InTransition = true;
    memory.m_InDynamicTransition = true;
    memory.m_NextStateIndex = uint32_t(found);
    // No constant describes this transition. The index -1 makes GetActiveTransition return null,
    // and m_InDynamicTransition keeps the search from running until it ends.
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_TransitionDuration = request->transitionDuration;
    memory.m_TransitionOffset = request->normalizedTime;
    memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
    memory.m_TransitionTime = request->transitionTime;
    memory.m_FixedTransition = request->fixedDuration != 0;
    // AdvanceState takes this as the next state's time without adding a step: an offset of 0.2
    // with a transition time of 0.1 starts it at 0.3.
    memory.m_NextStatePreviousTime = request->normalizedTime + request->transitionTime;
    output.interrupted = wasInTransition ? 1 : 0;
    output.nextMessages = kEnterMessages;
    changed = true;
}

// Returns false only when the sender was lost, which ends the step; finding no transition returns
// true so that a running one still advances.
bool Step::SearchTransitions()
{
    active = GetActiveTransition();
    const int32_t source = active != nullptr ? active->m_InterruptionSource : kInterruptNone;
    const int passes = active == nullptr ? kPassesWithoutTransition
                                         : (source >= 0 && source <= kInterruptDestinationThenSource ? kPassesBySource[source] : 0);
    const int sourceKind = memory.m_TransitionSourceStateIndex == -1                                   ? 0
                           : uint32_t(memory.m_TransitionSourceStateIndex) == memory.m_CurrentStateIndex ? 1
                                                                                                          : 2;
    const int ownPass = active != nullptr ? GetOwnListPass(source, sourceKind) : 0;
    if (passes <= 0 || memory.m_InDynamicTransition || changed)
        return true;
    for (int pass = 0; pass < passes && !tookTransition && !memory.m_InDynamicTransition; ++pass)
    {
        const ListKind kind = PassList(pass, active);
        const StateConstant* owner = kind == kCurrentList ? State(memory.m_CurrentStateIndex)
                                     : kind == kNextList  ? State(memory.m_NextStateIndex)
                                                          : nullptr;
        if (kind == kNoList || (kind != kAnyStateList && owner == nullptr))
            continue;
        const BlobArray<OffsetPtr<TransitionConstant>>& list =
            kind == kAnyStateList ? constant.m_AnyStateTransitionConstantArray : owner->m_TransitionConstantArray;
        uint32_t count = list.size();
        // With ordered interruption, only transitions of higher priority than the running one may
        // cut in: passes after its own are emptied, and its own list ends just before it. At index
        // 3, entries 0 to 2 remain. A transition owned by neither the any-state list nor the
        // current state has no such cut within its own list.
        if (active != nullptr && wasInTransition && active->m_OrderedInterruption)
        {
            if (uint32_t(pass) > uint32_t(ownPass))
                count = 0;
            else if (pass == ownPass && sourceKind != 2)
                count = std::min(count, uint32_t(std::max(memory.m_TransitionIndex, 0)));
        }
        float now = memory.m_CurrentStatePreviousTime;
        float then = before;
        int32_t sourceIndex = kind == kAnyStateList ? -1 : int32_t(memory.m_CurrentStateIndex);
        // The next state has not been advanced yet in this step and memory keeps only its latest
        // time, so the start of the interval is computed backwards. An infinite duration makes
        // both ends equal, and then no exit time is met.
        if (kind == kNextList)
        {
            now = memory.m_NextStatePreviousTime;
            then = now - delta / memory.m_NextStateDuration;
            sourceIndex = int32_t(memory.m_NextStateIndex);
        }
        tookTransition = ScanTransitionList(list, count, now, then, sourceIndex);
        if (lost || !SenderValid())
            return false;
        output.interrupted = wasInTransition && tookTransition ? 1 : 0;
        changed = tookTransition;
    }
    return true;
}

// Lets an interrupted blend act as the source of the new transition. It must run before
// RunTransition, which fills the mixer on the next port with the new state's clips.
void Step::FreezeInterruptedBlend()
{
    if (output.interrupted == 0)
        return;
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        AnimationPlayable* mixer = Mixer(i);
        if (mixer == nullptr || mixer->GetInputCount() <= kPoseSnapshotPort)
            continue;
        // Only the first interruption swaps the pose with the current state. When one interrupted
        // transition is interrupted again, the pose is already at port 0 and is just asked to
        // capture anew.
        if (!memory.m_InInterruptedTransition)
        {
            MarkPortsMoved();
            ReconnectPorts(mixer, mixer->GetInput(kPoseSnapshotPort), mixer->GetInput(kNextStatePort), mixer->GetInput(kCurrentStatePort));
        }
        RequestCapture(mixer->GetInput(kCurrentStatePort));
    }
    memory.m_InInterruptedTransition = true;
}

// Progress is the share of the transition duration that has passed. A fixed duration is in
// seconds; otherwise it is in cycles of the current state.
bool Step::RunTransition()
{
    if (changed || memory.m_ResetPlayableGraph)
        BindStateClips(kNextSide);
    const bool fixed = memory.m_FixedTransition || (active != nullptr && active->m_HasFixedDuration);
    // With a duration of 0.25, a frame of 0.1 s and a 2 s current state, a fixed transition gains
    // 0.1 / 0.25 = 0.4 and a normalized one 0.05 / 0.25 = 0.2.
    const float scale = fixed ? 1.0f : memory.m_CurrentStateDuration;
    // In the step that takes a transition, only the part of the frame after the exit point belongs
    // to it, so the overshoot replaces the frame time.
    const float stepPart = tookTransition ? 0.0f : delta / (scale == 0.0f ? 1.0f : scale);
    const float overshootScale = fixed ? (std::isinf(memory.m_CurrentStateDuration) ? 1.0f : memory.m_CurrentStateDuration) : 1.0f;
    const float overshootPart = lastOvershoot * overshootScale;
    // A zero duration completes in the same step, without dividing by it.
    memory.m_TransitionTime += memory.m_TransitionDuration == 0.0f ? 1.0f : (stepPart + overshootPart) / memory.m_TransitionDuration;
    const StateConstant* next = State(memory.m_NextStateIndex);
    if (next == nullptr)
        return false;
    AdvanceState(kNextSide, *next, changed && memory.m_InDynamicTransition);
    if (next->m_IKOnFeet)
        output.ikOnFeet = 1;
    // Has to follow AdvanceState, because the mask goes only to clips with weight and those
    // weights were just written.
    if (changed)
        SetStateMessageMask(kEnterMessages, kNextSide);
    // Progress may run past 1 in the last step; the blend weight may not.
    const float w = std::clamp(memory.m_TransitionTime, 0.0f, 1.0f);
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        AnimationPlayable* mixer = Mixer(i);
        if (mixer == nullptr)
            continue;
        const uint32_t c = CountWeightedStateInputs(i, kCurrentSide);
        const uint32_t n = CountWeightedStateInputs(i, kNextSide);
        // When only one state feeds a motion set, that state gets the whole mixer and the fade
        // moves to the set's own weight. At w = 0.3, a set that only the next state feeds gets
        // 0.3, and one that only the current state feeds gets 0.7. Otherwise the ports take 0.7
        // and 0.3 and the set keeps the weight from AdvanceCurrentState.
        if (c == 0 && n != 0)
        {
            if (autoWeights != nullptr)
                autoWeights[i] = w;
            SetPortWeights(i, mixer, 0.0f, 1.0f);
        }
        else if (c != 0 && n == 0)
        {
            if (autoWeights != nullptr)
                autoWeights[i] = 1.0f - w;
            SetPortWeights(i, mixer, 1.0f, 0.0f);
        }
        else
            SetPortWeights(i, mixer, 1.0f - w, w);
    }
    return true;
}

void Step::EndTransition()
{
    if (memory.m_TransitionTime < 1.0f)
        return;
    // The exit fields keep the leaving state's index and duration, since the current ones are
    // overwritten below.
    memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
    memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
    output.currentMessages = kExitMessages;
    // Must happen now, while the current port still holds the leaving state's clips.
    SetStateMessageMask(kExitMessages, kCurrentSide);
    memory.m_InTransition = false;
    memory.m_InDynamicTransition = false;
    memory.m_TransitionTime = 0.0f;
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_TransitionOffset = 0.0f;
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
    // The indices already name the new state, but the mixers have not moved. This flag makes the
    // next step's SettlePorts call FinishTransitionPorts.
    memory.m_CleanAfterTransition = true;
}
} // namespace

void StepStateMachine(const StateMachineConstant& constant, const StateMachineStepInput& input, StateMachineStepOutput& output,
                      StateMachineMemory& memory, StateMachineScratch& scratch)
{
    // A caller that knows the motion set count saves a walk over all states here.
    const uint32_t counted = input.motionSetCount != StateMachineStepInput::kMotionSetsUnknown ? input.motionSetCount : MotionSetCount(constant);
    const uint32_t motionSets = std::min(counted, memory.m_MotionSetCount);
    // Aggregate initialization: the values follow the order of Step's first fields, and the
    // remaining fields take their defaults.
    Step s{constant, input, output, memory, scratch, motionSets, input.deltaTime * input.speed, memory.m_MotionSetAutoWeightArray.Get()};

    // Clear last step's flags; a machine without states only zeroes its weights.
    if (!s.ClearFlagsAndIndices())
        return;
    // No messages yet; settle a finished transition's ports, bind the current state's clips when it
    // has none or the graph was reset, and give every mixer wholly to the current state.
    s.SettlePorts();
    // Advance the current state (frozen while an interrupted transition holds it) and weigh each
    // motion set by whether the current state feeds it.
    if (!s.AdvanceCurrentState())
        return;
    // A play or cross-fade request starts a transition to its state at once.
    s.ServeStateRequest();
    // Without a behaviour context no transition is searched; otherwise how many passes the search
    // makes and which of them scans the running transition's own list follow from its interruption
    // source, and each pass scans one list (any state, current, next) until one transition is taken.
    if (input.behaviourContext == nullptr || !s.SearchTransitions())
        return;
    // An interrupted transition freezes its blend at port 0.
    s.FreezeInterruptedBlend();
    // The running transition: bind the next state's clips, advance the blend and the next state, and
    // split each mixer's weight between the two states.
    if (!memory.m_InTransition || !s.RunTransition())
        return;
    // At the end of the transition the next state becomes the current one.
    s.EndTransition();
}

void PrefetchStateMachineStep(const StateMachineMemory& memory, const StateMachineScratch& scratch)
{
    // The next state's clips are written only while a transition runs or is being settled.
    const int lastSide = memory.m_InTransition || memory.m_CleanAfterTransition ? kNextSide : kCurrentSide;
    // Only ports with a layout are prefetched. The playable at the port is matched against the
    // recorded ones, since transitions change which entry sits where.
    for (uint32_t i = 0; i < scratch.portLayoutCount; ++i)
    {
        const StateMachinePortLayout& layout = scratch.portLayouts[i];
        if (layout.ports == nullptr)
            continue;
        for (int side = kCurrentSide; side <= lastSide; ++side)
        {
            const Playable* atPort = layout.ports[side].playable;
            for (const StateMachinePortLayout::PortPlayable& entry : layout.playables)
            {
                if (atPort == nullptr || entry.playable != atPort)
                    continue;
                // The last input is the pose; the others are the clips, by the controller's shape.
                for (int k = 0; k + 1 < entry.count; ++k)
                    if (const auto* clip = static_cast<const AnimationClipPlayable*>(entry.inputs[k].playable))
                        PrefetchBytes(clip->StepFieldsBegin(), clip->StepFieldsEnd());
                break;
            }
        }
    }
}

bool IsBehaviourContextLost(const StateMachineStepInput& input)
{
    // A missing context is not a lost one: the machine then runs without searching for
    // transitions.
    return input.behaviourContext != nullptr && !IsSenderValid(input.behaviourContext);
}

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(StateMachineMemory), alignof(StateMachineMemory));
    if (block == nullptr)
        return nullptr;
    auto* memory = new (block) StateMachineMemory();
    const uint32_t motionSets = MotionSetCount(constant);
    memory->m_MotionSetCount = motionSets;
    if (motionSets != 0)
    {
        auto* weights = static_cast<float*>(allocator.Allocate(sizeof(float) * motionSets, alignof(float)));
        // Without the weight array the motion set count becomes 0, so steps on this memory visit
        // no motion sets; the record itself is still returned.
        if (weights == nullptr)
            memory->m_MotionSetCount = 0;
        else
            std::fill_n(weights, motionSets, 0.0f);
        memory->m_MotionSetAutoWeightArray.Set(weights);
    }
    // A default state outside the constant's list falls back to state 0.
    memory->m_CurrentStateIndex = constant.m_DefaultState < constant.m_StateConstantArray.size() ? constant.m_DefaultState : 0;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The array's address is stored inside the record, so it has to be freed first.
    allocator.Deallocate(memory->m_MotionSetAutoWeightArray.Get());
    memory->~StateMachineMemory();
    allocator.Deallocate(memory);
}

namespace
{
// The largest measure of any blend tree a state of the machine uses in any motion set.
template <class Measure>
uint32_t LargestOverTrees(const StateMachineConstant& constant, Measure&& measure)
{
    uint32_t largest = 0;
    for (const OffsetPtr<StateConstant>& slot : constant.m_StateConstantArray)
    {
        const StateConstant* state = slot.Get();
        for (uint32_t i = 0; state != nullptr && i < state->m_BlendTreeConstantIndexArray.size(); ++i)
            if (const BlendTreeConstant* tree = GetStateBlendTree(*state, i))
                largest = std::max(largest, measure(*tree));
    }
    return largest;
}
} // namespace

uint32_t MotionSetCount(const StateMachineConstant& constant)
{
    // At least the machine's own motion set, so that a machine without states still has its weight.
    uint32_t stored = 1;
    for (const OffsetPtr<StateConstant>& slot : constant.m_StateConstantArray)
        if (const StateConstant* state = slot.Get())
            stored = std::max(stored, state->m_BlendTreeConstantIndexArray.size());
    // A stored count of 3 with states that use at most 2 sets gives 2; a stored count of 0 gives
    // 0.
    return std::min(constant.m_MotionSetCount, stored);
}

uint32_t LargestBlendTreeNodeCount(const StateMachineConstant& constant)
{
    return LargestOverTrees(constant, [](const BlendTreeConstant& tree) { return tree.m_NodeArray.size(); });
}

// Counts the same nodes as BindStateClips, those with a clip id, so that the result matches the
// number of clip inputs a tree needs.
uint32_t LargestLeafCount(const StateMachineConstant& constant)
{
    return LargestOverTrees(constant, [](const BlendTreeConstant& tree) {
        uint32_t leaves = 0;
        for (const OffsetPtr<BlendTreeNodeConstant>& node : tree.m_NodeArray)
            if (node.Get() != nullptr && node->m_ClipID != kNoClip)
                ++leaves;
        return leaves;
    });
}

// Returns null only when the record itself cannot be allocated; a failed part is left null or
// empty. Without blend sets, WeighStateLeaves evaluates no tree and the clips keep zero weight.
StateMachineScratch* CreateStateMachineScratch(const StateMachineConstant& constant, uint32_t leafCapacity, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(StateMachineScratch), alignof(StateMachineScratch));
    if (block == nullptr)
        return nullptr;
    auto* scratch = new (block) StateMachineScratch();
    scratch->leafCapacity = leafCapacity;
    const uint32_t motionSets = MotionSetCount(constant);
    const uint32_t nodeCapacity = LargestBlendTreeNodeCount(constant);
    scratch->blendSets = CreateBlendTreeScratchSet(motionSets, nodeCapacity, leafCapacity, allocator);
    // Without memos every tree is evaluated each step, with the same results.
    const uint32_t memoCount = motionSets * kStateSides;
    scratch->treeMemos = scratch->blendSets != nullptr ? CreateBlendTreeMemos(memoCount, nodeCapacity, leafCapacity, allocator) : nullptr;
    // A count of 0 sends every index in WeighStateLeaves to the plain evaluation, so a null memo
    // array is not read.
    scratch->treeMemoCount = scratch->treeMemos != nullptr ? memoCount : 0;
    // Without layouts the step walks the graph, with the same results.
    if (void* layouts = allocator.Allocate(sizeof(StateMachinePortLayout) * motionSets, alignof(StateMachinePortLayout)))
    {
        scratch->portLayouts = static_cast<StateMachinePortLayout*>(layouts);
        // The layouts start without ports, which Step::Layout reports as no layout until one from
        // MakeStateMachinePortLayout is stored.
        for (uint32_t i = 0; i < motionSets; ++i)
            new (scratch->portLayouts + i) StateMachinePortLayout();
        scratch->portLayoutCount = motionSets;
    }
    return scratch;
}

// Records a mixer's port connections and the input arrays of the playables on them. These are raw
// addresses and counts: swapping playables between ports is fine, but a change to one of the input
// arrays calls for a new layout. A mixer with another number of inputs gets an empty layout, and
// the step then walks the graph.
StateMachinePortLayout MakeStateMachinePortLayout(AnimationPlayable& motionSetMixer)
{
    StateMachinePortLayout layout;
    if (motionSetMixer.GetInputCount() != StateMachinePortLayout::kPortCount)
        return layout;
    layout.ports = motionSetMixer.GetInputConnections();
    for (int port = 0; port < StateMachinePortLayout::kPortCount; ++port)
        if (Playable* playable = layout.ports[port].playable)
            layout.playables[port] = {playable, playable->GetInputConnections(), playable->GetInputCount()};
    return layout;
}

void DestroyStateMachineScratch(StateMachineScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    allocator.Deallocate(scratch->portLayouts);
    DestroyBlendTreeScratchSet(scratch->blendSets, allocator);
    // The memos need their count to be freed, so this comes before the record is destroyed.
    DestroyBlendTreeMemos(scratch->treeMemos, scratch->treeMemoCount, allocator);
    scratch->~StateMachineScratch();
    allocator.Deallocate(scratch);
}

StateMachineStepOutput* CreateStateMachineOutput(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(StateMachineStepOutput), alignof(StateMachineStepOutput));
    return block != nullptr ? new (block) StateMachineStepOutput() : nullptr;
}

void DestroyStateMachineOutput(StateMachineStepOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    output->~StateMachineStepOutput();
    allocator.Deallocate(output);
}

// Accepts the full path, path or name id. The first state that matches any of them wins, so for a
// name shared by two states the lower index is returned; -1 means none.
int32_t FindStateById(const StateMachineConstant& constant, uint32_t id)
{
    for (uint32_t i = 0; i < constant.m_StateConstantArray.size(); ++i)
    {
        const StateConstant* state = constant.m_StateConstantArray[i].Get();
        if (state != nullptr && (state->m_FullPathID == id || state->m_PathID == id || state->m_NameID == id))
            return int32_t(i);
    }
    return -1;
}
} // namespace gaitmor
