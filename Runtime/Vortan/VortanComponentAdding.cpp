/*
 * Answers the object model's questions about scripts during an add, and carries out the script
 * API's own add requests. AddComponentWithType sorts a managed type into one of two routes:
 * classes derived from the behaviour base go to AddComponent with their class, and the rest go by
 * simple name through AddComponentOfEngineType. The installed adapter object holds no state; it
 * looks scripts up in the manager's list and judges them by a status code that is turned into text
 * on refusal. InstallVortanComponentAdding has to run before the object model can reach these
 * answers.
 */
#include "Runtime/Vortan/VortanComponentAdding.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ScriptComponentAdding.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/VortanScript.h"

using namespace ClassID;

namespace
{
// Both the manager and klass must exist before the list is searched; otherwise the answer is null,
// the same as for a class without a script asset.
VortanScript* FindScriptOfClass(ScriptingClass* klass)
{
    const VortanManager* manager = GetVortanManager();
    return manager != nullptr && klass != nullptr ? FindVortanScriptForClass(manager->GetScripts(), klass) : nullptr;
}

// Matches the simple class name without its namespace, so two scripts named alike in different
// namespaces are not told apart: the first in the manager's list wins, which is the one with the
// lowest instance id.
VortanScript* FindScriptByClassName(const char* name)
{
    const VortanManager* manager = GetVortanManager();
    if (manager == nullptr)
        return nullptr;
    for (const PPtr<VortanScript>& reference : manager->GetScripts())
    {
        VortanScript* script = reference;
        // A script whose class could not be resolved is passed over, so a later script of the same
        // name that does have a class can still be found.
        if (script != nullptr && script->GetScriptClass() != nullptr && script->GetScriptClassName() == name)
            return script;
    }
    return nullptr;
}

// What a script type's status says is wrong with it: 0 fine, -3 file name mismatch, -4 abstract,
// -5 interface, -6 generic, -2 not a behaviour, -1 not compiled (no class).
int ScriptTypeStatus(VortanScript& script)
{
    ScriptingClass* klass = script.GetScriptClass();
    if (klass == nullptr)
        return -1;
    // Interfaces are tested before abstract classes because .NET metadata marks an interface as
    // abstract too; in the other order an interface would be reported as -4 instead of -5.
    if (ScriptingClassIsInterface(klass))
        return -5;
    if (ScriptingClassIsAbstract(klass))
        return -4;
    if (ScriptingClassIsGeneric(klass))
        return -6;
    ScriptingClass* behaviourClass = GetVortanBehaviourScriptingClass();
    // While the base class cannot be found, this test is skipped and the script is not refused for
    // its ancestry.
    if (behaviourClass != nullptr && !ScriptingClassIsSubclassOf(klass, behaviourClass))
        return -2;
    // Compares the name stored in the asset with the name of the class it is bound to. The two can
    // differ because SetClass binds a class without touching the stored names.
    if (script.GetScriptClassName() != ScriptingClassGetName(klass))
        return -3;
    return 0;
}

// The script asset's name; its class name while the asset has none.
const char* ScriptName(const VortanScript& script)
{
    const char* name = script.GetName();
    return name != nullptr && name[0] != '\0' ? name : script.GetScriptClassName().c_str();
}

// Expects a non-zero status. The order of the tests decides which reason is shown when several
// apply, and -2 has no test of its own but falls through to the last text.
core::string ScriptStatusText(VortanScript& script, int status)
{
    const char* name = ScriptName(script);
    if (status == -3)
        return Format("Can't add script behaviour %s. The scripts file name does not match the name of the class defined "
                      "in the script!",
                      name);
    // Stands ahead of the remaining statuses, so an abstract class in an editor script (status -4)
    // gets the editor text, while a name mismatch (-3) has already returned.
    if (script.IsEditorScript())
        return Format("Can't add script behaviour %s because it is an editor script. To attach a script it needs to be "
                      "outside the 'Editor' folder.",
                      name);
    if (status == -5)
        return Format("Can't add script behaviour %s. The script can't be an interface!", name);
    if (status == -4)
        return Format("Can't add script behaviour %s. The script class can't be abstract!", name);
    if (status == -1)
        return Format("Script %s has not finished compilation yet. Please wait until compilation of the script has "
                      "finished and try again.",
                      name);
    if (status == -6)
        return Format("Can't add script behaviour %s. Generic TypeBehaviours are not supported!", name);
    return Format("Can't add script behaviour %s. The script needs to derive from VortanBehaviour!", name);
}

// What adding components in the object model asks of scripts.
class VortanComponentAdding final : public ScriptComponentAdding
{
public:
    VortanScript* FindScriptOfClass(VortanClass* klass) const override { return ::FindScriptOfClass(klass); }
    VortanScript* FindScriptByClassName(const char* name) const override { return ::FindScriptByClassName(name); }
    VortanClass* GetScriptClass(const VortanScript& script) const override { return script.GetScriptClass(); }
    // The error text is built and written on refusal alone; on success the caller's string stays
    // as it was, and a null error asks for the verdict without text.
    bool CanAddScript(VortanScript& script, core::string* error) const override
    {
        const int status = ScriptTypeStatus(script);
        if (status == 0)
            return true;
        if (error != nullptr)
            *error = ScriptStatusText(script, status);
        return false;
    }
    const char* GetScriptName(const VortanScript& script) const override { return ScriptName(script); }
    const char* GetClassName(VortanClass* klass) const override { return ScriptingClassGetName(klass); }
    const char* GetClassNamespace(VortanClass* klass) const override { return ScriptingClassGetNamespace(klass); }
    bool IsSubclassOf(VortanClass* klass, VortanClass* base) const override
    {
        return ScriptingClassIsSubclassOf(klass, base);
    }
    void BindScript(Tavix::Component& behaviour, VortanScript* script, VortanClass* klass) const override
    {
        // The cast is unchecked, so the caller must pass a component that really is a
        // VortanBehaviour.
        VortanBehaviour& target = static_cast<VortanBehaviour&>(behaviour);
        // A script asset takes precedence and klass is then ignored; the bare class is bound when
        // there is no asset to refer to.
        if (script != nullptr)
            target.SetScript(script);
        else
            target.SetScriptClass(klass);
    }
    VortanClass* GetInstanceClass(const Tavix::Component& behaviour) const override
    {
        ScriptingObject* instance = static_cast<const VortanBehaviour&>(behaviour).GetInstance();
        return instance != nullptr ? ScriptingObjectGetClass(instance) : nullptr;
    }
};

// The object model is handed this object's address, so it has static storage and outlives any
// single manager or behaviour.
const VortanComponentAdding kVortanComponentAdding;

// The engine's reply when AddComponent is asked for VortanBehaviour itself.
constexpr const char* kBareBehaviourMessage =
    "AddComponent with VortanBehaviour is not allowed. Create a class that derives from VortanBehaviour and add "
    "it instead.";

// The refusal text of an add, with the game object's id while it still exists (the add may have
// destroyed it on the way).
void LogAddFailure(const core::string& error, int32_t instanceID)
{
    // An add that failed without giving a reason leaves nothing in the log.
    if (error.empty())
        return;
    const int32_t reportedID = FindRegisteredObject(instanceID) != nullptr ? instanceID : 0;
    LogMessage(LogTextOf(error), 0, TAVIX_LOG_FILE, __LINE__, kLogModeLog, reportedID, 0, 0);
}
} // namespace

