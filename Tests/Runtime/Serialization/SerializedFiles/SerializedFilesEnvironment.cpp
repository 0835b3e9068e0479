#include <gtest/gtest.h>

#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Runtime/Serialization/SerializedFiles/SerializedFilesTestClasses.h"

namespace
{
// The engine start's class steps, once for the test run, with the test classes.
class SerializedFilesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        RegisterSerializedFilesTestClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
    void TearDown() override { GetTypeRegistry().CallCleanupCallbacks(); }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SerializedFilesEnvironment);
} // namespace
