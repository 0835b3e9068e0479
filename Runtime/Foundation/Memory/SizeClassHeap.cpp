/*
 * Runs the slow paths behind the inline allocation and release: it binds threads to heaps, moves
 * slots between thread caches and shared lists, and carves new slots from pages. A slot goes from
 * a page or shared list, usually through a thread cache, to the caller, and comes back the same
 * way without returning to the page. The page map tells which heap owns an address and is read
 * without a lock. Where two locks nest, s_RegistryMutex is taken before a heap's m_Mutex; the
 * reverse order could deadlock with a thread that is ending.
 */
#include "Runtime/Foundation/Memory/SizeClassHeap.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace SizeClassHeapDetail
{
std::atomic<std::atomic<uint8_t>*> s_PageMap[size_t{1} << kPageMapTopBits];
constinit thread_local ThreadCache t_Cache;
}

using namespace SizeClassHeapDetail;

namespace
{
// The first slot's header fills bytes 24 to 31 of the page, so the record has to end by byte 24.
static_assert(sizeof(PageRecord) + kHeaderSize <= kFirstSlot);

struct ChunkRecord
{
    void* next;
    // The pointer as the system returned it. The pages start at a rounded-up address, which could
    // not be passed to m_SystemFree.
    void* systemBlock;
};

// Fails for an address above 48 bits or when no table can be had. For page 0x7F1234560000 the top
// index is 0x7F12 and the index in the second level is 0x3456.
bool SetPageOwner(uintptr_t page, uint8_t owner)
{
    const uintptr_t top = page >> 32;
    if (top >= (uintptr_t{1} << kPageMapTopBits))
        return false;
    std::atomic<uint8_t>* level = s_PageMap[top].load(std::memory_order_acquire);
    if (level == nullptr)
    {
        if (owner == 0)
            return true;
        // Second-level tables live as long as the process: lookups never take a lock.
        void* memory = std::calloc(65536, sizeof(std::atomic<uint8_t>));
        if (memory == nullptr)
            return false;
        std::atomic<uint8_t>* fresh = static_cast<std::atomic<uint8_t>*>(memory);
        // Two heaps may create the same table at once, as each holds only its own mutex. The loser
        // receives the winner's table in level and frees its own.
        if (s_PageMap[top].compare_exchange_strong(level, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
            level = fresh;
        else
            std::free(memory);
    }
    level[(page >> 16) & 0xFFFFu].store(owner, std::memory_order_release);
    return true;
}

// --- Heap table and thread caches ------------------------------------------------------------------

struct HeapSlot
{
    SizeClassHeap* heap = nullptr;
    // Tells apart heaps that held the same table slot one after the other, since ids are not
    // reused with the slot.
    uint64_t id = 0;
};

// Guards the heap table, the list of thread caches and every reading of another thread's counters.
std::mutex s_RegistryMutex;
// Index 0 stays empty because a page owner of 0 means no heap.
HeapSlot s_Heaps[kHeapSlots];
ThreadCache* s_Threads = nullptr;
// Starts at 1 because 0 marks a cache entry bound to no heap.
std::atomic<uint64_t> s_NextHeapId{1};

void FinishThreadCache();

struct ThreadCacheFlusher
{
    ~ThreadCacheFlusher() { FinishThreadCache(); }
};
thread_local ThreadCacheFlusher t_Flusher;
}

// Hands the contents of a thread's cache entry to its heap; called under s_RegistryMutex.
struct SizeClassHeapAccess
{
    static void Adopt(SizeClassHeap& heap, CacheEntry& entry)
    {
        {
            std::lock_guard<std::mutex> lock(heap.m_Mutex);
            for (int sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
            {
                ClassList& list = entry.lists[sizeClass];
                while (void* slot = list.head)
                {
                    // In sanitizer builds the link of a free slot is poisoned, so it is opened for
                    // the move and closed again afterwards.
                    TAVIX_UNPOISON(slot, sizeof(void*));
                    list.head = LinkOf(slot);
                    SetLink(slot, heap.m_Shared[sizeClass].head);
                    TAVIX_POISON(slot, sizeof(void*));
                    heap.m_Shared[sizeClass].head = slot;
                    ++heap.m_Shared[sizeClass].count;
                }
                list.count = 0;
            }
        }
        // A thread's share may be negative if it freed blocks of other threads, so it is added as
        // it stands. The registry lock held by the caller keeps SumCounters from seeing the share
        // twice or not at all.
        heap.m_RetiredBytes.fetch_add(entry.bytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
        heap.m_RetiredCount.fetch_add(entry.count.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
};

namespace
{
void ResetEntry(CacheEntry& entry, uint64_t heapId)
{
    for (ClassList& list : entry.lists)
        list = ClassList{};
    entry.bytes.store(0, std::memory_order_relaxed);
    entry.count.store(0, std::memory_order_relaxed);
    // Stored last, so the entry carries the new id only once its lists and counters are empty.
    entry.heapId.store(heapId, std::memory_order_release);
}

void FinishThreadCache()
{
    ThreadCache& cache = t_Cache;
    std::lock_guard<std::mutex> lock(s_RegistryMutex);
    if (cache.state != kCacheRegistered)
    {
        // From here BindEntry returns null, so requests made later in the thread's shutdown use
        // the shared lists.
        cache.state = kCacheFinished;
        return;
    }
    for (int i = 0; i < kCachedHeaps; ++i)
    {
        CacheEntry& entry = cache.entries[i];
        const uint64_t id = entry.heapId.load(std::memory_order_relaxed);
        if (id == 0)
            continue;
        const HeapSlot& slot = s_Heaps[i + 1];
        // The slot may by now belong to a newer heap. If the entry has id 5 and the slot id 9, the
        // cached slots are dropped, as they lie in pages of the dead heap.
        if (slot.heap != nullptr && slot.id == id)
            SizeClassHeapAccess::Adopt(*slot.heap, entry);
        ResetEntry(entry, 0);
    }
    if (cache.previous != nullptr)
        cache.previous->next = cache.next;
    else
        s_Threads = cache.next;
    if (cache.next != nullptr)
        cache.next->previous = cache.previous;
    cache.previous = cache.next = nullptr;
    cache.state = kCacheFinished;
}

// The calling thread's entry for the heap, registering the thread on its first use; null when the
// heap has no cache slot or the thread is ending.
CacheEntry* BindEntry(int heapIndex, uint64_t heapId)
{
    if (heapIndex <= 0 || heapIndex > kCachedHeaps)
        return nullptr;
    ThreadCache& cache = t_Cache;
    if (cache.state == kCacheFinished)
        return nullptr;
    if (cache.state == kCacheUnregistered)
        (void)&t_Flusher; // its destructor hands the cache back when the thread ends
    std::lock_guard<std::mutex> lock(s_RegistryMutex);
    if (cache.state == kCacheUnregistered)
    {
        cache.next = s_Threads;
        if (s_Threads != nullptr)
            s_Threads->previous = &cache;
        s_Threads = &cache;
        cache.state = kCacheRegistered;
    }
    CacheEntry& entry = cache.entries[heapIndex - 1];
    // A different id means the entry is unused or was left by an earlier heap in this table slot.
    if (entry.heapId.load(std::memory_order_relaxed) != heapId)
        ResetEntry(entry, heapId);
    return &entry;
}

}

SizeClassHeap::SizeClassHeap(SystemMalloc systemMalloc, SystemFree systemFree)
    : m_SystemMalloc(systemMalloc)
    , m_SystemFree(systemFree)
    , m_Id(s_NextHeapId.fetch_add(1, std::memory_order_relaxed))
    , m_Index(0)
{
    std::lock_guard<std::mutex> lock(s_RegistryMutex);
    // The lowest free index is taken, so thread caches go to whichever heaps find one of the first
    // 8 free. With all 255 taken, m_Index stays 0 and AllocateSlow returns null.
    for (int index = 1; index < kHeapSlots; ++index)
    {
        if (s_Heaps[index].heap == nullptr)
        {
            s_Heaps[index] = HeapSlot{this, m_Id};
            m_Index = index;
            if (index <= kCachedHeaps)
                m_EntryOffset = static_cast<uint32_t>((index - 1) * sizeof(CacheEntry));
            break;
        }
    }
}

SizeClassHeap::~SizeClassHeap()
{
    // Read before the lock below, because Count takes the same non-recursive mutex. It includes
    // blocks reported through CountAllocation, so those also keep the chunks.
    const bool blocksLive = Count() != 0;
    {
        std::lock_guard<std::mutex> lock(s_RegistryMutex);
        // With the table slot cleared, an ending thread no longer hands its cache to this heap.
        if (m_Index != 0)
            s_Heaps[m_Index] = HeapSlot{};
    }
    void* chunk = m_Chunks;
    while (chunk != nullptr)
    {
        // The record sits right after the chunk's pages.
        const ChunkRecord* record = static_cast<const ChunkRecord*>(chunk);
        unsigned char* pages = static_cast<unsigned char*>(chunk) - kChunkPages * kPageSize;
        for (uint32_t page = 0; page < kChunkPages; ++page)
        {
            const uintptr_t address = reinterpret_cast<uintptr_t>(pages + page * kPageSize);
            // Pages of the newest chunk that were never put to use have no owner yet and are
            // skipped.
            if (PageOwner(address) == m_Index)
                SetPageOwner(address, 0);
        }
        // Read before the release, since the record lies inside the system block.
        void* next = record->next;
        // Blocks still in use stay valid: their pages are given up only with the last block.
        if (!blocksLive)
        {
            TAVIX_UNPOISON(pages, kChunkPages * kPageSize);
            m_SystemFree(record->systemBlock);
        }
        chunk = next;
    }
}

// Runs under m_Mutex, and so does the m_SystemMalloc call, which therefore must not allocate from
// this heap.
bool SizeClassHeap::AddPage(int sizeClass)
{
    if (m_ChunkPagesLeft == 0)
    {
        // The extra page is room for alignment: rounding the start up skips at most 65535 bytes.
        constexpr size_t kChunkBytes = kChunkPages * kPageSize + kPageSize + sizeof(ChunkRecord);
        void* block = m_SystemMalloc(kChunkBytes);
        if (block == nullptr)
            return false;
        // SlotPage finds the page record by masking the address, which works only for pages
        // aligned to 64 KB. A block at 0x12345010 gets its first page at 0x12350000.
        const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kPageSize - 1) & ~(kPageSize - 1);
        unsigned char* pages = reinterpret_cast<unsigned char*>(start);
        ChunkRecord* record = reinterpret_cast<ChunkRecord*>(pages + kChunkPages * kPageSize);
        record->next = m_Chunks;
        record->systemBlock = block;
        m_Chunks = record;
        m_ChunkPages = pages;
        m_ChunkPagesLeft = kChunkPages;
    }
    unsigned char* page = m_ChunkPages;
    // Slots never handed out must read as free: the page starts zeroed.
    std::memset(page, 0, kPageSize);
    const uint32_t stride = kStrides[sizeClass];
    PageRecord* record = reinterpret_cast<PageRecord*>(page);
    record->stride = stride;
    // Rounded up so that exact multiples divide exactly. For stride 48 it is 89478486, and offset
    // 96 gives index 2; rounded down, the same offset would give 1.
    record->reciprocal = static_cast<uint32_t>(((uint64_t{1} << 32) + stride - 1) / stride);
    // Slot headers begin at byte 24, which leaves 65512 bytes: 1364 slots of stride 48, or 124 of
    // stride 528.
    record->slotCount = static_cast<uint32_t>((kPageSize - kFirstSlot + kHeaderSize) / stride);
    record->sizeClass = static_cast<uint32_t>(sizeClass);
    // Published after the zeroing and the record, because other threads may read both without a
    // lock once they see the owner. On failure the page is not used up, and the next call tries it
    // again.
    if (!SetPageOwner(reinterpret_cast<uintptr_t>(page), static_cast<uint8_t>(m_Index)))
        return false;
    m_ChunkPages += kPageSize;
    --m_ChunkPagesLeft;
    // The class's former page is fully carved by now, so replacing it loses no slot.
    m_Carve[sizeClass] = Carve{page, 0};
    m_PageCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void* SizeClassHeap::TakeSharedSlot(int sizeClass)
{
    ClassList& shared = m_Shared[sizeClass];
    // Released slots are used first, so a page is carved further only when the shared list is
    // empty.
    if (shared.head != nullptr)
        return PopSlot(shared);
    Carve& carve = m_Carve[sizeClass];
    if (carve.page == nullptr || carve.next == reinterpret_cast<const PageRecord*>(carve.page)->slotCount)
    {
        if (!AddPage(sizeClass))
            return nullptr;
    }
    // With stride 48 and next at 2, the slot starts 32 + 96 = 128 bytes into the page.
    void* slot = carve.page + kFirstSlot + static_cast<size_t>(carve.next) * kStrides[sizeClass];
    ++carve.next;
    return slot;
}


void* SizeClassHeap::AllocateSlow(int sizeClass, size_t size)
{
    if (m_Index == 0)
        return nullptr;
    CacheEntry* entry = BindEntry(m_Index, m_Id);
    if (entry == nullptr)
    {
        void* slot = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            slot = TakeSharedSlot(sizeClass);
        }
        if (slot == nullptr)
            return nullptr;
        AddToCounters(static_cast<int64_t>(size), 1);
        return HandOut(slot, size);
    }
    ClassList& list = entry->lists[sizeClass];
    if (list.head == nullptr)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // One lock brings up to 32 slots, so the following requests are served from the cache. If
        // the system refuses partway, those already taken are still used.
        for (uint32_t i = 0; i < kBatch; ++i)
        {
            void* slot = TakeSharedSlot(sizeClass);
            if (slot == nullptr)
                break;
            PushSlot(list, slot);
        }
    }
    if (list.head == nullptr)
        return nullptr;
    return TakeCachedSlot(entry, list, size);
}


void SizeClassHeap::ReleaseSlow(int sizeClass, void* ptr, SizeClassHeapDetail::CacheEntry* entry, size_t size)
{
    // Counting and binding come before m_Mutex because both may take s_RegistryMutex. Deallocate
    // has already cleared the header, so the slot belongs to this thread alone here.
    AddToCounters(-static_cast<int64_t>(size), -1);
    if (entry == nullptr)
        entry = BindEntry(m_Index, m_Id);
    std::lock_guard<std::mutex> lock(m_Mutex);
    ClassList& shared = m_Shared[sizeClass];
    if (entry != nullptr)
    {
        // A full cache gives a batch back, so that a thread freeing what others allocated does not
        // gather every slot.
        ClassList& list = entry->lists[sizeClass];
        // A full list of 64 drops to 32 and then takes ptr, ending at 33. A newly bound entry is
        // empty and skips the loop.
        while (list.count > kCacheLimit - kBatch)
            PushSlot(shared, PopSlot(list));
        PushSlot(list, ptr);
        return;
    }
    PushSlot(shared, ptr);
}

bool SizeClassHeap::HasThreadCaches() const
{
    return m_Index > 0 && m_Index <= kCachedHeaps;
}

bool SizeClassHeap::InPages(const void* ptr) const
{
    // Without the index check, a heap with no table slot would claim every address that has no
    // owner.
    return m_Index != 0 && PageOwner(reinterpret_cast<uintptr_t>(ptr)) == m_Index;
}

bool SizeClassHeap::InAnyHeapPages(const void* ptr)
{
    return PageOwner(reinterpret_cast<uintptr_t>(ptr)) != 0;
}

bool SizeClassHeap::Owns(const void* ptr) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    // The page test comes first because SlotPage reads the record at the start of the page, which
    // is there only in a heap's own pages.
    if (!InPages(ptr) || SlotPage(address) == nullptr)
        return false;
    return HeaderOf(const_cast<void*>(ptr)).load(std::memory_order_acquire) != 0;
}

void SizeClassHeap::AddToCounters(int64_t bytes, int64_t count)
{
    // An entry has one writer, its own thread, so Bump can load and store separately. The retired
    // counters below are shared by threads and need fetch_add.
    if (CacheEntry* entry = BoundEntry(m_Index, m_Id))
    {
        Bump(entry->bytes, bytes);
        Bump(entry->count, count);
        return;
    }
    if (CacheEntry* entry = BindEntry(m_Index, m_Id))
    {
        Bump(entry->bytes, bytes);
        Bump(entry->count, count);
        return;
    }
    m_RetiredBytes.fetch_add(bytes, std::memory_order_relaxed);
    m_RetiredCount.fetch_add(count, std::memory_order_relaxed);
}

void SizeClassHeap::SumCounters(int64_t& bytes, int64_t& count) const
{
    // Keeps threads from registering or ending during the walk. Running threads still count
    // meanwhile, so the result is exact only when none allocates or frees. A thread at +5 blocks
    // and another at -2 give 3.
    std::lock_guard<std::mutex> lock(s_RegistryMutex);
    bytes = m_RetiredBytes.load(std::memory_order_relaxed);
    count = m_RetiredCount.load(std::memory_order_relaxed);
    if (m_Index <= 0 || m_Index > kCachedHeaps)
        return;
    for (const ThreadCache* cache = s_Threads; cache != nullptr; cache = cache->next)
    {
        const CacheEntry& entry = cache->entries[m_Index - 1];
        if (entry.heapId.load(std::memory_order_acquire) != m_Id)
            continue;
        bytes += entry.bytes.load(std::memory_order_relaxed);
        count += entry.count.load(std::memory_order_relaxed);
    }
}

size_t SizeClassHeap::Bytes() const
{
    int64_t bytes = 0;
    int64_t count = 0;
    SumCounters(bytes, count);
    const size_t sum = static_cast<size_t>(bytes);
    size_t peak = m_PeakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once another reader has stored a value at
    // least as high.
    while (sum > peak && !m_PeakBytes.compare_exchange_weak(peak, sum, std::memory_order_relaxed))
    {
    }
    return sum;
}

int64_t SizeClassHeap::Count() const
{
    int64_t bytes = 0;
    int64_t count = 0;
    SumCounters(bytes, count);
    return count;
}

size_t SizeClassHeap::PeakBytes() const
{
    // Brings the peak up to the present sum first. A rise and fall between two reads is not
    // recorded: reads at 100 and 200 bytes with 900 in between give 200.
    Bytes();
    return m_PeakBytes.load(std::memory_order_relaxed);
}