void InstallVortanComponentAdding()
{
    // Repeated calls store the same address again, so installing from several constructors does no
    // harm.
    SetScriptComponentAdding(&kVortanComponentAdding);
}

Tavix::Component* AddComponentOfEngineType(GameObject* gameObject, const char* className)
{
    // Read before the add, because the game object may be gone by the time a failure is logged. A
    // null game object is reported as id 0.
    const int32_t instanceID = gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    const TypeRecord* type = className != nullptr ? GetTypeRegistry().TypeRecordForName(className, false) : nullptr;
    if (type == nullptr)
    {
        WarningStringObject(Format("AddComponent asking for \"%s\" which is not a Tavix engine type.",
                                   className != nullptr ? className : ""),
                            instanceID);
        return nullptr;
    }
    // The name "VortanBehaviour" resolves to a registered engine type, so it has to be turned away
    // here; with no script class passed along, the component would have nothing to run.
    if (type->classID == kVortanBehaviour)
    {
        ErrorStringObject(kBareBehaviourMessage, instanceID);
        return nullptr;
    }
    core::string error;
    Tavix::Component* component = AddComponent(gameObject, type->classID, nullptr, &error);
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
    // Tested for equality ahead of the subclass test, so the refusal does not depend on how that
    // test treats a class compared with itself.
    if (behaviourClass != nullptr && klass == behaviourClass)
    {
        ErrorStringObject(kBareBehaviourMessage, instanceID);
        return nullptr;
    }
    // If the base class is unknown, script classes also take the engine route below and end in its
    // warning unless an engine type has the same name.
    if (behaviourClass != nullptr && ScriptingClassIsSubclassOf(klass, behaviourClass))
    {
        // The asset must exist before AddComponent runs. The returned pointer can be dropped
        // because creation enters the script in the manager's list, where FindScriptOfClass finds
        // it on this add and on later ones.
        if (FindScriptOfClass(klass) == nullptr)
            CreateVortanScriptForClass(klass);
        core::string error;
        component = AddComponent(gameObject, kVortanBehaviour, klass, &error);
        if (component == nullptr)
            LogAddFailure(error, instanceID);
    }
    else
    {
        // The namespace is lost here: a class Foo.Bar asks the type registry for plain "Bar".
        // Failures on this route are logged by the callee, so nothing more is reported here.
        component = AddComponentOfEngineType(gameObject, ScriptingClassGetName(klass));
    }
    return component != nullptr ? GetScriptingObjectForNative(component) : nullptr;
}
