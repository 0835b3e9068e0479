// The per-type load order table of script behaviours (declared in VortanBehaviour.h).
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/VortanBehaviour.h"

namespace
{
// Answer for types without a table entry, and the class each entry starts with, so a missing table
// and a fresh one give the same result.
constexpr int kBuiltinLoadOrderClass = 14;
struct LoadOrderEntry
{
    int32_t loadOrderClass;
    int32_t executionOrder;
};
dynamic_array<LoadOrderEntry>* g_LoadOrderTable = nullptr;

const LoadOrderEntry* LoadOrderEntryFor(const TypeRecord* type)
{
    // The index is checked against the table's size because the table is sized once: a type
    // numbered after its creation has no entry and gets the defaults.
    if (g_LoadOrderTable == nullptr || type == nullptr || type->runtimeTypeIndex < 0 ||
        static_cast<size_t>(type->runtimeTypeIndex) >= g_LoadOrderTable->size())
        return nullptr;
    return &(*g_LoadOrderTable)[static_cast<size_t>(type->runtimeTypeIndex)];
}
} // namespace

void CreateScriptLoadOrderTable()
{
    // Frees an earlier table, so a second call rebuilds it for the current type count.
    DestroyScriptLoadOrderTable();
    g_LoadOrderTable = new dynamic_array<LoadOrderEntry>(MemoryLabel::DynamicArray);
    g_LoadOrderTable->resize_initialized(static_cast<size_t>(GetTypeRegistry().GetNumberedTypeCount()),
                                         LoadOrderEntry{kBuiltinLoadOrderClass, 0});
}

void DestroyScriptLoadOrderTable()
{
    delete g_LoadOrderTable;
    g_LoadOrderTable = nullptr;
}

int GetScriptLoadOrderClass(const TypeRecord* type)
{
    const LoadOrderEntry* entry = LoadOrderEntryFor(type);
    return entry != nullptr ? entry->loadOrderClass : kBuiltinLoadOrderClass;
}

// A live script behaviour takes its order from its own script, or 0 without a cache, and never
// from the table. Other objects, and ids no longer registered, fall back to their type's entry.
int GetScriptExecutionOrderForObject(int32_t instanceID, const TypeRecord* type)
{
    if (Object* object = FindRegisteredObject(instanceID); object != nullptr && object->Is<VortanBehaviour>())
    {
        const VortanScriptCache* cache = static_cast<VortanBehaviour*>(object)->GetScriptCache();
        return cache != nullptr ? cache->GetExecutionOrder() : 0;
    }
    const LoadOrderEntry* entry = LoadOrderEntryFor(type);
    return entry != nullptr ? entry->executionOrder : 0;
}
