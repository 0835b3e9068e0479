#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Objects/AsyncOperation.h"

// One asynchronous load run by the preload manager: Perform runs on the loading thread, the
// integration slices and the final part on the main thread, in the order operations were taken.
class PreloadManagerOperation : public AsyncOperation
{
public:
    enum State : int32_t
    {
        kQueuedOrPerforming = 0,
        kPerformed = 1,
        kComplete = 2,
    };

    explicit PreloadManagerOperation(MemoryLabel label = MemoryLabel::Serialization) : AsyncOperation(label) {}

    bool IsDone() override { return m_State.load(std::memory_order_acquire) == kComplete; }
    float GetProgress() override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    virtual void ReportTimings(float /*performMs*/, float /*mainThreadMs*/, float /*timeSlicedMs*/, float /*totalMs*/) {}
    virtual void Perform() = 0;
    // True when the time-sliced part is finished.
    virtual bool IntegrateTimeSliced(int /*timeLimitMs*/) { return true; }
    virtual void IntegrateMainThread() {}
    virtual bool WantsImmediateCompletion() { return false; }
    // False keeps the loading thread waiting until IntegrateMainThread has run.
    virtual bool MayOverlapIntegration() { return true; }
    virtual core::string GetDebugName() { return core::string(); }

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }

protected:
    // Where a LoadProgress of this operation reports.
    std::atomic<float>& ProgressField() { return m_Progress; }

private:
    friend class PreloadManager;

    std::atomic<int32_t> m_State{kQueuedOrPerforming};
    uint64_t m_PerformStart = 0;
    uint64_t m_IntegrationTicks = 0;
    uint64_t m_PerformTicks = 0;
    std::atomic<int32_t> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};
};

// Generated content that loads wait for (procedural outputs), owned by a module above this layer.
struct LoadGenerationHooks
{
    // True while generation is queued or running.
    bool (*isBusy)() = nullptr;
    // One main-thread step of the generation: delivers finished results, starts queued work.
    void (*update)(bool skipAnimation) = nullptr;
    // On the loading thread, as an asset or scene load starts.
    void (*loadStarted)() = nullptr;
};
// Set at module start-up, before any load runs.
void SetLoadGenerationHooks(const LoadGenerationHooks& hooks);
// False without installed generation.
bool IsLoadGenerationBusy();
// Asset and scene loads call this as their background part starts.
void NoteLoadStarted();

// Under a replay on the virtual clock what a frame integrates must depend neither on wall time nor on
// how the device runs: each preloading step then waits for the loading thread to perform what is
// queued and integrates without a time budget, and integration waits for streamed textures' uploads
// instead of leaving their objects for a later frame. Main thread.
void SetLoadingBoundByWork(bool bound);
bool IsLoadingBoundByWork();

// Queues asynchronous loads. One loading thread ("TavixPreload") performs them one at a time,
// highest priority first (earliest queued on ties); the main thread integrates them in the order they
// were taken, with a per-frame budget that follows the background-loading priority.
class PreloadManager
{
public:
    enum StepFlags : int
    {
        kStepStopping = 1,
        kStepCompletingAll = 2,
    };
    static constexpr int kNoTimeLimit = 2147483647;

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference for the queue; any thread. The loading thread starts on the next main-thread step.
    void AddToQueue(PreloadManagerOperation* operation);
    // Player-loop step: integrates within the frame's budget, or completes everything when a queued
    // operation wants immediate completion.
    void UpdatePreloading();
    // Returns when every queued and started operation completed (activation is not waited for).
    void CompleteAll();
    void StartLoadingThread(int flags);
    // One main-thread step; true when an operation completed.
    bool StepOnce(int flags, int timeLimitMs);
    // Finishes started operations; never-started ones are cancelled (clean-up runs, callback does not).
    void Stop();
    // Waits until the operation the main thread integrates next has been performed by the loading
    // thread (at once when nothing is queued), starting the thread when needed. A run on a virtual
    // clock calls it before each frame so that background loading takes the same frames every run.
    // Main thread; false when the time ran out first.
    bool WaitUntilNextPerformed(double timeoutSeconds);

    bool HasWork();
    // The operation the main thread integrates next once the loading thread has performed it, else null.
    const PreloadManagerOperation* PerformedOperationToIntegrate();
    bool IsLoadingThreadRunning() const { return m_Thread.IsRunning(); }
    bool IsStopRequested() const { return m_Thread.IsQuitRequested(); }
    int32_t GetBackgroundLoadingPriority() const { return m_Thread.GetPriority(); }
    void SetBackgroundLoadingPriority(int32_t priority) { m_Thread.SetPriority(priority); }
    // Milliseconds of integration per frame for the priority (0..4; other values 4).
    static int IntegrationBudgetMs(int32_t priority);

private:
    static void* LoadingThreadMain(void* self);
    void PerformNext();
    PreloadManagerOperation* TakeNext();

    Thread m_Thread;
    Semaphore m_Wake;
    Semaphore m_IntegrationDone;
    // Signalled by the loading thread each time an operation has been performed.
    Semaphore m_Performed;
    Mutex m_Lock;
    dynamic_array<PreloadManagerOperation*> m_Pending{MemoryLabel::DynamicArray};
    dynamic_array<PreloadManagerOperation*> m_Integrating{MemoryLabel::DynamicArray};
};

PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
// Player shutdown: Stop when the manager exists; Destroy stops it and frees it.
void StopPreloadManager();
void DestroyPreloadManager();

// Unloads the serialized files nothing uses on the loading thread, then collects unused assets on
// the main thread; the loading thread waits for that before it performs anything else.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    using CollectFunction = void (*)(bool flag);

    explicit UnloadUnusedAssetsOperation(bool flag) : m_Flag(flag) {}
    void Perform() override;
    void IntegrateMainThread() override;
    bool MayOverlapIntegration() override { return false; }

    // The player installs the asset collection it runs on the main thread.
    static void SetCollectFunction(CollectFunction function);
    static CollectFunction GetCollectFunction();

private:
    bool m_Flag;
};

// Queued; returned with the creator's reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool flag);
