/*
 * Runs one parallel step of the GI kit on a fixed set of engine threads, each paired with a slot
 * that carries its task and two semaphores. StartThreads builds both, Execute hands out one task
 * per slot and blocks until the workers answer, and DestroyThreads wakes, joins and frees them.
 * The slots have no lock, so Execute must not overlap with itself or with a stop, and needs
 * started threads.
 */
#include "Runtime/GI/Realtime/HLRTThreadGroup.h"

#include <pthread.h>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

HLRTThreadGroup::HLRTThreadGroup(int threadCount)
    : m_ThreadCount(threadCount), m_Threads(MemoryLabel::GI), m_Slots(MemoryLabel::GI)
{
}

void HLRTThreadGroup::Release()
{
    TAVIX_DELETE(this, MemoryLabel::GI);
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    DestroyThreads();
}

void HLRTThreadGroup::StartThreads()
{
    DestroyThreads();
    // A count of zero or less makes no workers, and Execute then returns without running a task.
    const size_t count = m_ThreadCount > 0 ? static_cast<size_t>(m_ThreadCount) : 0;
    m_Threads.resize_initialized(count, nullptr);
    m_Slots.resize_initialized(count, nullptr);
    for (Thread*& thread : m_Threads)
        thread = TAVIX_NEW(Thread, MemoryLabel::GI);
    for (HLRTWorkerSlot*& slot : m_Slots)
        slot = TAVIX_NEW(HLRTWorkerSlot, MemoryLabel::GI);

    ConsolePrintf("Setting up %d worker threads for the GI kit.\n", m_ThreadCount);
    for (size_t i = 0; i < count; ++i)
    {
        HLRTWorkerSlot& slot = *m_Slots[i];
        slot.task = nullptr;
        slot.thread = m_Threads[i];
        slot.startSignal.Reset();
        m_Threads[i]->SetName(kWorkerThreadName);
        // Priorities belong to the owning thread: set here, applied by Run as the thread starts.
        m_Threads[i]->SetPriority(kBelowNormalPriority);
        m_Threads[i]->Run(&GIKitWorkerMain, &slot);
    }
}

void HLRTThreadGroup::StopThreads()
{
    DestroyThreads();
}

void HLRTThreadGroup::Execute(GIKit::TaskProcessor* tasks)
{
    const size_t count = m_Slots.size();
    for (size_t i = 0; i < count; ++i)
    {
        m_Slots[i]->task = &tasks[i];
        // Reset before start is signalled: a fast worker could otherwise signal done first, and
        // the reset would erase it and leave the wait below hanging.
        m_Slots[i]->doneSignal.Reset();
        m_Slots[i]->startSignal.Signal();
    }
    for (size_t i = 0; i < count; ++i)
        m_Slots[i]->doneSignal.Wait();
}

void HLRTThreadGroup::DestroyThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] == nullptr)
            continue;
        // The stop request comes before the wake-up because an idle worker tests it right after
        // its wait; woken first, it could go back to waiting and never be joined.
        m_Threads[i]->RequestStop();
        if (m_Slots[i] != nullptr)
            m_Slots[i]->startSignal.Signal();
        m_Threads[i]->Join(true);
    }
    // Freed only after the joins, as workers use their thread and slot until they return. The null
    // entries left behind make a repeated call do nothing.
    for (Thread*& thread : m_Threads)
    {
        TAVIX_DELETE(thread, MemoryLabel::GI);
        thread = nullptr;
    }
    for (HLRTWorkerSlot*& slot : m_Slots)
    {
        TAVIX_DELETE(slot, MemoryLabel::GI);
        slot = nullptr;
    }
}

void RunWorkerTask(GIKit::TaskProcessor& task)
{
    while (GIKit::StepTask(task))
    {
        if (task.limiter != nullptr && task.limiter->ShouldStop())
            break;
    }
}

void* GIKitWorkerMain(void* argument)
{
    HLRTWorkerSlot& slot = *static_cast<HLRTWorkerSlot*>(argument);
    Thread& thread = *slot.thread;
    ConsolePrintf("  Thread -> id: %llx -> priority: %d \n", static_cast<unsigned long long>(pthread_self()),
                  thread.GetPriority());
    while (!thread.IsQuitRequested())
    {
        slot.startSignal.Wait();
        if (thread.IsQuitRequested())
            break;
        if (slot.task != nullptr)
            RunWorkerTask(*slot.task);
        slot.task = nullptr;
        // Cleared before done is signalled: the caller may then signal start again at once, and a
        // later reset would lose that signal.
        slot.startSignal.Reset();
        slot.doneSignal.Signal();
    }
    return nullptr;
}
