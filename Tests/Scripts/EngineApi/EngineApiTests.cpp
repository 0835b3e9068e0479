/*
 * Checks the seam between the engine and its script runtime: the tables of classes and methods the
 * engine looks up by name, the log lines produced by script calls and raised exceptions, and
 * attribute values read back from registered metadata. A global environment starts the runtime
 * with the engine image before the first test, and a small script class registered here gives the
 * tests something to invoke and inspect. The log is process-wide, so a test opens its capture just
 * before the calls whose lines it counts. The table test rebuilds the lookups and compares them
 * with the image's own class list, so the expectation does not depend on the lookup code it
 * checks.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/ScriptingThreadAttach.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
// Names the one image the tests need; the base class does the loading. Gtest runs SetUp before the
// first test, so the class caches and wrappers used below find a started runtime.
class EngineApiEnvironment : public ScriptEngineEnvironment
{
public:
    EngineApiEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll"}) {}
    void SetUp() override
    {
        ScriptEngineEnvironment::SetUp();
    }
};
// Gtest takes ownership of the environment, so nothing here deletes it. The variable exists to
// make the call run during static initialisation, because an environment must be added before the
// tests start.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineApiEnvironment);

// A script method that logs a warning, so the log asks for the script stack of the call.
class Logger : public System::Object
{
    VORTAN_CLASS(Logger, System::Object)
public:
    // Static, so the runtime can invoke it with a null instance and no arguments.
    static void WarnFromScript() { LogString("from a script"); }
    // Its value is not read by the tests; the field is there to carry the two attributes
    // registered below.
    float m_Pace = 0.0f;
};
} // namespace

// Makes the C++ class visible to the runtime as Game.Logger. The names given here are what the
// tests look up as text and what the script stack prints.
VORTAN_CLASS_BEGIN(Logger, "EngineApiTests.dll", "Game", "Logger", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::DefaultExecutionOrder, -50);
    // The attribute given with the field comes first and the one added on the next line second.
    // The attribute test reads them by index 0 and 1, so swapping or inserting attributes changes
    // what it finds.
    VORTAN_FIELD(m_Pace, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(m_Pace, TavixEngine::Serialization::FormerlySerializedAsAttribute, "m_Speed");
    VORTAN_METHOD(WarnFromScript, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

TEST(EngineApi, TheUtilityMethodsTheBridgeLooksUpExist)
{
    // Classes are compared by address: the lookup by name must give the very class object that the
    // C++ type uses. Methods have no such counterpart here, so they are checked for being found.
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_EQ(core.object, TavixEngine::Object::StaticClass());
    EXPECT_NE(core.stackTraceUtilityExtractStackTrace, nullptr);
    EXPECT_NE(core.stackTraceUtilityPostprocessStacktrace, nullptr);
    EXPECT_NE(core.stackTraceUtilityExtractStringFromExceptionInternal, nullptr);
    EXPECT_NE(core.stackTraceUtilitySetProjectFolder, nullptr);
    EXPECT_NE(core.unhandledExceptionHandlerRegisterUECatcher, nullptr);
    EXPECT_EQ(core.serializeField, TavixEngine::SerializeField::StaticClass());
    EXPECT_EQ(core.serializePrivateVariables, TavixEngine::SerializePrivateVariables::StaticClass());
    EXPECT_EQ(core.formerlySerializedAsAttribute, TavixEngine::Serialization::FormerlySerializedAsAttribute::StaticClass());
    EXPECT_EQ(core.defaultExecutionOrder, TavixEngine::DefaultExecutionOrder::StaticClass());
}

TEST(EngineApi, ALogFromScriptCodeCarriesTheScriptStack)
{
    // The stack trace mode is global to the process, so the old one is kept and put back right
    // after the call. Restoring it before the assertions matters, since a failed ASSERT leaves the
    // test at once.
    const int previousMode = GetStackTraceMode(kLogTypeLog);
    SetStackTraceMode(kLogTypeLog, kStackTraceScriptOnly);
    LogCapture log;
    System::Exception* exception = nullptr;
    // Goes through the runtime and not through a plain C++ call, so that there is a script frame
    // for the log to report. An exception raised by the method comes back through the last
    // argument.
    VortanApiRuntimeInvoke(VortanApiClassGetMethodFromName(Logger::StaticClass(), "WarnFromScript", 0), nullptr,
                           nullptr, &exception);
    SetStackTraceMode(kLogTypeLog, previousMode);
    ASSERT_EQ(exception, nullptr);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    // The frame is built from the registered names: namespace Game, class Logger and the method
    // give "Game.Logger:WarnFromScript()".
    EXPECT_NE(entries[0].stackTrace.find("Game.Logger:WarnFromScript()"), std::string::npos) << entries[0].stackTrace;
    EXPECT_EQ(entries[0].stackTrace.find("StackTraceUtility"), std::string::npos) << "the utility's own frames are cut";
}

TEST(EngineApi, CaughtAndUnhandledExceptionsReachTheLog)
{
    LogCapture log;
    System::Exception* argument = VortanNewException<System::ArgumentException>("speed must be positive");
    ScriptingLogException(argument, 0, nullptr);
    // With an empty message there is no text after the type to search for, so the check below
    // looks for the type name alone.
    ScriptingLogException(VortanNewException<System::InvalidOperationException>(""), 0, nullptr);
    // The catcher the manager's load registered logs through the engine's internal call; off the
    // main thread the process goes on.
    std::thread worker([] {
        // The thread has to be attached before it allocates a managed exception, and the scope
        // keeps it attached until the handler has returned.
        ScriptingThreadAttachScope attached;
        if (attached.IsAttached())
            VortanApiUnhandledException(VortanNewException<System::ArgumentException>("nobody caught this"));
    });
    // Joining first ensures the worker's line is in the log before the counts are taken.
    worker.join();
    // Two of the three exceptions share a type, so the message text is part of the search; each
    // then matches its own entry and a count of 1 also rules out double logging.
    EXPECT_EQ(log.CountContaining("System.ArgumentException: speed must be positive", kLogTypeException), 1u);
    EXPECT_EQ(log.CountContaining("System.InvalidOperationException", kLogTypeException), 1u);
    EXPECT_EQ(log.CountContaining("System.ArgumentException: nobody caught this", kLogTypeException), 1u);
}

namespace
{
// The death test can see only the child's standard error, so this callback copies log messages
// there. The "logged: " prefix is part of the expected pattern, which proves the text came through
// the log and not from some other print.
void LogToStandardError(const core::string& message, const core::string&, int, bool)
{
    std::fprintf(stderr, "logged: %s\n", message.c_str());
}
} // namespace

TEST(EngineApiDeathTest, AnUnhandledExceptionOnTheMainThreadStopsTheProcessAbnormallyAfterItIsLogged)
{
    // A fresh process runs the whole set-up again (the script manager loaded, the catcher registered).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process. If the handler returned, the child would print its last
    // line and exit with 0, and WIFSIGNALED is false for a normal exit, so the test would fail.
    // Passing takes both a death by signal and the logged line.
    EXPECT_EXIT(
        {
            EngineCallbackTable::Instance().logMessageCallbacks().Register(&LogToStandardError, nullptr, nullptr);
            VortanApiUnhandledException(VortanNewException<System::ArgumentException>("nobody caught this"));
            std::fprintf(stderr, "the process went on\n");
            std::exit(0);
        },
        [](int status) { return WIFSIGNALED(status); }, "logged: System.ArgumentException: nobody caught this");
}

TEST(EngineApi, AttributeValuesAreReadFromTheClassAndItsFields)
{
    const ScriptingAttributeArgument* arguments = nullptr;
    int count = 0;
    // The call returns the attribute's class and fills in the arguments and their count. Class and
    // count are asserted, since reading arguments[0] after a failed lookup would follow a null or
    // stale pointer.
    ASSERT_EQ(ScriptingClassGetAttribute(Logger::StaticClass(), 0, &arguments, &count), GetCoreScriptingClasses().defaultExecutionOrder);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(arguments[0].integer, -50);

    ScriptingField* pace = ScriptingClassGetFieldByName(Logger::StaticClass(), "m_Pace");
    EXPECT_EQ(ScriptingFieldGetAttribute(pace, 0, &arguments, &count), GetCoreScriptingClasses().serializeField);
    // The same two variables receive this answer, so the values from the class attribute must have
    // been read before this point.
    ASSERT_EQ(ScriptingFieldGetAttribute(pace, 1, &arguments, &count), GetCoreScriptingClasses().formerlySerializedAsAttribute);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(arguments[0].string, "m_Speed");
}

namespace
{
// One row of any of the six class tables, flattened so that a single loop can check classes and
// methods alike. The names are borrowed pointers, not copies.
struct CacheEntry
{
    // The pointer the record held when the row was built, null if the lookup found nothing. It is
    // void because a row may stand for a class or a method.
    const void* member;
    const char* namespaze;
    const char* className;
    const char* methodName; // null for a class entry
    // A missing required entry must be reported in the log; a missing optional one must stay
    // silent.
    bool required;
};

// Expects variables called record and entries where it is expanded. The lookup argument is turned
// into text and compared, so the token Required gives true and any other token gives false.
#define ENGINE_API_CLASS_ENTRY(member, namespaze, name, lookup) \
    entries.push_back({record.member, namespaze, name, nullptr, std::string_view(#lookup) == "Required"});
#define ENGINE_API_METHOD_ENTRY(member, namespaze, className, name, lookup) \
    entries.push_back({record.member, namespaze, className, name, std::string_view(#lookup) == "Required"});

// Expands each table once against its own record. The rows are a snapshot: they copy the pointers
// held at the time of the call, so the function has to be called again after a rebuild to see the
// new ones.
std::vector<CacheEntry> AllCacheEntries()
{
    std::vector<CacheEntry> entries;
    {
        // The braces give each table its own variable named record, the name the two macros rely
        // on.
        const CoreScriptingClasses& record = GetCoreScriptingClasses();
        TAVIX_CORE_SCRIPTING_CLASSES(ENGINE_API_CLASS_ENTRY, ENGINE_API_METHOD_ENTRY)
    }
    {
        const AnimationScriptingClasses& record = GetAnimationScriptingClasses();
        TAVIX_ANIMATION_SCRIPTING_CLASSES(ENGINE_API_CLASS_ENTRY, ENGINE_API_METHOD_ENTRY)
    }
    {
        const PhysicsScriptingClasses& record = GetPhysicsScriptingClasses();
        TAVIX_PHYSICS_SCRIPTING_CLASSES(ENGINE_API_CLASS_ENTRY, ENGINE_API_METHOD_ENTRY)
    }
    {
        const Physics2DScriptingClasses& record = GetPhysics2DScriptingClasses();
        TAVIX_PHYSICS2D_SCRIPTING_CLASSES(ENGINE_API_CLASS_ENTRY, ENGINE_API_METHOD_ENTRY)
    }
    {
        const AudioScriptingClasses& record = GetAudioScriptingClasses();
        TAVIX_AUDIO_SCRIPTING_CLASSES(ENGINE_API_CLASS_ENTRY, ENGINE_API_METHOD_ENTRY)
    }
    {
        const IMGUIScriptingClasses& record = GetIMGUIScriptingClasses();
        TAVIX_IMGUI_SCRIPTING_CLASSES(ENGINE_API_CLASS_ENTRY, ENGINE_API_METHOD_ENTRY)
    }
    return entries;
}
#undef ENGINE_API_CLASS_ENTRY
#undef ENGINE_API_METHOD_ENTRY

// Whether the engine image registers the entry, read from the image's own class list.
bool ImageHas(VortanImage* image, const CacheEntry& entry)
{
    for (VortanClass* klass : image->classes)
    {
        if (std::string_view(klass->name) != entry.className || std::string_view(klass->namespaze) != entry.namespaze)
            continue;
        // The first class with this name and namespace decides, even if it lacks the method. A row
        // holds no parameter count, so -1 is passed in place of one.
        return entry.methodName == nullptr || VortanApiClassGetMethodFromName(klass, entry.methodName, -1) != nullptr;
    }
    return false;
}
} // namespace

// The start-up log names exactly the required entries the engine image lacks, once each, and every
// entry the image has is found.
TEST(EngineApi, TheClassCachesFindWhatTheImageHasAndReportOnlyMissingRequiredEntries)
{
    VortanImage* image = VortanFindImage("TavixEngine.dll");
    ASSERT_NE(image, nullptr);
    AllCacheEntries(); // every record built and registered for rebuilding
    // Opened after the first build, so that lines logged by that build are not counted along with
    // those of the rebuild.
    LogCapture log;
    RebuildScriptingClassCaches();
    std::map<std::string, size_t> expectedLines; // a method two records need is reported by each
    for (const CacheEntry& entry : AllCacheEntries())
    {
        const bool inImage = ImageHas(image, entry);
        const std::string name = std::string(entry.namespaze) + "." + entry.className;
        // Checked in both directions and for optional entries too: a present entry must be found,
        // and an absent one must be left null and not keep an old pointer.
        EXPECT_EQ(entry.member != nullptr, inImage) << name << " " << (entry.methodName ? entry.methodName : "");
        if (inImage || !entry.required)
            continue;
        // For a class TavixEngine.Object the line would be "Unable to find type
        // [TavixEngine.dll]TavixEngine.Object"; a method puts its own name before the image.
        ++expectedLines[entry.methodName == nullptr
                            ? "Unable to find type [TavixEngine.dll]" + name
                            : std::string("Unable to find method ") + entry.methodName + " in [TavixEngine.dll]" + name];
    }
    std::map<std::string, size_t> loggedLines;
    for (const LogCapture::Entry& logged : log.Entries())
    {
        EXPECT_EQ(logged.logType, kLogTypeError) << logged.message;
        ++loggedLines[logged.message];
    }
    // Comparing the maps compares texts and counts together, so a missing line, an extra line and
    // a line logged once too often all fail.
    EXPECT_EQ(loggedLines, expectedLines);
    // Entries of every kind the image has: a class, a value type, an interface, a method.
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_EQ(core.object, TavixEngine::Object::StaticClass());
    EXPECT_NE(core.keyframe, nullptr);
    EXPECT_NE(core.iSerializationCallbackReceiver, nullptr);
    EXPECT_NE(core.setupCoroutineInvokeMoveNext, nullptr);
}
