/*
 * Runs load operations in two halves: the loading thread moves one from m_Pending to m_Integrating
 * and performs it, then the main thread slices, integrates and releases it in StepOnce. m_Lock
 * guards both arrays, while an operation's atomic state tells the main thread that the background
 * half is over. Of the semaphores, m_Wake announces queued work, m_Performed a performed operation
 * and m_IntegrationDone the end of one that must not overlap. UpdatePreloading, CompleteAll and
 * Stop drive StepOnce with different limits and flags.
 */
#include "Runtime/Serialization/Persistence/PreloadManager.h"

#include <atomic>
#include <chrono>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/ScriptBridgeHooks.h"

namespace
{
PreloadManager* g_PreloadManager = nullptr;
UnloadUnusedAssetsOperation::CollectFunction g_CollectUnusedAssets = nullptr;

constexpr uint32_t kLoadingThreadStackSize = 0x20000;
constexpr size_t kLoadingThreadTempAllocatorSize = 0x40000;
constexpr double kCompleteAllPollSeconds = 0.001;
// A loading thread that takes longer than this for one operation lets the frame go on without it.
constexpr double kWorkBoundPerformWaitSeconds = 30.0;
LoadGenerationHooks g_GenerationHooks;
bool g_LoadingBoundByWork = false;

uint64_t NowTicks()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

float TicksToMs(uint64_t ticks)
{
    return static_cast<float>(static_cast<double>(ticks) * 1e-9) * 1000.0f;
}

// Rounds down: 1,999,999 ticks count as 1 ms, so the frame budget is charged for whole
// milliseconds only.
int64_t TicksToWholeMs(uint64_t ticks)
{
    return static_cast<int64_t>(ticks / 1000000);
}
} // namespace

void SetLoadGenerationHooks(const LoadGenerationHooks& hooks)
{
    g_GenerationHooks = hooks;
}

bool IsLoadGenerationBusy()
{
    return g_GenerationHooks.isBusy != nullptr && g_GenerationHooks.isBusy();
}

void NoteLoadStarted()
{
    if (g_GenerationHooks.loadStarted != nullptr)
        g_GenerationHooks.loadStarted();
}

PreloadManager::PreloadManager()
{
    m_Thread.SetName("TavixPreload");
    m_Thread.SetPriority(kBelowNormalPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_Lock);
        // The queue's reference is taken before the loading thread can see the entry. StepOnce
        // gives it back on completion, or Stop does for an operation that was never taken.
        operation->Retain();
        m_Pending.push_back(operation);
    }
    m_Wake.Signal();
}

bool PreloadManager::HasWork()
{
    Mutex::AutoLock lock(m_Lock);
    // TakeNext moves an operation between the arrays under one lock, so it cannot look like an
    // idle moment here.
    return !m_Pending.empty() || !m_Integrating.empty();
}

int PreloadManager::IntegrationBudgetMs(int32_t priority)
{
    // Indexed by priority: 2 gives 10 ms and 4 gives 50 ms, while -1 or 7 falls back to 4 ms.
    static constexpr int kBudgets[] = {2, 4, 10, 4, 50};
    return priority >= 0 && priority <= 4 ? kBudgets[priority] : 4;
}

void PreloadManager::StartLoadingThread(int flags)
{
    if (m_Thread.IsRunning() || (flags & kStepStopping) != 0)
        return;
    {
        Mutex::AutoLock lock(m_Lock);
        if (m_Pending.empty())
            return;
    }
    m_Thread.SetTempAllocatorSize(kLoadingThreadTempAllocatorSize);
    m_Thread.Run(LoadingThreadMain, this, kLoadingThreadStackSize);
}

void* PreloadManager::LoadingThreadMain(void* self)
{
    PreloadManager& manager = *static_cast<PreloadManager*>(self);
    ScriptBridgeThreadScope attached;
    FixedCallbackList& wakeUps = EngineCallbackTable::Instance().loadingThreadWakeUpCallbacks();
    manager.m_Wake.Wait();
    wakeUps.Invoke();
    // Stop signals m_Wake too, so the quit request is tested after each wait and before another
    // operation is taken.
    while (!manager.m_Thread.IsQuitRequested())
    {
        manager.PerformNext();
        GetMemoryManager().ThreadEndOfFrame();
        manager.m_Wake.Wait();
        wakeUps.Invoke();
    }
    return nullptr;
}

PreloadManagerOperation* PreloadManager::TakeNext()
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Pending.empty())
        return nullptr;
    size_t best = 0;
    int bestPriority = m_Pending[0]->GetPriority();
    for (size_t i = 1; i < m_Pending.size(); ++i)
    {
        const int priority = m_Pending[i]->GetPriority();
        // The strict comparison keeps the earlier of equals: with priorities 1, 5, 5 the second
        // entry is taken.
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadManagerOperation* operation = m_Pending[best];
    m_Pending.erase(best, best + 1);
    // Listed before it is performed, which fixes the integration order; until Perform returns, its
    // state remains kQueuedOrPerforming.
    m_Integrating.push_back(operation);
    return operation;
}

