#pragma once

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Objects/ScriptingTypes.h"

// "TavixEngine.VortanBehaviour": delayed calls by name, coroutines and the GUI layout switch; "TavixEngine.Coroutine": the
// release from its finalizer. Receivers resolve through ScriptingObjectToNativeOrRaise.
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_Internal_CancelInvokeAll, "TavixEngine.VortanBehaviour::Internal_CancelInvokeAll()",
                             void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_Internal_IsInvokingAll, "TavixEngine.VortanBehaviour::Internal_IsInvokingAll()",
                             bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_Invoke, "TavixEngine.VortanBehaviour::Invoke(System.String,System.Single)",
                             void(ScriptingObject* self, ScriptingString* methodName, float time))
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_InvokeRepeating,
                             "TavixEngine.VortanBehaviour::InvokeRepeating(System.String,System.Single,System.Single)",
                             void(ScriptingObject* self, ScriptingString* methodName, float time, float repeatRate))
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_CancelInvoke, "TavixEngine.VortanBehaviour::CancelInvoke(System.String)",
                             void(ScriptingObject* self, ScriptingString* methodName))
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_IsInvoking, "TavixEngine.VortanBehaviour::IsInvoking(System.String)",
                             bool(ScriptingObject* self, ScriptingString* methodName))
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_StartCoroutine_Auto_Internal,
                             "TavixEngine.VortanBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)",
                             ScriptingObject*(ScriptingObject* self, ScriptingObject* routine))
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_StartCoroutine,
                             "TavixEngine.VortanBehaviour::StartCoroutine(System.String,System.Object)",
                             ScriptingObject*(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value))
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_StopCoroutine, "TavixEngine.VortanBehaviour::StopCoroutine(System.String)",
                             void(ScriptingObject* self, ScriptingString* methodName))
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_StopCoroutineViaEnumerator_Auto,
                             "TavixEngine.VortanBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)",
                             void(ScriptingObject* self, ScriptingObject* routine))
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_StopCoroutine_Auto,
                             "TavixEngine.VortanBehaviour::StopCoroutine_Auto(TavixEngine.Coroutine)",
                             void(ScriptingObject* self, ScriptingObject* routine))
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_StopAllCoroutines, "TavixEngine.VortanBehaviour::StopAllCoroutines()",
                             void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_get_useGUILayout, "TavixEngine.VortanBehaviour::get_useGUILayout()",
                             bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(VortanBehaviour_set_useGUILayout, "TavixEngine.VortanBehaviour::set_useGUILayout(System.Boolean)",
                             void(ScriptingObject* self, bool use))
VORTAN_DECLARE_INTERNAL_CALL(Coroutine_ReleaseCoroutine, "TavixEngine.Coroutine::ReleaseCoroutine()",
                             void(ScriptingObject* self))
