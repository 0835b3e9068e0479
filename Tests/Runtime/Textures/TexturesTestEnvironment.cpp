#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine start's class steps, once for the test run.
class TexturesEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        // The managed integer arrays of the image utilities need the script runtime.
        const char* const arguments[] = {"", nullptr};
        ASSERT_TRUE(StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments));
    }
    void TearDown() override
    {
        ShutdownScriptingRuntime();
        EngineClassesEnvironment::TearDown();
    }
};

testing::Environment* const s_TexturesEnvironment = testing::AddGlobalTestEnvironment(new TexturesEnvironment);
} // namespace
