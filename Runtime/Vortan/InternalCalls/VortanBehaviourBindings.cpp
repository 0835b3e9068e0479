/*
 * Serves the managed behaviour's calls for delayed invocation, coroutines and the GUI layout
 * switch, and the coroutine wrapper's release. Each behaviour call first turns the managed
 * receiver into a native VortanBehaviour, through Receiver or the stricter CoroutineReceiver, and
 * then forwards to the functions in MessagesByName or to a method of the behaviour. Bad arguments
 * and receivers end in a managed exception, and the order of the checks decides which one a script
 * sees. The release works on a Coroutine record instead and does not raise for an empty field.
 */
#include "Runtime/Vortan/InternalCalls/VortanBehaviourBindings.h"

#include "Runtime/Vortan/Coroutine.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/MessagesByName.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"

namespace
{
// Resolves in two steps: the lookup raises for a receiver without a native object, and the cast
// then catches a native object of another type, which raises a null exception with an empty
// message. Callers get a reference and need no test of their own.
VortanBehaviour& Receiver(ScriptingObject* self)
{
    auto* behaviour = DynamicObjectCast<VortanBehaviour>(ScriptingObjectToNativeOrRaise(self));
    if (behaviour == nullptr)
        RaiseNullException("%s", "");
    return *behaviour;
}

// The coroutine calls also accept only script behaviours with an instance id.
VortanBehaviour& CoroutineReceiver(ScriptingObject* self, const char* refusal)
{
    // A receiver that cannot be resolved raises from this lookup. Only an object that was found
    // but does not qualify gets the argument exception with the caller's text.
    Object* object = ScriptingObjectToNativeOrRaise(self);
    if (object->GetInstanceID() == 0 || !object->Is<VortanBehaviour>())
        RaiseArgumentException("%s", refusal);
    // The static cast relies on the type test just above.
    return *static_cast<VortanBehaviour*>(object);
}

// Scripts see these texts as exception messages. They are passed as an argument to "%s", so a
// percent sign in them would be printed as it stands.
constexpr const char* kStartRefusal = "Coroutines can only be started from a VortanBehaviour";
constexpr const char* kStopRefusal = "Coroutines can only be stopped on a VortanBehaviour";

void CancelInvokeAllImpl(ScriptingObject* self)
{
    CancelInvokeAll(Receiver(self));
}

bool IsInvokingAllImpl(ScriptingObject* self)
{
    return IsInvokingAny(Receiver(self));
}

// Passes a repeat rate of 0, the one value not above 0.00001 that InvokeMethodDelayed accepts.
void InvokeImpl(ScriptingObject* self, ScriptingString* methodName, float time)
{
    InvokeMethodDelayed(Receiver(self), methodName, time, 0.0f);
}

// The rate is checked in InvokeMethodDelayed: 0.5 passes, while 0.000001, -1 and NaN raise an
// engine exception. A rate of exactly 0 passes and schedules just as Invoke does.
void InvokeRepeatingImpl(ScriptingObject* self, ScriptingString* methodName, float time, float repeatRate)
{
    InvokeMethodDelayed(Receiver(self), methodName, time, repeatRate);
}

// Pending calls are matched by the behaviour's instance id and by strcmp on the name, so the case
// of the letters counts.
void CancelInvokeImpl(ScriptingObject* self, ScriptingString* methodName)
{
    CancelInvokeByName(Receiver(self), methodName);
}

// Answers false when there is no delayed call manager.
bool IsInvokingImpl(ScriptingObject* self, ScriptingString* methodName)
{
    return IsInvokingByName(Receiver(self), methodName);
}

ScriptingObject* StartCoroutineAutoImpl(ScriptingObject* self, ScriptingObject* routine)
{
    // The routine is checked before the receiver, so a null routine raises the null exception even
    // on a receiver that would be refused.
    RaiseNullExceptionIfNull(routine);
    return CoroutineReceiver(self, kStartRefusal).StartCoroutineManaged(routine);
}

ScriptingObject* StartCoroutineImpl(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value)
{
    RaiseNullExceptionIfNull(methodName);
    VortanBehaviour& behaviour = CoroutineReceiver(self, kStartRefusal);
    // The UTF-8 copy lives until this function returns, so the pointer passed on below is valid
    // only during that call.
    const core::string name = ScriptingStringToUtf8(methodName);
    return behaviour.StartCoroutineByNameManaged(name.c_str(), value);
}

void StopCoroutineImpl(ScriptingObject* self, ScriptingString* methodName)
{
    // Uses the plain Receiver, unlike the two other stop calls that take a routine: an object of
    // the wrong type raises the null exception instead of kStopRefusal, and an instance id of 0 is
    // not refused.
    VortanBehaviour& behaviour = Receiver(self);
    const core::string name = ScriptingStringToUtf8(methodName);
    behaviour.StopCoroutineByName(name.c_str());
}

void StopCoroutineViaEnumeratorImpl(ScriptingObject* self, ScriptingObject* routine)
{
    RaiseNullExceptionIfNull(routine);
    CoroutineReceiver(self, kStopRefusal).StopCoroutineByEnumerator(routine);
}

void StopCoroutineAutoImpl(ScriptingObject* self, ScriptingObject* routine)
{
    // The argument is the managed coroutine wrapper, and its record is what gets stopped.
    // ReleaseCoroutineImpl empties that field, so passing a wrapper already released raises the
    // null exception before the receiver is looked at.
    auto* coroutine = static_cast<Coroutine*>(RaiseNullExceptionIfNull(GetScriptingNativeRecord<Coroutine>(routine)));
    CoroutineReceiver(self, kStopRefusal).StopCoroutineByCoroutine(coroutine);
}

void StopAllCoroutinesImpl(ScriptingObject* self)
{
    Receiver(self).StopAllCoroutines();
}

bool GetUseGUILayoutImpl(ScriptingObject* self)
{
    return Receiver(self).GetUseGUILayout();
}

void SetUseGUILayoutImpl(ScriptingObject* self, bool use)
{
    Receiver(self).SetUseGUILayout(use);
}

void ReleaseCoroutineImpl(ScriptingObject* self)
{
    // Here self is a coroutine wrapper, not a behaviour, so Receiver does not apply. An empty
    // field returns quietly, which makes a second release do nothing.
    Coroutine* coroutine = GetScriptingNativeRecord<Coroutine>(self);
    if (coroutine == nullptr)
        return;
    // The field is emptied first: a call after the release finds no record rather than freed memory.
    SetScriptingNativeRecord<Coroutine>(self, nullptr);
    Coroutine::ReleaseCoroutine(coroutine);
}
} // namespace

