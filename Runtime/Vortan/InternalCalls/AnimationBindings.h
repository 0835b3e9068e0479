#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Objects/ScriptingTypes.h"

// "TavixEngine.Animation" and "TavixEngine.AnimationState": the legacy animation component and its
// states. A state's script object is made of the animation cache's state class and held by the state;
// its calls raise NullReferenceException "GetRef" once the state is gone.
VORTAN_DECLARE_INTERNAL_CALL(Animation_INTERNAL_CALL_Stop, "TavixEngine.Animation::INTERNAL_CALL_Stop(TavixEngine.Animation)",
                             void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Animation_PlayDefaultAnimation, "TavixEngine.Animation::PlayDefaultAnimation(TavixEngine.PlayMode)",
                             bool(ScriptingObject* self, int32_t mode))
VORTAN_DECLARE_INTERNAL_CALL(Animation_GetState, "TavixEngine.Animation::GetState(System.String)",
                             ScriptingObject*(ScriptingObject* self, ScriptingString* name))
VORTAN_DECLARE_INTERNAL_CALL(Animation_GetStateAtIndex, "TavixEngine.Animation::GetStateAtIndex(System.Int32)",
                             ScriptingObject*(ScriptingObject* self, int32_t index))
VORTAN_DECLARE_INTERNAL_CALL(Animation_GetStateCount, "TavixEngine.Animation::GetStateCount()", int32_t(ScriptingObject* self))

VORTAN_DECLARE_INTERNAL_CALL(AnimationState_get_time, "TavixEngine.AnimationState::get_time()", float(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(AnimationState_set_time, "TavixEngine.AnimationState::set_time(System.Single)",
                             void(ScriptingObject* self, float time))
VORTAN_DECLARE_INTERNAL_CALL(AnimationState_set_speed, "TavixEngine.AnimationState::set_speed(System.Single)",
                             void(ScriptingObject* self, float speed))
VORTAN_DECLARE_INTERNAL_CALL(AnimationState_get_length, "TavixEngine.AnimationState::get_length()", float(ScriptingObject* self))

// The animator's name hash (CRC-32 of the UTF-8 bytes, 0 for null); the state and transition records
// compare names through it.
VORTAN_DECLARE_INTERNAL_CALL(Animator_StringToHash, "TavixEngine.Animator::StringToHash(System.String)",
                             int32_t(ScriptingString* name))

// "TavixEngine.Animator": the state machine's parameters by name. A failed access goes to the
// animator's error report and never raises (GetBoolString answers false then).
VORTAN_DECLARE_INTERNAL_CALL(Animator_SetBoolString, "TavixEngine.Animator::SetBoolString(System.String,System.Boolean)",
                             void(ScriptingObject* self, ScriptingString* name, bool value))
VORTAN_DECLARE_INTERNAL_CALL(Animator_GetBoolString, "TavixEngine.Animator::GetBoolString(System.String)",
                             bool(ScriptingObject* self, ScriptingString* name))
VORTAN_DECLARE_INTERNAL_CALL(Animator_SetTrigger, "TavixEngine.Animator::SetTriggerString(System.String)",
                             void(ScriptingObject* self, ScriptingString* name))
VORTAN_DECLARE_INTERNAL_CALL(Animator_ResetTrigger, "TavixEngine.Animator::ResetTriggerString(System.String)",
                             void(ScriptingObject* self, ScriptingString* name))
VORTAN_DECLARE_INTERNAL_CALL(Animator_get_runtimeAnimatorController, "TavixEngine.Animator::get_runtimeAnimatorController()",
                             ScriptingObject*(ScriptingObject* self))
