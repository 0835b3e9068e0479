#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

// Scheduling priorities of a Thread.
enum ThreadPriority : int32_t
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

// A platform thread with a priority, a name and a temporary allocator of its own: the entry runs
// between MemoryManager::AttachThread and DetachThread. The entry function polls
// IsQuitRequested to know when to leave. An object can run again after it has been joined.
// Configure name, priority and allocator size before Run; Run, Join and SetPriority belong to
// the owning thread.
class Thread
{
public:
    using EntryFunction = void* (*)(void* userData);

    static constexpr size_t kDefaultTempAllocatorSize = 65536;

    Thread() = default;
    // Joins a thread still attached to the object (asking it to quit), so it never outlives it.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 takes the system default; the processor mask has no effect on this platform.
    // Answers false (logged) when the object still holds a thread or the system refused.
    bool Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int32_t processorMask = -1);
    // Waits for the thread to end; with signalQuit the quit flag is raised first.
    void Join(bool signalQuit);
    void RequestStop();
    void SetPriority(int32_t priority);

    bool IsRunning() const { return m_Running.load(); }
    bool IsQuitRequested() const { return m_QuitRequested.load(); }
    int32_t GetPriority() const { return m_Priority; }
    // The name is not copied: it must outlive the thread. The system gets at most 15 characters.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    void SetTempAllocatorSize(size_t size) { m_TempAllocatorSize = size; }
    size_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }

private:
    static void* RunThreadWrapper(void* self);
    void ApplyPriority();

    pthread_t m_Thread{};
    bool m_HasThread = false;
    int32_t m_CreationPriority = 0;
    int32_t m_ProcessorMask = -1;
    void* m_UserData = nullptr;
    EntryFunction m_EntryPoint = nullptr;
    std::atomic<bool> m_Running{false};
    // Set by the new thread once its memory state is attached; Run returns only after it.
    std::atomic<bool> m_Attached{false};
    std::atomic<bool> m_QuitRequested{false};
    int32_t m_Priority = kNormalPriority;
    size_t m_TempAllocatorSize = kDefaultTempAllocatorSize;
    const char* m_Name = nullptr;
};

// The scheduler priority SetPriority applies within the scheduler's range [minimum, maximum]:
// high -> maximum, normal -> the priority the thread was created with, below normal -> halfway
// from the minimum to that (rounded toward zero), low and unknown values -> minimum.
int ComputeThreadPriority(int32_t requested, int creationPriority, int minimum, int maximum);

// The system takes names of at most this many characters; longer names are cut for it only.
constexpr size_t kMaxSystemThreadNameLength = 15;
