/*
 * Maps 128-bit identifiers to function tables, reached either through the free functions or
 * through a record of two function pointers. An init callback creates the map and fills the
 * record; until cleanup, publishers add tables and plug-ins look them up. A null map pointer marks
 * the time outside that span.
 */
#include "Runtime/Foundation/Plugins/PluginInterfaces.h"

#include <functional>
#include <map>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"

namespace
{
using InterfaceMap = std::map<PluginInterfaceID, void*, std::less<PluginInterfaceID>,
                              LabelAllocator<std::pair<const PluginInterfaceID, void*>>>;

InterfaceMap* s_Interfaces = nullptr;
PluginInterfaceRegistry s_Registry = {};

void CreateInterfaceMap(void*)
{
    s_Interfaces = TAVIX_NEW(InterfaceMap, MemoryLabel::Permanent,
                             LabelAllocator<std::pair<const PluginInterfaceID, void*>>(MemoryLabel::Permanent));
    s_Registry.GetInterface = &GetInterface;
    s_Registry.RegisterInterface = &RegisterInterface;
}

void DestroyInterfaceMap(void*)
{
    if (s_Interfaces == nullptr)
        return;
    s_Interfaces->clear();
    TAVIX_DELETE(s_Interfaces, MemoryLabel::Permanent);
    // The record keeps its function pointers after cleanup, so this null is what makes late calls
    // log an error instead of touching the freed map.
    s_Interfaces = nullptr;
}

// Before the ordinary order-0 units, so their init callbacks can publish.
InitCleanupRegistrar s_InterfaceMapRegistrar(CreateInterfaceMap, DestroyInterfaceMap, -1);
}

PluginInterfaceRegistry* GetPluginInterfaces()
{
    // The address is valid at any time, but both function pointers are null until the init
    // callback has run.
    return &s_Registry;
}

void* GetInterface(const PluginInterfaceID* id)
{
    if (id == nullptr)
        return nullptr;
    if (s_Interfaces == nullptr)
    {
        ErrorString("GetInterface: the plug-in interface registry is not initialised");
        return nullptr;
    }
    const auto found = s_Interfaces->find(*id);
    // A null table stored under an identifier looks the same to the caller as an unregistered
    // identifier.
    return found != s_Interfaces->end() ? found->second : nullptr;
}

void RegisterInterface(const PluginInterfaceID* id, void* interfaceTable)
{
    if (id == nullptr)
        return;
    if (s_Interfaces == nullptr)
    {
        ErrorString("RegisterInterface: the plug-in interface registry is not initialised");
        return;
    }
    s_Interfaces->emplace(*id, interfaceTable);
}
