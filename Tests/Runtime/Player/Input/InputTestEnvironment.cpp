#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine start's class steps and the screen manager, once for the test run.
class InputEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        InitScreenManager();
    }
    void TearDown() override
    {
        CleanupScreenManager();
        EngineClassesEnvironment::TearDown();
    }
};

testing::Environment* const s_InputEnvironment = testing::AddGlobalTestEnvironment(new InputEnvironment);
} // namespace
