/*
 * Holds the process's one global job system and forwards the free scheduling and waiting functions
 * to it. The plain forms call the After forms with an empty ticket, so the choice between system
 * and fallback is made in one place for each kind of job. Without a system, scheduling runs the
 * work inline before returning, and waits and completion queries treat the work as done.
 */
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/ProcessorCount.h"

namespace
{
// A plain pointer with no lock, written only by creation and destruction; other threads may read
// it freely as long as neither of those is under way.
JobSystem* g_JobSystem = nullptr;

constexpr int kGlobalJobSystemOptions = 3;

// Only the After forms call this, so a scheduling call logs at most one error.
JobSystem* SystemForScheduling()
{
    if (g_JobSystem == nullptr)
        ErrorString("Jobs were scheduled without a job system; they run on the calling thread");
    return g_JobSystem;
}
}

int ComputeJobWorkerCount(int requestedThreads, int processorCount)
{
    // On 8 processors -1 gives 7; on a single one it gives 0, which the max raises to 1. A request
    // of 500 is cut to 128, and 0 or -5 ends up as 1.
    const int requested = requestedThreads == -1 ? processorCount - 1 : requestedThreads;
    return std::max(1, std::clamp(requested, 0, kMaxJobWorkerThreads));
}

void CreateJobSystem(int workerCount)
{
    CreateJobSystemWithThreads("Tavix Job System", "Worker Thread", workerCount);
}

void CreateJobSystemWithThreads(const char* name, const char* workerName, int threadCount)
{
    // A second creation keeps the running system, because replacing the pointer would strand its
    // workers and scheduled jobs.
    if (g_JobSystem != nullptr)
    {
        ErrorString("The job system already exists");
        return;
    }
    const int workers = ComputeJobWorkerCount(threadCount, GetProcessorCount());
    g_JobSystem = TAVIX_NEW(JobSystem, MemoryLabel::Thread, workers, kJobWorkerTempAllocatorSize, -1,
                            kGlobalJobSystemOptions, name, workerName);
}

void DestroyJobSystem()
{
    JobSystem* system = g_JobSystem;
    if (system == nullptr)
        return;
    // Still reachable while it drains: jobs may schedule more through the global functions.
    TAVIX_DELETE(system, MemoryLabel::Thread);
    // Cleared only after the delete returns; clearing it earlier would send jobs scheduled during
    // the drain down the inline path with an error.
    g_JobSystem = nullptr;
}

JobSystem* GetJobSystem()
{
    return g_JobSystem;
}

bool JobSystemExists()
{
    return g_JobSystem != nullptr;
}

int GetJobWorkerCount()
{
    return g_JobSystem != nullptr ? g_JobSystem->GetWorkerCount() : 0;
}

void ScheduleJob(JobTicket& ticket, JobFunc function, void* userData, int flags)
{
    ScheduleJobAfter(ticket, function, userData, JobTicket(), flags);
}

void ScheduleJobAfter(JobTicket& ticket, JobFunc function, void* userData, const JobTicket& dependsOn, int flags)
{
    if (JobSystem* system = SystemForScheduling())
        return system->ScheduleJob(ticket, function, userData, dependsOn, flags);
    // dependsOn needs no wait here: inline jobs finish before their scheduling call returns, and
    // destroying the system ran whatever it still had.
    ticket.Clear();
    if (function != nullptr)
        function(userData);
}

void ScheduleJobList(JobTicket& ticket, const JobListEntry* jobs, int count, int flags)
{
    ScheduleJobListAfter(ticket, jobs, count, JobTicket(), flags);
}

void ScheduleJobListAfter(JobTicket& ticket, const JobListEntry* jobs, int count, const JobTicket& dependsOn, int flags)
{
    if (count <= 0)
        return;
    if (JobSystem* system = SystemForScheduling())
        return system->ScheduleJobList(ticket, jobs, count, dependsOn, flags);
    ticket.Clear();
    for (int i = 0; jobs != nullptr && i < count; ++i)
    {
        if (jobs[i].function != nullptr)
            jobs[i].function(jobs[i].userData);
    }
}

void ScheduleParallelFor(JobTicket& ticket, JobForEachFunc function, void* userData, int count, JobFunc completion,
                         int flags)
{
    ScheduleParallelForAfter(ticket, function, userData, count, JobTicket(), completion, flags);
}

void ScheduleParallelForAfter(JobTicket& ticket, JobForEachFunc function, void* userData, int count,
                              const JobTicket& dependsOn, JobFunc completion, int flags)
{
    if (JobSystem* system = SystemForScheduling())
        return system->ScheduleParallelFor(ticket, function, userData, count, dependsOn, completion, flags);
    ticket.Clear();
    if (function == nullptr || count <= 0)
        return;
    // Elements run in index order on the calling thread, and the completion follows the last: a
    // count of 3 calls 0, 1, 2, then completion.
    for (int i = 0; i < count; ++i)
        function(userData, static_cast<unsigned>(i));
    if (completion != nullptr)
        completion(userData);
}

void WaitForJobs(JobTicket& ticket)
{
    if (g_JobSystem != nullptr)
        g_JobSystem->WaitForJobs(ticket);
    // Also clears a ticket left over from a destroyed system, so it cannot be taken for a batch of
    // a system created later.
    ticket.Clear();
}

void WaitForJobsKeepTicket(JobTicket ticket)
{
    // Without a system every batch has run: destruction drains them.
    if (g_JobSystem != nullptr)
        g_JobSystem->WaitForJobsKeepTicket(ticket);
}

bool HasJobCompleted(const JobTicket& ticket)
{
    // The null test must come first: batches can be freed along with the system, so an old ticket
    // must not be followed then.
    return g_JobSystem == nullptr || JobSystem::HasJobCompleted(ticket);
}

bool ExecuteOneJob()
{
    return g_JobSystem != nullptr && g_JobSystem->ExecuteOneJob();
}

bool ExecuteMainThreadJobs()
{
    return g_JobSystem != nullptr && g_JobSystem->ExecuteMainThreadJob();
}
