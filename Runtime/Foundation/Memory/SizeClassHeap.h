#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

#if defined(TAVIX_SANITIZE)
#include <sanitizer/asan_interface.h>
#define TAVIX_POISON(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define TAVIX_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#else
#define TAVIX_POISON(address, size) ((void)(address), (void)(size))
#define TAVIX_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace SizeClassHeapDetail
{
struct CacheEntry;
}

// Small blocks of one allocator in size classes on 64-KB pages the allocator owns, with a
// per-thread cache of free slots in front, and the allocator's statistics as per-thread counters.
//
// Every slot carries the padded header of a system block with no pad (one word: size << 1), so
// sizes and the header layout read the same for small and large blocks. A free slot's header is 0:
// ownership is "the page is ours, the pointer starts a slot, the header is not 0", and a release
// clears the header in one atomic exchange, so two threads freeing one block cannot both succeed.
//
// Slots are not tied to threads: a block freed on another thread joins that thread's cache. Caches
// hand batches to the heap's shared lists when they grow and when their thread ends. Pages come
// from the system in chunks and go back only with the heap, when no block of it is live.
class SizeClassHeap
{
public:
    using SystemMalloc = void* (*)(size_t);
    using SystemFree = void (*)(void*);

    // Requests up to this size with 16-byte alignment are served from the size classes.
    static constexpr size_t kLargestBlock = 512;
    static constexpr size_t kPageSize = 65536;

    SizeClassHeap(SystemMalloc systemMalloc, SystemFree systemFree);
    ~SizeClassHeap();
    SizeClassHeap(const SizeClassHeap&) = delete;
    SizeClassHeap& operator=(const SizeClassHeap&) = delete;

    static bool Serves(size_t size, size_t alignment) { return size <= kLargestBlock && alignment == 16; }

    // Null when no page can be had (or every heap slot of the process is taken).
    inline void* Allocate(size_t size);
    // The calling thread's cache alone, with no call and no lock: null on a miss (then Allocate).
    inline void* AllocateCached(size_t size);
    // Releases a live block of this heap into the calling thread's cache; false, with nothing done,
    // when the pointer is no live block of ours or the cache has no entry or no room (then Deallocate).
    inline bool ReleaseCached(void* ptr);
    // Heaps without caches take the shared lists under the lock on every request.
    bool HasThreadCaches() const;

    enum class Release
    {
        Released,
        NotInPages, // the address lies outside this heap's pages: maybe a large block
        NotLive,    // in our pages but no live block starts there
    };
    // On Released, `size` holds the block's requested size.
    inline Release Deallocate(void* ptr, size_t& size);
    bool InPages(const void* ptr) const;
    // In the pages of any heap of the process.
    static bool InAnyHeapPages(const void* ptr);
    bool Owns(const void* ptr) const;

    // Statistics of all the allocator's blocks (the large ones are added by the allocator).
    void CountAllocation(size_t bytes) { AddToCounters(static_cast<int64_t>(bytes), 1); }
    void CountRelease(size_t bytes) { AddToCounters(-static_cast<int64_t>(bytes), -1); }
    size_t Bytes() const;
    int64_t Count() const;
    size_t PeakBytes() const;
    size_t PageBytes() const { return m_PageCount.load(std::memory_order_relaxed) * kPageSize; }

    struct ClassList
    {
        void* head = nullptr;
        uint32_t count = 0;
    };
    struct Carve
    {
        unsigned char* page = nullptr;
        uint32_t next = 0;
    };
    static constexpr int kClassCount = 21;

private:
    friend struct SizeClassHeapAccess;

    void AddToCounters(int64_t bytes, int64_t count);
    void* AllocateSlow(int sizeClass, size_t size);
    void ReleaseSlow(int sizeClass, void* ptr, SizeClassHeapDetail::CacheEntry* entry, size_t size);
    // Under m_Mutex: one slot of the class from the shared list or a page; null when the system refuses.
    void* TakeSharedSlot(int sizeClass);
    bool AddPage(int sizeClass);
    void SumCounters(int64_t& bytes, int64_t& count) const;

    SystemMalloc m_SystemMalloc;
    SystemFree m_SystemFree;
    uint64_t m_Id;
    int m_Index; // slot in the process's heap table, 0 when none was free
    // Byte offset of this heap's entry in a thread cache (the first entry for a heap without one:
    // that entry never carries this heap's id, so the fast paths miss).
    uint32_t m_EntryOffset = 0;

    mutable std::mutex m_Mutex;
    ClassList m_Shared[kClassCount];
    Carve m_Carve[kClassCount];
    unsigned char* m_ChunkPages = nullptr; // unused pages of the newest chunk
    uint32_t m_ChunkPagesLeft = 0;
    void* m_Chunks = nullptr; // list of system blocks, linked through a record at each one's end
    std::atomic<size_t> m_PageCount{0};

