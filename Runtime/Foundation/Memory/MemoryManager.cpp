#include "Runtime/Foundation/Memory/MemoryManager.h"

#include <bit>
#include <cstdint>
#include <sched.h>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/DebugAllocator.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Memory/TavixDefaultAllocator.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/ThreadId.h"

namespace
{
constexpr size_t kFallbackPoolSize = 1048576;
constexpr size_t kMainThreadStackSize = 1048576;
constexpr int kJobBlockSize = 262144;
constexpr int kJobMaxBlocks = 64;
constexpr size_t kOverflowMargin = 65536;

// Every alignment becomes a multiple of 16: 1-16 -> 16, 17-32 -> 32. The allocators align by
// masking, so an alignment that is no power of two (a caller's mistake) is raised to the next one.
inline int RoundAlignment(int alignment)
{
    if (alignment <= 16) [[likely]]
        return 16;
    constexpr int kLargestAlignment = 1 << 30;
    if (alignment < 1)
        alignment = 1;
    if (alignment > kLargestAlignment)
        alignment = kLargestAlignment;
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(((alignment - 1) | 15) + 1)));
}

bool SizeOverflows(size_t size, int alignment)
{
    return size > SIZE_MAX - static_cast<size_t>(alignment) - kOverflowMargin;
}

void ReportOverflow(unsigned options)
{
    const core::string message = Format("Overflow in memory allocator.");
    const int mode = (options & kAllocateOptionQuiet) ? kLogModeWarning : kLogModeErrorMessage;
    LogMessage(message.c_str(), 0, TAVIX_LOG_FILE, __LINE__, mode, 0, 0, 0);
}

// The arena holds the fallback heap and the largest set of allocators the manager creates.
constexpr size_t kArenaSlack = 64 * 10;
static_assert(sizeof(DynamicHeapAllocator<LowLevelAllocator>) + 4 * sizeof(TavixDefaultAllocator<LowLevelAllocator>) +
                      sizeof(ThreadsafeLinearAllocator) + sizeof(IphoneNewLabelAllocator) +
                      sizeof(TLSAllocator<StackAllocator>) + kArenaSlack <=
                  MemoryManager::kArenaSize,
              "the memory manager's arena is too small for its allocators");
static_assert(sizeof(DynamicHeapAllocator<LowLevelAllocator>) + sizeof(DebugAllocator) +
                      sizeof(TLSAllocator<StackAllocator>) + kArenaSlack <= MemoryManager::kArenaSize,
              "the memory manager's arena is too small for its allocators");

alignas(64) unsigned char s_ManagerStorage[sizeof(MemoryManager)];
MemoryManager* s_MemoryManager = nullptr;

// Per label, the size classes the short paths of the process's manager may use: set only while it
// is active, for labels served by a Default-type allocator whose heap has thread caches.
std::atomic<SizeClassHeap*> s_SmallHeaps[kMemoryLabelFixedCount] = {};

// Any thread-local's address tells the threads apart; the top bits of its hash pick the shard.
constinit thread_local char t_CallShardKey = 0;
constexpr int kCallShardBits = 4;

int CallShardOfThisThread()
{
    constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15ull;
    const uint64_t key = reinterpret_cast<uintptr_t>(&t_CallShardKey);
    return static_cast<int>((key * kGoldenRatio) >> (64 - kCallShardBits));
}
}

