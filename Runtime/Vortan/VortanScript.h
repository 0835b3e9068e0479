#pragma once

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Objects/ScriptingTypes.h"

class VortanScriptCache;

// The asset that names a script class: its simple name, namespace and assembly file name. Behaviours
// refer to their script through it; it holds one reference to the shared cache of its class, rebuilt
// after every load. Stored without the text asset's text. Main thread.
class VortanScript : public TextAsset
{
    TAVIX_DECLARE_OBJECT(VortanScript, TextAsset)
    TAVIX_DECLARE_TRANSFER(VortanScript)

public:
    VortanScript(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

    // Stores the names and enters the script into the script manager's list (once).
    void Init(const core::string& className, const core::string& namespaze, const core::string& assemblyName,
              bool isEditorScript);
    // Unless the mode holds 2: Rebuild.
    void OnAfterLoad(unsigned modeFlags) override;
    // Looks the class up again by the three names; a miss leaves the script without class.
    void Rebuild();
    void OnAfterLoadThreaded() override { Rebuild(); }
    // Takes the (registered or new) cache of klass in place of the current one.
    void SetClass(ScriptingClass* klass);
    ScriptingClass* GetScriptClass() const;
    // -1 without cache.
    int GetScriptKind() const;
    VortanScriptCache* GetScriptCache() const { return m_ScriptCache; }
    void ReleaseScriptCache();
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    const core::string& GetNamespace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    // The class name.
    const core::string& GetPathName() const override { return m_ClassName; }

    const core::string& GetScriptClassName() const { return m_ClassName; }
    // "Namespace.Name", or the name alone without namespace.
    core::string GetScriptFullClassName() const;
    bool IsEditorScript() const { return m_IsEditorScript; }

protected:
    void CleanupBeforeDestroy() override;

private:
    int32_t m_ExecutionOrder = 0; // 0: the class's default
    Hash128 m_PropertiesHash;
    VortanScriptCache* m_ScriptCache = nullptr;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName; // with its ".dll" ending
    bool m_IsEditorScript = false;
};

// The first script of the list that resolves and whose class is klass; null when none (or klass is null).
VortanScript* FindVortanScriptForClass(const dynamic_array<PPtr<VortanScript>>& scripts, ScriptingClass* klass);
// The first listed script whose class name is name exactly; null when none.
VortanScript* FindVortanScriptByClassName(const dynamic_array<PPtr<VortanScript>>& scripts, const char* name);
// "assembly:namespace:Outer/Inner" of klass.
core::string GetScriptClassIdentifier(ScriptingClass* klass);
// A new script asset for klass (runtime instance id, label BaseObject), reset, named after the class,
// listed with the script manager and loaded; it stays bound to klass even when the lookup by name
// cannot find the class (a nested class, an image the manager did not open). Null for a null class.
VortanScript* CreateVortanScriptForClass(ScriptingClass* klass);
