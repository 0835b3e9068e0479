#include "Runtime/Animation/AnimationEventFiring.h"

#include <cstring>

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ScriptCallbackGuard.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"

namespace
{
// Who fired a managed event: a legacy state.
constexpr int32_t kEventSourceLegacy = 1;

AnimationState* g_FiringState = nullptr;

template <class T>
void SetManagedField(ScriptingObject* object, ScriptingClass* klass, const char* name, const T& value)
{
    if (ScriptingField* field = ScriptingClassGetFieldByName(klass, name))
        std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof(T));
}

// The script class an object presents to scripts: a behaviour's script class, else the engine class bound
// to its native type.
ScriptingClass* ScriptClassOfObject(Object* object)
{
    if (auto* behaviour = DynamicObjectCast<VortanBehaviour>(object))
        return behaviour->GetScriptClass();
    ScriptingObject* wrapper = GetScriptingObjectForNative(object);
    return wrapper != nullptr ? ScriptingObjectGetClass(wrapper) : nullptr;
}

// Adds the one argument the parameter type asks for; false when the type is not one an event can fill.
bool AddEventArgument(ScriptingInvocation& invocation, ScriptingMethod* method, const AnimationEvent& event,
                      AnimationState* state)
{
    ScriptingType* type = ScriptingMethodGetParamType(method, 0);
    if (type == nullptr)
        return false;
    const int32_t code = ScriptingTypeGetTypeCode(type);
    ScriptingClass* klass = ScriptingClassFromType(type);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (code == kVortanTypeR4)
    {
        invocation.AddFloat(event.floatParameter);
        return true;
    }
    if (code == kVortanTypeI4)
    {
        invocation.AddInt(event.intParameter);
        return true;
    }
    if (code == kVortanTypeString)
    {
        invocation.AddString(event.data.c_str());
        return true;
    }
    ScriptingClass* eventClass = GetAnimationScriptingClasses().animationEvent;
    if (klass != nullptr && eventClass != nullptr && klass == eventClass)
    {
        invocation.AddObject(AnimationEvent::ToManaged(event, state));
        return true;
    }
    if (klass != nullptr && core.object != nullptr && ScriptingClassIsSubclassOf(klass, core.object))
    {
        Object* target = InstanceIDToObject(event.objectReferenceParameter);
        if (target == nullptr)
        {
            invocation.AddObject(nullptr);
            return true;
        }
        ScriptingClass* targetClass = ScriptClassOfObject(target);
        if (targetClass != nullptr && ScriptingClassIsSubclassOf(targetClass, klass))
        {
            invocation.AddObject(GetScriptingObjectForNative(target));
            return true;
        }
    }
    if (klass != nullptr && ScriptingClassIsEnum(klass))
    {
        invocation.AddEnum(event.intParameter);
        return true;
    }
    return false;
}
} // namespace

AnimationState* GetFiringAnimationState()
{
    return g_FiringState;
}

ScriptingObject* AnimationEvent::ToManaged(const AnimationEvent& event, AnimationState* state)
{
    ScriptingClass* klass = GetAnimationScriptingClasses().animationEvent;
    ScriptingObject* managed = ScriptingObjectNewOrNull(klass);
    if (managed == nullptr)
        return nullptr;
    SetManagedField(managed, klass, "m_Time", event.time);
    SetManagedField(managed, klass, "m_FunctionName", ScriptingStringNew(event.functionName.c_str()));
    SetManagedField(managed, klass, "m_StringParameter", ScriptingStringNew(event.data.c_str()));
    Object* reference = InstanceIDToObject(event.objectReferenceParameter);
    SetManagedField(managed, klass, "m_ObjectReferenceParameter",
                    reference != nullptr ? GetScriptingObjectForNative(reference) : nullptr);
    SetManagedField(managed, klass, "m_FloatParameter", event.floatParameter);
    SetManagedField(managed, klass, "m_IntParameter", event.intParameter);
    SetManagedField(managed, klass, "m_MessageOptions", event.messageOptions);
    SetManagedField(managed, klass, "m_Source", state != nullptr ? kEventSourceLegacy : 0);
    ScriptingClass* stateClass = GetAnimationScriptingClasses().animationState;
    ScriptingObject* sender = state != nullptr && stateClass != nullptr ? state->GetScriptObject(stateClass) : nullptr;
    SetManagedField(managed, klass, "m_StateSender", sender);
    return managed;
}

bool AnimationEvent::Fire(const AnimationEvent& event, Behaviour* component, AnimationState* state)
{
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return false;
    const int32_t gameObjectID = gameObject->GetInstanceID();
    // A handler may add or remove components: walk by index and look the game object up each time.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Tavix::Component* component_i = gameObject->GetComponentPtrAtIndex(i);
        auto* behaviour = component_i != nullptr && component_i->GetType()->classID == ClassID::kVortanBehaviour
                              ? static_cast<VortanBehaviour*>(component_i)
                              : nullptr;
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        ScriptingMethod* method = behaviour->FindMethodByName(event.functionName.c_str()).method;
        if (method == nullptr)
            continue;

        const int32_t behaviourID = behaviour->GetInstanceID();
        AnimationState* previousState = g_FiringState;
        g_FiringState = state;
        ScriptingInvocation invocation(behaviour->GetInstance(), method);
        invocation.objectInstanceIDContextForException = behaviourID;
        const int parameters = ScriptingMethodGetParamCount(method);
        const bool callable = parameters == 0 || (parameters == 1 && AddEventArgument(invocation, method, event, state));
        if (!callable)
        {
            ErrorStringObject(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                                     "parameters and the parameter can only be: string, float, int, enum, Object and "
                                     "AnimationEvent.",
                                     event.functionName.c_str(), behaviour->GetScriptClassName().c_str()),
                              behaviourID);
            g_FiringState = previousState;
            continue;
        }
        ScriptingObject* result = nullptr;
        {
            ScriptCallbackGuardScope guard(kDisallowImmediateDestroy);
            ScriptingException* exception = nullptr;
            result = invocation.Invoke(&exception);
            if (exception != nullptr)
                result = nullptr;
        }
        g_FiringState = previousState;
        // The handler may have destroyed the behaviour or its game object.
        if (result != nullptr && FindBoundVortanBehaviour(behaviourID) == behaviour)
            behaviour->TryStartCoroutineFromResult(method, result);
        if (InstanceIDToObject(gameObjectID) != gameObject)
            break;
    }
    return true;
}
