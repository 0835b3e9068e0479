/*
 * Runs a plain object load in three steps: Perform reads the listed ids on the loading thread,
 * IntegrateTimeSliced drains the queue that reading filled, and IntegrateMainThread frees that
 * queue's memory.
 */
#include "Runtime/Serialization/Persistence/LoadOperation.h"

#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"

LoadOperation::~LoadOperation()
{
    m_IntegrationQueue.FreeAll();
}

void LoadOperation::InitLoadProgress(LoadProgress& progress, float total)
{
    progress.out = &ProgressField();
    // With a total of four objects, each one adds 0.9 / 4 = 0.225 to the progress.
    progress.weight = kPerformProgressWeight;
    progress.total = total;
    progress.done = 0.0f;
    // The callback keeps a pointer to this operation's queue, so progress must not be used after
    // the operation is gone.
    progress.onObjectLoaded.push_back(LoadProgress::Callback{&IntegrationQueue::QueueLoadedObjectForIntegration, &m_IntegrationQueue});
}

void LoadOperation::Perform()
{
    NoteLoadStarted();
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    if (manager != nullptr)
    {
        LoadProgress progress;
        InitLoadProgress(progress, static_cast<float>(m_InstanceIDs.size()));
        manager->LoadObjects(m_InstanceIDs.data(), static_cast<int>(m_InstanceIDs.size()), progress);
        manager->CollectIntegrationIDs(m_IntegrationQueue);
    }
    m_InstanceIDs.clear();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int timeLimitMs)
{
    return m_IntegrationQueue.IntegrateQueuedObjects(timeLimitMs) && !IsLoadGenerationBusy();
}

void LoadOperation::IntegrateMainThread()
{
    m_IntegrationQueue.FreeAll();
}
