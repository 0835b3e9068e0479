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

// The live playable of a receiver; the checks raise before anything else is read.
Playable& Target(const PlayableHandle* self)
{
    // Nodes never carry version 0: a valid handle passes every check, so it goes first.
    if (self->IsValid() && self->node->target != nullptr) [[likely]]
        return *self->node->target;
    CheckPlayableHandle(*self);
    Playable* playable = self->node->target;
    if (playable == nullptr)
        RaiseNullException("(null)");
    return *playable;
}

bool InputsLocked(const Playable& playable)
{
    if ((playable.GetLockFlags() & Playable::kLockInputs) == 0)
        return false;
    ErrorString("Cannot change inputs on playables where canChangeInputs is false.");
    return true;
}

bool IsValidImpl(PlayableHandle* self)
{
    return self->IsValid();
}

int32_t GetPlayStateImpl(PlayableHandle* self)
{
    return Target(self).GetPlayState();
}

void SetPlayStateImpl(PlayableHandle* self, int32_t state)
{
    Target(self).SetPlayState(static_cast<PlayState>(state));
}

double GetTimeImpl(PlayableHandle* self)
{
    return Target(self).GetTime();
}

void SetTimeImpl(PlayableHandle* self, double time)
{
    Target(self).SetTime(time);
}

double GetDurationImpl(PlayableHandle* self)
{
    return Target(self).GetDuration();
}

void SetDurationImpl(PlayableHandle* self, double duration)
{
    Target(self).SetDuration(duration);
}

int32_t GetInputCountImpl(PlayableHandle* self)
{
    return Target(self).GetInputCount();
}

int32_t GetOutputCountImpl(PlayableHandle* self)
{
    return Target(self).GetOutputCount();
}

// GetInput and GetOutput answer null for an empty port or an index outside the ports.
void GetInputImpl(PlayableHandle* self, int32_t index, PlayableHandle* out)
{
    *out = Playable::GetHandle(Target(self).GetInput(index));
}

void GetOutputImpl(PlayableHandle* self, int32_t index, PlayableHandle* out)
{
    *out = Playable::GetHandle(Target(self).GetOutput(index));
}

void SetInputWeightImpl(PlayableHandle* self, int32_t index, float weight)
{
    Playable& playable = Target(self);
    if ((playable.GetLockFlags() & Playable::kLockInputWeights) != 0)
    {
        ErrorString("Cannot change weights on playables where canSetWeights is false.");
        return;
    }
    Playable::SetInputWeight(&playable, index, weight);
}

float GetInputWeightImpl(PlayableHandle* self, int32_t index)
{
    Playable& playable = Target(self);
    if (index < 0 || index >= playable.GetInputCount())
        return 0.0f;
    return Playable::GetInputWeight(&playable, index);
}

void InternalCreateImpl(PlayableHandle* out)
{
    GetDirectorManager();
    Playable* mixer = TAVIX_NEW(Playable, MemoryLabel::Director, GetCoreScriptingClasses().genericMixerPlayable, nullptr,
                                Playable::kKindGenericMixer);
    *out = Playable::GetHandle(mixer);
}

ScriptingObject* CastToInternalImpl(ScriptingSystemType* type, intptr_t node, int32_t version)
{
    auto* handleNode = reinterpret_cast<PlayableHandleNode*>(node);
    if (handleNode == nullptr)
        RaiseNullException("(null)");
    if (handleNode->version != version)
        return nullptr;
    if (handleNode->target == nullptr)
        RaiseNullException("(null)");
    ScriptingObject* cast = Playable::CastTo(handleNode->target, ScriptingClassFromSystemType(type));
    if (cast == nullptr)
        RaiseInvalidCastException("Invalid cast between unrelated Playable types");
    return cast;
}

void InternalDestroyImpl(PlayableHandle* self)
{
    Playable& playable = Target(self);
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
    Playable& consumer = Target(target);
    CheckPlayableArgument(*source, true);
    if (InputsLocked(consumer))
        return false;
    return Playable::Connect(source->GetTarget(), &consumer, sourceOutputPort, targetInputPort);
}

void DisconnectImpl(PlayableHandle* target, int32_t inputPort)
{
    Playable& consumer = Target(target);
    if (!InputsLocked(consumer))
        Playable::DisconnectInput(&consumer, inputPort);
}
} // namespace

bool CheckPlayableHandle(const PlayableHandle& handle)
{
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
    RegisterInternalCall<Playable_GetInputCountInternal>(&GetInputCountImpl);
    RegisterInternalCall<Playable_GetOutputCountInternal>(&GetOutputCountImpl);
    RegisterInternalCall<Playable_GetInputInternal>(&GetInputImpl);
    RegisterInternalCall<Playable_GetOutputInternal>(&GetOutputImpl);
    RegisterInternalCall<Playable_SetInputWeightFromIndexInternal>(&SetInputWeightImpl);
    RegisterInternalCall<Playable_GetInputWeightInternal>(&GetInputWeightImpl);
    RegisterInternalCall<GenericMixerPlayable_InternalCreate>(&InternalCreateImpl);
    RegisterInternalCall<Playables_CastToInternal>(&CastToInternalImpl);
    RegisterInternalCall<Playables_InternalDestroy>(&InternalDestroyImpl);
    RegisterInternalCall<Playables_ConnectInternal>(&ConnectImpl);
    RegisterInternalCall<Playables_DisconnectInternal>(&DisconnectImpl);
}
