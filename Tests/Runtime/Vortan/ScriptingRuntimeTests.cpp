/*
 * Checks the start and shutdown of the script runtime and how a VortanManager turns assembly names
 * into images and classes. The runtime and the environment's manager are shared by the whole test
 * process, so the shutdown test must start the runtime again before it ends. Manager tests that
 * change the name list use a ScopedVortanManager, which occupies the manager slot while it lives.
 * For each load the names are set first and LoadAssemblies then fills the image table by position.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Serialization/Persistence/ScriptBridgeHooks.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

using namespace BridgeTests;

namespace
{
// The tests compare this function's address to see which entry a name resolves to.
int32_t ProbeAnswer()
{
    return 42;
}

// A binding group as the engine's bindings register theirs: before the runtime starts.
const InternalCallRegistrar s_ProbeRegistrar([] {
    // One name includes its parameter list and the other does not, so the start test can check
    // both ways of matching.
    ScriptingAddInternalCall("BridgeTests.Probe::Answer()", reinterpret_cast<ScriptingInternalCallFunction>(&ProbeAnswer));
    ScriptingAddInternalCall("BridgeTests.Probe::Any", reinterpret_cast<ScriptingInternalCallFunction>(&ProbeAnswer));
});

// Counts how often the log asks for a script stack trace; the callback leaves its output
// parameters untouched.
int g_StackTraceRequests = 0;
void CountingStackTrace(const core::string&, core::string&, core::string&, int, core::string&, int&, int, int)
{
    ++g_StackTraceRequests;
}
} // namespace

TEST(ScriptingRuntime, StartConfiguresTheRuntimeAndRegistersInternalCallsFirst)
{
    EXPECT_TRUE(VortanApiIsInitialized());
    EXPECT_STREQ(VortanApiDomainGetFriendlyName(ScriptingDomainGet()), "VORTAN Root Domain");
    EXPECT_EQ(VortanApiGetUnhandledExceptionPolicy(), 0);
    ASSERT_EQ(VortanApiGetCommandLineArgumentCount(), 1);
    EXPECT_STREQ(VortanApiGetCommandLineArgument(0), "");
    EXPECT_STREQ(VortanApiGetConfigDir(), "Data/Managed");
    EXPECT_STREQ(VortanApiGetDataDir(), "Data/Managed");
    const ScriptBridgeHooks* hooks = GetScriptBridgeHooks(); // persistence reaches scripts through them
    ASSERT_NE(hooks, nullptr);
    EXPECT_TRUE(hooks->sceneLoaded && hooks->sceneUnloaded && hooks->activeSceneChanged && hooks->attachThread && hooks->detachThread);
    EXPECT_EQ(VortanApiResolveInternalCall("BridgeTests.Probe::Answer()"),
              reinterpret_cast<VortanInternalCallFunction>(&ProbeAnswer));
    // A name added without its parameter list serves any stub text.
    EXPECT_EQ(VortanApiResolveInternalCall("BridgeTests.Probe::Any(int)"),
              reinterpret_cast<VortanInternalCallFunction>(&ProbeAnswer));
}

TEST(ScriptingRuntime, ShutdownDetachesTheLogAndStopsTheRuntime)
{
    // The mode is global, so it is saved here and put back once the last message has been logged.
    const int previousMode = GetStackTraceMode(kLogTypeLog);
    // In this mode a plain log message asks the callback for its trace, so each LogString shows
    // whether the callback is still connected.
    SetStackTraceMode(kLogTypeLog, kStackTraceScriptOnly);
    SetStackTraceCallback(&CountingStackTrace);
    g_StackTraceRequests = 0;
    {
        ConsoleCapture console;
        LogString("with the callback");
    }
    EXPECT_EQ(g_StackTraceRequests, 1);

    ShutdownScriptingRuntime();
    // Shutdown also leaves the calling thread without a script thread and persistence without its
    // hooks.
    EXPECT_FALSE(VortanApiIsInitialized());
    EXPECT_EQ(ScriptingThreadCurrent(), nullptr);
    EXPECT_EQ(GetScriptBridgeHooks(), nullptr);
    {
        ConsoleCapture console;
        LogString("after shutdown");
    }
    // The count stays at 1 although another message was logged. A callback left connected would
    // have made it 2 and would be running without a script runtime.
    EXPECT_EQ(g_StackTraceRequests, 1);
    SetStackTraceMode(kLogTypeLog, previousMode);

    // The launch's form brings it back for the remaining tests.
    EXPECT_TRUE(InitializeScriptRuntime("Data/Managed", "Data/Managed"));
    EXPECT_TRUE(VortanApiIsInitialized());
    EXPECT_NE(ScriptingThreadCurrent(), nullptr);
    EXPECT_NE(GetScriptBridgeHooks(), nullptr);
}

TEST(VortanManager, LoadOpensNamedAssembliesAndLeavesGapsNull)
{
    VortanManager& manager = TestManager();
    // The table has one entry for each name, including names that open nothing. Images therefore
    // keep the position of their name: the engine image stays at 2 although slot 1 is null.
    ASSERT_EQ(manager.GetAssemblyCount(), 4u);
    ASSERT_NE(manager.GetAssemblyImage(0), nullptr);
    EXPECT_STREQ(VortanApiImageGetName(manager.GetAssemblyImage(0)), "BridgeTests.dll");
    EXPECT_EQ(manager.GetAssemblyImage(1), nullptr); // empty name
    ASSERT_NE(manager.GetAssemblyImage(2), nullptr);
    EXPECT_STREQ(VortanApiImageGetName(manager.GetAssemblyImage(2)), "TavixEngine.dll");
    EXPECT_EQ(manager.GetAssemblyImage(3), nullptr); // no such assembly

    EXPECT_EQ(manager.GetAssemblyIndex(manager.GetAssemblyImage(0)), 0u);
    EXPECT_EQ(manager.GetAssemblyIndex(manager.GetAssemblyImage(2)), 2u);
    // An image outside the table gives 0xFFFFFFFF. The core library is such an image, since it is
    // not among the loaded names, and null does not match the empty slots.
    EXPECT_EQ(manager.GetAssemblyIndex(ScriptingGetCorlib()), 0xFFFFFFFFu);
    EXPECT_EQ(manager.GetAssemblyIndex(nullptr), 0xFFFFFFFFu);
}

TEST(VortanManager, LoadInvokesTheEngineCatcherOncePerLoad)
{
    ScopedVortanManager manager;
    manager->GetAssemblyNames() = {"TavixEngine.dll"};
    // The counter is static and has been raised by earlier loads, so the difference is checked and
    // not the value.
    const int before = Engine::UnhandledExceptionHandler::s_Calls;
    manager->LoadAssemblies();
    EXPECT_EQ(Engine::UnhandledExceptionHandler::s_Calls, before + 1);

    // Without the engine assembly the catcher is not found: nothing runs, nothing is logged.
    manager->GetAssemblyNames() = {"BridgeTests.dll"};
    // Loading again on the same manager replaces the assemblies, so the catcher from the first
    // load must not be called a second time.
    manager->LoadAssemblies();
    EXPECT_EQ(Engine::UnhandledExceptionHandler::s_Calls, before + 1);
}

TEST(VortanManager, FindClassMatchesAssemblyNames)
{
    struct Case
    {
        const char* assembly;
        const char* namespaze;
        const char* name;
        bool found;
    };
    // A name matches with or without its extension, but just one extension is dropped: a doubled
    // one finds nothing. Core library names are accepted in both forms too.
    const Case cases[] = {
        {"BridgeTests.dll", "BridgeTests", "Calculator", true},
        {"BridgeTests", "BridgeTests", "Calculator", true},       // extension dropped from the image name
        {"BridgeTests.dll.dll", "BridgeTests", "Calculator", false},
        {"Missing.dll", "BridgeTests", "Calculator", false},
        {"BridgeTests.dll", "BridgeTests", "NoSuchClass", false},
        {"mscorlib", "System", "String", true},
        {"mscorlib.dll", "System", "String", true},
        {"mscorlib.dll", "BridgeTests", "Calculator", false}, // only the core library is searched
        {"TavixEngine", "TavixEngine", "UnhandledExceptionHandler", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.assembly) + " " + c.namespaze + "." + c.name);
        // The table checks found or not found; the line after the loop also checks that the right
        // class comes back.
        EXPECT_EQ(TestManager().FindClass(c.assembly, c.namespaze, c.name) != nullptr, c.found);
    }
    EXPECT_EQ(TestManager().FindClass("BridgeTests", "BridgeTests", "Calculator"), Calculator::StaticClass());
}

TEST(VortanManager, EmptyNameListFindsOnlyTheCoreLibrary)
{
    ScopedVortanManager manager;
    // Loading with no names is allowed and gives an empty table.
    manager->LoadAssemblies();
    EXPECT_EQ(manager->GetAssemblyCount(), 0u);
    // An image opened by another manager is unknown to this one, even though both use the same
    // runtime.
    EXPECT_EQ(manager->GetAssemblyIndex(TestManager().GetAssemblyImage(0)), 0xFFFFFFFFu);
    EXPECT_EQ(manager->FindClass("BridgeTests.dll", "BridgeTests", "Calculator"), nullptr);
    // Core library classes are found without an entry in the image table.
    EXPECT_NE(manager->FindClass("mscorlib", "System", "Object"), nullptr);
}

TEST(VortanManager, ShorterNameListCutsTheImageTable)
{
    ScopedVortanManager manager;
    manager->GetAssemblyNames() = {"BridgeTests.dll", "TavixEngine.dll"};
    manager->LoadAssemblies();
    // The second load shrinks the table from two entries to one, and the engine image moves from
    // index 1 to index 0. An index is thus valid just until the next load.
    manager->GetAssemblyNames() = {"TavixEngine.dll"};
    manager->LoadAssemblies();
    ASSERT_EQ(manager->GetAssemblyCount(), 1u);
    EXPECT_STREQ(VortanApiImageGetName(manager->GetAssemblyImage(0)), "TavixEngine.dll");
}

TEST(VortanManager, SitsInManagerSlotFive)
{
    EXPECT_EQ(GetVortanManager(), &TestManager());
    EXPECT_EQ(GetScriptingManager(), &TestManager());
    {
        ScopedVortanManager manager;
        // The newer manager takes over the slot while it lives, and its destruction gives the slot
        // back to the environment's manager. Later tests depend on that.
        EXPECT_EQ(GetVortanManager(), &*manager);
    }
    EXPECT_EQ(GetVortanManager(), &TestManager());
}
