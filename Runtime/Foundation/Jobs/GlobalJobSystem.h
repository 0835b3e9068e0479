#pragma once

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"

constexpr int kMaxJobWorkerThreads = 128;
constexpr size_t kJobWorkerTempAllocatorSize = 262144;

// Worker count for a requested thread count: -1 means the processor count minus one; the result
// lies in 1..kMaxJobWorkerThreads.
int ComputeJobWorkerCount(int requestedThreads, int processorCount);

// The engine's job system. Graphics start-up creates it and engine clean-up destroys it; both on
// the main thread, while nothing else schedules. workerCount -1 follows the processor count.
void CreateJobSystem(int workerCount = -1);
void CreateJobSystemWithThreads(const char* name, const char* workerName, int threadCount);
void DestroyJobSystem();
JobSystem* GetJobSystem();
bool JobSystemExists();
int GetJobWorkerCount();

// Scheduling on the global system. A ticket that still names a batch is waited for and cleared
// first. Flags: a JobBatchType, optionally | kJobFlagNoDependency. Without a job system the jobs run
// at once on the calling thread (an error is logged) and the ticket stays empty.
void ScheduleJob(JobTicket& ticket, JobFunc function, void* userData, int flags = 0);
void ScheduleJobAfter(JobTicket& ticket, JobFunc function, void* userData, const JobTicket& dependsOn, int flags = 0);
void ScheduleJobList(JobTicket& ticket, const JobListEntry* jobs, int count, int flags = 0);
void ScheduleJobListAfter(JobTicket& ticket, const JobListEntry* jobs, int count, const JobTicket& dependsOn,
                          int flags = 0);
void ScheduleParallelFor(JobTicket& ticket, JobForEachFunc function, void* userData, int count,
                         JobFunc completion = nullptr, int flags = 0);
void ScheduleParallelForAfter(JobTicket& ticket, JobForEachFunc function, void* userData, int count,
                              const JobTicket& dependsOn, JobFunc completion = nullptr, int flags = 0);

// Waits (running ready jobs meanwhile) and clears the ticket. An empty ticket returns at once, and
// so does any ticket once the system is destroyed (destruction runs all scheduled work). Tickets
// of other JobSystem instances are best waited for through their instance.
void WaitForJobs(JobTicket& ticket);
void WaitForJobsKeepTicket(JobTicket ticket);
// True for an empty ticket and for one whose batch has completed (or since been reused).
bool HasJobCompleted(const JobTicket& ticket);

// One ready job, or else one queued batch released; answers whether it did something. For code
// that polls a flag a job sets.
bool ExecuteOneJob();
// One main-thread batch when there is one; main thread only.
bool ExecuteMainThreadJobs();
