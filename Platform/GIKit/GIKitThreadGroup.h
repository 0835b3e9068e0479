#pragma once

// The kit does not create the threads of its parallel step: it asks a thread group that the
// application implements, and hands each thread one task record per step.
namespace GIKit
{
class Worker;

// Tells a running step to stop early (a time budget, for example).
class ILimiter
{
public:
    virtual ~ILimiter() = default;
    virtual bool ShouldStop() = 0;
};

struct TaskProcessor
{
    Worker* worker = nullptr;
    ILimiter* limiter = nullptr;
    int threadIndex = 0;
};

// One step of the task's share of the current parallel phase; true while it did work (call again).
bool StepTask(const TaskProcessor& task);

class IThreadGroup
{
public:
    virtual void Release() = 0;
    virtual ~IThreadGroup() = default;
    virtual void StartThreads() = 0;
    virtual void StopThreads() = 0;
    virtual int GetNumThreads() = 0;
    // Runs tasks[i] on thread i for every thread; returns when all are done.
    virtual void Execute(TaskProcessor* tasks) = 0;
};
} // namespace GIKit
