#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Objects/ScriptingTypes.h"

// "TavixEngine.Experimental.Director": scripts reach the playable graph through handles passed by
// reference ({node, version}, the layout of PlayableHandle). A receiver goes through
// CheckPlayableHandle, a source playable through CheckPlayableArgument.

// The receiver check: version 0 (a zero-filled script handle) raises InvalidOperationException "...use
// the Create method...", a null node NullReferenceException, a stale version InvalidOperationException
// "...It may have been deleted."; true for a valid handle.
bool CheckPlayableHandle(const PlayableHandle& handle);
// The argument check: version 0 raises ArgumentException; a present node must be valid (else
// InvalidOperationException); a null node is accepted when nullAllowed, else ArgumentNullException.
bool CheckPlayableArgument(const PlayableHandle& handle, bool nullAllowed);

// The engine side of the calls a script's weight read and write make, inline so the stubs that name
// them (VortanCallInternalExpecting) can see through the call; registered as the other calls are.
namespace PlayableCalls
{
// What a receiver that fails its check raises: the receiver check's exception, else NullReferenceException
// "(null)" for a valid node without a playable.
[[noreturn, gnu::cold]] void RaiseForReceiver(const PlayableHandle& handle);
[[gnu::cold]] void ReportWeightsLocked();

// The live playable of a receiver; the checks raise before anything else is read.
inline Playable& Receiver(const PlayableHandle* self)
{
    // Nodes never carry version 0: a valid handle passes every check, so it goes first.
    if (self->IsValid() && self->node->target != nullptr) [[likely]]
        return *self->node->target;
    RaiseForReceiver(*self);
}

inline int32_t GetInputCount(PlayableHandle* self)
{
    return Receiver(self).GetInputCount();
}

inline void SetInputWeightFromIndex(PlayableHandle* self, int32_t index, float weight)
{
    Playable& playable = Receiver(self);
    if ((playable.GetLockFlags() & Playable::kLockInputWeights) != 0) [[unlikely]]
        return ReportWeightsLocked();
    Playable::SetInputWeight(&playable, index, weight);
}

// 0 outside the inputs, where the engine's own read answers its missing weight.
inline float GetInputWeight(PlayableHandle* self, int32_t index)
{
    const Playable& playable = Receiver(self);
    if (index < 0 || index >= playable.GetInputCount())
        return 0.0f;
    return Playable::GetInputWeight(&playable, index);
}
} // namespace PlayableCalls

#define TAVIX_PLAYABLE_REF "TavixEngine.Experimental.Director.Playable&"

VORTAN_DECLARE_INTERNAL_CALL(Playable_IsValidInternal,
                             "TavixEngine.Experimental.Director.Playable::INTERNAL_CALL_IsValidInternal(" TAVIX_PLAYABLE_REF ")",
                             bool(PlayableHandle* self))
VORTAN_DECLARE_INTERNAL_CALL(Playable_GetPlayStateInternal,
                             "TavixEngine.Experimental.Director.Playable::INTERNAL_CALL_GetPlayStateInternal(" TAVIX_PLAYABLE_REF ")",
                             int32_t(PlayableHandle* self))
VORTAN_DECLARE_INTERNAL_CALL(Playable_SetPlayStateInternal,
                             "TavixEngine.Experimental.Director.Playable::INTERNAL_CALL_SetPlayStateInternal(" TAVIX_PLAYABLE_REF
                             ",TavixEngine.Experimental.Director.PlayState)",
                             void(PlayableHandle* self, int32_t state))
VORTAN_DECLARE_INTERNAL_CALL(Playable_GetTimeInternal,
                             "TavixEngine.Experimental.Director.Playable::INTERNAL_CALL_GetTimeInternal(" TAVIX_PLAYABLE_REF ")",
                             double(PlayableHandle* self))
VORTAN_DECLARE_INTERNAL_CALL(Playable_SetTimeInternal,
                             "TavixEngine.Experimental.Director.Playable::INTERNAL_CALL_SetTimeInternal(" TAVIX_PLAYABLE_REF ",System.Double)",
                             void(PlayableHandle* self, double time))
