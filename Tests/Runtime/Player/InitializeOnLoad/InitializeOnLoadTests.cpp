/*
 * Lists script methods in a RuntimeInitializeOnLoadManager, fires the scene-load callbacks and
 * checks which methods ran, and on which side of the awake pass. An execution order holds an index
 * into the method list, the method entry an index into the class list, and the class entry its
 * assembly and namespace indices; an entry whose chain breaks is skipped. Types, script runtime
 * and game image are set up once by a global environment, while the manager and the call list are
 * fresh for each fixture test. The callbacks find the manager through its slot, so the fixture has
 * to publish it there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

// Script classes of a game image whose static methods record that they ran.
namespace InitializeOnLoadTests
{
// Ties three places together: the class registrations, the images the script manager opens and the
// assembly names in the fixture. The look-up works only while they agree.
constexpr const char* kImage = "InitTests.dll";
// Holds names in the order of the calls. LoadScene adds "awake" between its two callbacks, so a
// name's place relative to that entry tells whether it ran before or after.
std::vector<std::string> s_Calls;

class Starter : public System::Object
{
    VORTAN_CLASS(Starter, System::Object)

public:
    static void First() { s_Calls.push_back("First"); }
    static void Second() { s_Calls.push_back("Second"); }
    static void Fails()
    {
        // Recorded before the throw, so the list shows that the method was entered although it
        // ends in an exception.
        s_Calls.push_back("Fails");
        VortanThrow<System::InvalidOperationException>("start-up refused");
    }
    // Like Instance below, it records its name, so a call that should not have been made would
    // show up in s_Calls.
    static void TakesOne(int32_t) { s_Calls.push_back("TakesOne"); }
    void Instance() { s_Calls.push_back("Instance"); }
};

// Has no methods of its own, so looking up First on it succeeds only if the search goes on to the
// base class.
class DerivedStarter : public Starter
{
    VORTAN_CLASS(DerivedStarter, Starter)
};
} // namespace InitializeOnLoadTests

using namespace InitializeOnLoadTests;

VORTAN_CLASS_BEGIN(Starter, kImage, "Game.Boot", "Starter", kVortanTypeAttrPublic)
    VORTAN_METHOD(First, kVortanMethodAttrPublic);
    VORTAN_METHOD(Second, kVortanMethodAttrPublic);
    VORTAN_METHOD(Fails, kVortanMethodAttrPublic);
    // Registered like the others, so the look-up finds this method and Instance; what keeps them
    // from running is the argument or the target they need.
    VORTAN_METHOD(TakesOne, kVortanMethodAttrPublic);
    VORTAN_METHOD(Instance, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DerivedStarter, kImage, "Game.Boot", "DerivedStarter", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

namespace
{
// Belongs to the environment below, which creates it once the runtime has started and destroys it
// before the runtime stops.
VortanManager* g_Manager = nullptr;

// Classes registered and numbered (the manager's class callback registers its scene-load callbacks),
// the script runtime started and the test image opened.
class InitializeOnLoadEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The engine image carries the stack-trace utility that logged exceptions are read through.
        (void)DerivedStarter::StaticClass();
        // The steps build on each other: types are registered, then initialized, then their
        // callbacks run, and only then are the slots, the runtime and the first manager set up.
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
        InitManagerSlotTypes();
        const char* const arguments[] = {"", nullptr};
        ASSERT_TRUE(StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments));
        g_Manager = NewObject<VortanManager>();
        // The names must be filled in before OnAfterLoad, which opens the listed images.
        g_Manager->GetAssemblyNames() = {"TavixEngine.dll", kImage};
        g_Manager->OnAfterLoad(0);
    }
    void TearDown() override
    {
        // Undoes SetUp from the end: the manager goes while the runtime is still running, and the
        // types' cleanup callbacks come last.
        DestroyAndFreeObject(g_Manager);
        ShutdownScriptingRuntime();
        GetTypeRegistry().CallCleanupCallbacks();
    }
};

// Initialising this variable registers the environment before main runs the tests. GoogleTest
// takes ownership of the object, so nothing here deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new InitializeOnLoadEnvironment);

class InitializeOnLoad : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        m_Manager = NewObject<RuntimeInitializeOnLoadManager>();
        // Class entries refer to these names by position: 0 is the opened image, 1 an assembly
        // that is not loaded.
        m_Manager->m_AssemblyNames = {kImage, "Missing.dll"};
        m_Manager->m_NamespaceNames = {"Game.Boot"};
        AddClass(0, "Starter");        // class 0
        AddClass(0, "DerivedStarter"); // class 1
        AddClass(1, "Starter");        // class 2: its assembly is not loaded
        AddClass(0, "Nowhere");        // class 3
        SetManagerBySlot(kRuntimeInitializeOnLoadManagerSlot, m_Manager);
    }
    void TearDown() override { DestroyAndFreeObject(m_Manager); }

    // Class indices follow the order of the calls. The namespace index keeps its default, which
    // has to select "Game.Boot" for the look-up to succeed.
    void AddClass(int assembly, const char* name)
    {
        RuntimeInitializeClassInfo info;
        info.m_AssemblyNameIndex = assembly;
        info.m_ClassName = name;
        m_Manager->m_ClassInfos.push_back(info);
    }
    // Adds a method and answers its index.
    int AddMethod(int classIndex, const char* name)
    {
        RuntimeInitializeMethodInfo method;
        method.m_ClassIndex = classIndex;
        method.m_MethodName = name;
        m_Manager->m_ClassMethodInfos.push_back(method);
        // The new entry is the last one, so its index is the size less one. The execution orders
        // hold these indices, not class or order numbers.
        return static_cast<int>(m_Manager->m_ClassMethodInfos.size()) - 1;
    }
    // A scene load as the loader reports it.
    static void LoadScene(int loadingMode)
    {
        EngineCallbackTable& table = EngineCallbackTable::Instance();
        table.sceneObjectsReadyCallbacks().Invoke(1, static_cast<void*>(nullptr), loadingMode);
        // Marks the moment between the two callbacks at which a real load would wake the scene's
        // objects.
        s_Calls.push_back("awake");
        table.sceneLoadCompleteCallbacks().Invoke(1, static_cast<void*>(nullptr), loadingMode);
    }

    RuntimeInitializeOnLoadManager* m_Manager = nullptr;
};
} // namespace

TEST_F(InitializeOnLoad, FirstSceneRunsEngineThenGameMethodsAroundTheAwakePass)
{
    const int first = AddMethod(0, "First");
    const int second = AddMethod(0, "Second");
    const int inherited = AddMethod(1, "First"); // defined only in the base class
    // Before the awake pass the Tavix list runs ahead of the plain one, and each list is played
    // entry by entry with repeats kept. That gives Second, then First and Second; after the pass
    // the Tavix list is empty and the inherited First follows.
    AssignInts(m_Manager->m_BeforeTavixMethodExecutionOrders, {second});
    AssignInts(m_Manager->m_BeforeMethodExecutionOrders, {first, second}); // second runs twice
    AssignInts(m_Manager->m_AfterTavixMethodExecutionOrders, {});
    AssignInts(m_Manager->m_AfterMethodExecutionOrders, {inherited});
    LoadScene(RuntimeInitializeOnLoadManager::kLoadingModeFirstScene);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Second", "First", "Second", "awake", "First"}));
}

TEST_F(InitializeOnLoad, ScriptRequestedLoadsRunNothing)
{
    AssignInts(m_Manager->m_BeforeMethodExecutionOrders, {AddMethod(0, "First")});
    for (int mode : {0, 1, 3})
        LoadScene(mode);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"awake", "awake", "awake"}));
    s_Calls.clear();
    // The same list now runs its method, so the silence under modes 0, 1 and 3 came from the mode
    // and not from an entry that cannot be resolved.
    LoadScene(RuntimeInitializeOnLoadManager::kLoadingModeInitialize);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"First", "awake"}));
}

TEST_F(InitializeOnLoad, UnresolvableEntriesAreSkippedAndExceptionsLogged)
{
    const int first = AddMethod(0, "First");
    const int second = AddMethod(0, "Second");
    // Of the eleven entries three are entered: First, Fails and Second. Second stands last to show
    // that none of the entries ahead of it ends the pass.
    AssignInts(m_Manager->m_BeforeMethodExecutionOrders,
               {AddMethod(2, "First"),    // assembly not loaded
                AddMethod(3, "First"),    // class missing
                AddMethod(0, "Missing"),  // method missing
                first,
                AddMethod(0, "Fails"),    // throws: logged, the next entry still runs
                AddMethod(0, "TakesOne"), // needs an argument: not run
                AddMethod(0, "Instance"), // needs a target: not run
                AddMethod(99, "First"),   // class index outside the list
                -1, 1000,                 // method indices outside the list
                second});
    // These two become classes 4 and 5, behind the fixture's four. With two assemblies 5 is past
    // the end, and -2 is below the start of the namespace list.
    m_Manager->m_ClassInfos.push_back(RuntimeInitializeClassInfo{5, 0, "Starter"}); // assembly index outside
    m_Manager->m_ClassInfos.push_back(RuntimeInitializeClassInfo{0, -2, "Starter"}); // namespace index outside
    AssignInts(m_Manager->m_AfterMethodExecutionOrders,
               {AddMethod(static_cast<int>(m_Manager->m_ClassInfos.size()) - 2, "First"),
                AddMethod(static_cast<int>(m_Manager->m_ClassInfos.size()) - 1, "First"), second});
    LogCapture log;
    LoadScene(RuntimeInitializeOnLoadManager::kLoadingModeFirstScene);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"First", "Fails", "Second", "awake", "Second"}));
    EXPECT_EQ(log.CountContaining("start-up refused"), 1u);
}

TEST_F(InitializeOnLoad, EmptyListsDoNothing)
{
    LoadScene(RuntimeInitializeOnLoadManager::kLoadingModeFirstScene);
    EXPECT_EQ(s_Calls, std::vector<std::string>{"awake"});
    // The callbacks stay registered when the slot is empty, so they have to cope with finding no
    // manager.
    SetManagerBySlot(kRuntimeInitializeOnLoadManagerSlot, nullptr);
    LoadScene(RuntimeInitializeOnLoadManager::kLoadingModeFirstScene); // no manager: nothing either
}

TEST_F(InitializeOnLoad, StoredFormRoundTripsThroughEveryBackend)
{
    const int first = AddMethod(0, "First");
    // The changed values, a negative order number among them, let the round trip show a field that
    // a backend loses or alters.
    m_Manager->m_ClassInfos[1].m_IsTavixClass = true;
    m_Manager->m_ClassInfos[0].m_NumOfMethods = 1;
    m_Manager->m_ClassMethodInfos[static_cast<size_t>(first)].m_OrderNumber = -7;
    AssignInts(m_Manager->m_BeforeTavixMethodExecutionOrders, {first});
    AssignInts(m_Manager->m_AfterMethodExecutionOrders, {first, first});
    ExpectRoundTripsThroughEveryBackend(*m_Manager);

    // One ClassInfo: int, int, string (padded), int, int, one byte and three of padding.
    RuntimeInitializeOnLoadManager* single = NewObject<RuntimeInitializeOnLoadManager>();
    single->m_ClassInfos.push_back(RuntimeInitializeClassInfo{1, 2, "Abcde", 3, 4, true});
    const std::vector<uint8_t> bytes = StreamBytesOf(*single);
    // The entry takes 32 bytes, with "Abcde" as a four-byte length and five characters padded to
    // eight. Around it stand eight four-byte counts: its own list's and those of the seven empty
    // lists, four of them execution orders. The total is 64.
    EXPECT_EQ(bytes.size(), 4u + 4u + 4u + (4u + 4u + 4u + 8u + 4u + 4u + 4u) + 4u + 4u * 4u);
    DestroyAndFreeObject(single);
}

// The clock values scripts read resolve by name once the runtime has started.
TEST(TimeBindings, ScriptsReadTheTimeManagersClocks)
{
    TimeManager* time = NewObject<TimeManager>();
    SetManagerBySlot(kTimeManagerSlot, time);
    // 12.5 has an exact float form, so the value can be compared for equality after the getter
    // narrows it.
    time->SetFrameTime(12.5);
    time->SetFrameCount(9);
    using FloatGetter = float (*)();
    using IntGetter = int32_t (*)();
    // The look-up goes by name alone and checks no signature, so the cast has to state the
    // getter's real return type.
    const auto getTime = reinterpret_cast<FloatGetter>(VortanApiResolveInternalCall("TavixEngine.Time::get_time()"));
    const auto getFrames = reinterpret_cast<IntGetter>(VortanApiResolveInternalCall("TavixEngine.Time::get_frameCount()"));
    ASSERT_NE(getTime, nullptr);
    ASSERT_NE(getFrames, nullptr);
    EXPECT_EQ(getTime(), 12.5f);
    EXPECT_EQ(getFrames(), 9);
    // These getters are only looked up, not called; the test asks that the names are bound.
    for (const char* name : {"get_timeSinceLevelLoad", "get_deltaTime", "get_unscaledTime", "get_unscaledDeltaTime",
                             "get_realtimeSinceStartup"})
        EXPECT_NE(VortanApiResolveInternalCall((std::string("TavixEngine.Time::") + name + "()").c_str()), nullptr) << name;
    // The slot is not reset by hand: destroying the manager has to be enough for the getter, still
    // callable, to find none.
    DestroyAndFreeObject(time);
    EXPECT_EQ(getTime(), 0.0f); // no time manager: 0
}
