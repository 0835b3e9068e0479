/*
 * Moves calls from posting threads to whichever thread calls RunQueued, using m_Calls to collect
 * them under m_Mutex and m_Taken to hold the batch being run. Posts are kept only after
 * SetRunning(true).
 */
#include "Runtime/Foundation/Threads/MainThreadCallQueue.h"

MainThreadCallQueue& MainThreadCallQueue::Get()
{
    static MainThreadCallQueue queue;
    return queue;
}

void MainThreadCallQueue::Post(Callback callback, void* userData)
{
    if (callback == nullptr)
        return;
    Mutex::AutoLock lock(m_Mutex);
    if (m_Running)
        m_Calls.push_back({callback, userData});
}

void MainThreadCallQueue::RunQueued()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_Calls.empty())
            return;
        // Relies on the previous run having cleared m_Taken; the swap leaves m_Calls empty for new
        // posts.
        m_Taken.swap(m_Calls);
    }
    // Run outside the lock: a call may post again.
    for (const Call& call : m_Taken)
        call.callback(call.userData);
    m_Taken.clear();
}

void MainThreadCallQueue::SetRunning(bool running)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Running = running;
    // Drops only calls still waiting; a batch already swapped into m_Taken runs to its end.
    if (!running)
        m_Calls.clear();
}

bool MainThreadCallQueue::IsRunning()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Running;
}

size_t MainThreadCallQueue::GetQueuedCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Calls.size();
}
