#include <gtest/gtest.h>

#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/ScriptingRuntime.h"

namespace
{
// The engine start's class steps, once for the test run.
class TexturesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
        // The managed integer arrays of the image utilities need the script runtime.
        const char* const arguments[] = {"", nullptr};
        ASSERT_TRUE(StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments));
    }
    void TearDown() override
    {
        ShutdownScriptingRuntime();
        GetTypeRegistry().CallCleanupCallbacks();
    }
};

testing::Environment* const s_TexturesEnvironment = testing::AddGlobalTestEnvironment(new TexturesEnvironment);
} // namespace
