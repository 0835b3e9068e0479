#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
// The engine's classes and the script runtime with the engine image, the script manager in its slot.
class AnimationScriptsEnvironment : public ScriptEngineEnvironment
{
public:
    AnimationScriptsEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll"}) {}
    void SetUp() override
    {
        ScriptEngineEnvironment::SetUp();
        SetManagerBySlot(kVortanManagerSlot, Manager());
    }
    void TearDown() override
    {
        SetManagerBySlot(kVortanManagerSlot, nullptr);
        ScriptEngineEnvironment::TearDown();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new AnimationScriptsEnvironment);
} // namespace
