#pragma once

struct VortanClass;
namespace Tavix
{
class Component;
}

// What the object model asks of a component that may run a script (destruction, the dependency check
// of removing a component): the script bridge installs its answers when the first script behaviour is
// made (Runtime/Vortan/VortanBehaviour). Until then no component is a script. Main thread.
class ScriptComponentIdentity
{
public:
    virtual ~ScriptComponentIdentity() = default;

    // Whether the component is a script behaviour; the calls below take only those.
    virtual bool IsScript(const Tavix::Component& component) const = 0;
    // Null while no class is bound.
    virtual VortanClass* GetScriptClass(const Tavix::Component& script) const = 0;
    // "" while no class is bound. The name lives as long as the process.
    virtual const char* GetScriptClassName(const Tavix::Component& script) const = 0;
    virtual bool IsScriptBeingDestroyed(const Tavix::Component& script) const = 0;
};

// Null until the script bridge installed its answers.
const ScriptComponentIdentity* GetScriptComponentIdentity();
void SetScriptComponentIdentity(const ScriptComponentIdentity* identity);
