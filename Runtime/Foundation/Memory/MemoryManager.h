#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class BaseAllocator;
template <class LowLevel> class DynamicHeapAllocator;
template <class LowLevel> class TavixDefaultAllocator;
struct LowLevelAllocator;
template <class Alloc> class TLSAllocator;
class StackAllocator;

// Allocation option bits. Only kAllocateOptionQuiet is interpreted: a failed allocation returns
// null without the out-of-memory report, and a size overflow is a warning instead of an error.
enum AllocateOptions : unsigned
{
    kAllocateOptionNone = 0,
    kAllocateOptionQuiet = 1,
};

// The one memory manager of the process. Every allocation names a label; the manager routes it to
// the allocator wired to that label. Before InitializeMemory and after CleanupMemory the fallback
// heap serves every label. Allocate, Deallocate and Reallocate take no lock of the manager's own.
// Threads the engine does not run (a driver's queue thread) may still call them while the main
// thread tears the manager down: the teardown waits for calls already inside, and later ones find
// the manager inactive.
class MemoryManager
{
public:
    static constexpr int kMaxRegisteredAllocators = 16;
    static constexpr size_t kArenaSize = 65536;

    MemoryManager();

    void* Allocate(size_t size, int alignment, MemoryLabel label, unsigned options, const char* file, int line);
    void Deallocate(void* ptr, MemoryLabel label);
    // Small blocks of the Default allocator first, every other case through the full paths.
    void* AllocateShort(size_t size, int alignment, MemoryLabel label, unsigned options, const char* file, int line);
    void DeallocateShort(void* ptr, MemoryLabel label);
    void* Reallocate(void* ptr, size_t size, int alignment, MemoryLabel label, unsigned options, const char* file, int line);

    BaseAllocator* GetAllocator(MemoryLabel label) const;
    BaseAllocator* FindOwningAllocator(const void* ptr) const;
    void FreeByOwner(void* ptr);

    void AttachThread(size_t stackSize);
    void DetachThread();
    void EndOfFrame(bool final);
    void ThreadEndOfFrame();

    // Liveness-walk hooks handed to the script runtime; they do nothing.
    static void WorldStopCallback() {}
    static void WorldStartCallback() {}

    bool IsActive() const { return m_Active.load(std::memory_order_relaxed); }
    bool IsDebugAllocatorInUse() const { return m_DebugAllocatorInUse; }
    int GetRegisteredAllocatorCount() const { return m_RegisteredCount; }
    BaseAllocator* GetRegisteredAllocator(int index) const { return m_Registered[index]; }
    BaseAllocator* GetFallbackAllocator() const;

private:
    friend void ReportOutOfMemory(size_t, int, MemoryLabel, int, const char*);

    class Call;
    // The search under a call already made: the allocators it found active stay while it lasts.
    BaseAllocator* FindOwningAllocator(const void* ptr, const Call& call) const;

    void CreateAllocators();
    // The main thread's part of DetachThread: once the calls inside have left, the allocators go and
    // the fallback heap serves again.
    void TearDown();
    void InitializeDefaultAllocators();
    void InitializeDebugAllocator();
    void RegisterAllocator(BaseAllocator* allocator);
    BaseAllocator* ServingAllocator(MemoryLabel label) const;

    template <class T, class... Args>
    T* PlaceInArena(Args&&... args);

    BaseAllocator* m_Registered[kMaxRegisteredAllocators] = {};
    int m_RegisteredCount = 0;
    bool m_AllocatorsCreated = false;
    std::atomic<bool> m_Active{false};
    // Calls inside the routing paths, a counter a cache line for a share of the threads: calls of
    // different threads rarely write one line.
    static constexpr int kCallShards = 16;
    struct alignas(64) CallShard
    {
        std::atomic<int> count{0};
    };
    mutable CallShard m_Calls[kCallShards];
    bool m_DebugAllocatorInUse = false;
    TLSAllocator<StackAllocator>* m_TempAllocator = nullptr;
    DynamicHeapAllocator<LowLevelAllocator>* m_FallbackAllocator = nullptr;
    // The allocator behind most labels, called without the virtual dispatch.
    TavixDefaultAllocator<LowLevelAllocator>* m_DefaultAllocator = nullptr;
    mutable Mutex m_Mutex;
    uintptr_t m_CustomSlots[kMemoryLabelCustomCount];
    int m_FirstFreeCustomSlot = 0;
    BaseAllocator* m_LabelAllocators[kMemoryLabelFixedCount] = {};

    // Storage for the allocators the manager creates; placed front to back, never freed.
    alignas(64) unsigned char m_Arena[kArenaSize];
    size_t m_ArenaUsed = 0;
};

MemoryManager& GetMemoryManager();

void* MemAlloc(size_t size, int alignment, MemoryLabel label, unsigned options, const char* file, int line);
void* MemNew(size_t size, MemoryLabel label, int alignment, const char* file, int line);
void MemFree(void* ptr, MemoryLabel label);
void MemFreeNoExcept(void* ptr, MemoryLabel label) noexcept;
void* MemRealloc(void* ptr, size_t size, int alignment, MemoryLabel label, unsigned options, const char* file, int line);

void InitializeMemory();
void CleanupMemory();
void ReportOutOfMemory(size_t size, int alignment, MemoryLabel label, int line, const char* file);

// Engine call sites pass an empty file text and their own line.
#define TAVIX_MALLOC(label, size) MemAlloc((size), 16, (label), kAllocateOptionNone, "", __LINE__)
#define TAVIX_MALLOC_ALIGNED(label, size, align) MemAlloc((size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define TAVIX_REALLOC(label, ptr, size, align) MemRealloc((ptr), (size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define TAVIX_FREE(label, ptr) MemFree((ptr), (label))

// Object construction under a label: storage from MemNew, constructor run in place.
template <class T, class... Args>
T* NewWithLabel(MemoryLabel label, int alignment, const char* file, int line, Args&&... args)
{
    void* storage = MemNew(sizeof(T), label, alignment, file, line);
    if (storage == nullptr)
        return nullptr;
    return new (storage) T(std::forward<Args>(args)...);
}

template <class T>
void DeleteWithLabel(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    MemFree(object, label);
}

#define TAVIX_NEW(T, label, ...) NewWithLabel<T>((label), alignof(T) > 16 ? static_cast<int>(alignof(T)) : 16, "", __LINE__ __VA_OPT__(,) __VA_ARGS__)
#define TAVIX_DELETE(ptr, label) DeleteWithLabel((ptr), (label))
