#pragma once

#include <gtest/gtest.h>

#include "Runtime/Player/Startup/ClassRegistrationList.h"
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
        RegisterTestClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
    // A suite's own engine classes, registered beside the native ones before they are numbered.
    virtual void RegisterTestClasses() {}

    void TearDown() override
    {
        // The classes' initialise callbacks filled the dispatch table; it must go before the heaps do.
        GetMessageDispatchTable().Clear();
        GetTypeRegistry().CallCleanupCallbacks();
    }
};