// A call through the routing paths, counted while it runs so that the teardown does not destroy the
// allocators under it. The manager's state is read after the count went up: either the teardown
// sees the count and waits, or the call sees the manager inactive.
class MemoryManager::Call
{
public:
    explicit Call(const MemoryManager& manager) : m_Count(manager.m_Calls[CallShardOfThisThread()].count)
    {
        static_assert(kCallShards == 1 << kCallShardBits);
        m_Count.fetch_add(1, std::memory_order_seq_cst);
        m_Active = manager.m_Active.load(std::memory_order_seq_cst);
    }
    ~Call() { m_Count.fetch_sub(1, std::memory_order_release); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    bool Active() const { return m_Active; }

private:
    std::atomic<int>& m_Count;
    bool m_Active;
};

namespace
{
// Out of line, so that the short paths that reach the manager first save no registers for it.
[[gnu::noinline]] MemoryManager& CreateMemoryManager()
{
    s_MemoryManager = new (s_ManagerStorage) MemoryManager();
    return *s_MemoryManager;
}
}

MemoryManager& GetMemoryManager()
{
    // Not synchronised: the first call happens during single-threaded start-up.
    if (s_MemoryManager == nullptr) [[unlikely]]
        return CreateMemoryManager();
    return *s_MemoryManager;
}

template <class T, class... Args>
T* MemoryManager::PlaceInArena(Args&&... args)
{
    const size_t start = (m_ArenaUsed + alignof(T) - 1) & ~(alignof(T) - 1);
    if (start + sizeof(T) > sizeof(m_Arena))
        __builtin_trap(); // the fixed allocator set always fits; anything else is a build fault
    m_ArenaUsed = start + sizeof(T);
    return new (m_Arena + start) T(std::forward<Args>(args)...);
}

MemoryManager::MemoryManager()
{
    for (int slot = 0; slot < kMemoryLabelCustomCount; ++slot)
        m_CustomSlots[slot] = static_cast<uintptr_t>(slot + 1);
    m_FirstFreeCustomSlot = 0;
    m_FallbackAllocator = PlaceInArena<DynamicHeapAllocator<LowLevelAllocator>>(kFallbackPoolSize, 0, true, "ALLOC_FALLBACK");
    for (BaseAllocator*& entry : m_LabelAllocators)
        entry = m_FallbackAllocator;
}

BaseAllocator* MemoryManager::GetFallbackAllocator() const
{
    return m_FallbackAllocator;
}

BaseAllocator* MemoryManager::GetAllocator(MemoryLabel label) const
{
    const int index = ToInt(label);
    if (index >= 0 && index < kMemoryLabelFixedCount)
        return m_LabelAllocators[index];
    if (index < kMemoryLabelFirstCustom || index > kMemoryLabelLastCustom)
        return nullptr;
    // A slot word of 512 or less is a free-list link: the slot is empty.
    const uintptr_t word = m_CustomSlots[index - kMemoryLabelFirstCustom];
    if (word <= static_cast<uintptr_t>(kMemoryLabelCustomCount))
        return nullptr;
    return reinterpret_cast<BaseAllocator*>(word);
}

void* MemoryManager::Allocate(size_t size, int alignment, MemoryLabel label, unsigned options, const char* file, int line)
{
    if (size == 0)
        size = 1;
    alignment = RoundAlignment(alignment);
    if (SizeOverflows(size, alignment))
    {
        ReportOverflow(options);
        return nullptr;
    }
    if (!m_Active.load(std::memory_order_relaxed))
        return m_FallbackAllocator->Allocate(size, alignment);

    if (label == MemoryLabel::TempAlloc)
    {
        // Straight to the calling thread's stack: the hot path of scratch memory. Not counted: a
        // thread with a stack is an engine thread, and those have ended before the teardown.
        if (StackAllocator* stack = GetCurrentThreadStackAllocator())
        {
            if (void* ptr = stack->Allocate(size, alignment))
                return ptr;
        }
        label = MemoryLabel::TempOverflow; // the calling thread has no stack allocator
    }
    const Call call(*this);
    if (!call.Active())
        return m_FallbackAllocator->Allocate(size, alignment);

    // A custom label without an allocator behaves as out of memory.
    BaseAllocator* allocator = GetAllocator(label);
    void* ptr = nullptr;
    if (allocator == m_DefaultAllocator && allocator != nullptr) [[likely]]
        ptr = m_DefaultAllocator->TavixDefaultAllocator::Allocate(size, alignment);
    else if (allocator != nullptr)
        ptr = allocator->Allocate(size, alignment);
    if (ptr == nullptr && !(options & kAllocateOptionQuiet))
        ReportOutOfMemory(size, alignment, label, line, file);
    return ptr;
}

void MemoryManager::Deallocate(void* ptr, MemoryLabel label)
{
    if (ptr == nullptr)
        return;
    // The calling thread's stack, not counted (as in Allocate).
    if (label == MemoryLabel::TempAlloc && m_Active.load(std::memory_order_relaxed))
    {
        if (StackAllocator* stack = GetCurrentThreadStackAllocator())
        {
            stack->DeallocateIfOwned(ptr);
            return;
        }
        label = MemoryLabel::TempOverflow;
    }
    const Call call(*this);
    if (!call.Active())
    {
        FreeByOwner(ptr);
        return;
    }
    // Memory freed under a label that did not allocate it (or allocated before the manager became
    // active) reaches its owner through the search.
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator == m_DefaultAllocator && allocator != nullptr) [[likely]]
    {
        if (!m_DefaultAllocator->TavixDefaultAllocator::DeallocateIfOwned(ptr))
            FreeByOwner(ptr);
        return;
    }
    if (allocator == nullptr || !allocator->DeallocateIfOwned(ptr))
        FreeByOwner(ptr);
}