VORTAN_DECLARE_INTERNAL_CALL(Playable_GetDurationInternal,
                             "TavixEngine.Experimental.Director.Playable::INTERNAL_CALL_GetDurationInternal(" TAVIX_PLAYABLE_REF ")",
                             double(PlayableHandle* self))
VORTAN_DECLARE_INTERNAL_CALL(Playable_SetDurationInternal,
                             "TavixEngine.Experimental.Director.Playable::INTERNAL_CALL_SetDurationInternal(" TAVIX_PLAYABLE_REF
                             ",System.Double)",
                             void(PlayableHandle* self, double duration))
VORTAN_DECLARE_INTERNAL_CALL(Playable_GetInputCountInternal,
                             "TavixEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputCountInternal(" TAVIX_PLAYABLE_REF ")",
                             int32_t(PlayableHandle* self))
VORTAN_DECLARE_INTERNAL_CALL(Playable_GetOutputCountInternal,
                             "TavixEngine.Experimental.Director.Playable::INTERNAL_CALL_GetOutputCountInternal(" TAVIX_PLAYABLE_REF ")",
                             int32_t(PlayableHandle* self))
VORTAN_DECLARE_INTERNAL_CALL(Playable_GetInputInternal,
                             "TavixEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputInternal(" TAVIX_PLAYABLE_REF
                             ",System.Int32," TAVIX_PLAYABLE_REF ")",
                             void(PlayableHandle* self, int32_t index, PlayableHandle* out))
VORTAN_DECLARE_INTERNAL_CALL(Playable_GetOutputInternal,
                             "TavixEngine.Experimental.Director.Playable::INTERNAL_CALL_GetOutputInternal(" TAVIX_PLAYABLE_REF
                             ",System.Int32," TAVIX_PLAYABLE_REF ")",
                             void(PlayableHandle* self, int32_t index, PlayableHandle* out))
VORTAN_DECLARE_INTERNAL_CALL(Playable_SetInputWeightFromIndexInternal,
                             "TavixEngine.Experimental.Director.Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal(" TAVIX_PLAYABLE_REF
                             ",System.Int32,System.Single)",
                             void(PlayableHandle* self, int32_t index, float weight))
VORTAN_DECLARE_INTERNAL_CALL(Playable_GetInputWeightInternal,
                             "TavixEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputWeightInternal(" TAVIX_PLAYABLE_REF
                             ",System.Int32)",
                             float(PlayableHandle* self, int32_t index))

// A generic mixer of the director, its handle written to out.
VORTAN_DECLARE_INTERNAL_CALL(GenericMixerPlayable_InternalCreate,
                             "TavixEngine.Experimental.Director.GenericMixerPlayable::InternalCreate("
                             "TavixEngine.Experimental.Director.GenericMixerPlayable&)",
                             void(PlayableHandle* out))

// The playable as a new script object of the type: null for a stale version.
VORTAN_DECLARE_INTERNAL_CALL(Playables_CastToInternal,
                             "TavixEngine.Experimental.Director.Playables::CastToInternal(System.Type,System.IntPtr,System.Int32)",
                             ScriptingObject*(ScriptingSystemType* type, intptr_t node, int32_t version))
VORTAN_DECLARE_INTERNAL_CALL(Playables_InternalDestroy,
                             "TavixEngine.Experimental.Director.Playables::INTERNAL_CALL_InternalDestroy(" TAVIX_PLAYABLE_REF ")",
                             void(PlayableHandle* self))
VORTAN_DECLARE_INTERNAL_CALL(Playables_ConnectInternal,
                             "TavixEngine.Experimental.Director.Playables::INTERNAL_CALL_ConnectInternal(" TAVIX_PLAYABLE_REF
                             "," TAVIX_PLAYABLE_REF ",System.Int32,System.Int32)",
                             bool(PlayableHandle* source, PlayableHandle* target, int32_t sourceOutputPort, int32_t targetInputPort))
VORTAN_DECLARE_INTERNAL_CALL(Playables_DisconnectInternal,
                             "TavixEngine.Experimental.Director.Playables::INTERNAL_CALL_DisconnectInternal(" TAVIX_PLAYABLE_REF
                             ",System.Int32)",
                             void(PlayableHandle* target, int32_t inputPort))

#undef TAVIX_PLAYABLE_REF
