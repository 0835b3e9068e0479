#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class JobSystem;

// A process-wide service of two halves: low-priority worker threads ("Background Workers", one per
// processor at the scheduler's minimum priority) for work that must not compete with the frame,
// and callbacks that any thread hands in for the main thread to run once per frame. Started when
// made; player shutdown stops it and the engine's cleanup callbacks destroy it.
class BackgroundWorkerQueue
{
public:
    using MainThreadCallback = void (*)(void* userData);

    // Starts at once.
    BackgroundWorkerQueue();
    ~BackgroundWorkerQueue();
    BackgroundWorkerQueue(const BackgroundWorkerQueue&) = delete;
    BackgroundWorkerQueue& operator=(const BackgroundWorkerQueue&) = delete;

    // False when already started.
    bool Start();
    // Runs the work already scheduled, then joins the workers. Callbacks still pending are dropped
    // by later runs (RunMainThreadCallbacks does nothing while stopped).
    void Stop();
    bool IsStarted() const { return m_Started; }

    // Any thread. Ignored while stopped.
    void ScheduleMainThreadCallback(MainThreadCallback callback, void* userData);
    // Main thread, once per frame: the callbacks handed in before this call, in order, outside the
    // lock; callbacks they hand in run at the next call.
    void RunMainThreadCallbacks();

    // Runs function(userData) on a worker. False (and nothing scheduled) while stopped; *ticket
    // (when given) names the job for JobSystem::WaitForJobs on GetJobQueue.
    bool ScheduleJob(JobFunc function, void* userData, JobTicket* ticket = nullptr);
    // Null while stopped.
    JobSystem* GetJobQueue() const { return m_JobQueue; }

private:
    struct CallbackEntry
    {
        MainThreadCallback callback;
        void* userData;
    };

    JobSystem* m_JobQueue = nullptr;
    dynamic_array<CallbackEntry> m_PendingCallbacks;
    Mutex m_Lock;
    bool m_Started = false;
};

// Made and started on first use.
BackgroundWorkerQueue* GetBackgroundWorkerQueue();