void PreloadManager::PerformNext()
{
    PreloadManagerOperation* operation = TakeNext();
    if (operation == nullptr)
        return;
    operation->m_PerformStart = NowTicks();
    operation->Perform();
    operation->m_PerformTicks = NowTicks() - operation->m_PerformStart;
    // Read before the state is published. After that store the main thread may complete and
    // release the operation, so this thread must not touch it again.
    const bool overlap = operation->MayOverlapIntegration();
    operation->m_State.store(PreloadManagerOperation::kPerformed, std::memory_order_seq_cst);
    m_Performed.Signal();
    if (!overlap)
        m_IntegrationDone.Wait();
}

bool PreloadManager::StepOnce(int flags, int timeLimitMs)
{
    StartLoadingThread(flags & kStepStopping);
    // The generation loads wait for advances with every step, whether or not an operation integrates.
    if (g_GenerationHooks.update != nullptr && IsLoadGenerationBusy())
        g_GenerationHooks.update((flags & kStepStopping) != 0);

    PreloadManagerOperation* operation;
    {
        Mutex::AutoLock lock(m_Lock);
        if (m_Integrating.empty())
            return false;
        operation = m_Integrating[0];
    }
    // Sampled before the slice: a background part that ends during the slice completes next step.
    const int32_t stateBefore = operation->GetState();
    const uint64_t sliceStart = NowTicks();
    // The slice also runs while the loading thread is still inside Perform, so an override must
    // cope with a partly loaded operation.
    const bool integrated = operation->IntegrateTimeSliced(timeLimitMs);
    operation->m_IntegrationTicks += NowTicks() - sliceStart;
    if (!integrated || stateBefore != PreloadManagerOperation::kPerformed)
        return false;
    // An operation whose activation is held back stays at the front, and those taken after it wait
    // behind it. Stopping or completing all overrides the hold.
    if ((flags & (kStepStopping | kStepCompletingAll)) == 0 && !operation->GetAllowSceneActivation())
        return false;

    const uint64_t mainStart = NowTicks();
    {
        Mutex::AutoLock lock(m_Lock);
        // Removed first, so a step made from within IntegrateMainThread would not meet this
        // operation again. The lock is dropped before that call, leaving the loading thread free
        // to take work.
        m_Integrating.erase(0, 1);
    }
    operation->IntegrateMainThread();
    // Frees the loading thread, which is blocked at the end of PerformNext for such an operation.
    if (!operation->MayOverlapIntegration())
        m_IntegrationDone.Signal();
    const uint64_t now = NowTicks();
    operation->ReportTimings(TicksToMs(operation->m_PerformTicks), TicksToMs(now - mainStart), TicksToMs(operation->m_IntegrationTicks),
                             TicksToMs(now - operation->m_PerformStart));
    // Set ahead of the callback, so the callback already sees IsDone as true. The release comes
    // last because it may drop the final reference.
    operation->m_State.store(PreloadManagerOperation::kComplete, std::memory_order_seq_cst);
    operation->InvokeCompletionCallback();
    operation->Release();
    return true;
}

void SetLoadingBoundByWork(bool bound)
{
    g_LoadingBoundByWork = bound;
}

bool IsLoadingBoundByWork()
{
    return g_LoadingBoundByWork;
}

void PreloadManager::UpdatePreloading()
{
    bool immediate = false;
    {
        Mutex::AutoLock lock(m_Lock);
        for (PreloadManagerOperation* operation : m_Pending)
            immediate = immediate || operation->WantsImmediateCompletion();
        for (PreloadManagerOperation* operation : m_Integrating)
            immediate = immediate || operation->WantsImmediateCompletion();
    }
    // CompleteAll runs outside the lock scope, since the loading thread needs m_Lock to take the
    // operations being waited for.
    if (immediate)
    {
        CompleteAll();
        return;
    }
    // With nothing queued the wait returns true at once and StepOnce returns false, which ends the
    // loop.
    if (g_LoadingBoundByWork)
    {
        // Each operation as far as its own steps go, the next one once the loading thread performed it.
        while (WaitUntilNextPerformed(kWorkBoundPerformWaitSeconds) && StepOnce(0, kNoTimeLimit))
        {
        }
        return;
    }
    const int budget = IntegrationBudgetMs(GetBackgroundLoadingPriority());
    const uint64_t start = NowTicks();
    int64_t limit = budget;
    do
    {
        if (!StepOnce(0, static_cast<int>(limit)))
            break;
        // If 3 ms of a 10 ms budget are used, the next step gets 7 ms. The limit is checked
        // between steps, and a step that completes nothing ends the frame's work.
        limit = budget - TicksToWholeMs(NowTicks() - start);
    } while (limit > 0);
}

