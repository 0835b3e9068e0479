#include "Runtime/Physics/CompletionTask.h"

#include <thread>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Physics/Kit/KitCloth.h"
#include "Runtime/Physics/Kit/KitScene.h"

void CompletionTask::Init(PhysicsKit::Scene& scene)
{
    m_Done.store(false, std::memory_order_release);
    m_Scene = &scene;
    if (PhysicsKit::CpuDispatcher* taskManager = scene.getTaskManager())
        setContinuation(*taskManager, nullptr);
}

void CompletionTask::Init(PhysicsKit::ClothScene& scene)
{
    m_Done.store(false, std::memory_order_release);
    m_Scene = nullptr;
    if (PhysicsKit::CpuDispatcher* taskManager = scene.getTaskManager())
        setContinuation(*taskManager, nullptr);
}

void CompletionTask::Wait()
{
    // The kit's own tasks first: the step then runs here unless a worker has already begun it.
    while (!IsDone())
    {
        if (m_TaskManager != nullptr && m_TaskManager->runPendingTask())
            continue;
        if (!ExecuteOneJob())
            std::this_thread::yield();
    }
}
