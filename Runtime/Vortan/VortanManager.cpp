#include "Runtime/Vortan/VortanManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingStackTrace.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"

TAVIX_IMPLEMENT_OBJECT(VortanManager, 116)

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

VortanManager::~VortanManager()
{
    SetStackTraceCallback(nullptr);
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

VortanManager* GetVortanManager()
{
    return static_cast<VortanManager*>(GetManagerBySlot(kVortanManagerSlot));
}