void PreloadManager::CompleteAll()
{
    // The loading thread's priority also selects the frame budget, so it is raised just for this
    // wait and then restored.
    const int32_t saved = GetBackgroundLoadingPriority();
    SetBackgroundLoadingPriority(kHighPriority);
    // The wait ends as soon as the loading thread has performed an operation. An operation just
    // performed gets its next slice at once (its first slice may report not done once); one whose
    // integration is not ready yet, or no operation at all, is polled as before.
    const PreloadManagerOperation* sliced = nullptr;
    while (HasWork())
    {
        StepOnce(kStepCompletingAll, kNoTimeLimit);
        const PreloadManagerOperation* performed = PerformedOperationToIntegrate();
        // sliced is compared by address and not dereferenced, as that operation may have been
        // freed by now.
        if (performed != nullptr && performed != sliced)
        {
            sliced = performed;
            continue;
        }
        m_Performed.WaitFor(kCompleteAllPollSeconds);
    }
    SetBackgroundLoadingPriority(saved);
}

void PreloadManager::Stop()
{
    // Requested before the wake-up, so a loading thread idle in m_Wake.Wait sees it and leaves its
    // loop.
    m_Thread.RequestStop();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_Wake.Signal();
    for (;;)
    {
        bool integrating;
        {
            Mutex::AutoLock lock(m_Lock);
            integrating = !m_Integrating.empty();
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        // Stepping goes on until the thread has ended, because it may be blocked on
        // m_IntegrationDone, which is signalled from StepOnce.
        StepOnce(kStepStopping, kNoTimeLimit);
        ThreadSleep(0.01);
    }
    m_Thread.Join(true);
    m_Wake.Reset();

    Mutex::AutoLock lock(m_Lock);
    for (PreloadManagerOperation* operation : m_Pending)
    {
        operation->CancelCompletionCallback();
        operation->Release();
    }
    m_Pending.clear_dealloc();
}

const PreloadManagerOperation* PreloadManager::PerformedOperationToIntegrate()
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Integrating.empty() || m_Integrating[0]->GetState() == PreloadManagerOperation::kQueuedOrPerforming)
        return nullptr;
    return m_Integrating[0];
}

bool PreloadManager::WaitUntilNextPerformed(double timeoutSeconds)
{
    // Without a running thread nothing would be performed and the wait would last the full
    // timeout.
    StartLoadingThread(0);
    const uint64_t deadline = NowTicks() + static_cast<uint64_t>(timeoutSeconds * 1e9);
    for (;;)
    {
        {
            Mutex::AutoLock lock(m_Lock);
            if (m_Integrating.empty() && m_Pending.empty())
                return true;
            if (!m_Integrating.empty() && m_Integrating[0]->GetState() != PreloadManagerOperation::kQueuedOrPerforming)
                return true;
        }
        if (NowTicks() >= deadline)
            return false;
        ThreadSleep(0.0005);
    }
}

PreloadManager& GetPreloadManager()
{
    if (g_PreloadManager == nullptr)
        g_PreloadManager = TAVIX_NEW(PreloadManager, MemoryLabel::Serialization);
    return *g_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return g_PreloadManager;
}

void StopPreloadManager()
{
    if (g_PreloadManager != nullptr)
        g_PreloadManager->Stop();
}

void DestroyPreloadManager()
{
    if (g_PreloadManager == nullptr)
        return;
    TAVIX_DELETE(g_PreloadManager, MemoryLabel::Serialization);
    // Cleared after the deletion, so operations finished by the destructor's Stop still find this
    // manager instead of creating a new one.
    g_PreloadManager = nullptr;
}

void UnloadUnusedAssetsOperation::SetCollectFunction(CollectFunction function)
{
    g_CollectUnusedAssets = function;
}

UnloadUnusedAssetsOperation::CollectFunction UnloadUnusedAssetsOperation::GetCollectFunction()
{
    return g_CollectUnusedAssets;
}

void UnloadUnusedAssetsOperation::Perform()
{
    if (PathNamePersistentManager* persistence = GetPathNamePersistentManager())
        persistence->UnloadUnusedSerializedFiles();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    if (g_CollectUnusedAssets != nullptr)
        g_CollectUnusedAssets(m_Flag);
    // Progress reaches 1 even when no collect function is installed.
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool flag)
{
    UnloadUnusedAssetsOperation* operation = TAVIX_NEW(UnloadUnusedAssetsOperation, MemoryLabel::Serialization, flag);
    // The queue holds its own reference, so its release on completion leaves the caller's pointer
    // valid.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
