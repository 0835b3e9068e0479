#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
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
        TavixEngine::LinkEngineApi();
        DirectorTests::LinkScripts();
        ScriptEngineEnvironment::SetUp();
        SetManagerBySlot(kVortanManagerSlot, Manager());
        if (!JobSystemExists())
        {
            CreateJobSystem(kDirectorTestWorkers);
            m_OwnsJobSystem = true;
        }
    }
    void TearDown() override
    {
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
