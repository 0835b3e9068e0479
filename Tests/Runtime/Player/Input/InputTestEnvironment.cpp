#include <gtest/gtest.h>

#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

namespace
{
// The engine start's class steps and the screen manager, once for the test run.
class InputEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
        InitScreenManager();
    }
    void TearDown() override
    {
        CleanupScreenManager();
        GetTypeRegistry().CallCleanupCallbacks();
    }
};

testing::Environment* const s_InputEnvironment = testing::AddGlobalTestEnvironment(new InputEnvironment);
} // namespace
