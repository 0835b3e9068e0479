#include <gtest/gtest.h>

#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

namespace
{
// The engine start's class steps once for the run (registration, numbering, class callbacks such as
// the player settings' former field names) and the converting reader's conversions.
class PlayerEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
        RegisterDefaultConversions();
    }
    void TearDown() override { GetTypeRegistry().CallCleanupCallbacks(); }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new PlayerEnvironment);
} // namespace
