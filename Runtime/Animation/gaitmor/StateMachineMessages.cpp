/*
 * Delivers one state machine message to the script behaviours attached to a state or sub-state
 * machine on a layer. A single table ties each message id to a script method slot and a base
 * argument count, and serves both slot registration and the lookup at send time. The two send
 * functions build a key and the arguments, then share one dispatcher, which turns the key into a
 * range of behaviour indices and invokes the method on each usable behaviour in turn. A script
 * call may change the sender, so the dispatcher queries it again before each delivery.
 */
#include "Runtime/Animation/gaitmor/StateMachineMessages.h"

#include <algorithm>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanScriptCache.h"

namespace gaitmor
{
namespace
{
struct MessageSlot
{
    int32_t id;
    int slot;
    const char* name;
    int baseArguments;
};

// Ids are single bits while slots are consecutive, so this table makes the mapping: id 8
// (OnStateMove) goes to the first runtime slot + 3. A new message needs a row here to be both
// registered and dispatched.
constexpr MessageSlot kMessageSlots[] = {
    {kMessageStateEnter, kScriptMethodFirstRuntimeSlot + 0, "OnStateEnter", kStateMessageArgumentCount},
    {kMessageStateExit, kScriptMethodFirstRuntimeSlot + 1, "OnStateExit", kStateMessageArgumentCount},
    {kMessageStateUpdate, kScriptMethodFirstRuntimeSlot + 2, "OnStateUpdate", kStateMessageArgumentCount},
    {kMessageStateMove, kScriptMethodFirstRuntimeSlot + 3, "OnStateMove", kStateMessageArgumentCount},
    {kMessageStateIK, kScriptMethodFirstRuntimeSlot + 4, "OnStateIK", kStateMessageArgumentCount},
    {kMessageStateMachineEnter, kScriptMethodFirstRuntimeSlot + 5, "OnStateMachineEnter", kStateMachineMessageArgumentCount},
    {kMessageStateMachineExit, kScriptMethodFirstRuntimeSlot + 6, "OnStateMachineExit", kStateMachineMessageArgumentCount},
};

// The base count is a template argument because SetScriptMethodSlot receives a function address,
// which carries no count of its own. State messages admit methods with 3 or 4 parameters, state
// machine messages 2 or 3. Only the number is compared, not the parameter types; null rejects the
// method.
template <int kBaseArguments>
ScriptingMethod* CheckMessageForm(ScriptingMethod* method, ScriptingClass*, Object*)
{
    const int count = ScriptingMethodGetParamCount(method);
    return count == kBaseArguments || count == kBaseArguments + 1 ? method : nullptr;
}

// The arguments a message carries before the optional controller handle.
struct MessageArguments
{
    ScriptingObject* animator = nullptr;
    const AnimatorStateInfoRecord* state = nullptr; // null for a state machine message
    int32_t value = 0;                              // layer index, or the state machine's path hash
    int baseCount = 0;
};

// Returns false when there is no sender, controller, behaviour list or range for the key, and also
// when a range exists but no call completed without an exception.
bool DispatchStateMachineMessage(const BehaviourSenderRecord* record, const StateKey& key, const MessageArguments& arguments,
                                 int32_t messageId)
{
    IStateMachineBehaviourSender* sender = record != nullptr ? record->sender : nullptr;
    if (sender == nullptr || !sender->HasController())
        return false;
    const dynamic_array<PPtr<VortanBehaviour>>* behaviours = sender->GetStateMachineBehaviours();
    const StateMachineBehaviourVectorDescription* description = sender->GetStateMachineBehaviourVectorDescription();
    if (behaviours == nullptr || description == nullptr)
        return false;
    const auto& ranges = description->m_StateMachineBehaviourRanges;
    const auto found = std::find_if(ranges.begin(), ranges.end(), [&](const auto& entry) {
        return entry.first.m_StateID == key.m_StateID && entry.first.m_LayerIndex == key.m_LayerIndex;
    });
    if (found == ranges.end())
        return false;

    // A range from a file may reach past the stored indices: it ends with them.
    const size_t indexCount = description->m_StateMachineBehaviourIndices.size();
    const size_t start = std::min<size_t>(found->second.m_StartIndex, indexCount);
    // With 5 stored indices, a range starting at 4 with count 3 ends at 5 and yields one
    // behaviour; a range starting at 9 becomes 5 to 5 and yields none.
    const size_t end = std::min<size_t>(start + found->second.m_Count, indexCount);
    const int slot = StateMachineMessageMethodSlot(messageId);
    const int32_t animatorID = record->animator != nullptr ? record->animator->GetInstanceID() : 0;
    bool delivered = false;
    for (size_t p = start; p < end; ++p)
    {
        // The previous behaviour's script may have removed the controller; the remaining
        // behaviours then get no message.
        if (!sender->HasController())
            break;
        // The sender's list is read again each time: a call may have changed it.
        behaviours = sender->GetStateMachineBehaviours();
        const uint32_t i = description->m_StateMachineBehaviourIndices[p];
        if (behaviours == nullptr || i >= behaviours->size())
            continue;
        VortanBehaviour* behaviour = FindBoundVortanBehaviour((*behaviours)[i].GetInstanceID());
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            continue;
        // Tested after the behaviour checks, so an unknown id warns once for each enabled
        // behaviour in the range and stays silent when there is none.
        if (slot < 0)
        {
            WarningStringObject(Format("Unknow Message ID: %x", static_cast<unsigned>(messageId)), animatorID);
            continue;
        }
        VortanScriptCache* cache = behaviour->GetScriptCache();
        ScriptingMethod* method = cache != nullptr ? cache->GetMethod(static_cast<size_t>(slot)) : nullptr;
        if (method == nullptr)
            continue;

        ScriptingInvocation invocation(behaviour->GetInstance(), method);
        invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
        invocation.AddObject(arguments.animator);
        // Each behaviour gets its own copy of the state record. It is declared outside the branch
        // so that the address handed to the invocation is still valid at Invoke.
        AnimatorStateInfoRecord state;
        if (arguments.state != nullptr)
        {
            state = *arguments.state;
            invocation.AddStruct(&state);
        }
        invocation.AddInt(arguments.value);
        PlayableHandle handle = PlayableHandle::Null();
        // The arguments go in as animator, state record (state messages only), value, handle,
        // which is the parameter order a script method must have. The handle is fetched only for
        // the longer form, for example 4 parameters against a base count of 3.
        if (ScriptingMethodGetParamCount(method) == arguments.baseCount + 1)
        {
            handle = Playable::GetHandle(record->controllerPlayable);
            invocation.AddStruct(&handle);
        }
        ScriptingException* exception = nullptr;
        invocation.Invoke(&exception);
        // An exception in one behaviour does not stop the others; it only keeps that call from
        // counting as delivered.
        delivered = delivered || exception == nullptr;
    }
    return delivered;
}

ScriptingObject* AnimatorScriptObject(const BehaviourSenderRecord* record)
{
    return record != nullptr && record->animator != nullptr ? GetScriptingObjectForNative(record->animator) : nullptr;
}
} // namespace

// Only an exact id matches: 3, the mask of enter and exit together, gives -1.
int StateMachineMessageMethodSlot(int32_t messageId)
{
    for (const MessageSlot& entry : kMessageSlots)
        if (entry.id == messageId)
            return entry.slot;
    return -1;
}

void RegisterStateMachineMessageSlots()
{
    for (const MessageSlot& entry : kMessageSlots)
        SetScriptMethodSlot(entry.slot,
                            entry.baseArguments == kStateMessageArgumentCount ? &CheckMessageForm<kStateMessageArgumentCount>
                                                                               : &CheckMessageForm<kStateMachineMessageArgumentCount>,
                            entry.name);
}

bool SendStateMessage(const BehaviourSenderRecord* record, const AnimatorStateInfoRecord& info, int32_t layerIndex,
                      int32_t messageId)
{
    // The layer index is used twice, as half of the lookup key and as the value the script
    // receives.
    MessageArguments arguments{AnimatorScriptObject(record), &info, layerIndex, kStateMessageArgumentCount};
    return DispatchStateMachineMessage(record, StateKey{static_cast<uint32_t>(info.fullPathHash), layerIndex}, arguments,
                                       messageId);
}

bool SendStateMachineMessage(const BehaviourSenderRecord* record, uint32_t stateMachinePathHash, int32_t layerIndex,
                             int32_t messageId)
{
    // Here the script's integer argument is the path hash, reinterpreted as signed; the layer
    // index serves the lookup only and does not reach the script.
    MessageArguments arguments{AnimatorScriptObject(record), nullptr, static_cast<int32_t>(stateMachinePathHash),
                               kStateMachineMessageArgumentCount};
    return DispatchStateMachineMessage(record, StateKey{stateMachinePathHash, layerIndex}, arguments, messageId);
}

bool IsSenderValid(const BehaviourSenderRecord* record)
{
    return record != nullptr && record->sender != nullptr && record->sender->HasController();
}
} // namespace gaitmor
