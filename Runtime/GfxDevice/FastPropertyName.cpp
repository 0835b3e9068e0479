#include "Runtime/GfxDevice/FastPropertyName.h"

#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>

#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/Containers/DenseHashAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Hash/HashStringModifiedFNV.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/SpinReadWriteLock.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

namespace
{
const char* const kNoName = "<noninit>";

struct NameHash
{
    size_t operator()(const char* name) const { return HashStringModifiedFNV(name); }
};
struct NameEqual
{
    bool operator()(const char* a, const char* b) const
    {
        return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
    }
};

// Built-in parameter names -> tagged ids.
using NameMap = google::dense_hash_map<const char*, int32_t, NameHash, NameEqual,
                                       DenseHashAllocator<std::pair<const char* const, int32_t>>>;

struct PendingName
{
    FastPropertyName* target;
    const char* name;
};

// The interned names: an open-addressed table that lookups read without any lock. A slot is filled
// once (hash and id first, the name last with release) and never changes. A name's length lies
// just before its characters, in the same allocation, so a match is checked without a walk. Growing copies the
// filled slots into a table of twice the size and publishes it whole; the table it replaced stays
// until the registry ends, since a lookup may still be probing it.
struct NameSlot
{
    std::atomic<const char*> name{nullptr};
    uint32_t hash = 0;
    int32_t id = -1;
};

struct NameTable
{
    NameSlot* slots = nullptr;
    uint32_t mask = 0;
    uint32_t count = 0;
    NameTable* replaced = nullptr;
};

constexpr uint32_t kInitialNameSlots = 2048;
// A quarter of the slots filled at most: probes stay short (and every probe meets an empty slot).
constexpr uint32_t kSlotsPerName = 4;

SpinReadWriteLock s_Lock; // writers of the name table and of s_Table; readers of s_Table
std::atomic<NameTable*> s_Names{nullptr};
// Built-in parameter names -> tagged ids; immutable while the registry runs, read without the lock.
NameMap* s_BuiltinIds = nullptr;
dynamic_array<const char*>* s_Table = nullptr;
uint32_t s_NextId = 0;
PendingName s_Pending[FastPropertyNameRegistry::kPendingCapacity];
int s_PendingCount = 0;
int s_PendingDropped = 0;

using NameLength = uint32_t;

// The characters (zero-terminated) after their length.
char* CopyName(const char* name, size_t length)
{
    char* block = static_cast<char*>(TAVIX_MALLOC(MemoryLabel::Shader, sizeof(NameLength) + length + 1));
    const NameLength stored = static_cast<NameLength>(length);
    std::memcpy(block, &stored, sizeof(stored));
    std::memcpy(block + sizeof(stored), name, length + 1);
    return block + sizeof(stored);
}

NameLength StoredLength(const char* copy)
{
    NameLength length;
    std::memcpy(&length, copy - sizeof(length), sizeof(length));
    return length;
}

void FreeName(const char* copy)
{
    TAVIX_FREE(MemoryLabel::Shader, const_cast<char*>(copy) - sizeof(NameLength));
}

// Lookups run per name on hot paths: the names' bytes are taken eight at a time and compared
// inline, never read beyond their length.
uint64_t Load64(const char* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

uint32_t Load32(const char* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

uint64_t MixWord(uint64_t hash, uint64_t word)
{
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

// The last 1..8 bytes of a name of at least one byte, as one word (overlapping loads stay in range).
uint64_t TailWord(const char* name, size_t length)
{
    if (length >= 8)
        return Load64(name + length - 8);
    if (length >= 4)
        return (static_cast<uint64_t>(Load32(name + length - 4)) << 32) | Load32(name);
    uint64_t word = 0;
    for (size_t i = 0; i < length; ++i)
        word = (word << 8) | static_cast<uint8_t>(name[i]);
    return word;
}

uint32_t HashName(const char* name, size_t length)
{
    uint64_t hash = MixWord(0x2545F4914F6CDD1Dull, length);
    size_t at = 0;
    for (; at + 8 < length; at += 8)
        hash = MixWord(hash, Load64(name + at));
    if (length > 0)
        hash = MixWord(hash, TailWord(name, length));
    hash *= 0xBF58476D1CE4E5B9ull;
    return static_cast<uint32_t>(hash >> 32);
}

bool SameName(const char* a, const char* b, size_t length)
{
    if (length < 8)
        return length == 0 || TailWord(a, length) == TailWord(b, length);
    for (size_t at = 0; at + 8 < length; at += 8)
    {
        if (Load64(a + at) != Load64(b + at))
            return false;
    }
    return Load64(a + length - 8) == Load64(b + length - 8);
}

NameTable* NewNameTable(uint32_t slotCount)
{
    NameTable* table = TAVIX_NEW(NameTable, MemoryLabel::Shader);
    void* memory = TAVIX_MALLOC(MemoryLabel::Shader, sizeof(NameSlot) * slotCount);
    table->slots = static_cast<NameSlot*>(memory);
    for (uint32_t i = 0; i < slotCount; ++i)
        new (&table->slots[i]) NameSlot();
    table->mask = slotCount - 1;
    return table;
}

void DeleteNameTable(NameTable* table)
{
    static_assert(std::is_trivially_destructible_v<NameSlot>);
    TAVIX_FREE(MemoryLabel::Shader, table->slots);
    TAVIX_DELETE(table, MemoryLabel::Shader);
}

// The slot holding the name, or the empty slot where it would go.
inline __attribute__((always_inline)) NameSlot& Probe(const NameTable& table, const char* name, size_t length, uint32_t hash)
{
    for (uint32_t i = hash & table.mask;; i = (i + 1) & table.mask)
    {
        NameSlot& slot = table.slots[i];
        const char* stored = slot.name.load(std::memory_order_acquire);
        if (stored == nullptr || (slot.hash == hash && StoredLength(stored) == length && SameName(stored, name, length)))
            return slot;
    }
}

bool LookUp(const char* name, size_t length, uint32_t hash, int32_t& id)
{
    const NameSlot& slot = Probe(*s_Names.load(std::memory_order_acquire), name, length, hash);
    if (slot.name.load(std::memory_order_relaxed) == nullptr)
        return false;
    id = slot.id;
    return true;
}

// Under the write lock: the table with room for one more name, grown and published when full.
NameTable& TableWithRoom()
{
    NameTable* table = s_Names.load(std::memory_order_relaxed);
    if ((table->count + 1) * kSlotsPerName <= table->mask + 1)
        return *table;
    NameTable* grown = NewNameTable((table->mask + 1) * 2);
    for (uint32_t i = 0; i <= table->mask; ++i)
    {
        const NameSlot& old = table->slots[i];
        const char* stored = old.name.load(std::memory_order_relaxed);
        if (stored == nullptr)
            continue;
        NameSlot& slot = Probe(*grown, stored, StoredLength(stored), old.hash);
        slot.hash = old.hash;
        slot.id = old.id;
        slot.name.store(stored, std::memory_order_relaxed);
    }
    grown->count = table->count;
    grown->replaced = table;
    s_Names.store(grown, std::memory_order_release);
    return *grown;
}

// The tagged id of a built-in parameter name, or -1.
int32_t BuiltinId(const char* name)
{
    NameMap::const_iterator it = s_BuiltinIds->find(name);
    return it == s_BuiltinIds->end() ? -1 : it->second;
}

// A name in several tables takes the first (vector, matrix, texture), as the lookups are tried.
void AddBuiltinId(void*, const char* name, int table, int index)
{
    static constexpr uint32_t kTags[3] = {FastPropertyName::kTagVector, FastPropertyName::kTagMatrix,
                                          FastPropertyName::kTagTexture};
    s_BuiltinIds->insert({name, static_cast<int32_t>(kTags[table] | static_cast<uint32_t>(index))});
}

NameMap* NewNameMap()
{
    NameMap* map = TAVIX_NEW(NameMap, MemoryLabel::Shader, 0, NameHash(), NameEqual(),
                             DenseHashAllocator<std::pair<const char* const, int32_t>>(MemoryLabel::Shader));
    map->set_empty_key(nullptr);
    return map;
}

const InitCleanupRegistrar s_Registrar(
    [](void*) { FastPropertyNameRegistry::StaticInitialize(); },
    [](void*) { FastPropertyNameRegistry::StaticDestroy(); }, 0);
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (s_Names.load(std::memory_order_relaxed) == nullptr)
    {
        // Before start-up: only static initialisers run, on one thread.
        if (s_PendingCount < FastPropertyNameRegistry::kPendingCapacity)
            s_Pending[s_PendingCount++] = {this, name};
        else
            ++s_PendingDropped;
        return;
    }
    if (name == nullptr)
    {
        index = -1;
        return;
    }
    const size_t length = std::strlen(name);
    const uint32_t hash = HashName(name, length);
    int32_t id = -1;
    if (LookUp(name, length, hash, id))
    {
        index = id;
        return;
    }
    if (std::strcmp(name, kNoName) == 0) // never interned
    {
        index = -1;
        return;
    }

    const int32_t builtin = BuiltinId(name);
    SpinWriteLockScope lock(s_Lock);
    // Another thread may have added the name since the lookup: it keeps its id.
    NameSlot& slot = Probe(TableWithRoom(), name, length, hash);
    if (slot.name.load(std::memory_order_relaxed) == nullptr)
    {
        char* copy = CopyName(name, length);
        slot.hash = hash;
        if (builtin == -1)
        {
            slot.id = static_cast<int32_t>(s_NextId++);
            s_Table->push_back(copy);
        }
        else
        {
            slot.id = builtin;
        }
        slot.name.store(copy, std::memory_order_release);
        ++s_Names.load(std::memory_order_relaxed)->count;
    }
    index = slot.id;
}

void FastPropertyName::InitFromNameHash(uint32_t hash)
{
    index = -1;
    if (s_Names.load(std::memory_order_relaxed) == nullptr)
        return;
    const char* winner = nullptr;
    SpinReadLockScope lock(s_Lock);
    const NameTable& table = *s_Names.load(std::memory_order_acquire);
    for (uint32_t i = 0; i <= table.mask; ++i)
    {
        const char* name = table.slots[i].name.load(std::memory_order_relaxed);
        if (name == nullptr || NameHash28(name) != hash)
            continue;
        // Among colliding names the last in strcmp order wins.
        if (winner == nullptr || std::strcmp(name, winner) > 0)
        {
            winner = name;
            index = table.slots[i].id;
        }
    }
}

const char* FastPropertyName::GetName() const
{
    if (index == -1)
        return kNoName;
    const uint32_t tag = static_cast<uint32_t>(index) & kTagMask;
    const int builtinIndex = BuiltinIndex();
    if (tag == kTagMatrix)
        return GetBuiltinMatrixParamName(builtinIndex);
    if (tag == kTagTexture)
        return GetBuiltinTextureName(builtinIndex);
    if (tag == kTagVector)
        return GetBuiltinVectorName(builtinIndex);
    if (s_Table == nullptr)
        return kNoName;
    SpinReadLockScope lock(s_Lock);
    return static_cast<size_t>(index) < s_Table->size() ? (*s_Table)[static_cast<size_t>(index)] : kNoName;
}

FastPropertyName ShaderPropertyID(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

uint32_t NameHash28(const char* name)
{
    const uint32_t crc =
        Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(name), name != nullptr ? std::strlen(name) : 0));
    return crc & 0x0FFFFFFFu;
}

namespace FastPropertyNameRegistry
{
void StaticInitialize()
{
    if (s_Names.load(std::memory_order_relaxed) != nullptr)
        return;
    CreateBuiltinNameRegistry();
    s_BuiltinIds = NewNameMap();
    EnumerateBuiltinParamNames(&AddBuiltinId, nullptr);
    s_Names.store(NewNameTable(kInitialNameSlots), std::memory_order_release);
    s_Table = TAVIX_NEW(dynamic_array<const char*>, MemoryLabel::Shader, MemoryLabel::DynamicArray);
    s_NextId = 0;

    const int count = s_PendingCount;
    s_PendingCount = 0;
    for (int i = 0; i < count; ++i)
        s_Pending[i].target->Init(s_Pending[i].name);
    if (s_PendingDropped > 0)
    {
        ErrorString(Format("%d shader property names were interned before start-up beyond the limit of %d; they "
                           "stay uninitialised",
                           s_PendingDropped, kPendingCapacity));
        s_PendingDropped = 0;
    }
}

void StaticDestroy()
{
    NameTable* table = s_Names.load(std::memory_order_relaxed);
    if (table == nullptr)
        return;
    for (uint32_t i = 0; i <= table->mask; ++i)
    {
        const char* name = table->slots[i].name.load(std::memory_order_relaxed);
        if (name != nullptr)
            FreeName(name);
    }
    while (table != nullptr)
    {
        NameTable* replaced = table->replaced;
        DeleteNameTable(table);
        table = replaced;
    }
    TAVIX_DELETE(s_Table, MemoryLabel::Shader);
    TAVIX_DELETE(s_BuiltinIds, MemoryLabel::Shader);
    s_BuiltinIds = nullptr;
    s_Names.store(nullptr, std::memory_order_relaxed);
    s_Table = nullptr;
    s_NextId = 0;
}

bool IsRunning()
{
    return s_Names.load(std::memory_order_relaxed) != nullptr;
}

uint32_t GetRegisteredCount()
{
    if (s_Table == nullptr)
        return 0;
    SpinReadLockScope lock(s_Lock);
    return static_cast<uint32_t>(s_Table->size());
}
} // namespace FastPropertyNameRegistry
