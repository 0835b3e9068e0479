#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Jobs/JobBatch.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Jobs/JobWakeSemaphore.h"

class LockFreeStack;
class LockFreeQueue;
class Semaphore;
class Thread;

// A pool of worker threads running jobs scheduled in batches, without locks. Any thread may
// schedule and wait; a waiting thread runs ready jobs itself. Only the main thread blocks while
// waiting (on a semaphore of its own); other threads yield. Tickets are filled by the scheduling
// calls; a ticket that still names a batch is waited for first.
class JobSystem
{
public:
    // workerCount below 0 counts as 0 (jobs then run only in waiting threads). firstProcessor -1
    // lets workers run anywhere. options has no effect. name and workerName are not copied.
    // workerStackSize 0 takes the system default.
    JobSystem(int workerCount, size_t tempAllocatorSize, int firstProcessor, int options, const char* name,
              const char* workerName, uint32_t workerStackSize = 0);
    // Runs all work still scheduled (also main-thread jobs), then stops and joins the workers.
    ~JobSystem();
    JobSystem(const JobSystem&) = delete;
    JobSystem& operator=(const JobSystem&) = delete;

    void SetWorkerPriority(int32_t priority);
    int GetWorkerCount() const { return m_WorkerCount; }
    const char* GetName() const { return m_Name; }
    const char* GetWorkerName() const { return m_WorkerName; }

    // flags: a JobBatchType, optionally | kJobFlagNoDependency (dependsOn is then ignored). An
    // empty dependsOn means none.
    void ScheduleJob(JobTicket& ticket, JobFunc function, void* userData, const JobTicket& dependsOn, int flags);
    // count 0 does nothing at all: the ticket is neither waited for nor changed.
    void ScheduleJobList(JobTicket& ticket, const JobListEntry* jobs, int count, const JobTicket& dependsOn, int flags);
    // count calls of function(userData, 0..count-1), then completion(userData) once when given.
    // count 0 schedules nothing (empty ticket) and the completion is not called.
    void ScheduleParallelFor(JobTicket& ticket, JobForEachFunc function, void* userData, int count,
                             const JobTicket& dependsOn, JobFunc completion, int flags);

    void WaitForJobs(JobTicket& ticket);
    void WaitForJobsKeepTicket(JobTicket ticket);
    static bool HasJobCompleted(const JobTicket& ticket);

    // Runs one ready job, or else releases one queued batch; answers whether it did something.
    bool ExecuteOneJob();
    // Runs the jobs of one main-thread batch when there is one. Main thread only.
    bool ExecuteMainThreadJob();

    // Batch building blocks for JobBatchDispatcher. CreateBatch links jobCount (> 0) nodes that
    // the caller fills; KickQueuedBatches enqueues holders chained through next, each batch
    // already marked with kBatchQueuedBit.
    JobBatch* CreateBatch(int jobCount, const JobTicket& dependsOn, int flags);
    JobTicket GetDefaultDependency() const { return JobTicket(m_DefaultBatch, m_DefaultTag); }
    void KickQueuedBatches(LockFreeQueueNode* first, LockFreeQueueNode* last, int jobCount);

    // Introspection for tests and diagnostics.
    int32_t GetPendingJobCount() const { return m_PendingJobs.load(std::memory_order_relaxed); }
    int32_t GetAwakeWorkerCount() const { return m_AwakeWorkers.load(std::memory_order_relaxed); }

private:
    static void* WorkerEntry(void* system);
    void WorkerLoop();
    bool HasQueuedWork() const;
    bool SpinForWork() const;
    bool TrySleep();
    bool SpinUntilBatchMoves(const JobBatch* batch, uint64_t tag) const;

    void ScheduleBatch(JobTicket& ticket, JobBatch* batch, int jobCount, int type);
    void ProcessQueuedBatch(LockFreeQueueNode* holder);
    int ReleaseBatch(JobBatch* batch, JobNode* first, uint64_t tag, uint32_t decrement, bool runFirst);
    void DropQueueReference(JobBatch* batch);
    int ExecuteJob(JobNode* node, uint64_t completionTag, uint32_t decrement);
    int RunReadyJob(JobBatch* watched);
    void HelpDependency(JobBatch* batch);
    void CompleteBatch(JobBatch* batch, uint64_t completionTag, bool ownsBatch);
    void DeferJobs(JobBatch* batch, JobNode* first, JobNode* last);
    void PushReady(JobNode* first, JobNode* last, int count);
    void WaitForBatch(JobBatch* batch, uint32_t ticketTag, bool runMainThreadJobs);
    bool RegisterWaiter(JobBatch* batch, uint32_t ticketTag, Semaphore* semaphore);
    bool HasRealDependency(const JobBatch* batch) const;
    void RunRemainingWork();

    LockFreeStack* m_ReadyStack;
    LockFreeQueue* m_BatchQueue;
    LockFreeQueue* m_MainThreadQueue;
    JobBatch* m_DefaultBatch;
    uint32_t m_DefaultTag;
    int32_t m_WorkerCount;
    Thread* m_Workers;
    JobWakeSemaphore m_WakeSemaphore;
    alignas(64) std::atomic<int32_t> m_PendingJobs{0};
    alignas(64) std::atomic<int32_t> m_AwakeWorkers{0};
    std::atomic<int32_t> m_Quit{0};
    const char* m_Name;
    const char* m_WorkerName;
};
