/*
 * Links single-job batches into a private list and splices that list into the job system's queue
 * in one operation. ScheduleJob prepares a batch, hangs its holder behind m_Last and fills the
 * ticket; KickJobs publishes the list and empties it, when m_JobsPerKick is reached, on request or
 * at destruction.
 */
#include "Runtime/Foundation/Jobs/JobBatchDispatcher.h"

#include <algorithm>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"

JobBatchDispatcher::JobBatchDispatcher(int flags, int jobsPerKick)
    : m_System(GetJobSystem()), m_Flags(flags), m_JobsPerKick(jobsPerKick)
{
    if (m_JobsPerKick == kKickPerWorkerCount)
        m_JobsPerKick = std::max(1, GetJobWorkerCount());
    if (m_System != nullptr && (flags & kJobFlagNoDependency) == 0)
        m_DefaultDependency = m_System->GetDefaultDependency();
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

void JobBatchDispatcher::ScheduleJob(JobTicket& ticket, JobFunc function, void* userData, const JobTicket& dependsOn)
{
    if (m_System == nullptr)
    {
        ::ScheduleJobAfter(ticket, function, userData, dependsOn, m_Flags);  // runs it now, logged
        return;
    }
    // A copy, because dependsOn may be the same object as ticket, which the next line waits for.
    const JobTicket dependency = dependsOn.IsEmpty() ? m_DefaultDependency : dependsOn;
    m_System->WaitForJobs(ticket);
    if (function == nullptr)
        return m_System->ScheduleJob(ticket, function, userData, dependency, m_Flags);  // logs the error

    const int flags = dependency.IsEmpty() ? kJobFlagNoDependency : 0;
    JobBatch* batch = m_System->CreateBatch(1, dependency, flags);
    const TaggedPointer state = batch->state.Load();
    JobNode* node = static_cast<JobNode*>(state.pointer);
    node->function.job = function;
    node->userData = userData;
    // The ticket is usable before the kick, so a waiter may run the job early; this bit keeps the
    // batch from being recycled while its holder is still linked here.
    batch->outstanding.fetch_or(kBatchQueuedBit);
    if (m_Last != nullptr)
        StoreNext(m_Last, batch->holder);
    else
        m_First = batch->holder;
    m_Last = batch->holder;
    ++m_HeldCount;
    ticket = JobTicket(batch, static_cast<uint32_t>(state.tag + 2));
    if (m_JobsPerKick > 0 && m_HeldCount >= m_JobsPerKick)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    // Without a job system nothing is ever held, so this also keeps m_System from being used when
    // null.
    if (m_HeldCount == 0)
        return;
    m_System->KickQueuedBatches(m_First, m_Last, m_HeldCount);
    m_First = nullptr;
    m_Last = nullptr;
    m_HeldCount = 0;
}
