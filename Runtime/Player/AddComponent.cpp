#include "Runtime/Player/AddComponent.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/VortanScript.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
// Exact ClassIDs of which one game object may hold several: AudioSource, VortanBehaviour, NetworkView
// and the box, sphere, capsule and mesh colliders.
constexpr int kVortanBehaviourClassID = 114;
constexpr int kMultipleAllowed[] = {82, kVortanBehaviourClassID, 148, 65, 135, 136, 64};

bool AllowsMultiple(int classID)
{
    for (int allowed : kMultipleAllowed)
    {
        if (allowed == classID)
            return true;
    }
    return false;
}

void Refuse(const core::string& text, core::string* error)
{
    if (error != nullptr)
        *error += text;
    else
        ErrorString(text);
}

// The first reason the component cannot be added, or "" when it can.
core::string ReasonToRefuse(const GameObject& gameObject, const TypeRecord* type)
{
    if (gameObject.IsBeingDestroyed())
        return "Can't add component to object that is being destroyed.";
    if (!IsDerivedFrom(type, TypeOf<Tavix::Component>()))
        return Format("Can't add component because '%s' is not derived from Component.", type->className);
    if (const Tavix::Component* conflict = gameObject.FindConflictingComponent(type->classID))
        return Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                      type->className, gameObject.GetName(), conflict->GetType()->className);
    if (gameObject.FindComponentOfType(type) != nullptr && !AllowsMultiple(type->classID))
        return Format("Can't add component '%s' to %s because such a component is already added to the game object!",
                      type->className, gameObject.GetName());
    if (type->isAbstract != 0)
        return Format("Cannot add component of type '%s' because it is abstract. Add component of type that is derived "
                      "from '%s' instead.",
                      type->className, type->className);
    return core::string();
}

VortanScript* FindScriptOfClass(ScriptingClass* klass)
{
    const VortanManager* manager = GetVortanManager();
    return manager != nullptr ? FindVortanScriptForClass(manager->GetScripts(), klass) : nullptr;
}

// The refusal text of an add, with the game object's id while it still exists (the add may have
// destroyed it on the way).
void LogAddFailure(const core::string& error, int32_t instanceID)
{
    if (error.empty())
        return;
    const int32_t reportedID = FindRegisteredObject(instanceID) != nullptr ? instanceID : 0;
    LogMessage(LogTextOf(error), 0, "", __LINE__, kLogModeLog, reportedID, 0, 0);
}

constexpr const char* kBareBehaviourMessage =
    "AddComponent with VortanBehaviour is not allowed. Create a class that derives from VortanBehaviour and add "
    "it instead.";
} // namespace

Tavix::Component* AddComponentByClassID(GameObject* gameObject, int classID, ScriptingClass* scriptClass,
                                        core::string* error)
{
    if (gameObject == nullptr)
    {
        Refuse("Can't add component to a null game object.", error);
        return nullptr;
    }
    const TypeRecord* type = Object::TypeRecordForClassID(classID);
    if (type == nullptr)
    {
        Refuse(Format("Can't add component because class %d doesn't exist!", classID), error);
        return nullptr;
    }
    const core::string reason = ReasonToRefuse(*gameObject, type);
    if (!reason.empty())
    {
        Refuse(reason, error);
        return nullptr;
    }

    Object* created = Object::CreateFromTypeRecord(type, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    Tavix::Component* component = DynamicObjectCast<Tavix::Component>(created);
    if (component == nullptr)
    {
        DestroyAndFreeObject(created);
        Refuse(Format("Can't add component '%s': it could not be created.", type->className), error);
        return nullptr;
    }
    gameObject->AttachComponent(component);
    if (VortanBehaviour* behaviour = DynamicObjectCast<VortanBehaviour>(component))
    {
        const int32_t behaviourID = behaviour->GetInstanceID();
        if (VortanScript* script = FindScriptOfClass(scriptClass))
            behaviour->SetScript(script);
        else
            behaviour->SetScriptClass(scriptClass);
        // The script's constructor may have destroyed the behaviour: only its id is safe to use.
        if (FindRegisteredObject(behaviourID) == nullptr)
            return nullptr;
    }
    component->Reset();
    component->ApplyCreationDefaults();
    MessageData data;
    data.SetPointer(component, TypeOf<Tavix::Component>());
    gameObject->DispatchMessage(EngineMessages::OnDidAddComponent, &data);
    component->OnAfterLoad(4);
    return component;
}

Tavix::Component* AddComponentOfEngineType(GameObject* gameObject, const char* className)
{
    const int32_t instanceID = gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    const TypeRecord* type = className != nullptr ? GetTypeRegistry().TypeRecordForName(className, false) : nullptr;
    if (type == nullptr)
    {
        WarningStringObject(Format("AddComponent asking for \"%s\" which is not a Tavix engine type.",
                                   className != nullptr ? className : ""),
                            instanceID);
        return nullptr;
    }
    if (type->classID == kVortanBehaviourClassID)
    {
        ErrorStringObject(kBareBehaviourMessage, instanceID);
        return nullptr;
    }
    core::string error;
    Tavix::Component* component = AddComponentByClassID(gameObject, type->classID, nullptr, &error);
    if (component == nullptr)
        LogAddFailure(error, instanceID);
    return component;
}

ScriptingObject* AddComponentWithType(GameObject* gameObject, ScriptingSystemType* type)
{
    const int32_t instanceID = gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    ScriptingClass* klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
    {
        WarningStringObject("AddComponent asking for invalid type", instanceID);
        return nullptr;
    }

    Tavix::Component* component = nullptr;
    ScriptingClass* behaviourClass = GetVortanBehaviourScriptingClass();
    if (behaviourClass != nullptr && klass == behaviourClass)
    {
        ErrorStringObject(kBareBehaviourMessage, instanceID);
        return nullptr;
    }
    if (behaviourClass != nullptr && ScriptingClassIsSubclassOf(klass, behaviourClass))
    {
        if (FindScriptOfClass(klass) == nullptr)
            CreateVortanScriptForClass(klass);
        core::string error;
        component = AddComponentByClassID(gameObject, kVortanBehaviourClassID, klass, &error);
        if (component == nullptr)
            LogAddFailure(error, instanceID);
    }
    else
    {
        component = AddComponentOfEngineType(gameObject, ScriptingClassGetName(klass));
    }
    return component != nullptr ? GetScriptingObjectForNative(component) : nullptr;
}
