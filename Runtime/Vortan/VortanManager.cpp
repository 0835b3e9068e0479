#include "Runtime/Vortan/VortanManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingStackTrace.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/VortanComponentAdding.h"

TAVIX_IMPLEMENT_OBJECT(VortanManager, 116)

namespace
{
// The stored form of the assembly names: a "vector" of "string" elements, each padded to 4 bytes.
// The stream readers read the count and the strings themselves (the generic containers hold no
// strings); the converting reader reads the vector by the stored tree.
template <class TransferFunction>
void TransferAssemblyNames(TransferFunction& transfer, std::vector<core::string>& names)
{
    constexpr const char* kName = "m_AssemblyNames";
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer(kName, "vector", &names, kNoTransferMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
        core::string element;
        transfer.Transfer(element, "data");
        transfer.Align();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        transfer.WriteUInt32(static_cast<uint32_t>(names.size()));
        for (core::string& name : names)
        {
            transfer.Transfer(name, "data");
            transfer.Align();
        }
    }
    else if constexpr (std::is_same_v<TransferFunction, StreamReader> ||
                       std::is_same_v<TransferFunction, SwappingStreamReader>)
    {
        // Every stored string takes at least its 4-byte length: a count beyond the data is refused.
        const int32_t stored = static_cast<int32_t>(transfer.ReadUInt32());
        names.clear();
        if (stored < 0 || !transfer.GetCachedReader().ValidateReadSize(static_cast<size_t>(stored) * 4))
            return;
        names.resize(static_cast<size_t>(stored));
        for (core::string& name : names)
        {
            transfer.Transfer(name, "data");
            transfer.Align();
        }
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        transfer.Transfer(names, kName);
    }
}

// The script list is stored as a "set" of references.
template <class TransferFunction>
void TransferScripts(TransferFunction& transfer, dynamic_array<PPtr<VortanScript>>& scripts)
{
    constexpr const char* kName = "m_Scripts";
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer(kName, "set", &scripts, kNoTransferMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
        PPtr<VortanScript> element;
        transfer.Transfer(element, "data");
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else
    {
        transfer.TransferWithTypeString(scripts, kName, "set");
    }
}
} // namespace

template <class TransferFunction>
void VortanManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TransferScripts(transfer, m_Scripts);
    TransferAssemblyNames(transfer, m_AssemblyNames);
}

TAVIX_IMPLEMENT_TRANSFER(VortanManager)

namespace
{
constexpr const char* kCoreLibraryName = "mscorlib.dll";

// R matches I when equal, or when R is I without its folder (up to the last '/') and its extension
// (from the last '.' after that). The reverse direction does not match.
bool AssemblyNameMatches(const char* requested, const char* imageName)
{
    if (std::strcmp(requested, imageName) == 0)
        return true;
    const char* slash = std::strrchr(imageName, '/');
    const char* base = slash != nullptr ? slash + 1 : imageName;
    const char* dot = std::strrchr(base, '.');
    const size_t length = dot != nullptr ? static_cast<size_t>(dot - base) : std::strlen(base);
    return std::strlen(requested) == length && std::strncmp(requested, base, length) == 0;
}
} // namespace

void VortanManager::CleanupBeforeDestroy()
{
    SetStackTraceCallback(nullptr);
    Super::CleanupBeforeDestroy();
}

void VortanManager::OnAfterLoad(unsigned /*modeFlags*/)
{
    LoadAssemblies();
    InitCommonClasses();
    CacheEngineClasses();
    SetStackTraceCallback(&ScriptingExtractStackTrace);
}

void VortanManager::InitCommonClasses()
{
    // The module records built before the assemblies were open hold nulls: build them again.
    RebuildScriptingClassCaches();
    FillCommonClasses();
}

void VortanManager::LoadAssemblies()
{
    m_BehaviourBaseKnown = false;
    m_AssemblyImages.resize_initialized(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i].empty())
            continue;
        ScriptingAssembly* assembly = VortanApiDomainAssemblyOpen(ScriptingDomainGet(), m_AssemblyNames[i].c_str());
        m_AssemblyImages[i] = assembly != nullptr ? VortanApiAssemblyGetImage(assembly) : nullptr;
    }

    // Silent lookup: an engine assembly without the catcher is no error.
    ScriptingInvocation registerCatcher("TavixEngine.dll", "TavixEngine", "UnhandledExceptionHandler",
                                        "RegisterUECatcher");
    if (registerCatcher.method != nullptr)
    {
        ScriptingException* exception = nullptr;
        registerCatcher.Invoke(&exception, false);
    }
}

ScriptingClass* VortanManager::FindClass(const char* assemblyName, const char* namespaze, const char* className) const
{
    if (AssemblyNameMatches(assemblyName, kCoreLibraryName))
        return ScriptingClassFromName(ScriptingGetCorlib(), namespaze, className);
    for (ScriptingImage* image : m_AssemblyImages)
    {
        if (image == nullptr || !AssemblyNameMatches(assemblyName, VortanApiImageGetName(image)))
            continue;
        if (ScriptingClass* klass = ScriptingClassFromName(image, namespaze, className))
            return klass;
    }
    return nullptr;
}

ScriptingClass* VortanManager::FindBehaviourBaseClass() const
{
    const uint64_t generation = ScriptingMetadataGeneration();
    if (!m_BehaviourBaseKnown || m_BehaviourBaseGeneration != generation)
    {
        m_BehaviourBaseClass = FindClass("TavixEngine.dll", "TavixEngine", "VortanBehaviour");
        m_BehaviourBaseGeneration = generation;
        m_BehaviourBaseKnown = true;
    }
    return m_BehaviourBaseClass;
}

void VortanManager::AddScript(const VortanScript& script)
{
    const PPtr<VortanScript> reference(&script);
    const auto position = std::lower_bound(m_Scripts.begin(), m_Scripts.end(), reference,
                                           [](const PPtr<VortanScript>& a, const PPtr<VortanScript>& b)
                                           { return a.GetInstanceID() < b.GetInstanceID(); });
    if (position != m_Scripts.end() && *position == reference)
        return;
    m_Scripts.insert(static_cast<size_t>(position - m_Scripts.begin()), reference);
}

uint32_t VortanManager::GetAssemblyIndex(ScriptingImage* image) const
{
    if (image == nullptr)
        return 0xFFFFFFFFu; // the null entries of missing assemblies are no image
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
    {
        if (m_AssemblyImages[i] == image)
            return static_cast<uint32_t>(i);
    }
    return 0xFFFFFFFFu;
}

VortanManager::VortanManager(MemoryLabel label, ObjectCreationMode mode) : ScriptingManager(label, mode)
{
    // From now on adding components can find scripts.
    InstallVortanComponentAdding();
}

VortanManager* GetVortanManager()
{
    return static_cast<VortanManager*>(GetManagerBySlot(kVortanManagerSlot));
}