void MemoryManager::FreeByOwner(void* ptr)
{
    const Call call(*this);
    // Searched under this call: a call of its own made after a teardown began would skip the
    // allocators this one keeps alive, and their block would go to the system.
    if (BaseAllocator* owner = FindOwningAllocator(ptr, call))
    {
        owner->Deallocate(ptr);
        return;
    }
    if (!call.Active())
        return;
    // A pointer into size-class pages that starts no live block (freed twice, or an interior
    // pointer) is no system block: handing it to the system would corrupt its heap.
    if (SizeClassHeap::InAnyHeapPages(ptr))
    {
        ErrorString(Format("Cannot free %p: no live block starts there.", ptr));
        return;
    }
    // Memory of no allocator of ours (a plain malloc block) goes back to the system.
    std::free(ptr);
}

BaseAllocator* MemoryManager::FindOwningAllocator(const void* ptr) const
{
    const Call call(*this);
    return FindOwningAllocator(ptr, call);
}

BaseAllocator* MemoryManager::FindOwningAllocator(const void* ptr, const Call& call) const
{
    // While inactive the registered allocators are gone, or going on the main thread.
    for (int i = 0; call.Active() && i < m_RegisteredCount; ++i)
    {
        BaseAllocator* allocator = m_Registered[i];
        if (allocator->IsUsableOnThisThread() && allocator->Owns(ptr))
            return allocator;
    }
    if (m_FallbackAllocator->Owns(ptr))
        return m_FallbackAllocator;
    {
        Mutex::AutoLock lock(m_Mutex);
        for (uintptr_t word : m_CustomSlots)
        {
            if (word <= static_cast<uintptr_t>(kMemoryLabelCustomCount))
                continue;
            BaseAllocator* allocator = reinterpret_cast<BaseAllocator*>(word);
            if (allocator->Owns(ptr))
                return allocator;
        }
    }
    if (call.Active() && m_TempAllocator != nullptr && m_TempAllocator->Owns(ptr))
        return m_TempAllocator;
    return nullptr;
}

void* MemoryManager::Reallocate(void* ptr, size_t size, int alignment, MemoryLabel label, unsigned options, const char* file, int line)
{
    if (ptr == nullptr)
        return AllocateShort(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    alignment = RoundAlignment(alignment);
    if (SizeOverflows(size, alignment))
    {
        ReportOverflow(options);
        return nullptr;
    }
    const Call call(*this);
    if (!call.Active())
        return m_FallbackAllocator->Reallocate(ptr, size, alignment);

    BaseAllocator* allocator = nullptr;
    if (label == MemoryLabel::TempAlloc && m_TempAllocator->IsUsableOnThisThread())
        allocator = m_TempAllocator;
    else
        allocator = GetAllocator(label == MemoryLabel::TempAlloc ? MemoryLabel::TempOverflow : label);

    if (allocator != nullptr && allocator->Owns(ptr))
    {
        void* grown = allocator->Reallocate(ptr, size, alignment);
        if (grown == nullptr && !(options & kAllocateOptionQuiet))
            ReportOutOfMemory(size, alignment, label, line, file);
        return grown;
    }

    // The block belongs to another allocator: move it. A block that belongs to no allocator cannot
    // be sized, so the request fails and the block stays as it is.
    BaseAllocator* owner = FindOwningAllocator(ptr);
    if (owner == nullptr)
    {
        const core::string message = Format("Could not reallocate memory: the block belongs to no allocator. MemoryLabel: %s",
                                            GetMemoryLabelName(label));
        LogMessage(message.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeErrorMessage, 0, 0, 0);
        return nullptr;
    }
    void* fresh = Allocate(size, alignment, label, options, file, line);
    if (fresh == nullptr)
        return nullptr;
    const size_t oldSize = owner->GetAllocationSize(ptr);
    std::memcpy(fresh, ptr, oldSize < size ? oldSize : size);
    owner->Deallocate(ptr);
    return fresh;
}

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_RegisteredCount >= kMaxRegisteredAllocators)
        __builtin_trap();
    m_Registered[m_RegisteredCount++] = allocator;
}