// Binds each tag from the header to its function. The last entry belongs to the managed Coroutine
// class, the others to VortanBehaviour.
void RegisterVortanBehaviourBindings()
{
    RegisterInternalCall<VortanBehaviour_Internal_CancelInvokeAll>(&CancelInvokeAllImpl);
    RegisterInternalCall<VortanBehaviour_Internal_IsInvokingAll>(&IsInvokingAllImpl);
    RegisterInternalCall<VortanBehaviour_Invoke>(&InvokeImpl);
    RegisterInternalCall<VortanBehaviour_InvokeRepeating>(&InvokeRepeatingImpl);
    RegisterInternalCall<VortanBehaviour_CancelInvoke>(&CancelInvokeImpl);
    RegisterInternalCall<VortanBehaviour_IsInvoking>(&IsInvokingImpl);
    RegisterInternalCall<VortanBehaviour_StartCoroutine_Auto_Internal>(&StartCoroutineAutoImpl);
    RegisterInternalCall<VortanBehaviour_StartCoroutine>(&StartCoroutineImpl);
    RegisterInternalCall<VortanBehaviour_StopCoroutine>(&StopCoroutineImpl);
    RegisterInternalCall<VortanBehaviour_StopCoroutineViaEnumerator_Auto>(&StopCoroutineViaEnumeratorImpl);
    RegisterInternalCall<VortanBehaviour_StopCoroutine_Auto>(&StopCoroutineAutoImpl);
    RegisterInternalCall<VortanBehaviour_StopAllCoroutines>(&StopAllCoroutinesImpl);
    RegisterInternalCall<VortanBehaviour_get_useGUILayout>(&GetUseGUILayoutImpl);
    RegisterInternalCall<VortanBehaviour_set_useGUILayout>(&SetUseGUILayoutImpl);
    RegisterInternalCall<Coroutine_ReleaseCoroutine>(&ReleaseCoroutineImpl);
}
