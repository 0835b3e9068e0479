#include <gtest/gtest.h>

#include "Runtime/Vortan/VortanManager.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

using namespace BridgeTests;

// The behaviour base class is kept between components added: each change of the loaded assemblies
// must give the answer a search of the images gives then.
TEST(VortanManager, TheBehaviourBaseClassFollowsTheLoadedAssemblies)
{
    ScopedVortanManager manager;
    auto expectFresh = [&](const char* step)
    {
        SCOPED_TRACE(step);
        ScriptingClass* const expected = manager->FindClass("TavixEngine.dll", "TavixEngine", "VortanBehaviour");
        EXPECT_EQ(manager->FindBehaviourBaseClass(), expected);
        EXPECT_EQ(manager->FindBehaviourBaseClass(), expected);
        return expected;
    };

    EXPECT_EQ(expectFresh("nothing loaded"), nullptr);
    manager->GetAssemblyNames() = {"TavixEngine.dll"};
    manager->LoadAssemblies();
    EXPECT_NE(expectFresh("the engine assembly loaded"), nullptr);
    manager->GetAssemblyNames() = {"Missing.dll"};
    manager->LoadAssemblies();
    EXPECT_EQ(expectFresh("only a missing assembly"), nullptr);
    manager->GetAssemblyNames() = {"", "TavixEngine.dll"};
    manager->LoadAssemblies();
    EXPECT_NE(expectFresh("the engine assembly at another index"), nullptr);
}