void MemoryManager::AttachThread(size_t stackSize)
{
    const bool mainThread = CurrentThreadIsMainThread();
    if (mainThread && !m_AllocatorsCreated)
        CreateAllocators();
    // With the debug allocator threads get no stack allocator: their TempAlloc requests are served
    // as TempOverflow. Threads that start while the manager is not active get none either.
    const Call call(*this);
    if (!call.Active() || m_DebugAllocatorInUse || m_TempAllocator == nullptr)
        return;
    void* storage = MemAlloc(sizeof(StackAllocator), 16, MemoryLabel::Manager, kAllocateOptionNone, "", __LINE__);
    if (storage == nullptr)
        return;
    const MemoryLabel overflow = mainThread ? MemoryLabel::TempJobAlloc : MemoryLabel::TempOverflow;
    StackAllocator* stack = new (storage) StackAllocator(stackSize, overflow, "ALLOC_TEMP_THREAD");
    m_TempAllocator->AttachThreadAllocator(stack);
}

void MemoryManager::DetachThread()
{
    {
        // A thread ending during the teardown keeps its stack: the allocators are gone or going.
        const Call call(*this);
        for (int i = 0; call.Active() && i < m_RegisteredCount; ++i)
            m_Registered[i]->DetachThreadAllocator();
    }
    if (CurrentThreadIsMainThread())
        TearDown();
}

void MemoryManager::TearDown()
{
    if (this == s_MemoryManager)
    {
        for (std::atomic<SizeClassHeap*>& heap : s_SmallHeaps)
            heap.store(nullptr, std::memory_order_relaxed);
    }
    m_Active.store(false, std::memory_order_seq_cst);
    // Calls of other threads that came in before: their allocators stay until they are out.
    for (CallShard& shard : m_Calls)
    {
        while (shard.count.load(std::memory_order_seq_cst) != 0)
            sched_yield();
    }
    m_TempAllocator = nullptr;
    m_DefaultAllocator = nullptr;
    // Destructors only: arena storage is not reused.
    for (int i = m_RegisteredCount - 1; i >= 0; --i)
    {
        m_Registered[i]->~BaseAllocator();
        m_Registered[i] = nullptr;
    }
    m_RegisteredCount = 0;
    for (BaseAllocator*& entry : m_LabelAllocators)
        entry = m_FallbackAllocator;
}

void MemoryManager::CreateAllocators()
{
    if (HasCommandLineArgument("debugallocator"))
    {
        InitializeDebugAllocator();
        m_DebugAllocatorInUse = true;
    }
    else
    {
        InitializeDefaultAllocators();
    }
    m_TempAllocator = PlaceInArena<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD");
    m_LabelAllocators[ToInt(MemoryLabel::TempAlloc)] = m_TempAllocator;
    RegisterAllocator(m_TempAllocator);
    m_AllocatorsCreated = true;
    m_Active.store(true, std::memory_order_seq_cst);
}

void MemoryManager::InitializeDefaultAllocators()
{
    m_DefaultAllocator = PlaceInArena<TavixDefaultAllocator<LowLevelAllocator>>("ALLOC_DEFAULT");
    BaseAllocator* defaultAllocator = m_DefaultAllocator;
    BaseAllocator* jobAllocator = PlaceInArena<ThreadsafeLinearAllocator>(kJobBlockSize, kJobMaxBlocks, "ALLOC_TEMP_JOB");
    BaseAllocator* newDeleteAllocator = PlaceInArena<IphoneNewLabelAllocator>();
    auto* gameObjectAllocator = PlaceInArena<TavixDefaultAllocator<LowLevelAllocator>>("ALLOC_GAMEOBJECT");
    auto* gfxAllocator = PlaceInArena<TavixDefaultAllocator<LowLevelAllocator>>("ALLOC_GFX");
    auto* profilerAllocator = PlaceInArena<TavixDefaultAllocator<LowLevelAllocator>>("ALLOC_PROFILER");
    for (BaseAllocator* allocator : std::initializer_list<BaseAllocator*>{defaultAllocator, jobAllocator, newDeleteAllocator,
                                                                          gameObjectAllocator, gfxAllocator, profilerAllocator})
        RegisterAllocator(allocator);

    for (BaseAllocator*& entry : m_LabelAllocators)
        entry = defaultAllocator;
    m_LabelAllocators[ToInt(MemoryLabel::TempJobAlloc)] = jobAllocator;
    m_LabelAllocators[ToInt(MemoryLabel::NewDelete)] = newDeleteAllocator;
    m_LabelAllocators[ToInt(MemoryLabel::BaseObject)] = gameObjectAllocator;
    for (MemoryLabel label : {MemoryLabel::DynamicGeometry, MemoryLabel::VertexData, MemoryLabel::ImmediateGeometry,
                              MemoryLabel::Geometry, MemoryLabel::BatchedGeometry, MemoryLabel::Texture})
        m_LabelAllocators[ToInt(label)] = gfxAllocator;
    for (MemoryLabel label : {MemoryLabel::Profiler, MemoryLabel::MemoryProfiler, MemoryLabel::MemoryProfilerString})
        m_LabelAllocators[ToInt(label)] = profilerAllocator;

    for (int index = 0; index < kMemoryLabelFixedCount && this == s_MemoryManager; ++index)
    {
        if (index == ToInt(MemoryLabel::TempAlloc))
            continue; // the thread stacks serve it
        for (TavixDefaultAllocator<LowLevelAllocator>* allocator : {m_DefaultAllocator, gameObjectAllocator, gfxAllocator, profilerAllocator})
        {
            if (m_LabelAllocators[index] == allocator && allocator->GetSmallHeap().HasThreadCaches())
                s_SmallHeaps[index].store(&allocator->GetSmallHeap(), std::memory_order_relaxed);
        }
    }
}

