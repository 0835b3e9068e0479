/*
 * Finds the method body that runs for a receiver's class and keeps the answer, so that the search
 * by name seldom runs. VortanApiObjectGetVirtualMethod is the slow path behind the header's inline
 * lookup: it gets or lays out the class's table, fills the entry through FindOverride, and falls
 * back to a per-thread cache when no entry fits. VortanFindLastingVirtualMethod takes the same
 * path and then checks whether the table holds the answer. Table layout and site records have a
 * lock each, while lookups read published pointers with acquire loads.
 */
#include "Platform/ScriptRuntime/VortanDispatch.h"

#include <cstddef>
#include <cstring>
#include <mutex>

VortanMethod g_VortanDispatchUnfilled;
const VortanSiteRecord g_VortanNoSiteRecord;

namespace
{
VortanMethod* FindOverride(VortanClass* objectClass, VortanMethod* method)
{
    // Starts at the object's own class and moves to the bases, so the most derived match wins.
    for (VortanClass* klass = objectClass; klass != nullptr; klass = klass->parent)
    {
        if (klass == method->klass && method->invoker != nullptr)
            return method;
        for (VortanMethod* candidate : *klass->methods)
        {
            // The parameter list keeps overloads of one name apart; the return type plays no part.
            if (candidate->invoker != nullptr && (candidate->flags & kVortanMethodAttrStatic) == 0 &&
                std::strcmp(candidate->name, method->name) == 0 && candidate->parameters == method->parameters)
                return candidate;
        }
    }
    return method->invoker != nullptr ? method : nullptr;
}

bool HasTableSlot(const VortanMethod* method)
{
    return (method->flags & kVortanMethodAttrVirtual) != 0 && (method->flags & kVortanMethodAttrStatic) == 0;
}

bool MembersComplete(const VortanClass* klass)
{
    for (; klass != nullptr; klass = klass->parent)
    {
        if (!klass->membersComplete.load(std::memory_order_acquire) || klass->methods == nullptr)
            return false;
    }
    return true;
}

// Tables are made once per class and never freed: classes live until the process ends.
std::mutex& TableMutex()
{
    // Allocated and not deleted, so the lock still works for threads or static destructors that
    // run during process exit.
    static std::mutex* const s_Mutex = new std::mutex;
    return *s_Mutex;
}

// The caller holds TableMutex; the recursion for the base must not lock again, as std::mutex is
// not recursive. Slots continue from the base's: if a root declares 3 virtual methods they get 0
// to 2, and a subclass declaring 2 gets 3 and 4 and a table of 5 entries. An override takes a slot
// of its own besides the one of the method it overrides.
VortanDispatchTable* MakeTableLocked(VortanClass* klass)
{
    if (VortanDispatchTable* existing = klass->dispatch.load(std::memory_order_relaxed))
        return existing;
    VortanDispatchTable* parent = klass->parent != nullptr ? MakeTableLocked(klass->parent) : nullptr;
    auto* table = new VortanDispatchTable;
    table->depth = parent != nullptr ? parent->depth + 1 : 0;
    table->ancestors = new VortanClass*[static_cast<size_t>(table->depth) + 1];
    for (int32_t i = 0; i < table->depth; ++i)
        table->ancestors[i] = parent->ancestors[i];
    table->ancestors[table->depth] = klass;
    int32_t size = parent != nullptr ? parent->size : 0;
    for (VortanMethod* method : *klass->methods)
    {
        if (!HasTableSlot(method))
            continue;
        // The depth is written before the release store of the slot, so a thread that acquires the
        // slot also sees the depth belonging to it.
        method->dispatchDepth = table->depth;
        method->dispatchSlot.store(size++, std::memory_order_release);
    }
    table->size = size;
    table->entries = new std::atomic<VortanMethod*>[static_cast<size_t>(size)];
    // The marker is used instead of null because null is a real answer of FindOverride: no body
    // was found.
    for (int32_t i = 0; i < size; ++i)
        table->entries[i].store(&g_VortanDispatchUnfilled, std::memory_order_relaxed);
    // Published last, so a thread that loads the pointer without the lock sees filled arrays.
    klass->dispatch.store(table, std::memory_order_release);
    return table;
}

// The class's table; null for interfaces and for classes whose members (or a base's) are still being
// registered.
VortanDispatchTable* DispatchTableOf(VortanClass* klass)
{
    if (VortanDispatchTable* table = klass->dispatch.load(std::memory_order_acquire))
        return table;
    if (klass->kind == kVortanClassInterface || !MembersComplete(klass))
        return nullptr;
    std::lock_guard<std::mutex> lock(TableMutex());
    return MakeTableLocked(klass);
}

// The answers for methods without a table entry (interface methods), per thread: a class's methods
// never change once the metadata is complete, and a class with many methods would otherwise cost a name
// comparison per method per call.
struct VirtualMethodCacheEntry
{
    VortanClass* klass = nullptr;
    VortanMethod* declared = nullptr;
    VortanMethod* found = nullptr;
};
constexpr std::size_t kVirtualMethodCacheSize = 256;
thread_local VirtualMethodCacheEntry t_VirtualMethodCache[kVirtualMethodCacheSize];

std::size_t VirtualMethodCacheSlot(VortanClass* klass, VortanMethod* method)
{
    // Folding the key brings higher address bits into the eight that the modulo keeps: 0x1234
    // becomes 0x1226, which gives slot 38.
    const std::uintptr_t key = (reinterpret_cast<std::uintptr_t>(klass) >> 4) ^ (reinterpret_cast<std::uintptr_t>(method) >> 3);
    return (key ^ (key >> 8)) % kVirtualMethodCacheSize;
}
} // namespace

