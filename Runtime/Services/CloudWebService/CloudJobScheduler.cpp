/*
 * Runs jobs one at a time, in order, on a private job queue. ScheduleJob appends to a list under
 * m_JobsMutex and hands the queue a single DrainJobs job, which takes the list in batches until it
 * is empty. m_Draining tells whether such a drain is pending or running. Start must come first,
 * since jobs are refused without a queue.
 */
#include "Runtime/Services/CloudWebService/CloudJobScheduler.h"

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace TavixEngine::CloudWebService
{
namespace
{
constexpr int kWorkerCount = 1;
constexpr int kJobSystemFlags = 2;
constexpr int kAnyProcessor = -1;
} // namespace

CloudJobScheduler::~CloudJobScheduler()
{
    Stop();
}

bool CloudJobScheduler::Start()
{
    if (m_Started)
        return false;
    JobSystem* queue = TAVIX_NEW(JobSystem, MemoryLabel::CloudService, kWorkerCount, 0, kAnyProcessor, kJobSystemFlags,
                                 "CloudJobScheduler", "Worker Thread", kWorkerStackSize);
    if (queue == nullptr)
        return false;
    queue->SetWorkerPriority(kBelowNormalPriority);
    m_Queue = queue;
    m_Started = true;
    return true;
}

bool CloudJobScheduler::Stop()
{
    if (!m_Started)
        return false;
    // The destructor lets the worker finish what is queued (also jobs that those jobs queue, so the
    // queue stays reachable meanwhile), then joins it.
    TAVIX_DELETE(m_Queue, MemoryLabel::CloudService);
    {
        Mutex::AutoLock lock(m_JobsMutex);
        m_Queue = nullptr;
        m_Jobs.clear();
        m_Draining = false;
    }
    m_Started = false;
    return true;
}

bool CloudJobScheduler::ScheduleJob(JobFunc function, void* userData)
{
    JobSystem* queue = nullptr;
    {
        Mutex::AutoLock lock(m_JobsMutex);
        if (m_Queue == nullptr)
            return false;
        m_Jobs.push_back({function, userData});
        // The pending drain will find this job: it clears m_Draining only under this mutex and
        // only when the list is empty.
        if (m_Draining)
            return true;
        m_Draining = true;
        queue = m_Queue;
    }
    JobTicket ticket;
    queue->ScheduleJob(ticket, &DrainJobs, this, JobTicket(), kJobBatchQueued | kJobFlagNoDependency);
    return true;
}

void CloudJobScheduler::DrainJobs(void* userData)
{
    CloudJobScheduler* scheduler = static_cast<CloudJobScheduler*>(userData);
    for (;;)
    {
        {
            Mutex::AutoLock lock(scheduler->m_JobsMutex);
            if (scheduler->m_Jobs.empty())
            {
                scheduler->m_Draining = false;
                return;
            }
            // Swapping takes the whole batch at once, so the jobs run without the mutex and can
            // call ScheduleJob themselves.
            scheduler->m_Running.swap(scheduler->m_Jobs);
        }
        // Jobs queued meanwhile (also by these jobs) come in the next batch.
        for (const Job& job : scheduler->m_Running)
            job.function(job.userData);
        scheduler->m_Running.clear();
    }
}
} // namespace TavixEngine::CloudWebService
