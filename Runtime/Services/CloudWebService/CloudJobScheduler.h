#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class JobSystem;

namespace TavixEngine::CloudWebService
{
class ICloudJobScheduler
{
public:
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // Runs function(userData) on the scheduler's worker, after every job queued before it.
    virtual bool ScheduleJob(JobFunc function, void* userData) = 0;
    virtual ~ICloudJobScheduler() = default;
};

// A cloud service's private queue: one worker thread on which all of the service's file and
// container work runs, one job at a time, so that work needs no locks.
class CloudJobScheduler : public ICloudJobScheduler
{
public:
    // 32 KiB overflowed here: the C library's formatting reached through the dynamic linker's
    // first-call binding (which saves the whole vector register state) takes more on this platform,
    // and the sanitizers' redzones and shadow frames several times a plain frame.
    static constexpr uint32_t kWorkerStackSize = 32768 * 8;

    CloudJobScheduler() = default;
    ~CloudJobScheduler() override;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    // False when already started (the first queue stays).
    bool Start() override;
    // False when not started. Jobs still queued run before the worker ends.
    bool Stop() override;
    bool ScheduleJob(JobFunc function, void* userData) override;

    bool IsStarted() const { return m_Started; }
    JobSystem* GetQueue() const { return m_Queue; }

private:
    struct Job
    {
        JobFunc function;
        void* userData;
    };
    static void DrainJobs(void* scheduler);

    bool m_Started = false;
    JobSystem* m_Queue = nullptr;
    // The jobs wait here in order; one job of the queue at a time runs them all, so no two of them
    // ever overlap, also while Stop finishes the queue on the calling thread beside the worker.
    Mutex m_JobsMutex;
    std::vector<Job> m_Jobs;
    std::vector<Job> m_Running; // the drain's current batch
    bool m_Draining = false;
};
} // namespace TavixEngine::CloudWebService
