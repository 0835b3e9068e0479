/*
 * Registers VortanBehaviour, ScriptableObject and StateMachineBehaviour with the script runtime
 * and implements the first two as thin forwards to the engine. The tables tie C++ members to the
 * names and overloads that scripts see; the bodies below them pass the object and its arguments
 * through VortanCallInternal to a native binding. No state is kept here, so timers, coroutines and
 * instances are the engine's concern. StateMachineBehaviour has only a table, because its empty
 * message bodies are in the header.
 */
#include "Scripts/EngineApi/ScriptComponents.h"

#include "Scripts/EngineApi/Logging.h"

#include "Runtime/Vortan/InternalCalls/ScriptObjectBindings.h"
#include "Runtime/Vortan/InternalCalls/VortanBehaviourBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

// Scripts see overloads where C++ has separate names: CancelInvokeAll and CancelInvoke are both
// "CancelInvoke", told apart by their parameters. The quoted names are what scripts bind to, so
// they must stay when a C++ method is renamed.
VORTAN_CLASS_BEGIN(TavixEngine::VortanBehaviour, kImage, "TavixEngine", "VortanBehaviour", kVortanTypeAttrPublic)
    VORTAN_METHOD(Internal_CancelInvokeAll, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Internal_IsInvokingAll, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(CancelInvokeAll, "CancelInvoke", kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(IsInvokingAny, "IsInvoking", kVortanMethodAttrPublic);
    VORTAN_METHOD(Invoke, kVortanMethodAttrPublic);
    VORTAN_METHOD(InvokeRepeating, kVortanMethodAttrPublic);
    VORTAN_METHOD(CancelInvoke, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsInvoking, kVortanMethodAttrPublic);
    VORTAN_METHOD(StartCoroutine_Auto_Internal, kVortanMethodAttrPrivate);
    // One of three methods that scripts call as StartCoroutine: this one takes an enumerator, the
    // others a method name with or without a value.
    VORTAN_METHOD_NAMED(StartCoroutineFromEnumerator, "StartCoroutine", kVortanMethodAttrPublic);
    VORTAN_METHOD(StartCoroutine_Auto, kVortanMethodAttrPublic);
    VORTAN_METHOD(StartCoroutine, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(StartCoroutineByName, "StartCoroutine", kVortanMethodAttrPublic);
    VORTAN_METHOD(StopCoroutine, kVortanMethodAttrPublic);
    VORTAN_METHOD(StopCoroutineViaEnumerator_Auto, kVortanMethodAttrPrivate);
    // StopCoroutine likewise has three forms: by method name, by enumerator and by Coroutine
    // handle.
    VORTAN_METHOD_NAMED(StopCoroutineByEnumerator, "StopCoroutine", kVortanMethodAttrPublic);
    VORTAN_METHOD(StopCoroutine_Auto, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(StopCoroutineByHandle, "StopCoroutine", kVortanMethodAttrPublic);
    VORTAN_METHOD(StopAllCoroutines, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_useGUILayout, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_useGUILayout, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(PrintMessage, "print", kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::ScriptableObject, kImage, "TavixEngine", "ScriptableObject",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_METHOD(Internal_CreateScriptableObject, kVortanMethodAttrPrivate);
    // CreateInstance is also a template in the class, so the function pointer type is needed to
    // pick the form that takes a class name.
    VORTAN_METHOD_OVERLOAD(CreateInstance, ScriptableObject* (*)(System::String*), kVortanMethodAttrPublic);
    VORTAN_METHOD(CreateInstanceFromType, kVortanMethodAttrPrivate);
    // Public face of the private CreateInstanceFromType, which it calls; scripts see it as another
    // CreateInstance overload.
    VORTAN_METHOD_NAMED(CreateInstanceOfType, "CreateInstance", kVortanMethodAttrPublic);
VORTAN_CLASS_END()

using ControllerPlayable = StateMachineBehaviour::ControllerPlayable;
using StateMessage = void (StateMachineBehaviour::*)(TavixEngine::Animator*, TavixEngine::AnimatorStateInfo, int32_t);
using StateMessageWithController = void (StateMachineBehaviour::*)(TavixEngine::Animator*, TavixEngine::AnimatorStateInfo, int32_t,
                                                                   ControllerPlayable);
using MachineMessage = void (StateMachineBehaviour::*)(TavixEngine::Animator*, int32_t);
using MachineMessageWithController = void (StateMachineBehaviour::*)(TavixEngine::Animator*, int32_t, ControllerPlayable);

// Each message has a short form and one with the controller. The member pointer types StateMessage
// and StateMessageWithController select between them, so the type on a line decides which overload
// is registered.
VORTAN_CLASS_BEGIN(TavixEngine::StateMachineBehaviour, kImage, "TavixEngine", "StateMachineBehaviour",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_METHOD_OVERLOAD(OnStateEnter, StateMessage, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateEnter, StateMessageWithController, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateUpdate, StateMessage, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateUpdate, StateMessageWithController, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateExit, StateMessage, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateExit, StateMessageWithController, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateMove, StateMessage, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateMove, StateMessageWithController, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateIK, StateMessage, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateIK, StateMessageWithController, kVortanMethodSlot);
    // Machine messages carry no state record and need their own pointer types; their integer is
    // the machine's path hash, not a layer.
    VORTAN_METHOD_OVERLOAD(OnStateMachineEnter, MachineMessage, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateMachineEnter, MachineMessageWithController, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateMachineExit, MachineMessage, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateMachineExit, MachineMessageWithController, kVortanMethodSlot);
VORTAN_CLASS_END()

// --- VortanBehaviour ----------------------------------------------------------------------------------
void VortanBehaviour::Internal_CancelInvokeAll()
{
    // Serves the CancelInvoke without parameters, by way of CancelInvokeAll.
    VortanCallInternal<VortanBehaviour_Internal_CancelInvokeAll>(this);
}

bool VortanBehaviour::Internal_IsInvokingAll()
{
    // Serves the IsInvoking without parameters, by way of IsInvokingAny.
    return VortanCallInternal<VortanBehaviour_Internal_IsInvokingAll>(this);
}

void VortanBehaviour::Invoke(System::String* methodName, float time)
{
    VortanCallInternal<VortanBehaviour_Invoke>(this, methodName, time);
}

void VortanBehaviour::InvokeRepeating(System::String* methodName, float time, float repeatRate)
{
    VortanCallInternal<VortanBehaviour_InvokeRepeating>(this, methodName, time, repeatRate);
}

void VortanBehaviour::CancelInvoke(System::String* methodName)
{
    // Limited to one method name, unlike Internal_CancelInvokeAll.
    VortanCallInternal<VortanBehaviour_CancelInvoke>(this, methodName);
}

bool VortanBehaviour::IsInvoking(System::String* methodName)
{
    return VortanCallInternal<VortanBehaviour_IsInvoking>(this, methodName);
}

Coroutine* VortanBehaviour::StartCoroutine_Auto_Internal(System::Collections::IEnumerator* routine)
{
    // Both enumerator forms, StartCoroutineFromEnumerator and StartCoroutine_Auto, end here. The
    // static_cast checks nothing, so the binding has to return a Coroutine or null.
    return static_cast<Coroutine*>(VortanCallInternal<VortanBehaviour_StartCoroutine_Auto_Internal>(this, routine));
}

Coroutine* VortanBehaviour::StartCoroutine(System::String* methodName, System::Object* value)
{
    // StartCoroutineByName comes here too, with a null value, which means the method is called
    // without an argument.
    return static_cast<Coroutine*>(VortanCallInternal<VortanBehaviour_StartCoroutine>(this, methodName, value));
}

void VortanBehaviour::StopCoroutine(System::String* methodName)
{
    VortanCallInternal<VortanBehaviour_StopCoroutine>(this, methodName);
}

void VortanBehaviour::StopCoroutineViaEnumerator_Auto(System::Collections::IEnumerator* routine)
{
    // Takes the enumerator itself, for scripts that kept the routine and not the handle
    // StartCoroutine returned.
    VortanCallInternal<VortanBehaviour_StopCoroutineViaEnumerator_Auto>(this, routine);
}

void VortanBehaviour::StopCoroutine_Auto(Coroutine* routine)
{
    // The handle form: it expects the Coroutine that one of the StartCoroutine methods returned.
    VortanCallInternal<VortanBehaviour_StopCoroutine_Auto>(this, routine);
}

void VortanBehaviour::StopAllCoroutines()
{
    VortanCallInternal<VortanBehaviour_StopAllCoroutines>(this);
}

bool VortanBehaviour::get_useGUILayout()
{
    return VortanCallInternal<VortanBehaviour_get_useGUILayout>(this);
}

void VortanBehaviour::set_useGUILayout(bool value)
{
    VortanCallInternal<VortanBehaviour_set_useGUILayout>(this, value);
}

void VortanBehaviour::PrintMessage(System::Object* message)
{
    // Static in C++, so it uses no component and the log entry gets only the message.
    Debug::Log(message);
}

// --- ScriptableObject ---------------------------------------------------------------------------------
ScriptableObject::ScriptableObject()
{
    // C++ construction writes the class only after the constructor; such an object cannot be told
    // apart yet, so only constructions the runtime runs (the class already written) ask for one.
    if (m_VortanClass != nullptr)
        Internal_CreateScriptableObject(this);
}

void ScriptableObject::Internal_CreateScriptableObject(ScriptableObject* self)
{
    // The constructor calls this while the object is still being built, so the binding must not
    // count on fields that a subclass sets later.
    VortanCallInternal<ScriptableObject_Internal_CreateScriptableObject>(self);
}

ScriptableObject* ScriptableObject::CreateInstance(System::String* className)
{
    // Selects the class by its name at run time, so a wrong name is not noticed when compiling;
    // the type forms avoid that.
    return static_cast<ScriptableObject*>(VortanCallInternal<ScriptableObject_CreateInstance>(className));
}

ScriptableObject* ScriptableObject::CreateInstanceFromType(System::Type* type)
{
    // The common end of CreateInstanceOfType and the CreateInstance template. The template then
    // casts the result to T with CastToTypeArgument, while here it is only known to be a
    // ScriptableObject.
    return static_cast<ScriptableObject*>(VortanCallInternal<ScriptableObject_CreateInstanceFromType>(type));
}
