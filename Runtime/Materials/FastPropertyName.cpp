/*
 * Interns shader property names as integer ids, so that equal names share one id. Init looks a
 * name up under the read lock and, if it is new, adds it under the write lock; built-in names get
 * tagged ids, while others get consecutive ids that index s_Table. The heap copies of the text are
 * owned through the keys of s_Names and freed by StaticDestroy. Names interned before
 * StaticInitialize are parked in s_Pending and resolved when it runs.
 */
#include "Runtime/Materials/FastPropertyName.h"

#include <cstring>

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
// GetName returns this for index -1, and Init maps the same text back to -1, so the uninitialised
// state survives a round trip through its name.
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

// The map answers name -> id by hash; the only order-dependent query (InitFromNameHash) picks its
// winner by strcmp itself, so no ordered container is needed.
using NameMap = google::dense_hash_map<const char*, int32_t, NameHash, NameEqual,
                                       DenseHashAllocator<std::pair<const char* const, int32_t>>>;

// An Init call made before start-up. Both pointers are kept as they are, so the target object and
// the text must still be alive at the same addresses when StaticInitialize replays them.
struct PendingName
{
    FastPropertyName* target;
    const char* name;
};

SpinReadWriteLock s_Lock;
NameMap* s_Names = nullptr;
// Built-in parameter names -> tagged ids; immutable while the registry runs, read without the lock.
NameMap* s_BuiltinIds = nullptr;
dynamic_array<const char*>* s_Table = nullptr;
uint32_t s_NextId = 0;
PendingName s_Pending[FastPropertyNameRegistry::kPendingCapacity];
int s_PendingCount = 0;
int s_PendingDropped = 0;

char* CopyName(const char* name)
{
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(TAVIX_MALLOC(MemoryLabel::Shader, length + 1));
    std::memcpy(copy, name, length + 1);
    return copy;
}

bool LookUp(const char* name, int32_t& id)
{
    SpinReadLockScope lock(s_Lock);
    NameMap::const_iterator it = s_Names->find(name);
    if (it == s_Names->end())
        return false;
    id = it->second;
    return true;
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
    // insert leaves an existing entry alone, which is what makes the first table win.
    s_BuiltinIds->insert({name, static_cast<int32_t>(kTags[table] | static_cast<uint32_t>(index))});
}

NameMap* NewNameMap()
{
    NameMap* map = TAVIX_NEW(NameMap, MemoryLabel::Shader, 0, NameHash(), NameEqual(),
                             DenseHashAllocator<std::pair<const char* const, int32_t>>(MemoryLabel::Shader));
    // dense_hash_map requires an empty key before any insertion. Null can serve because Init turns
    // a null name away before it reaches the map.
    map->set_empty_key(nullptr);
    return map;
}

const InitCleanupRegistrar s_Registrar(
    [](void*) { FastPropertyNameRegistry::StaticInitialize(); },
    [](void*) { FastPropertyNameRegistry::StaticDestroy(); }, 0);
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (s_Names == nullptr)
    {
        // Before start-up: only static initialisers run, on one thread.
        if (s_PendingCount < FastPropertyNameRegistry::kPendingCapacity)
            s_Pending[s_PendingCount++] = {this, name};
        else
            ++s_PendingDropped;
        return;
    }
    if (name == nullptr || std::strcmp(name, kNoName) == 0)
    {
        index = -1;
        return;
    }
    int32_t id = -1;
    if (LookUp(name, id))
    {
        index = id;
        return;
    }

    // Prepared before taking the write lock to keep the exclusive section short. The copy is
    // needed because the map keeps the pointer after the caller's string may be gone.
    const int32_t builtin = BuiltinId(name);
    char* copy = CopyName(name);
    {
        SpinWriteLockScope lock(s_Lock);
        // One probe: an entry another thread added since the read keeps its id.
        std::pair<NameMap::iterator, bool> inserted = s_Names->insert({copy, builtin});
        // Losing the race leaves copy non-null, so it is freed once the lock is released.
        if (!inserted.second)
        {
            id = inserted.first->second;
        }
        else
        {
            if (builtin == -1)
            {
                // The id equals the position at which the name is appended, so both steps must
                // happen under one lock. Built-in names take neither: if one is interned between
                // the first two ordinary names, those still get 0 and 1.
                id = static_cast<int32_t>(s_NextId++);
                inserted.first->second = id;
                s_Table->push_back(copy);
            }
            else
            {
                id = builtin;
            }
            copy = nullptr;
        }
    }
    if (copy != nullptr)
        TAVIX_FREE(MemoryLabel::Shader, copy);
    index = id;
}

void FastPropertyName::InitFromNameHash(uint32_t hash)
{
    index = -1;
    if (s_Names == nullptr)
        return;
    const char* winner = nullptr;
    SpinReadLockScope lock(s_Lock);
    for (const auto& entry : *s_Names)
    {
        // The name hash keeps 28 bits, so a value with any of the top four bits set matches
        // nothing.
        if (NameHash28(entry.first) != hash)
            continue;
        // Among colliding names the last in strcmp order wins.
        if (winner == nullptr || std::strcmp(entry.first, winner) > 0)
        {
            winner = entry.first;
            index = entry.second;
        }
    }
}

const char* FastPropertyName::GetName() const
{
    // -1 has every bit set, so it has to be caught before the tag bits are tested.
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
    // The lock guards against a push_back that moves the table's storage. The returned text itself
    // stays in place until StaticDestroy.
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
    if (s_Names != nullptr)
        return;
    CreateBuiltinNameRegistry();
    // The built-in map must be filled before any name is replayed, since Init consults it for each
    // new name.
    s_BuiltinIds = NewNameMap();
    EnumerateBuiltinParamNames(&AddBuiltinId, nullptr);
    s_Names = NewNameMap();
    s_Table = TAVIX_NEW(dynamic_array<const char*>, MemoryLabel::Shader, MemoryLabel::DynamicArray);
    s_NextId = 0;

    const int count = s_PendingCount;
    // s_Names is already set, so the replayed Init calls intern at once instead of queueing again.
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
    if (s_Names == nullptr)
        return;
    // The keys own the text and s_Table only borrows it. Built-in names in s_Names are copies as
    // well, whereas the keys of s_BuiltinIds are not and are left alone.
    for (const auto& entry : *s_Names)
        TAVIX_FREE(MemoryLabel::Shader, const_cast<char*>(entry.first));
    TAVIX_DELETE(s_Names, MemoryLabel::Shader);
    TAVIX_DELETE(s_Table, MemoryLabel::Shader);
    TAVIX_DELETE(s_BuiltinIds, MemoryLabel::Shader);
    s_BuiltinIds = nullptr;
    s_Names = nullptr;
    s_Table = nullptr;
    s_NextId = 0;
}

bool IsRunning()
{
    return s_Names != nullptr;
}

uint32_t GetRegisteredCount()
{
    if (s_Table == nullptr)
        return 0;
    // Counts ordinary names only, since built-in ones are never added to s_Table.
    SpinReadLockScope lock(s_Lock);
    return static_cast<uint32_t>(s_Table->size());
}
} // namespace FastPropertyNameRegistry
