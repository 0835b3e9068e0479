/*
 * Ties web requests into the engine's life cycle: initialisation registers the queue's creation
 * for a later callback and installs the frame hook, and cleanup takes the queue down again.
 * g_Queue is therefore null between initialisation and that callback, and
 * ScriptDownloadTransfer::Start refuses work until it is set. g_Initialized pairs each
 * registration with one removal, so the module can be initialised again after a cleanup.
 */
#include "Runtime/Services/WebRequest/WebRequestModule.h"

#include <atomic>

#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Services/WebRequest/WebRequestManager.h"
#include "Runtime/Vortan/ModuleCallbacks.h"

namespace
{
constexpr int kWebRequestWorkerCount = 16;
// The job system's per-worker size (its temporary allocator here).
constexpr size_t kWebRequestWorkerStackSize = 32768;
constexpr int kNoProcessorAffinity = -1;
constexpr int kWebRequestJobFlags = 2;
constexpr const char* kWebRequestQueueName = "TavixWebRequestJobs";
constexpr const char* kWebRequestWorkerName = "Worker Thread";

bool g_Initialized = false;
JobSystem* g_Queue = nullptr;
// Relaxed order is enough here: the number is only a count, and no other data is published through
// it.
std::atomic<unsigned long> g_RequestCounter{0};

void* PassThrough(void* argument)
{
    return argument;
}

// The end of engine initialisation.
FixedCallbackList& QueueCreationList()
{
    return EngineCallbackTable::Instance().didInitializeEngineGraphics();
}
} // namespace

void WebRequestJobQueue::Create()
{
    if (g_Queue != nullptr)
        return;
    g_Queue = TAVIX_NEW(JobSystem, MemoryLabel::WebRequest, kWebRequestWorkerCount, kWebRequestWorkerStackSize, kNoProcessorAffinity,
                        kWebRequestJobFlags, kWebRequestQueueName, kWebRequestWorkerName);
    g_Queue->SetWorkerPriority(kNormalPriority);
}

JobSystem* WebRequestJobQueue::Get()
{
    return g_Queue;
}

unsigned long GetWebRequestCounter()
{
    return g_RequestCounter.load(std::memory_order_relaxed);
}

void CountWebRequest()
{
    g_RequestCounter.fetch_add(1, std::memory_order_relaxed);
}

void RegisterWebRequestModule(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&PassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&InitializeWebRequestModule, nullptr, nullptr);
    callbacks.cleanup.Register(&CleanupWebRequestModule, nullptr, nullptr);
}

// The static module list's name for it.
void RegisterModule_WebRequest(ModuleCallbacks& callbacks)
{
    RegisterWebRequestModule(callbacks);
}

void InitializeWebRequestModule()
{
    // A repeated call must not register Create twice, but it does set the player-loop entry again.
    if (!g_Initialized)
    {
        QueueCreationList().Register(&WebRequestJobQueue::Create, nullptr, nullptr);
        g_Initialized = true;
    }
    GetPlayerLoopCallbacks().entries[kLoopWebRequests] = &WebRequestUpdateHook;
}

void CleanupWebRequestModule()
{
    if (!g_Initialized)
        return;
    // Must come before the queue is destroyed: a job blocked on a full ring waits for reads made
    // on the main thread, which is busy here, and the abort is what wakes it.
    WebRequestManager::AbortRunningRequests();
    QueueCreationList().Unregister(&WebRequestJobQueue::Create, nullptr);
    if (g_Queue != nullptr)
    {
        // Runs what is still queued: the aborted transfers' jobs end quickly.
        TAVIX_DELETE(g_Queue, MemoryLabel::WebRequest);
        // Get answers null from here on, so a transfer destroyed later skips waiting on a queue
        // that is gone.
        g_Queue = nullptr;
    }
    g_RequestCounter.store(0, std::memory_order_relaxed);
    // Cleared last, so the next InitializeWebRequestModule registers Create afresh.
    g_Initialized = false;
}
