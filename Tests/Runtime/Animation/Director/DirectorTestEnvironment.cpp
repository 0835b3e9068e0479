/*
 * Registers one process-wide gtest environment that brings up the script runtime, the director
 * tests' message handlers and, where none exists yet, a job system. SetUp layers its own steps
 * over the base environment's, and TearDown takes them down again before handing over to the base.
 */
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScriptEngineEnvironment.h"
#include "Tests/Runtime/Animation/Director/DirectorTestScripts.h"

namespace
{
constexpr int kDirectorTestWorkers = 3;

// The script runtime with the engine image and the test scripts, and job workers for the batches.
class DirectorTestEnvironment : public ScriptEngineEnvironment
{
public:
    DirectorTestEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", DirectorTests::kImage}) {}
    void SetUp() override
    {
        // Called before the base starts the runtime, so the registrations of the image named in
        // the constructor are linked in by then.
        DirectorTests::LinkScripts();
        ScriptEngineEnvironment::SetUp();
        SetManagerBySlot(kVortanManagerSlot, Manager());
        // The messages the animator and its assets send and handle, and the scripts' message methods.
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Animator::RegisterMessageHandlers(table);
        AnimatorController::RegisterMessageHandlers(table);
        Renderer::RegisterMessageHandlers(table);
        // Comes after the handler registrations, so the bits are built from the filled table.
        table.BuildHandledBits();
        // A job system that already runs is used as it is; the flag makes TearDown destroy only
        // one created here.
        if (!JobSystemExists())
        {
            CreateJobSystem(kDirectorTestWorkers);
            m_OwnsJobSystem = true;
        }
    }
    void TearDown() override
    {
        // The workers end first, while the manager slot and the script runtime still stand.
        if (m_OwnsJobSystem)
            DestroyJobSystem();
        SetManagerBySlot(kVortanManagerSlot, nullptr);
        ScriptEngineEnvironment::TearDown();
    }

private:
    bool m_OwnsJobSystem = false;
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new DirectorTestEnvironment);
} // namespace
