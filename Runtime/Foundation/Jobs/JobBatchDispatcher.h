#pragma once

#include "Runtime/Foundation/Jobs/JobTicket.h"

class JobSystem;
struct LockFreeQueueNode;

// Gathers single-job batches and hands them to the global job system's batch queue together, one
// queue operation and one wake-up per kick. Owned by one thread.
class JobBatchDispatcher
{
public:
    static constexpr int kKickPerWorkerCount = -2;  // kick after as many jobs as there are workers
    static constexpr int kKickManually = -1;

    // flags: kJobFlagNoDependency drops the default dependency of jobs scheduled without one.
    explicit JobBatchDispatcher(int flags = 0, int jobsPerKick = kKickPerWorkerCount);
    ~JobBatchDispatcher();  // kicks what is still held
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    // The ticket is filled at once; the job runs once kicked (or when someone waits for it).
    void ScheduleJob(JobTicket& ticket, JobFunc function, void* userData, const JobTicket& dependsOn = JobTicket());
    void KickJobs();

private:
    JobSystem* m_System;
    JobTicket m_DefaultDependency;
    int m_Flags;
    int m_JobsPerKick;
    int m_HeldCount = 0;
    LockFreeQueueNode* m_First = nullptr;
    LockFreeQueueNode* m_Last = nullptr;
};