    // Counts of threads that ended or have no cache for this heap.
    std::atomic<int64_t> m_RetiredBytes{0};
    std::atomic<int64_t> m_RetiredCount{0};
    mutable std::atomic<size_t> m_PeakBytes{0};
};

// The hot paths, inlined into the allocator.
namespace SizeClassHeapDetail
{
using ClassList = SizeClassHeap::ClassList;
constexpr int kClassCount = SizeClassHeap::kClassCount;
constexpr size_t kPageSize = SizeClassHeap::kPageSize;

// Page layout: the page record, then slot k's header at kFirstSlot - 8 + k * stride and its
// caller's bytes at kFirstSlot + k * stride (16-byte aligned: strides are multiples of 16).
constexpr size_t kFirstSlot = 32;
constexpr size_t kHeaderSize = 8;
constexpr uint32_t kChunkPages = 16;
// A cache takes this many slots at a time from the shared lists and gives back as many once it
// holds twice that.
constexpr uint32_t kBatch = 32;
constexpr uint32_t kCacheLimit = 2 * kBatch;
// Heaps with a table slot up to this one get per-thread caches; the others share lists under a lock.
constexpr int kCachedHeaps = 8;
constexpr int kHeapSlots = 256; // page owners are one byte; 0 is "no heap"

// Slot strides (header included) of the classes.
constexpr uint32_t kStrides[kClassCount] = {16,  32,  48,  64,  80,  96,  112, 128, 144, 160, 176,
                                            192, 208, 224, 240, 256, 272, 320, 384, 448, 528};
static_assert(kStrides[kClassCount - 1] >= SizeClassHeap::kLargestBlock + kHeaderSize);

// Class of a request of n bytes, indexed by (n + 23) / 16, the number of 16-byte steps n + 8 needs.
constexpr std::array<uint8_t, (SizeClassHeap::kLargestBlock + 23) / 16 + 1> MakeClassTable()
{
    std::array<uint8_t, (SizeClassHeap::kLargestBlock + 23) / 16 + 1> table{};
    for (size_t steps = 0; steps < table.size(); ++steps)
    {
        int sizeClass = 0;
        while (sizeClass < kClassCount - 1 && kStrides[sizeClass] < steps * 16)
            ++sizeClass;
        table[steps] = static_cast<uint8_t>(sizeClass);
    }
    return table;
}
constexpr auto kClassOfSteps = MakeClassTable();

inline int ClassOf(size_t size)
{
    return kClassOfSteps[(size + 23) >> 4];
}

struct PageRecord
{
    uint32_t stride;
    uint32_t reciprocal; // ceil(2^32 / stride): offsets divide by a multiplication
    uint32_t slotCount;
    uint32_t sizeClass;
};

inline std::atomic_ref<uint64_t> HeaderOf(void* ptr)
{
    return std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(static_cast<unsigned char*>(ptr) - kHeaderSize));
}

inline void* LinkOf(void* slot)
{
    void* next;
    std::memcpy(&next, slot, sizeof(next));
    return next;
}

inline void SetLink(void* slot, void* next)
{
    std::memcpy(slot, &next, sizeof(next));
}

// Caller's pointer of a live or free slot when `address` starts one, else null.
inline const PageRecord* SlotPage(uintptr_t address)
{
    const uintptr_t page = address & ~(kPageSize - 1);
    const uintptr_t offset = address - page;
    if (offset < kFirstSlot)
        return nullptr;
    const PageRecord* record = reinterpret_cast<const PageRecord*>(page);
    const uint64_t slotOffset = offset - kFirstSlot;
    const uint64_t index = (slotOffset * record->reciprocal) >> 32;
    if (index >= record->slotCount || index * record->stride != slotOffset)
        return nullptr;
    return record;
}

// Page map: owner heap slot per 64-KB page, two levels over 48-bit addresses.
constexpr unsigned kPageMapTopBits = 16;
extern std::atomic<std::atomic<uint8_t>*> s_PageMap[size_t{1} << kPageMapTopBits];

inline uint8_t PageOwner(uintptr_t address)
{
    const uintptr_t top = address >> 32;
    if (top >= (uintptr_t{1} << kPageMapTopBits))
        return 0;
    const std::atomic<uint8_t>* level = s_PageMap[top].load(std::memory_order_acquire);
    return level != nullptr ? level[(address >> 16) & 0xFFFFu].load(std::memory_order_acquire) : 0;
}

struct CacheEntry
{
    // The heap the entry serves; an entry of a heap that died is emptied (not walked) when reused.
    std::atomic<uint64_t> heapId{0};
    // Written only by the owning thread; other threads read them under s_RegistryMutex.
    std::atomic<int64_t> bytes{0};
    std::atomic<int64_t> count{0};
    ClassList lists[kClassCount];
};

enum ThreadCacheState : int
{
    kCacheUnregistered,
    kCacheRegistered,
    kCacheFinished, // the thread is ending: its requests go to the shared lists
};

struct ThreadCache
{
    CacheEntry entries[kCachedHeaps];
    ThreadCache* previous = nullptr;
    ThreadCache* next = nullptr;
    int state = kCacheUnregistered;
};

