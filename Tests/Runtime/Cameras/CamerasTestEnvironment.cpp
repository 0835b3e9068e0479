#include <gtest/gtest.h>

#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// The engine start's class steps, once for the test run.
class CamerasEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
    void TearDown() override { GetTypeRegistry().CallCleanupCallbacks(); }
};

testing::Environment* const s_CamerasEnvironment = testing::AddGlobalTestEnvironment(new CamerasEnvironment);
} // namespace
