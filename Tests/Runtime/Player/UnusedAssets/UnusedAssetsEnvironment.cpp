#include <gtest/gtest.h>

#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// A suite of its own: a collection frees every object nothing reaches, so it must not share a
// process with tests that keep objects in plain pointers.
class UnusedAssetsEnvironment : public testing::Environment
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

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new UnusedAssetsEnvironment);
} // namespace
