#pragma once

#include <atomic>

#include "Runtime/Physics/Kit/KitPhysics.h"

namespace PhysicsKit
{
class ClothScene;
}

// The continuation the physics step hands the kit: run when the step's work is done. The main thread
// waits for it, running the kit's pending tasks, then other pending jobs of the job system, meanwhile;
// from Init to the end of Wait the kit's tasks are left to the waiting thread. Reused for every step:
// Init, hand to the kit, remove the reference, Wait.
class CompletionTask : public PhysicsKit::LightCpuTask
{
public:
    CompletionTask() = default;
    // Closes the helping wait of a use that was never waited for.
    ~CompletionTask() override;
    CompletionTask(const CompletionTask&) = delete;
    CompletionTask& operator=(const CompletionTask&) = delete;

    // Ready for one use on the scene's task manager: one reference, not done.
    void Init(PhysicsKit::Scene& scene);
    // The same for a step of the cloth scene.
    void Init(PhysicsKit::ClothScene& scene);
    void Wait();
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }

    void run() override { m_Done.store(true, std::memory_order_release); }
    const char* getName() const override { return "Completion Task"; }

private:
    void BeginUse(PhysicsKit::CpuDispatcher* taskManager);

    std::atomic<bool> m_Done{false};
    PhysicsKit::Scene* m_Scene = nullptr;
    // The dispatcher whose helping wait Init opened and Wait closes.
    PhysicsKit::CpuDispatcher* m_HelpedDispatcher = nullptr;
};