VortanMethod* VortanApiObjectGetVirtualMethod(System::Object* object, VortanMethod* method)
{
    if (object == nullptr || method == nullptr)
        return nullptr;
    VortanMetadataEnsureComplete();
    const bool dispatched = (method->flags & kVortanMethodAttrVirtual) != 0 ||
                            method->klass->kind == kVortanClassInterface;
    if (!dispatched || (method->flags & kVortanMethodAttrStatic) != 0)
        return method;
    VortanClass* objectClass = object->m_VortanClass;
    if (VortanDispatchTable* table = DispatchTableOf(objectClass))
    {
        // Laying out the object's table laid out its bases' tables, and so gave their methods slots.
        const int32_t slot = method->dispatchSlot.load(std::memory_order_acquire);
        const int32_t depth = method->dispatchDepth;
        // The depth test comes first because it keeps ancestors[depth] within the array. The
        // ancestor test then proves that the object's class derives from the declaring class,
        // without which the slot number would point at an unrelated method's entry.
        if (slot >= 0 && table->depth >= depth && table->ancestors[depth] == method->klass)
        {
            std::atomic<VortanMethod*>& entry = table->entries[slot];
            VortanMethod* found = entry.load(std::memory_order_acquire);
            if (found == &g_VortanDispatchUnfilled)
            {
                // Every thread finds the same answer, so a race only stores it twice.
                found = FindOverride(objectClass, method);
                entry.store(found, std::memory_order_release);
            }
            return found;
        }
    }
    // Both keys are compared, so two pairs that share a slot just replace each other and cost a
    // new search.
    VirtualMethodCacheEntry& entry = t_VirtualMethodCache[VirtualMethodCacheSlot(objectClass, method)];
    if (entry.klass == objectClass && entry.declared == method)
        return entry.found;
    VortanMethod* found = FindOverride(objectClass, method);
    entry = {objectClass, method, found};
    return found;
}

VortanMethod* VortanFindLastingVirtualMethod(System::Object* object, VortanMethod* method, bool* lasting)
{
    VortanMethod* found = VortanFindVirtualMethod(object, method);
    // The search ran for the object's class, so its table (when it has one) holds the answer now.
    const int32_t slot = method->dispatchSlot.load(std::memory_order_acquire);
    const VortanDispatchTable* table = object->m_VortanClass->dispatch.load(std::memory_order_acquire);
    const int32_t depth = method->dispatchDepth;
    *lasting = slot >= 0 && table != nullptr && table->depth >= depth && table->ancestors[depth] == method->klass &&
               table->entries[slot].load(std::memory_order_acquire) == found;
    return found;
}

namespace
{
std::mutex& SiteMutex()
{
    static std::mutex* const s_Mutex = new std::mutex;
    return *s_Mutex;
}
} // namespace

void VortanKeepSiteRecord(VortanSiteState& site, const VortanSiteRecord& record)
{
    std::lock_guard<std::mutex> lock(SiteMutex());
    // A class seen before gets its old record back: receivers of classes A, B, A leave two
    // records, not three.
    const VortanSiteRecord* kept = site.made;
    while (kept != nullptr && kept->klass != record.klass)
        kept = kept->next;
    if (kept == nullptr)
    {
        auto* made = new VortanSiteRecord(record);
        made->next = site.made;
        site.made = made;
        kept = made;
    }
    // The release store comes after the record is filled and linked, so a call site that loads it
    // without the lock reads it whole.
    site.kept.store(kept, std::memory_order_release);
}
