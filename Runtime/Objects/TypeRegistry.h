#pragma once

#include <cstdint>

#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/Containers/DenseHashAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"
#include "Runtime/Objects/TypeRecord.h"

// FNV-1a (64-bit) over the four bytes of a ClassID, most significant first.
struct ClassIDHash
{
    size_t operator()(int32_t classID) const;
};
// FNV-1a (64-bit) over the characters of a class name.
struct ClassNameHash
{
    size_t operator()(const char* name) const;
};
// Names compare as zero-terminated byte strings; null is the map's empty key.
struct ClassNameEqual
{
    bool operator()(const char* a, const char* b) const;
};

// Every engine class by ClassID and by name, numbered depth-first once all are registered.
//
// Phases: registration (RegisterType, single-threaded, at engine start), numbering
// (InitializeAllTypes), then read-only: lookups from any thread without a lock. Only the placeholder
// records and SetTypeFlag change after numbering. The process has one registry (GetTypeRegistry);
// tests may make their own.
class TypeRegistry
{
public:
    static constexpr int kClassIDTableSize = 365;      // dense table for ClassIDs 0-364
    static constexpr int kFirstPseudoClassID = 100000; // message-argument pseudo types
    static constexpr int kPseudoTypeCount = 12;

    // A ClassID's numbering as the dense tables keep it; (kUndefinedRuntimeTypeIndex, 0) when no
    // class has the id.
    struct NumberingEntry
    {
        int32_t runtimeTypeIndex;
        int32_t descendantCount;
    };

    TypeRegistry();
    ~TypeRegistry();
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    // Copies desc.type into *desc.storage and enters it by ClassID and by name. A ClassID already
    // taken is reported and the new class replaces the old in the ClassID lookup; the name lookup
    // keeps the first class of a name.
    void RegisterType(const TypeRegistrationDesc& desc);
    // Numbers every registered class depth-first (siblings by name) and fills the lookup tables.
    void InitializeAllTypes();

    void CallInitializeCallbacks() const;
    void CallPostInitializeCallbacks() const;
    void CallCleanupCallbacks() const;

    const TypeRecord* TypeRecordForClassID(int classID) const;
    // ignoreCase: a linear scan folding A-Z, first match in map order.
    const TypeRecord* TypeRecordForName(const char* name, bool ignoreCase) const;
    // Thread-safe; the record lives as long as the registry.
    const TypeRecord* PlaceholderTypeRecordForClassID(int classID);
    // The records of type's subtree in index order, type first.
    void CollectDerivedTypes(const TypeRecord* type, dynamic_array<const TypeRecord*>& result, bool onlyNonAbstract) const;
    void CollectDerivedClassIDs(int classID, dynamic_array<int32_t>& result, bool onlyNonAbstract) const;
    // Raises the record's module flag; unknown ids are reported.
    void SetTypeFlag(int classID);

    int GetHighestClassID() const { return m_HighestClassID; }
    // Classes numbered by the last InitializeAllTypes (pseudo types included).
    int GetNumberedTypeCount() const { return static_cast<int>(m_RuntimeIndexTable.size()); }
    // Null outside [0, GetNumberedTypeCount()).
    const TypeRecord* TypeRecordForRuntimeIndex(uint32_t runtimeTypeIndex) const
    {
        return runtimeTypeIndex < m_RuntimeIndexTable.size() ? m_RuntimeIndexTable[runtimeTypeIndex] : nullptr;
    }
    // The dense tables: ClassIDs 0-364 and 100000-100011; other ids answer the undefined entry.
    NumberingEntry GetNumberingForClassID(int classID) const;
    // Whether the class with derivedClassID is, or derives from, the class with baseClassID.
    bool IsDerivedFromClassID(int derivedClassID, int baseClassID) const;

private:
    struct ClassCallbacks
    {
        TypeCallback initialize;
        TypeCallback postInitialize;
        TypeCallback cleanup;
    };

    using ClassIDMap = google::dense_hash_map<int32_t, TypeRecord*, ClassIDHash, std::equal_to<int32_t>,
                                              DenseHashAllocator<std::pair<const int32_t, TypeRecord*>>>;
    using NameMap = google::dense_hash_map<const char*, TypeRecord*, ClassNameHash, ClassNameEqual,
                                           DenseHashAllocator<std::pair<const char* const, TypeRecord*>>>;

    void FillNumberingTables();

    int m_HighestClassID = -1;
    dynamic_array<NumberingEntry> m_ClassIDTable;
    dynamic_array<NumberingEntry> m_PseudoTypeTable;
    dynamic_array<TypeRecord*> m_RuntimeIndexTable;
    dynamic_array<ClassCallbacks> m_Callbacks;
    NameMap m_NameMap;
    ClassIDMap m_ClassIDMap;
    ClassIDMap m_PlaceholderMap;
    ReadWriteLock m_PlaceholderLock;
};

// The process registry: created by the object model's init callback, destroyed by its cleanup; null
// outside (GetTypeRegistry must only be used in between).
TypeRegistry* GetTypeRegistryPtr();
TypeRegistry& GetTypeRegistry();
void CreateTypeRegistry();
void DestroyTypeRegistry();

// Creates the instance-id map and registers Object with the process registry.
void RegisterObjectBaseClasses();
