#pragma once

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Vortan/ScriptingTypes.h"

// The asset that names a script class: its simple name, namespace and assembly file name. Behaviours
// refer to their script through it. Main thread.
class VortanScript : public TextAsset
{
    TAVIX_DECLARE_OBJECT(VortanScript, TextAsset)

public:
    VortanScript(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

    // Stores the names and enters the script into the script manager's list (once).
    void Init(const core::string& className, const core::string& namespaze, const core::string& assemblyName,
              bool isEditorScript);
    // Unless the mode holds 2: Rebuild.
    void OnAfterLoad(unsigned modeFlags) override;
    // Looks the class up again by the three names; a miss leaves the script without class.
    void Rebuild();
    void SetClass(ScriptingClass* klass) { m_ScriptClass = klass; }
    ScriptingClass* GetScriptClass() const { return m_ScriptClass; }

    const core::string& GetScriptClassName() const { return m_ClassName; }
    // "Namespace.Name", or the name alone without namespace.
    core::string GetScriptFullClassName() const;
    bool IsEditorScript() const { return m_IsEditorScript; }

private:
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName; // with its ".dll" ending
    bool m_IsEditorScript = false;
    ScriptingClass* m_ScriptClass = nullptr; // metadata: lives as long as the runtime
};

// The first script of the list that resolves and whose class is klass; null when none (or klass is null).
VortanScript* FindVortanScriptForClass(const dynamic_array<PPtr<VortanScript>>& scripts, ScriptingClass* klass);
// A new script asset for klass (runtime instance id, label BaseObject), reset, named after the class,
// listed with the script manager and loaded; it stays bound to klass even when the lookup by name
// cannot find the class (a nested class, an image the manager did not open). Null for a null class.
VortanScript* CreateVortanScriptForClass(ScriptingClass* klass);
