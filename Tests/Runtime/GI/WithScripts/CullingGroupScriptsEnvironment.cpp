#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
// The engine's classes and the script runtime with the engine image (which holds this suite's own
// culling group class), the script manager in its slot, and job workers for the culling jobs.
class CullingGroupScriptsEnvironment : public ScriptEngineEnvironment
{
public:
    CullingGroupScriptsEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll"}) {}
    void SetUp() override
    {
        ScriptEngineEnvironment::SetUp();
        SetManagerBySlot(kVortanManagerSlot, Manager());
        if (!JobSystemExists())
            CreateJobSystem(3);
    }
    void TearDown() override
    {
        SetManagerBySlot(kVortanManagerSlot, nullptr);
        ScriptEngineEnvironment::TearDown();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new CullingGroupScriptsEnvironment);
} // namespace
