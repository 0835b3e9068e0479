/*
 * Keeps a script asset's three stored names tied to a live scripting class through a counted
 * reference to a class cache. Loading reads the names, then Rebuild looks the class up and
 * SetClass swaps the cache; a script made at run time gets its names from Init and follows the
 * same path. The free functions search a script list by class or name, build a textual class
 * identifier, and create an asset for a class that has none.
 */
#include "Runtime/Vortan/VortanScript.h"

#include <cstring>

#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Serialization/Hash128Transfer.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/VortanScriptCache.h"

TAVIX_IMPLEMENT_OBJECT(VortanScript, 115)

namespace
{
constexpr TransferMetaFlags kNotEditable = 16;

// Stored data before version 2 names the assembly by an identifier.
void ApplyAssemblyIdentifier(core::string& assemblyName, core::string& namespaze)
{
    if (assemblyName == "Tavix Engine Special")
    {
        assemblyName = "TavixEngine.dll";
        namespaze = "TavixEngine";
    }
    else if (assemblyName == "Tavix Editor Special")
    {
        assemblyName = "TavixEditor.dll";
        namespaze = "TavixEditor";
    }
    else
        assemblyName = "Assembly - " + assemblyName + ".dll";
}
} // namespace

// The order of the calls is the stored layout, so moving, adding or dropping one changes the
// format. The strings and the trailing bool have variable or odd sizes, hence the alignment after
// each.
template <class TransferFunction>
void VortanScript::Transfer(TransferFunction& transfer)
{
    // The text asset's own fields are not stored for a script.
    NamedObject::Transfer(transfer);
    TransferClassVersion(transfer, 4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kNotEditable);
    TransferHash128(transfer, m_PropertiesHash, "m_PropertiesHash", kNotEditable);
    transfer.Transfer(m_ClassName, "m_ClassName", kNotEditable);
    TransferAlign(transfer);
    transfer.Transfer(m_Namespace, "m_Namespace", kNotEditable);
    TransferAlign(transfer);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kNotEditable);
    TransferAlign(transfer);
    // Of the readers, the converting one follows the stored version, so the upgrade is compiled
    // for it alone. It must come after the namespace and assembly name are transferred, since it
    // overwrites both.
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (transfer.StoredVersionAtMost(1))
        {
            transfer.Transfer(m_AssemblyName, "m_AssemblyIdentifier");
            TransferAlign(transfer);
            ApplyAssemblyIdentifier(m_AssemblyName, m_Namespace);
        }
    }
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
    TransferAlign(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(VortanScript)
TAVIX_IMPLEMENT_JSON_TRANSFER(VortanScript)

void VortanScript::CleanupBeforeDestroy()
{
    ReleaseScriptCache();
    Super::CleanupBeforeDestroy();
}

// The field is cleared before the reference is given up, so the script never points at a cache
// that Release may have destroyed. A second call finds null and does nothing.
void VortanScript::ReleaseScriptCache()
{
    VortanScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    if (cache != nullptr)
        cache->Release();
}

void VortanScript::SetClass(ScriptingClass* klass)
{
    ReleaseScriptCache();
    // Rebuild passes a null klass when its lookup misses, and the result is used without a check,
    // so a cache is expected for that case too. The execution order is handed over at this moment;
    // SetExecutionOrder by itself does not come back here.
    VortanScriptCache* cache = GetOrCreateScriptCache(klass, this, m_ExecutionOrder);
    cache->Retain();
    m_ScriptCache = cache;
}

ScriptingClass* VortanScript::GetScriptClass() const
{
    // Null has two causes: no cache is held yet, or the cache was made for a class that was not
    // found.
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int VortanScript::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetKind() : kScriptKindNotInitialized;
}

namespace
{
const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

// Stores names without resolving them; the script has no class from this call until Rebuild or
// SetClass runs. With no manager the script is simply not listed.
void VortanScript::Init(const core::string& className, const core::string& namespaze,
                        const core::string& assemblyName, bool isEditorScript)
{
    m_ClassName = className;
    m_Namespace = namespaze;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128();
    if (VortanManager* manager = GetVortanManager())
        manager->AddScript(*this);
}

void VortanScript::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // On a threaded load OnAfterLoadThreaded does the rebuild, so it is left out here to avoid a
    // second lookup.
    if ((modeFlags & kAfterLoadThreaded) == 0)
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
    // Without this check a null klass would match the first script whose own class is unresolved.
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

// Compares stored names alone, so a script whose class was not found still matches.
VortanScript* FindVortanScriptByClassName(const dynamic_array<PPtr<VortanScript>>& scripts, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const PPtr<VortanScript>& reference : scripts)
    {
        VortanScript* script = reference;
        if (script != nullptr && script->GetScriptClassName() == name)
            return script;
    }
    return nullptr;
}

// For Inner nested in Outer, the name starts as "Inner" and each declaring type is put in front,
// giving "Outer/Inner". A null class gives an empty string.
core::string GetScriptClassIdentifier(ScriptingClass* klass)
{
    if (klass == nullptr)
        return core::string();
    core::string nested = TextOrEmpty(ScriptingClassGetName(klass));
    for (ScriptingClass* outer = ScriptingClassGetDeclaringType(klass); outer != nullptr;
         outer = ScriptingClassGetDeclaringType(outer))
        nested = core::string(TextOrEmpty(ScriptingClassGetName(outer))) + "/" + nested;
    // The namespace is taken from the outermost type because .NET metadata records none on nested
    // types.
    ScriptingClass* outermost = klass;
    while (ScriptingClass* outer = ScriptingClassGetDeclaringType(outermost))
        outermost = outer;
    return Format("%s:%s:%s", TextOrEmpty(ScriptingClassGetAssemblyName(klass)),
                  TextOrEmpty(ScriptingClassGetNamespace(outermost)), nested.c_str());
}

// Init must come before OnAfterLoad, whose rebuild looks the class up by the names Init stores.
VortanScript* CreateVortanScriptForClass(ScriptingClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    VortanScript* script = NewObject<VortanScript>();
    script->Reset();
    script->Init(TextOrEmpty(ScriptingClassGetName(klass)), TextOrEmpty(ScriptingClassGetNamespace(klass)),
                 TextOrEmpty(ScriptingClassGetAssemblyName(klass)), false);
    script->OnAfterLoad(kAfterLoadCreated);
    // Found again by class, so the next add reuses this asset instead of making another.
    if (script->GetScriptClass() != klass)
        script->SetClass(klass);
    return script;
}
