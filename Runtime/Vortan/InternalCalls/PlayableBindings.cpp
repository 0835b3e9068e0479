/*
 * Carries out the calls through which scripts read, connect and destroy nodes of the playable
 * graph. A script passes a handle; Receiver turns it into a live playable or raises, so the bodies
 * behind it work on a reference that needs no further test. Two kinds of refusal are kept apart: a
 * bad handle or argument raises an exception, while a locked playable logs an error and leaves the
 * graph as it was. RegisterPlayableBindings ties each declared tag to its function, some of them
 * inline in the header.
 */
#include "Runtime/Vortan/InternalCalls/PlayableBindings.h"

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingExceptions.h"

namespace
{
// What a version-0 handle says: a script value nobody filled, not a deleted playable.
constexpr int kUnfilledVersion = 0;

using PlayableCalls::Receiver;

// True means the caller must stop, and the error has been logged by then. Connect and disconnect
// both ask here before they touch an input.
bool InputsLocked(const Playable& playable)
{
    if ((playable.GetLockFlags() & Playable::kLockInputs) == 0)
        return false;
    ErrorString("Cannot change inputs on playables where canChangeInputs is false.");
    return true;
}

// Does not go through Receiver, which would raise on the stale or unfilled handles that this call
// has to answer false for.
bool IsValidImpl(PlayableHandle* self)
{
    return self->IsValid();
}

int32_t GetPlayStateImpl(PlayableHandle* self)
{
    return Receiver(self).GetPlayState();
}

void SetPlayStateImpl(PlayableHandle* self, int32_t state)
{
    // The cast maps nothing, so the script's enum and PlayState have to number their states alike.
    Receiver(self).SetPlayState(static_cast<PlayState>(state));
}

double GetTimeImpl(PlayableHandle* self)
{
    return Receiver(self).GetTime();
}

void SetTimeImpl(PlayableHandle* self, double time)
{
    Receiver(self).SetTime(time);
}

double GetDurationImpl(PlayableHandle* self)
{
    return Receiver(self).GetDuration();
}

void SetDurationImpl(PlayableHandle* self, double duration)
{
    Receiver(self).SetDuration(duration);
}

int32_t GetOutputCountImpl(PlayableHandle* self)
{
    return Receiver(self).GetOutputCount();
}

// GetInput and GetOutput answer null for an empty port or an index outside the ports.
void GetInputImpl(PlayableHandle* self, int32_t index, PlayableHandle* out)
{
    *out = Playable::GetHandle(Receiver(self).GetInput(index));
}

void GetOutputImpl(PlayableHandle* self, int32_t index, PlayableHandle* out)
{
    *out = Playable::GetHandle(Receiver(self).GetOutput(index));
}

// Has no receiver to check: out is written and not read, whatever it held before.
void InternalCreateImpl(PlayableHandle* out)
{
    GetDirectorManager();
    Playable* mixer = TAVIX_NEW(Playable, MemoryLabel::Director, GetCoreScriptingClasses().genericMixerPlayable, nullptr,
                                Playable::kKindGenericMixer);
    *out = Playable::GetHandle(mixer);
}

// Gets node and version as loose values, so it does the handle checks itself, with its own
// answers. A version that differs gives null without raising, for example a handle of version 4
// whose node is now at 5.
ScriptingObject* CastToInternalImpl(ScriptingSystemType* type, intptr_t node, int32_t version)
{
    auto* handleNode = reinterpret_cast<PlayableHandleNode*>(node);
    if (handleNode == nullptr)
        RaiseNullException("(null)");
    if (handleNode->version != version)
        return nullptr;
    // Looked at after the version, so a stale handle answers null even when its node has no
    // playable left.
    if (handleNode->target == nullptr)
        RaiseNullException("(null)");
    ScriptingObject* cast = Playable::CastTo(handleNode->target, ScriptingClassFromSystemType(type));
    if (cast == nullptr)
        RaiseInvalidCastException("Invalid cast between unrelated Playable types");
    return cast;
}

void InternalDestroyImpl(PlayableHandle* self)
{
    Playable& playable = Receiver(self);
    // A locked playable stays alive, and so do its handles: the return comes before the manager is
    // asked.
    if ((playable.GetLockFlags() & Playable::kLockDestroy) != 0)
    {
        ErrorString("Cannot destroy playables where canDestroy is false.");
        return;
    }
    // Raises the node's version: every copy of the handle goes stale at once.
    GetDirectorManager()->DestroyPlayable(&playable);
}

bool ConnectImpl(PlayableHandle* source, PlayableHandle* target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    Playable& consumer = Receiver(target);
    // The target is the receiver and has been checked first. The source may have a null node, but
    // a version of 0 still raises, as does a stale one.
    CheckPlayableArgument(*source, true);
    if (InputsLocked(consumer))
        return false;
    return Playable::Connect(source->GetTarget(), &consumer, sourceOutputPort, targetInputPort);
}

void DisconnectImpl(PlayableHandle* target, int32_t inputPort)
{
    Playable& consumer = Receiver(target);
    if (!InputsLocked(consumer))
        Playable::DisconnectInput(&consumer, inputPort);
}
} // namespace

