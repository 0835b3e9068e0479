#include "Runtime/Physics/CompletionTask.h"

#include <thread>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Physics/Kit/KitCloth.h"
#include "Runtime/Physics/Kit/KitScene.h"

CompletionTask::~CompletionTask()
{
    if (m_HelpedDispatcher != nullptr)
        m_HelpedDispatcher->endHelpingWait();
}

void CompletionTask::Init(PhysicsKit::Scene& scene)
{
    m_Done.store(false, std::memory_order_release);
    m_Scene = &scene;
    BeginUse(scene.getTaskManager());
}

void CompletionTask::Init(PhysicsKit::ClothScene& scene)
{
    m_Done.store(false, std::memory_order_release);
    m_Scene = nullptr;
    BeginUse(scene.getTaskManager());
}

// The waiting thread will run the step's tasks: they need wake no worker.
void CompletionTask::BeginUse(PhysicsKit::CpuDispatcher* taskManager)
{
    // Set up again without a wait: the earlier use's helping wait closes here.
    if (m_HelpedDispatcher != nullptr)
        m_HelpedDispatcher->endHelpingWait();
    m_HelpedDispatcher = taskManager;
    if (taskManager == nullptr)
        return;
    setContinuation(*taskManager, nullptr);
    taskManager->beginHelpingWait();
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
    if (m_HelpedDispatcher != nullptr)
        m_HelpedDispatcher->endHelpingWait();
    m_HelpedDispatcher = nullptr;
}
