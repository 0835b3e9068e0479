#pragma once

#include <gtest/gtest.h>

#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"

// The engine start's class steps (registration, numbering, class callbacks), once for a test run.
// A suite that needs more derives: the base's SetUp first, its TearDown last.
class EngineClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
    void TearDown() override
    {
        // The classes' initialise callbacks filled the dispatch table; it must go before the heaps do.
        GetMessageDispatchTable().Clear();
        GetTypeRegistry().CallCleanupCallbacks();
    }
};
