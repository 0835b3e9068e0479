/*
 * Registers the component base class, its enabled/disabled subclass and the message options enum
 * with the script runtime, and implements their methods as thin forwarders. Calls leave by two
 * routes: some go straight to an engine binding with this as the first argument, while the
 * type-based lookups and the tag accessors first fetch the game object and call the same operation
 * on it. The shorter message overloads fill in defaults and end in the three-argument form, which
 * alone calls the binding. No method here stores anything in the component.
 */
#include "Runtime/Vortan/InternalCalls/ComponentBindings.h"
#include "Runtime/Vortan/InternalCalls/ScriptObjectBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Transform.h"

using namespace TavixEngine;

VORTAN_ENUM_BEGIN(TavixEngine::SendMessageOptions, kImage, "TavixEngine", "SendMessageOptions", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(RequireReceiver);
    VORTAN_ENUM_VALUE(DontRequireReceiver);
VORTAN_ENUM_END()

using SendWithValue = void (Component::*)(System::String*, System::Object*, SendMessageOptions);
using SendValue = void (Component::*)(System::String*, System::Object*);
using SendName = void (Component::*)(System::String*);
using SendOptions = void (Component::*)(System::String*, SendMessageOptions);

VORTAN_CLASS_BEGIN(TavixEngine::Component, kImage, "TavixEngine", "Component", kVortanTypeAttrPublic)
    VORTAN_METHOD(get_transform, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_gameObject, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetComponentFastPath, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetComponent, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetComponentsForListInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CompareTag, kVortanMethodAttrPublic);
    // The address of an overloaded method is ambiguous on its own, so the aliases above name the
    // exact signature for each registration. A new overload needs its own alias or a signature
    // written out, as the component lookups below do.
    VORTAN_METHOD_OVERLOAD(SendMessageUpwards, SendWithValue, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(SendMessageUpwards, SendValue, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(SendMessageUpwards, SendName, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(SendMessageUpwards, SendOptions, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(SendMessage, SendWithValue, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(SendMessage, SendValue, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(SendMessage, SendName, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(SendMessage, SendOptions, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(BroadcastMessage, SendWithValue, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(BroadcastMessage, SendValue, kVortanMethodAttrPublic);
    // The C++ name differs from the script name here, so no alias is needed to pick the signature.
    // Scripts still see this as one more BroadcastMessage overload; renaming the C++ method is
    // harmless to them, but changing the string is not.
    VORTAN_METHOD_NAMED(BroadcastMessageSimple, "BroadcastMessage", kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(BroadcastMessage, SendOptions, kVortanMethodAttrPublic);
    // Shares the script name GetComponent with the string version registered above; the two are
    // told apart by parameter type, System::Type against System::String.
    VORTAN_METHOD_NAMED(GetComponentByType, "GetComponent", kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(GetComponentInChildren, Component* (Component::*)(System::Type*, bool), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(GetComponentsInChildren, System::ArrayOf<Component*>* (Component::*)(System::Type*, bool),
                           kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(GetComponentInParent, Component* (Component::*)(System::Type*), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(GetComponentsInParent, System::ArrayOf<Component*>* (Component::*)(System::Type*, bool),
                           kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(GetComponents, System::ArrayOf<Component*>* (Component::*)(System::Type*),
                           kVortanMethodAttrPublic);
    // Registered under the accessor names get_tag and set_tag with the special-name flag, so
    // scripts see a property although the C++ methods are called GetTag and SetTag.
    VORTAN_METHOD_NAMED(GetTag, "get_tag", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(SetTag, "set_tag", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Behaviour, kImage, "TavixEngine", "Behaviour", kVortanTypeAttrPublic)
    VORTAN_METHOD(get_enabled, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_enabled, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_isActiveAndEnabled, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

// --- Component ----------------------------------------------------------------------------------------
Transform* Component::get_transform()
{
    // static_cast makes no runtime check, so the binding must return a Transform or null; a null
    // passes through the cast unchanged.
    return static_cast<Transform*>(VortanCallInternal<Component_get_transform>(this));
}

GameObject* Component::get_gameObject()
{
    return static_cast<GameObject*>(VortanCallInternal<Component_get_gameObject>(this));
}

Component* Component::GetComponent(System::String* typeName)
{
    // The name lookup goes directly to the component's own binding, whereas GetComponentByType
    // takes the route through the game object.
    return static_cast<Component*>(VortanCallInternal<Component_GetComponent>(this, typeName));
}

void Component::GetComponentsForListInternal(System::Type* searchType, System::Object* resultList)
{
    // Nothing is returned: the caller supplies resultList and finds the results there. It travels
    // as a plain object, so this method does not check that it really is a list of a fitting type.
    VortanCallInternal<Component_GetComponentsForListInternal>(this, searchType, resultList);
}

bool Component::CompareTag(System::String* tag)
{
    // Compares inside the engine, so no tag string has to be returned to script code as it would
    // be with GetTag followed by a comparison.
    return VortanCallInternal<Component_CompareTag>(this, tag);
}

void Component::SendMessageUpwards(System::String* methodName, System::Object* value, SendMessageOptions options)
{
    // The one exit to the engine for the upward overloads. The enum crosses as a plain int32_t, so
    // the order of its values is part of the contract with the binding and must not change on one
    // side only.
    VortanCallInternal<Component_SendMessageUpwards>(this, methodName, value, static_cast<int32_t>(options));
}

void Component::SendMessageUpwards(System::String* methodName, System::Object* value)
{
    // Leaving the options out means RequireReceiver; a caller who accepts that nobody handles the
    // message has to pass DontRequireReceiver.
    SendMessageUpwards(methodName, value, SendMessageOptions::RequireReceiver);
}

void Component::SendMessageUpwards(System::String* methodName)
{
    SendMessageUpwards(methodName, nullptr, SendMessageOptions::RequireReceiver);
}

void Component::SendMessageUpwards(System::String* methodName, SendMessageOptions options)
{
    // Null stands for "no value" here, so the binding cannot tell this call from one that passes a
    // null value explicitly with the same options.
    SendMessageUpwards(methodName, nullptr, options);
}

void Component::SendMessage(System::String* methodName, System::Object* value, SendMessageOptions options)
{
    VortanCallInternal<Component_SendMessage>(this, methodName, value, static_cast<int32_t>(options));
}

void Component::SendMessage(System::String* methodName, System::Object* value)
{
    SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
}

void Component::SendMessage(System::String* methodName)
{
    SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
}

void Component::SendMessage(System::String* methodName, SendMessageOptions options)
{
    // Three arguments select the full overload, so this forwards once and cannot call itself
    // again.
    SendMessage(methodName, nullptr, options);
}

void Component::BroadcastMessage(System::String* methodName, System::Object* value, SendMessageOptions options)
{
    VortanCallInternal<Component_BroadcastMessage>(this, methodName, value, static_cast<int32_t>(options));
}

void Component::BroadcastMessage(System::String* methodName, System::Object* value)
{
    BroadcastMessage(methodName, value, SendMessageOptions::RequireReceiver);
}

void Component::BroadcastMessageSimple(System::String* methodName)
{
    // With three arguments this reaches the full BroadcastMessage overload, giving the same
    // defaults as the name-only forms of SendMessage and SendMessageUpwards.
    BroadcastMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
}

void Component::BroadcastMessage(System::String* methodName, SendMessageOptions options)
{
    BroadcastMessage(methodName, nullptr, options);
}

Component* Component::GetComponentByType(System::Type* type)
{
    // The game object is fetched through the binding on each call rather than cached.
    // VortanNotNull stops the call before a method is entered on a null object; the other lookups
    // and the tag accessors below rely on the same guard.
    return VortanNotNull(get_gameObject())->GetComponent(type);
}

Component* Component::GetComponentInChildren(System::Type* type, bool includeInactive)
{
    return VortanNotNull(get_gameObject())->GetComponentInChildren(type, includeInactive);
}

System::ArrayOf<Component*>* Component::GetComponentsInChildren(System::Type* type, bool includeInactive)
{
    return VortanNotNull(get_gameObject())->GetComponentsInChildren(type, includeInactive);
}

Component* Component::GetComponentInParent(System::Type* type)
{
    // Unlike the array form below, this takes no includeInactive flag, so the treatment of
    // inactive parents is left to the game object's method.
    return VortanNotNull(get_gameObject())->GetComponentInParent(type);
}

System::ArrayOf<Component*>* Component::GetComponentsInParent(System::Type* type, bool includeInactive)
{
    return VortanNotNull(get_gameObject())->GetComponentsInParent(type, includeInactive);
}

System::ArrayOf<Component*>* Component::GetComponents(System::Type* type)
{
    return VortanNotNull(get_gameObject())->GetComponents(type);
}

System::String* Component::GetTag()
{
    return VortanNotNull(get_gameObject())->get_tag();
}

void Component::SetTag(System::String* tag)
{
    // The tag belongs to the game object, so setting it through one component changes what GetTag
    // returns for the other components on that object.
    VortanNotNull(get_gameObject())->set_tag(tag);
}

// --- Behaviour ----------------------------------------------------------------------------------------
bool Behaviour::get_enabled()
{
    return VortanCallInternal<Behaviour_get_enabled>(this);
}

void Behaviour::set_enabled(bool enabled)
{
    // The flag is kept on the engine side; get_enabled asks for it again each time, so there is no
    // script-side copy to keep in step.
    VortanCallInternal<Behaviour_set_enabled>(this, enabled);
}

bool Behaviour::get_isActiveAndEnabled()
{
    // Asks the engine for the combined answer instead of deriving it from get_enabled, which
    // covers only this behaviour's own flag.
    return VortanCallInternal<Behaviour_get_isActiveAndEnabled>(this);
}
