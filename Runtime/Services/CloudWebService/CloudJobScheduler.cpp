#include "Runtime/Services/CloudWebService/CloudJobScheduler.h"

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace TavixEngine::CloudWebService
{
namespace
{
constexpr int kWorkerCount = 1;
constexpr int kJobSystemFlags = 2;
constexpr int kAnyProcessor = -1;
} // namespace

CloudJobScheduler::~CloudJobScheduler()
{
    Stop();
}

bool CloudJobScheduler::Start()
{
    if (m_Started)
        return false;
    JobSystem* queue = TAVIX_NEW(JobSystem, MemoryLabel::CloudService, kWorkerCount, 0, kAnyProcessor, kJobSystemFlags,
                                 "CloudJobScheduler", "Worker Thread", kWorkerStackSize);
    if (queue == nullptr)
        return false;
    queue->SetWorkerPriority(kBelowNormalPriority);
    m_Queue = queue;
    m_Started = true;
    return true;
}

bool CloudJobScheduler::Stop()
{
    if (!m_Started)
        return false;
    // The destructor lets the worker finish what is queued (also jobs that those jobs queue, so the
    // queue stays reachable meanwhile), then joins it.
    TAVIX_DELETE(m_Queue, MemoryLabel::CloudService);
    {
        Mutex::AutoLock lock(m_LastMutex);
        m_Queue = nullptr;
        m_Last.Clear();
    }
    m_Started = false;
    return true;
}

bool CloudJobScheduler::ScheduleJob(JobFunc function, void* userData)
{
    Mutex::AutoLock lock(m_LastMutex);
    JobSystem* queue = m_Queue;
    if (queue == nullptr)
        return false;
    JobTicket ticket;
    queue->ScheduleJob(ticket, function, userData, m_Last, kJobBatchQueued);
    m_Last = ticket;
    return true;
}
} // namespace TavixEngine::CloudWebService
