#pragma once

#include "Platform/GIKit/GIKitThreadGroup.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Semaphore.h"

class Thread;

// One worker thread's hand-over: the caller writes the task and signals start; the worker runs it,
// clears it and signals done.
struct HLRTWorkerSlot
{
    Thread* thread = nullptr;
    GIKit::TaskProcessor* task = nullptr;
    Semaphore startSignal;
    Semaphore doneSignal;
};

// The GI kit's parallel step on engine threads named "GIKitWorker", below normal priority.
class HLRTThreadGroup : public GIKit::IThreadGroup
{
public:
    static constexpr const char* kWorkerThreadName = "GIKitWorker";

    explicit HLRTThreadGroup(int threadCount);
    // Runs the destructor, then frees the object (label GI).
    void Release() override;
    ~HLRTThreadGroup() override;
    // Stops running threads first, so a second start replaces them.
    void StartThreads() override;
    void StopThreads() override;
    int GetNumThreads() override { return m_ThreadCount; }
    // Task i on worker i for every worker; returns when all have signalled done.
    void Execute(GIKit::TaskProcessor* tasks) override;

private:
    void DestroyThreads();

    int m_ThreadCount;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<HLRTWorkerSlot*> m_Slots;
};

// The entry of every worker thread; slot is its HLRTWorkerSlot.
void* GIKitWorkerMain(void* slot);
// Steps the task's share until none is left, or its limiter says stop.
void RunWorkerTask(GIKit::TaskProcessor& task);
