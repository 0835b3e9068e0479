#include "Runtime/Vortan/VortanScript.h"

#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingLookup.h"

TAVIX_IMPLEMENT_OBJECT(VortanScript, 115)

namespace
{
const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

void VortanScript::Init(const core::string& className, const core::string& namespaze,
                        const core::string& assemblyName, bool isEditorScript)
{
    m_ClassName = className;
    m_Namespace = namespaze;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    if (VortanManager* manager = GetVortanManager())
        manager->AddScript(*this);
}

void VortanScript::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    if ((modeFlags & 2u) == 0)
        Rebuild();
}

void VortanScript::Rebuild()
{
    SetClass(GetScriptingClassByName(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str()));
}

core::string VortanScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

VortanScript* FindVortanScriptForClass(const dynamic_array<PPtr<VortanScript>>& scripts, ScriptingClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    for (const PPtr<VortanScript>& reference : scripts)
    {
        VortanScript* script = reference;
        if (script != nullptr && script->GetScriptClass() == klass)
            return script;
    }
    return nullptr;
}

VortanScript* CreateVortanScriptForClass(ScriptingClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    VortanScript* script = NewObject<VortanScript>();
    script->Reset();
    script->Init(TextOrEmpty(ScriptingClassGetName(klass)), TextOrEmpty(ScriptingClassGetNamespace(klass)),
                 TextOrEmpty(ScriptingClassGetAssemblyName(klass)), false);
    script->OnAfterLoad(4);
    // Found again by class, so the next add reuses this asset instead of making another.
    script->SetClass(klass);
    return script;
}
