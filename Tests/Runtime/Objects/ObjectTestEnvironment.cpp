#include <gtest/gtest.h>

#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Runtime/Objects/ObjectTestClasses.h"

namespace
{
// The engine start's class steps, once for the test run: the registration list (with the test
// classes), numbering, the per-class callbacks.
class ObjectModelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        RegisterTestClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
    void TearDown() override { GetTypeRegistry().CallCleanupCallbacks(); }
};

testing::Environment* const s_ObjectModelEnvironment = testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
} // namespace
