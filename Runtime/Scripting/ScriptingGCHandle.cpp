#include "Runtime/Scripting/ScriptingGCHandle.h"

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Threads/Mutex.h"

// The handle table. Until the script runtime's collector is in the build the targets are kept in
// engine memory; once it is, this table must live in collector-scanned memory so that a handle
// keeps its object alive.
namespace
{
struct HandleTable
{
    dynamic_array<ScriptingObjectPtr> targets{MemoryLabel::Vortan}; // handle - 1 -> object, null = free
    dynamic_array<uint32_t> freeHandles{MemoryLabel::Vortan};
    int used = 0;
};

Mutex g_HandleMutex;
HandleTable* g_Handles = nullptr;

HandleTable& GetHandleTable()
{
    if (g_Handles == nullptr)
        g_Handles = TAVIX_NEW(HandleTable, MemoryLabel::Vortan);
    return *g_Handles;
}

void DestroyHandleTable(void*)
{
    Mutex::AutoLock lock(g_HandleMutex);
    TAVIX_DELETE(g_Handles, MemoryLabel::Vortan);
    g_Handles = nullptr;
}

InitCleanupRegistrar s_HandleTableRegistrar(nullptr, DestroyHandleTable, 0);

bool IsLiveHandle(const HandleTable& table, uint32_t handle)
{
    return handle != 0 && handle <= table.targets.size() && table.targets[handle - 1] != nullptr;
}
} // namespace

uint32_t ScriptingGCHandleNew(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return kScriptingGCHandleNone;
    Mutex::AutoLock lock(g_HandleMutex);
    HandleTable& table = GetHandleTable();
    uint32_t handle;
    if (!table.freeHandles.empty())
    {
        handle = table.freeHandles.back();
        table.freeHandles.pop_back();
    }
    else
    {
        const size_t before = table.targets.size();
        table.targets.push_back(nullptr);
        if (table.targets.size() == before)
            return kScriptingGCHandleNone; // out of memory, reported by the allocator
        handle = static_cast<uint32_t>(table.targets.size());
    }
    table.targets[handle - 1] = object;
    ++table.used;
    return handle;
}

void ScriptingGCHandleFree(uint32_t handle)
{
    Mutex::AutoLock lock(g_HandleMutex);
    if (g_Handles == nullptr || !IsLiveHandle(*g_Handles, handle))
        return;
    HandleTable& table = *g_Handles;
    table.targets[handle - 1] = nullptr;
    table.freeHandles.push_back(handle);
    --table.used;
}

ScriptingObjectPtr ScriptingGCHandleGetTarget(uint32_t handle)
{
    Mutex::AutoLock lock(g_HandleMutex);
    if (g_Handles == nullptr || !IsLiveHandle(*g_Handles, handle))
        return nullptr;
    return g_Handles->targets[handle - 1];
}

int ScriptingGCHandleCount()
{
    Mutex::AutoLock lock(g_HandleMutex);
    return g_Handles == nullptr ? 0 : g_Handles->used;
}