void MemoryManager::InitializeDebugAllocator()
{
    DebugAllocator* debugAllocator = PlaceInArena<DebugAllocator>("ALLOC_DEBUG");
    const core::string value = GetCommandLineArgumentValue("debugallocator");
    int mode = 2;
    if (!value.empty() && value[0] == '0')
        mode = 0;
    else if (!value.empty() && value[0] == '1')
        mode = 1;
    debugAllocator->SetGuardMode(mode);
    RegisterAllocator(debugAllocator);
    for (BaseAllocator*& entry : m_LabelAllocators)
        entry = debugAllocator;
}

void MemoryManager::EndOfFrame(bool final)
{
    for (int i = 0; i < m_RegisteredCount; ++i)
        m_Registered[i]->EndOfFrame(final);
}

void MemoryManager::ThreadEndOfFrame()
{
    const Call call(*this);
    if (call.Active() && m_TempAllocator != nullptr)
        m_TempAllocator->EndOfFrame(false);
}

// The full paths, kept out of line: the short paths below then need no saved registers.
namespace
{
[[gnu::noinline]] void* AllocateFull(size_t size, int alignment, MemoryLabel label, unsigned options, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

[[gnu::noinline]] void DeallocateFull(void* ptr, MemoryLabel label)
{
    GetMemoryManager().Deallocate(ptr, label);
}

[[gnu::noinline]] void* ReallocateFull(void* ptr, size_t size, int alignment, MemoryLabel label, unsigned options, const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line);
}
}

// The short paths reach the manager only when the calling thread's cache cannot serve them.
namespace
{
inline void* AllocateFromCache(size_t size, int alignment, MemoryLabel label)
{
    const unsigned index = static_cast<unsigned>(ToInt(label));
    if (size - 1 < SizeClassHeap::kLargestBlock && alignment <= 16 && index < static_cast<unsigned>(kMemoryLabelFixedCount))
    {
        if (SizeClassHeap* heap = s_SmallHeaps[index].load(std::memory_order_relaxed)) [[likely]]
            return heap->AllocateCached(size);
    }
    return nullptr;
}

inline bool ReleaseToCache(void* ptr, MemoryLabel label)
{
    const unsigned index = static_cast<unsigned>(ToInt(label));
    if (index >= static_cast<unsigned>(kMemoryLabelFixedCount))
        return false;
    SizeClassHeap* heap = s_SmallHeaps[index].load(std::memory_order_relaxed);
    return heap != nullptr && heap->ReleaseCached(ptr);
}

inline void* AllocateShortPath(size_t size, int alignment, MemoryLabel label, unsigned options, const char* file, int line)
{
    if (void* ptr = AllocateFromCache(size, alignment, label)) [[likely]]
        return ptr;
    return AllocateFull(size, alignment, label, options, file, line);
}

inline void DeallocateShortPath(void* ptr, MemoryLabel label)
{
    if (ReleaseToCache(ptr, label)) [[likely]]
        return;
    DeallocateFull(ptr, label);
}
}

void* MemoryManager::AllocateShort(size_t size, int alignment, MemoryLabel label, unsigned options, const char* file, int line)
{
    if (this == s_MemoryManager)
    {
        if (void* ptr = AllocateFromCache(size, alignment, label))
            return ptr;
    }
    return Allocate(size, alignment, label, options, file, line);
}

