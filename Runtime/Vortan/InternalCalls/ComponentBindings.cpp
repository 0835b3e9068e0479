/*
 * Answers script calls on components and behaviours by turning the managed receiver into its
 * native object, then reading or changing that object. The receiver helpers raise a script
 * exception rather than return a null reference, so the bodies after them need no null check.
 * RegisterComponentBindings ties each function to its tag from the header.
 */
#include "Runtime/Vortan/InternalCalls/ComponentBindings.h"

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
constexpr const char* kNotAttached = "The component is not attached to any game object!";

// Inlined: they are the whole of a short call's work.
[[gnu::always_inline]] inline Tavix::Component& ComponentReceiver(ScriptingObject* self)
{
    auto* component = DynamicObjectCast<Tavix::Component>(ScriptingObjectToNativeOrRaise(self));
    // The cast gives null when the native object is of another type, so a wrong receiver ends as a
    // null exception here.
    if (component == nullptr)
        RaiseNullException("%s", "");
    return *component;
}

// For calls that cannot answer without an owner: a detached component raises kNotAttached.
[[gnu::always_inline]] inline GameObject& AttachedOwner(ScriptingObject* self)
{
    GameObject* gameObject = ComponentReceiver(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseEngineException("%s", kNotAttached);
    return *gameObject;
}

Behaviour& BehaviourReceiver(ScriptingObject* self)
{
    auto* behaviour = DynamicObjectCast<Behaviour>(ScriptingObjectToNativeOrRaise(self));
    if (behaviour == nullptr)
        RaiseNullException("%s", "");
    return *behaviour;
}

ScriptingObject* GetTransformImpl(ScriptingObject* self)
{
    GameObject& gameObject = AttachedOwner(self);
    // The transform is taken by position, component 0, with no type check, so that order must
    // hold. An object with no components yields null.
    Tavix::Component* transform = gameObject.GetComponentCount() > 0 ? gameObject.GetComponentPtrAtIndex(0) : nullptr;
    if (transform == nullptr)
        return nullptr;
    // An existing wrapper is returned directly; the general lookup runs only when none is cached.
    if (ScriptingObject* cached = transform->GetCachedScriptingObject())
        return cached;
    return GetScriptingObjectForNative(transform);
}

ScriptingObject* GetGameObjectImpl(ScriptingObject* self)
{
    // Unlike get_transform, a detached component does not raise kNotAttached here; its null owner
    // goes on to the wrapper lookup.
    return GetScriptingObjectForNative(ComponentReceiver(self).GetGameObjectPtr());
}

bool CompareTagImpl(ScriptingObject* self, ScriptingString* tag)
{
    // The owner is resolved first, so a detached component raises before the tag string is looked
    // up.
    GameObject& gameObject = AttachedOwner(self);
    return static_cast<int>(gameObject.GetTag()) == TagFromScriptString(tag);
}

bool GetEnabledImpl(ScriptingObject* self)
{
    return BehaviourReceiver(self).GetEnabled();
}

void SetEnabledImpl(ScriptingObject* self, bool enabled)
{
    BehaviourReceiver(self).SetEnabled(enabled);
}

bool GetIsActiveAndEnabledImpl(ScriptingObject* self)
{
    // Reads whether the behaviour is added to its manager, not the flag that get_enabled returns.
    return BehaviourReceiver(self).IsAddedToManager();
}
} // namespace

void RegisterComponentBindings()
{
    RegisterInternalCall<Component_get_transform>(&GetTransformImpl);
    RegisterInternalCall<Component_get_gameObject>(&GetGameObjectImpl);
    RegisterInternalCall<Component_CompareTag>(&CompareTagImpl);
    RegisterInternalCall<Behaviour_get_enabled>(&GetEnabledImpl);
    RegisterInternalCall<Behaviour_set_enabled>(&SetEnabledImpl);
    RegisterInternalCall<Behaviour_get_isActiveAndEnabled>(&GetIsActiveAndEnabledImpl);
}
