#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Playables.h"

// The bases of script-defined engine objects: VortanBehaviour (script components; the engine calls
// their message methods by name), ScriptableObject (script assets) and StateMachineBehaviour.
namespace TavixEngine
{
class VortanBehaviour : public Behaviour
{
    VORTAN_CLASS(VortanBehaviour, Behaviour)

public:
    // The engine made the component before the constructor runs: it creates nothing.
    VortanBehaviour() {}

    void Internal_CancelInvokeAll();
    bool Internal_IsInvokingAll();
    void CancelInvokeAll() { Internal_CancelInvokeAll(); }
    bool IsInvokingAny() { return Internal_IsInvokingAll(); }
    void Invoke(System::String* methodName, float time);
    // A repeat rate of 0 calls once.
    void InvokeRepeating(System::String* methodName, float time, float repeatRate);
    void CancelInvoke(System::String* methodName);
    bool IsInvoking(System::String* methodName);

    Coroutine* StartCoroutine_Auto_Internal(System::Collections::IEnumerator* routine);
    Coroutine* StartCoroutineFromEnumerator(System::Collections::IEnumerator* routine)
    {
        return StartCoroutine_Auto_Internal(routine);
    }
    Coroutine* StartCoroutine_Auto(System::Collections::IEnumerator* routine) { return StartCoroutine_Auto_Internal(routine); }
    // Calls the named method with the value as its argument (none for null) and runs what it returns.
    Coroutine* StartCoroutine(System::String* methodName, System::Object* value);
    Coroutine* StartCoroutineByName(System::String* methodName) { return StartCoroutine(methodName, nullptr); }
    void StopCoroutine(System::String* methodName);
    void StopCoroutineViaEnumerator_Auto(System::Collections::IEnumerator* routine);
    void StopCoroutineByEnumerator(System::Collections::IEnumerator* routine) { StopCoroutineViaEnumerator_Auto(routine); }
    void StopCoroutine_Auto(Coroutine* routine);
    void StopCoroutineByHandle(Coroutine* routine) { StopCoroutine_Auto(routine); }
    void StopAllCoroutines();

    bool get_useGUILayout();
    void set_useGUILayout(bool value);

    // The message's text in the log.
    static void PrintMessage(System::Object* message);
};

class ScriptableObject : public Object
{
    VORTAN_CLASS(ScriptableObject, Object)

public:
    // Script code that constructs one gets an engine object made for it (with a warning to use
    // CreateInstance); instances the engine makes are bound before this runs.
    ScriptableObject();

    static void Internal_CreateScriptableObject(ScriptableObject* self);
    static ScriptableObject* CreateInstance(System::String* className);
    static ScriptableObject* CreateInstanceFromType(System::Type* type);
    static ScriptableObject* CreateInstanceOfType(System::Type* type) { return CreateInstanceFromType(type); }
    template <class T>
    static T* CreateInstance()
    {
        return CastToTypeArgument<T>(CreateInstanceOfType(TypeArgument<T>()));
    }
};

// The state machine's messages (animator, state record, layer or machine path hash, and the controller
// in the longer forms): subclasses override the ones they need; these do nothing. The animator and its
// controller are typed as engine objects until the script API has their classes.
class StateMachineBehaviour : public ScriptableObject
{
    VORTAN_CLASS(StateMachineBehaviour, ScriptableObject)

public:
    StateMachineBehaviour() {}

    // The state messages carry the animator, its state record and the layer; the four-parameter forms
    // also the controller's playable. The state-machine forms carry the machine's path hash.
    using ControllerPlayable = Experimental::Director::AnimatorControllerPlayable;
    void OnStateEnter(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateEnter(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    void OnStateExit(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateExit(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    void OnStateMove(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateMove(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    void OnStateIK(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateIK(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    void OnStateMachineEnter(Animator*, int32_t) {}
    void OnStateMachineEnter(Animator*, int32_t, ControllerPlayable) {}
    void OnStateMachineExit(Animator*, int32_t) {}
    void OnStateMachineExit(Animator*, int32_t, ControllerPlayable) {}
};
} // namespace TavixEngine
