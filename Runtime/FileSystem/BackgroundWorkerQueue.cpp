/*
 * Runs jobs on a separate low-priority job system and carries callbacks over to the main thread.
 * Both halves depend on the started flag, which Start sets last and Stop clears. Jobs go straight
 * to the workers, while callbacks wait in a locked array until the main thread takes them as one
 * batch.
 */
#include "Runtime/FileSystem/BackgroundWorkerQueue.h"

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/StaticInstanceHolder.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Threads/ProcessorCount.h"

namespace
{
constexpr size_t kWorkerTempAllocatorSize = 0x8000;
constexpr int kWorkerOptions = 2;

StaticInstanceHolder<BackgroundWorkerQueue> g_BackgroundWorkerQueue(MemoryLabel::JobScheduler, 16, "", "",
                                                                    kStaticInstanceCreateOnFirstUse);
} // namespace

BackgroundWorkerQueue* GetBackgroundWorkerQueue()
{
    return g_BackgroundWorkerQueue.Get();
}

BackgroundWorkerQueue::BackgroundWorkerQueue() : m_PendingCallbacks(MemoryLabel::DynamicArray)
{
    // The result is dropped here, so IsStarted tells whether the workers exist.
    Start();
}

BackgroundWorkerQueue::~BackgroundWorkerQueue()
{
    Stop();
}

bool BackgroundWorkerQueue::Start()
{
    if (m_Started)
        return false;
    m_JobQueue = TAVIX_NEW(JobSystem, MemoryLabel::JobScheduler, GetProcessorCount(), kWorkerTempAllocatorSize, -1, kWorkerOptions,
                           "Background Workers", "BackgroundWorker");
    // The flag stays false, so scheduling is refused and Start can be tried again.
    if (m_JobQueue == nullptr)
        return false;
    m_JobQueue->SetWorkerPriority(kLowPriority);
    m_Started = true;
    return true;
}

void BackgroundWorkerQueue::Stop()
{
    if (!m_Started)
        return;
    TAVIX_DELETE(m_JobQueue, MemoryLabel::JobScheduler);
    // Reset so that GetJobQueue answers null and a later Start can build a new job system.
    m_JobQueue = nullptr;
    m_Started = false;
}

void BackgroundWorkerQueue::ScheduleMainThreadCallback(MainThreadCallback callback, void* userData)
{
    if (!m_Started)
        return;
    Mutex::AutoLock lock(m_Lock);
    m_PendingCallbacks.push_back(CallbackEntry{callback, userData});
}

void BackgroundWorkerQueue::RunMainThreadCallbacks()
{
    if (!m_Started)
        return;
    dynamic_array<CallbackEntry> taken(MemoryLabel::JobScheduler);
    {
        Mutex::AutoLock lock(m_Lock);
        if (m_PendingCallbacks.empty())
            return;
        // Swapping empties the shared array in one step, so the lock is not held while callbacks
        // run and they can schedule more.
        std::swap(taken, m_PendingCallbacks);
    }
    for (const CallbackEntry& entry : taken)
        entry.callback(entry.userData);
}

bool BackgroundWorkerQueue::ScheduleJob(JobFunc function, void* userData, JobTicket* ticket)
{
    if (!m_Started)
        return false;
    // A local ticket receives the job, so callers that need no handle can pass null.
    JobTicket scheduled;
    m_JobQueue->ScheduleJob(scheduled, function, userData, JobTicket(), kJobBatchQueued | kJobFlagNoDependency);
    if (ticket != nullptr)
        *ticket = scheduled;
    return true;
}