// Constant-initialised and trivially destructible: the hot paths reach it without a guard.
extern constinit thread_local ThreadCache t_Cache;

inline CacheEntry* EntryAt(uint32_t offset)
{
    return reinterpret_cast<CacheEntry*>(reinterpret_cast<unsigned char*>(&t_Cache.entries[0]) + offset);
}

inline void Bump(std::atomic<int64_t>& counter, int64_t delta)
{
    counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

inline CacheEntry* BoundEntry(int heapIndex, uint64_t heapId)
{
    if (heapIndex <= 0 || heapIndex > kCachedHeaps)
        return nullptr;
    CacheEntry& entry = t_Cache.entries[heapIndex - 1];
    return entry.heapId.load(std::memory_order_relaxed) == heapId ? &entry : nullptr;
}

inline void* PopSlot(ClassList& list)
{
    void* slot = list.head;
    TAVIX_UNPOISON(slot, sizeof(void*));
    list.head = LinkOf(slot);
    --list.count;
    return slot;
}

inline void PushSlot(ClassList& list, void* slot)
{
    SetLink(slot, list.head);
    TAVIX_POISON(slot, sizeof(void*));
    list.head = slot;
    ++list.count;
}

inline void* HandOut(void* slot, size_t size)
{
    TAVIX_UNPOISON(slot, size);
    HeaderOf(slot).store(static_cast<uint64_t>(size) << 1, std::memory_order_relaxed);
    return slot;
}

// The next slot of a non-empty cached list, handed out and counted in the thread's statistics.
inline void* TakeCachedSlot(CacheEntry* entry, ClassList& list, size_t size)
{
    void* slot = HandOut(PopSlot(list), size);
    Bump(entry->bytes, static_cast<int64_t>(size));
    Bump(entry->count, 1);
    return slot;
}
}

inline void* SizeClassHeap::AllocateCached(size_t size)
{
    using namespace SizeClassHeapDetail;
    CacheEntry* entry = EntryAt(m_EntryOffset);
    if (entry->heapId.load(std::memory_order_relaxed) != m_Id)
        return nullptr;
    ClassList& list = entry->lists[ClassOf(size)];
    if (list.head == nullptr)
        return nullptr;
    return TakeCachedSlot(entry, list, size);
}

inline void* SizeClassHeap::Allocate(size_t size)
{
    if (void* slot = AllocateCached(size)) [[likely]]
        return slot;
    return AllocateSlow(SizeClassHeapDetail::ClassOf(size), size);
}

inline bool SizeClassHeap::ReleaseCached(void* ptr)
{
    using namespace SizeClassHeapDetail;
    CacheEntry* entry = EntryAt(m_EntryOffset);
    if (entry->heapId.load(std::memory_order_relaxed) != m_Id)
        return false;
    // A heap with a cache entry has a table slot, so page owner 0 (no heap) never matches.
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    if (PageOwner(address) != m_Index)
        return false;
    const PageRecord* record = SlotPage(address);
    if (record == nullptr)
        return false;
    const int sizeClass = static_cast<int>(record->sizeClass);
    ClassList& list = entry->lists[sizeClass];
    if (list.count >= kCacheLimit)
        return false;
    const uint64_t header = HeaderOf(ptr).exchange(0, std::memory_order_acq_rel);
    if (header == 0)
        return false;
    const int64_t size = static_cast<int64_t>(header >> 1);
    TAVIX_POISON(ptr, kStrides[sizeClass] - kHeaderSize);
    TAVIX_UNPOISON(ptr, sizeof(void*));
    PushSlot(list, ptr);
    Bump(entry->bytes, -size);
    Bump(entry->count, -1);
    return true;
}

inline SizeClassHeap::Release SizeClassHeap::Deallocate(void* ptr, size_t& size)
{
    using namespace SizeClassHeapDetail;
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    if (m_Index == 0 || PageOwner(address) != m_Index)
        return Release::NotInPages;
    const PageRecord* record = SlotPage(address);
    if (record == nullptr)
        return Release::NotLive;
    const uint64_t header = HeaderOf(ptr).exchange(0, std::memory_order_acq_rel);
    if (header == 0)
        return Release::NotLive;
    size = static_cast<size_t>(header >> 1);
    const int sizeClass = static_cast<int>(record->sizeClass);
    TAVIX_POISON(ptr, kStrides[sizeClass] - kHeaderSize);
    TAVIX_UNPOISON(ptr, sizeof(void*));
    CacheEntry* entry = BoundEntry(m_Index, m_Id);
    if (entry != nullptr && entry->lists[sizeClass].count < kCacheLimit) [[likely]]
    {
        PushSlot(entry->lists[sizeClass], ptr);
        Bump(entry->bytes, -static_cast<int64_t>(size));
        Bump(entry->count, -1);
        return Release::Released;
    }
    ReleaseSlow(sizeClass, ptr, entry, size);
    return Release::Released;
}