void PlayableCalls::RaiseForReceiver(const PlayableHandle& handle)
{
    // Returns only for a handle that is valid, which leaves the missing playable as the reason the
    // receiver was refused.
    CheckPlayableHandle(handle);
    RaiseNullException("(null)");
}

void PlayableCalls::ReportWeightsLocked()
{
    ErrorString("Cannot change weights on playables where canSetWeights is false.");
}

bool CheckPlayableHandle(const PlayableHandle& handle)
{
    // Tested first, because a zero-filled handle has a null node too and would otherwise get the
    // message for null playables.
    if (handle.version == kUnfilledVersion)
        RaiseInvalidOperationException("This playable is invalid. To create a valid playable, please use the Create method for your playable type");
    if (handle.node == nullptr)
        RaiseNullException("This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on them.");
    if (handle.IsValid())
        return true;
    RaiseInvalidOperationException("This playable is invalid. It may have been deleted.");
}

bool CheckPlayableArgument(const PlayableHandle& handle, bool nullAllowed)
{
    // nullAllowed has no say here: {null, 0} raises, while {null, 3} gets past to the null rule
    // below.
    if (handle.version == kUnfilledVersion)
        RaiseArgumentException("The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method");
    if (handle.node != nullptr)
    {
        if (handle.IsValid())
            return true;
        RaiseInvalidOperationException("The playable passed as an argument is invalid. It may have been deleted.");
    }
    if (nullAllowed)
        return true;
    RaiseArgumentNullException("The playable passed as an argument is null. Call IsValid() on playables to verify that they are valid before you use them.");
}

void RegisterPlayableBindings()
{
    RegisterInternalCall<Playable_IsValidInternal>(&IsValidImpl);
    RegisterInternalCall<Playable_GetPlayStateInternal>(&GetPlayStateImpl);
    RegisterInternalCall<Playable_SetPlayStateInternal>(&SetPlayStateImpl);
    RegisterInternalCall<Playable_GetTimeInternal>(&GetTimeImpl);
    RegisterInternalCall<Playable_SetTimeInternal>(&SetTimeImpl);
    RegisterInternalCall<Playable_GetDurationInternal>(&GetDurationImpl);
    RegisterInternalCall<Playable_SetDurationInternal>(&SetDurationImpl);
    RegisterInternalCall<Playable_GetInputCountInternal>(&PlayableCalls::GetInputCount);
    RegisterInternalCall<Playable_GetOutputCountInternal>(&GetOutputCountImpl);
    RegisterInternalCall<Playable_GetInputInternal>(&GetInputImpl);
    RegisterInternalCall<Playable_GetOutputInternal>(&GetOutputImpl);
    RegisterInternalCall<Playable_SetInputWeightFromIndexInternal>(&PlayableCalls::SetInputWeightFromIndex);
    RegisterInternalCall<Playable_GetInputWeightInternal>(&PlayableCalls::GetInputWeight);
    RegisterInternalCall<GenericMixerPlayable_InternalCreate>(&InternalCreateImpl);
    RegisterInternalCall<Playables_CastToInternal>(&CastToInternalImpl);
    RegisterInternalCall<Playables_InternalDestroy>(&InternalDestroyImpl);
    RegisterInternalCall<Playables_ConnectInternal>(&ConnectImpl);
    RegisterInternalCall<Playables_DisconnectInternal>(&DisconnectImpl);
}
