#pragma once

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Vortan/VortanScript.h"
#include "Runtime/Vortan/ScriptingTypes.h"

// A behaviour implemented by a script: its script asset names the script class, and its script
// instance is a managed object of that class bound to it (the object's cached script object).
// Main thread.
class VortanBehaviour : public Behaviour
{
    TAVIX_DECLARE_OBJECT(VortanBehaviour, Behaviour)

public:
    VortanBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Takes the script (null: none) and sets up an instance of its class. The script's constructor
    // runs here and may destroy this behaviour: callers look the behaviour up again afterwards.
    void SetScript(VortanScript* script);
    // The same for a script class without script asset.
    void SetScriptClass(ScriptingClass* klass);

    PPtr<VortanScript> GetScript() const { return m_Script; }
    ScriptingClass* GetScriptClass() const { return m_ScriptClass; }
    ScriptingObject* GetInstance() const { return GetCachedScriptingObject(); }
    // Set by the destroy notification; a second immediate destroy is refused while it is set.
    bool IsBeingDestroyed() const { return m_BeingDestroyed != 0; }
    void WillDestroyGameObject() override { m_BeingDestroyed = 1; }
    // "Namespace.Name" of the script, else of the class; empty without either.
    core::string GetScriptFullClassName() const;

private:
    // Releases the current instance, then creates and constructs one of klass (none for null).
    void SetupInstance(ScriptingClass* klass);

    PPtr<VortanScript> m_Script;
    ScriptingClass* m_ScriptClass = nullptr; // metadata: lives as long as the runtime
    uint8_t m_BeingDestroyed = 0;
};

// The core script class all script behaviours derive from ("TavixEngine.VortanBehaviour" of the engine
// assembly); null before the script manager has opened the engine assembly or when it lacks the class.
ScriptingClass* GetVortanBehaviourScriptingClass();
