/*
 * Registers the native classes and initializes the type registry before the first test, so that
 * tests can create engine objects, and runs the cleanup callbacks after the last one.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// The engine start's class steps, once for the test run.
class MaterialsEnvironment : public testing::Environment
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

// Runs during static initialization, ahead of the tests. gtest takes ownership of the environment,
// so nothing here deletes it.
testing::Environment* const s_MaterialsEnvironment = testing::AddGlobalTestEnvironment(new MaterialsEnvironment);
} // namespace
