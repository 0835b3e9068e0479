#include "Runtime/Objects/TypeRegistry.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Text/StringCompare.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

namespace
{
constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

constexpr TypeRegistry::NumberingEntry kUnnumbered = {kUndefinedRuntimeTypeIndex, 0};

TypeRegistry* g_TypeRegistry = nullptr;
} // namespace

size_t ClassIDHash::operator()(int32_t classID) const
{
    const uint32_t bits = static_cast<uint32_t>(classID);
    uint64_t hash = kFnvOffsetBasis;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        hash ^= (bits >> shift) & 0xFFu;
        hash *= kFnvPrime;
    }
    return static_cast<size_t>(hash);
}

size_t ClassNameHash::operator()(const char* name) const
{
    uint64_t hash = kFnvOffsetBasis;
    for (const char* c = name; c != nullptr && *c != '\0'; ++c)
    {
        hash ^= static_cast<unsigned char>(*c);
        hash *= kFnvPrime;
    }
    return static_cast<size_t>(hash);
}

bool ClassNameEqual::operator()(const char* a, const char* b) const
{
    if (a == b)
        return true;
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

TypeRegistry::TypeRegistry()
    : m_ClassIDTable(MemoryLabel::Permanent),
      m_PseudoTypeTable(MemoryLabel::Permanent),
      m_RuntimeIndexTable(MemoryLabel::Permanent),
      m_Callbacks(MemoryLabel::Permanent),
      m_NameMap(0, ClassNameHash(), ClassNameEqual(), NameMap::allocator_type(MemoryLabel::Permanent)),
      m_ClassIDMap(0, ClassIDHash(), std::equal_to<int32_t>(), ClassIDMap::allocator_type(MemoryLabel::Permanent)),
      m_PlaceholderMap(0, ClassIDHash(), std::equal_to<int32_t>(), ClassIDMap::allocator_type(MemoryLabel::Permanent))
{
    m_NameMap.set_empty_key(nullptr);
    m_ClassIDMap.set_empty_key(kUndefinedClassID);
    m_PlaceholderMap.set_empty_key(kUndefinedClassID);
}

TypeRegistry::~TypeRegistry()
{
    for (auto& entry : m_PlaceholderMap)
        TAVIX_DELETE(entry.second, MemoryLabel::BaseObject);
}

void TypeRegistry::RegisterType(const TypeRegistrationDesc& desc)
{
    const TypeRecord& type = desc.type;
    if (desc.storage == nullptr || type.className == nullptr)
    {
        ErrorString(Format("A class registration for ClassID %d without a name or a record is ignored.", type.classID));
        return;
    }
    if (type.classID == kUndefinedClassID)
    {
        ErrorString(Format("Class %s cannot be registered with the ClassID -1.", type.className));
        return;
    }

    const ClassIDMap::iterator taken = m_ClassIDMap.find(type.classID);
    if (taken != m_ClassIDMap.end())
    {
        ErrorString(Format("ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
                           type.classID, type.className, taken->second->className));
    }

    TypeRecord* record = desc.storage;
    *record = type;
    m_ClassIDMap[type.classID] = record;
    if (type.classID > m_HighestClassID)
        m_HighestClassID = type.classID;

    if (desc.initialize != nullptr || desc.postInitialize != nullptr || desc.cleanup != nullptr)
    {
        if (type.classID < 0)
        {
            ErrorString(Format("Class %s has callbacks but a negative ClassID (%d); they are not called.", type.className,
                               type.classID));
        }
        else
        {
            const size_t slot = static_cast<size_t>(type.classID);
            if (m_Callbacks.size() <= slot)
                m_Callbacks.resize_initialized(slot + 1, ClassCallbacks{nullptr, nullptr, nullptr}, true);
            if (m_Callbacks.size() > slot)
                m_Callbacks[slot] = ClassCallbacks{desc.initialize, desc.postInitialize, desc.cleanup};
        }
    }

    m_NameMap.insert(NameMap::value_type(record->className, record));
}

void TypeRegistry::CallInitializeCallbacks() const
{
    for (const ClassCallbacks& callbacks : m_Callbacks)
    {
        if (callbacks.initialize != nullptr)
            callbacks.initialize();
    }
}

void TypeRegistry::CallPostInitializeCallbacks() const
{
    for (const ClassCallbacks& callbacks : m_Callbacks)
    {
        if (callbacks.postInitialize != nullptr)
            callbacks.postInitialize();
    }
}

void TypeRegistry::CallCleanupCallbacks() const
{
    for (const ClassCallbacks& callbacks : m_Callbacks)
    {
        if (callbacks.cleanup != nullptr)
            callbacks.cleanup();
    }
}

const TypeRecord* TypeRegistry::TypeRecordForClassID(int classID) const
{
    if (classID == kUndefinedClassID)
        return nullptr;
    const ClassIDMap::const_iterator found = m_ClassIDMap.find(classID);
    return found != m_ClassIDMap.end() ? found->second : nullptr;
}

const TypeRecord* TypeRegistry::TypeRecordForName(const char* name, bool ignoreCase) const
{
    if (name == nullptr)
        return nullptr;
    if (!ignoreCase)
    {
        const NameMap::const_iterator found = m_NameMap.find(name);
        return found != m_NameMap.end() ? found->second : nullptr;
    }
    for (const auto& entry : m_NameMap)
    {
        if (CompareIgnoringCase(entry.first, name) == 0)
            return entry.second;
    }
    return nullptr;
}

const TypeRecord* TypeRegistry::PlaceholderTypeRecordForClassID(int classID)
{
    if (classID == kUndefinedClassID)
        return nullptr; // -1 stands for "no type" in stored data
    {
        ReadWriteLock::AutoReadLock lock(m_PlaceholderLock);
        const ClassIDMap::const_iterator found = m_PlaceholderMap.find(classID);
        if (found != m_PlaceholderMap.end())
            return found->second;
    }

    ReadWriteLock::AutoWriteLock lock(m_PlaceholderLock);
    TypeRecord* record = TAVIX_NEW(TypeRecord, MemoryLabel::BaseObject);
    if (record == nullptr)
        return nullptr;
    *record = TypeRecord{nullptr, nullptr, "[UNREGISTERED]", "", classID, -1, kUndefinedRuntimeTypeIndex, 0, 0, 0, 0};
    const std::pair<ClassIDMap::iterator, bool> inserted = m_PlaceholderMap.insert(ClassIDMap::value_type(classID, record));
    if (!inserted.second)
        TAVIX_DELETE(record, MemoryLabel::BaseObject); // another thread made it first
    return inserted.first->second;
}

void TypeRegistry::CollectDerivedTypes(const TypeRecord* type, dynamic_array<const TypeRecord*>& result,
                                       bool onlyNonAbstract) const
{
    if (type == nullptr || type->runtimeTypeIndex < 0 || type->descendantCount <= 0)
        return;
    result.reserve(result.size() + static_cast<size_t>(type->descendantCount));
    const uint32_t first = static_cast<uint32_t>(type->runtimeTypeIndex);
    for (uint32_t index = first; index < first + static_cast<uint32_t>(type->descendantCount); ++index)
    {
        const TypeRecord* derived = TypeRecordForRuntimeIndex(index);
        if (derived != nullptr && !(onlyNonAbstract && derived->isAbstract))
            result.push_back(derived);
    }
}

void TypeRegistry::CollectDerivedClassIDs(int classID, dynamic_array<int32_t>& result, bool onlyNonAbstract) const
{
    const TypeRecord* type = TypeRecordForClassID(classID);
    if (type == nullptr)
        return;
    dynamic_array<const TypeRecord*> types(MemoryLabel::TempAlloc);
    CollectDerivedTypes(type, types, onlyNonAbstract);
    result.reserve(result.size() + types.size());
    for (const TypeRecord* derived : types)
        result.push_back(derived->classID);
}

void TypeRegistry::SetTypeFlag(int classID)
{
    const ClassIDMap::iterator found = classID == kUndefinedClassID ? m_ClassIDMap.end() : m_ClassIDMap.find(classID);
    if (found == m_ClassIDMap.end())
    {
        ErrorString(Format("SetTypeFlag: no class has the ClassID %d.", classID));
        return;
    }
    found->second->moduleFlag = 1;
}

TypeRegistry::NumberingEntry TypeRegistry::GetNumberingForClassID(int classID) const
{
    if (classID >= 0 && static_cast<size_t>(classID) < m_ClassIDTable.size())
        return m_ClassIDTable[static_cast<size_t>(classID)];
    const int pseudo = classID - kFirstPseudoClassID;
    if (pseudo >= 0 && static_cast<size_t>(pseudo) < m_PseudoTypeTable.size())
        return m_PseudoTypeTable[static_cast<size_t>(pseudo)];
    return kUnnumbered;
}

bool TypeRegistry::IsDerivedFromClassID(int derivedClassID, int baseClassID) const
{
    const NumberingEntry derived = GetNumberingForClassID(derivedClassID);
    const NumberingEntry base = GetNumberingForClassID(baseClassID);
    if (derived.runtimeTypeIndex < 0 || base.runtimeTypeIndex < 0)
        return false;
    return static_cast<uint32_t>(derived.runtimeTypeIndex - base.runtimeTypeIndex) <
           static_cast<uint32_t>(base.descendantCount);
}

TypeRegistry* GetTypeRegistryPtr()
{
    return g_TypeRegistry;
}

TypeRegistry& GetTypeRegistry()
{
    return *g_TypeRegistry;
}

void CreateTypeRegistry()
{
    if (g_TypeRegistry == nullptr)
        g_TypeRegistry = TAVIX_NEW(TypeRegistry, MemoryLabel::BaseObject);
    // Stored class ids read as this registry's records; with no registry the lookup answers null.
    SetClassIDTypeLookup(&Object::TypeRecordForClassIDOrPlaceholder);
}

void DestroyTypeRegistry()
{
    TAVIX_DELETE(g_TypeRegistry, MemoryLabel::BaseObject);
    g_TypeRegistry = nullptr;
}
