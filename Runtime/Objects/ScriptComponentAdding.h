#pragma once

#include "Runtime/Foundation/Containers/String.h"

struct VortanClass;
class VortanScript;
namespace Tavix
{
class Component;
}

// What adding components asks of the script bridge: script assets, script classes and binding a new
// script behaviour. The bridge installs its answers when its manager or the first script behaviour is
// made (Runtime/Vortan/VortanComponentAdding); until then there is no script to find. Main thread.
class ScriptComponentAdding
{
public:
    virtual ~ScriptComponentAdding() = default;

    // The script asset of klass among the manager's scripts; null when none or no manager.
    virtual VortanScript* FindScriptOfClass(VortanClass* klass) const = 0;
    // The first script asset with a class of that name; null when none.
    virtual VortanScript* FindScriptByClassName(const char* name) const = 0;
    virtual VortanClass* GetScriptClass(const VortanScript& script) const = 0;
    // False with the refusal's text in *error (when given) for a script that cannot be added (not
    // compiled, abstract, an interface, generic, not a behaviour, a file name mismatch, an editor script).
    virtual bool CanAddScript(VortanScript& script, core::string* error) const = 0;
    // The script asset's name; its class name while the asset has none.
    virtual const char* GetScriptName(const VortanScript& script) const = 0;

    virtual const char* GetClassName(VortanClass* klass) const = 0;
    // Null for a class outside any namespace.
    virtual const char* GetClassNamespace(VortanClass* klass) const = 0;
    virtual bool IsSubclassOf(VortanClass* klass, VortanClass* base) const = 0;

    // Gives a new script behaviour its script (or, without one, its class); its constructor may run.
    virtual void BindScript(Tavix::Component& behaviour, VortanScript* script, VortanClass* klass) const = 0;
    // The class of the behaviour's script instance; null while it has none.
    virtual VortanClass* GetInstanceClass(const Tavix::Component& behaviour) const = 0;
};

// Null until the script bridge installed its answers.
const ScriptComponentAdding* GetScriptComponentAdding();
void SetScriptComponentAdding(const ScriptComponentAdding* adding);