void MemoryManager::DeallocateShort(void* ptr, MemoryLabel label)
{
    if (this == s_MemoryManager && ReleaseToCache(ptr, label))
        return;
    Deallocate(ptr, label);
}

// --- Free functions -----------------------------------------------------------------------------

void* MemAlloc(size_t size, int alignment, MemoryLabel label, unsigned options, const char* file, int line)
{
    return AllocateShortPath(size, alignment, label, options, file, line);
}

void* MemNew(size_t size, MemoryLabel label, int alignment, const char* file, int line)
{
    return AllocateShortPath(size, alignment, label, kAllocateOptionNone, file, line);
}

void MemFree(void* ptr, MemoryLabel label)
{
    DeallocateShortPath(ptr, label);
}

void MemFreeNoExcept(void* ptr, MemoryLabel label) noexcept
{
    DeallocateShortPath(ptr, label);
}

void* MemRealloc(void* ptr, size_t size, int alignment, MemoryLabel label, unsigned options, const char* file, int line)
{
    // From null it is an allocation (an empty array's first growth): the same short path.
    if (ptr == nullptr)
        return AllocateShortPath(size, alignment, label, options, file, line);
    return ReallocateFull(ptr, size, alignment, label, options, file, line);
}

void InitializeMemory()
{
    GetMemoryManager().AttachThread(kMainThreadStackSize);
}

void CleanupMemory()
{
    GetMemoryManager().DetachThread();
}

void ReportOutOfMemory(size_t size, int alignment, MemoryLabel label, int line, const char* file)
{
    constexpr int kReportBufferSize = 32768;
    constexpr int kStackBufferSize = 512;
    constexpr const char* kHeadline = "Could not allocate memory: System out of memory!\n";

    char stackBuffer[kStackBufferSize];
    char* heapBuffer = static_cast<char*>(MemAlloc(kReportBufferSize, 16, MemoryLabel::TempAlloc, kAllocateOptionQuiet, "", __LINE__));
    char* buffer = heapBuffer != nullptr ? heapBuffer : stackBuffer;
    const int bufferSize = heapBuffer != nullptr ? kReportBufferSize : kStackBufferSize;

    const int written = FormatToBuffer(buffer, bufferSize,
                                       "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %d alignment. MemoryLabel: %s\nAllocation happend at: Line:%d in %s\n",
                                       size, alignment, GetMemoryLabelName(label), line, file != nullptr ? file : "");
    if (written < 0 || written >= bufferSize)
    {
        ConsolePrintf("%s", kHeadline);
        LogMessage(kHeadline, 0, TAVIX_LOG_FILE, __LINE__, kLogModeOutOfMemory, 0, 0, 0);
        if (heapBuffer != nullptr)
            MemFree(heapBuffer, MemoryLabel::TempAlloc);
        return;
    }

    if (heapBuffer != nullptr)
    {
        size_t length = static_cast<size_t>(written);
        constexpr const char* kOverview = "Memory overview\n\n";
        if (bufferSize - length > 17)
        {
            std::memcpy(buffer + length, kOverview, std::strlen(kOverview) + 1);
            length += std::strlen(kOverview);
            const MemoryManager& manager = GetMemoryManager();
            for (int i = 0; i < manager.m_RegisteredCount; ++i)
            {
                const BaseAllocator* allocator = manager.m_Registered[i];
                char piece[256];
                const int pieceLength = FormatToBuffer(piece, sizeof(piece), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                                                       allocator->GetName(), allocator->GetUsedBytes(),
                                                       allocator->GetPeakUsedBytes(), allocator->GetReservedBytes());
                if (pieceLength < 0 || pieceLength >= static_cast<int>(sizeof(piece)))
                    continue;
                if (length + static_cast<size_t>(pieceLength) + 1 > static_cast<size_t>(bufferSize))
                    break;
                std::memcpy(buffer + length, piece, static_cast<size_t>(pieceLength) + 1);
                length += static_cast<size_t>(pieceLength);
            }
        }
    }
    ConsolePrintf("%s", buffer);
    LogMessage(buffer, 0, TAVIX_LOG_FILE, __LINE__, kLogModeOutOfMemory, 0, 0, 0);
    if (heapBuffer != nullptr)
        MemFree(heapBuffer, MemoryLabel::TempAlloc);
}
