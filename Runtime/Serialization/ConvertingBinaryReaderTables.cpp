// The global tables of the converting reader: former field names and type conversions. Both live
// from the init pass to cleanup (a registration before the init pass creates its table early).
#include <atomic>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

namespace
{
using ConversionTable = std::map<FieldNamePair, ConvertingBinaryReader::ConversionFunction, FieldNamePairLess,
                                 LabelAllocator<std::pair<const FieldNamePair, ConvertingBinaryReader::ConversionFunction>>>;

// Null until first use or the init pass, and null again after cleanup, so readers of this pointer
// test it first.
FieldRenameTable* g_FieldRenames = nullptr;
ConversionTable* g_Conversions = nullptr;
// Counts the changes to either table: lookups recorded before a change are not followed after it.
std::atomic<uint32_t> g_TablesGeneration{0};

void TablesChanged()
{
    // Relaxed order keeps the count exact but orders no other memory: seeing a new count does not
    // by itself make the table's change visible to another thread.
    g_TablesGeneration.fetch_add(1, std::memory_order_relaxed);
}

FieldRenameTable& FieldRenames()
{
    if (g_FieldRenames == nullptr)
        g_FieldRenames = TAVIX_NEW(FieldRenameTable, MemoryLabel::Serialization, LabelAllocator<FieldRenameTable::value_type>(MemoryLabel::Serialization));
    return *g_FieldRenames;
}

ConversionTable& Conversions()
{
    if (g_Conversions == nullptr)
        g_Conversions = TAVIX_NEW(ConversionTable, MemoryLabel::Serialization, LabelAllocator<ConversionTable::value_type>(MemoryLabel::Serialization));
    return *g_Conversions;
}

void CreateConvertingReaderTables(void*)
{
    // A table that an early registration already made is kept with its entries; only an absent one
    // is created.
    FieldRenames();
    Conversions();
    TablesChanged();
}

void DestroyConvertingReaderTables(void*)
{
    TAVIX_DELETE(g_FieldRenames, MemoryLabel::Serialization);
    // With the pointers null, lookups after cleanup find nothing instead of reaching freed tables.
    g_FieldRenames = nullptr;
    TAVIX_DELETE(g_Conversions, MemoryLabel::Serialization);
    g_Conversions = nullptr;
    TablesChanged();
}

InitCleanupRegistrar s_ConvertingReaderTablesRegistrar(CreateConvertingReaderTables, DestroyConvertingReaderTables, 0);
} // namespace

// The key is the class with the current name, and the value collects the former ones: registering
// ("Lamp", "m_Old", "m_New") lets a lookup of ("Lamp", "m_New") answer a set holding "m_Old".
void RegisterFieldRename(const char* classTypeName, const char* formerFieldName, const char* currentFieldName)
{
    FieldRenameTable& table = FieldRenames();
    auto entry = table.find(FieldNamePair{classTypeName, currentFieldName});
    if (entry == table.end())
    {
        // The set is built here with its labelled allocator; operator[] would create it without
        // being given one.
        entry = table.emplace(FieldNamePair{classTypeName, currentFieldName},
                              FieldRenameSet(LabelAllocator<const char*>(MemoryLabel::Serialization)))
                    .first;
    }
    entry->second.insert(formerFieldName);
    TablesChanged();
}

// The answer points into the table itself, so it must not be used after the table is destroyed.
const FieldRenameSet* FindFieldRenames(const FieldRenameTable* table, const char* classTypeName, const char* currentFieldName)
{
    if (table == nullptr || table->empty() || classTypeName == nullptr)
        return nullptr;
    const auto entry = table->find(FieldNamePair{classTypeName, currentFieldName});
    return entry != table->end() ? &entry->second : nullptr;
}

const FieldRenameTable* GetGlobalFieldRenameTable()
{
    return g_FieldRenames;
}

void RegisterConversion(const char* storedTypeName, const char* requestedTypeName, ConvertingBinaryReader::ConversionFunction function)
{
    // Direction matters, since the stored type comes first in the key. Registering the same pair
    // again replaces its function.
    Conversions()[FieldNamePair{storedTypeName, requestedTypeName}] = function;
    TablesChanged();
}

ConvertingBinaryReader::ConversionFunction FindConversion(const char* storedTypeName, const char* requestedTypeName)
{
    // A lookup does not create the table, unlike a registration.
    if (g_Conversions == nullptr)
        return nullptr;
    const auto entry = g_Conversions->find(FieldNamePair{storedTypeName, requestedTypeName});
    return entry != g_Conversions->end() ? entry->second : nullptr;
}

// Empties the table but keeps it allocated, and leaves the field renames alone.
void ClearConversions()
{
    if (g_Conversions != nullptr)
        g_Conversions->clear();
    TablesChanged();
}

// Read plans keep this number and are matched by equality (ConvertingReadPlan::HasKey), so one
// change to either table retires the plans made before it.
uint32_t GetConvertingTablesGeneration()
{
    return g_TablesGeneration.load(std::memory_order_relaxed);
}
