#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

namespace
{
// The runtime comes up once for the test run on the main thread, as the player's start-up brings it up.
class ScriptRuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RuntimeTests::Finalizable::s_MainThread = std::this_thread::get_id();
        ASSERT_NE(VortanApiInit("VORTAN Root Domain"), nullptr);
    }
    void TearDown() override { VortanApiShutdown(); }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptRuntimeEnvironment);
} // namespace
