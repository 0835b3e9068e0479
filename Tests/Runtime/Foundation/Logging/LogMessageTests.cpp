/*
 * Checks the path of a message from LogMessage to its two receivers, the log callbacks and the
 * console. The mode flags decide the log type and the console level, and the stack trace mode of
 * that type decides whether a provider is asked for a trace and which text form is printed. Most
 * tests log one message and compare what the fixture recorded. The later ones register further
 * callbacks in the same list to check nested dispatch, dispatch on a second thread and callbacks
 * without user data.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Tests/Runtime/Foundation/Logging/LoggingFixture.h"

namespace
{
using LogMessageTest = LoggingFixture;

// One row of the table below: the flags passed in, the type the callbacks must receive and the
// level the console line must have.
struct ModeCase
{
    int modeFlags;
    int logType;
    int consoleLevel;
};

// Type and level are checked separately because neither follows from the other: 0x1000 is a
// warning printed at the error level, and 0x0 is a plain log printed at the error level.
TEST_F(LogMessageTest, ModeFlagsGiveLogTypeAndConsoleLevel)
{
    const ModeCase cases[] = {
        {0x1, kLogTypeError, kConsoleLevelError},
        {0x11, kLogTypeError, kConsoleLevelError},
        {0x8011, kLogTypeError, kConsoleLevelError},
        {0x40001, kLogTypeError, kConsoleLevelError},
        {0x804, kLogTypeError, kConsoleLevelLog},           // an error printed at the log level
        {0x20001, kLogTypeException, kConsoleLevelError},   // the exception bit is tested first
        {0x20104, kLogTypeException, kConsoleLevelLog},     // managed exceptions
        {0x100 | 0x4000, kLogTypeError, kConsoleLevelError},
        {0x2, kLogTypeAssert, kConsoleLevelAssert},
        {0x200000 | 0x4000, kLogTypeAssert, kConsoleLevelAssert},
        {0x200, kLogTypeWarning, kConsoleLevelWarning},
        {0x80, kLogTypeWarning, kConsoleLevelWarning},
        {0x1000, kLogTypeWarning, kConsoleLevelError},
        {0x4, kLogTypeLog, kConsoleLevelLog},
        {0x400 | 0x4000, kLogTypeLog, kConsoleLevelLog},
        {0x0, kLogTypeLog, kConsoleLevelError},
    };
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "modeFlags 0x" << std::hex << c.modeFlags);
        // Drops the records of the previous row, since the checks below expect exactly one
        // callback and one console line.
        Clear();
        LogMessage("text", 0, "", 1, c.modeFlags, 0, 0, 0);
        const std::vector<Callback> callbacks = Callbacks();
        ASSERT_EQ(callbacks.size(), 1u);
        EXPECT_EQ(callbacks[0].logType, c.logType);
        EXPECT_EQ(callbacks[0].message, "text");
        EXPECT_TRUE(callbacks[0].isMainThread);
        EXPECT_EQ(OnlyConsoleLine().level, c.consoleLevel);
    }
}

TEST_F(LogMessageTest, ConsoleFormsAreExact)
{
    // In the long form error number 5 puts "Error: 5 " before the file name, while 0 puts nothing
    // there. The plain log prints just its text and a line feed.
    struct FormCase
    {
        const char* name;
        int errorNumber;
        int modeFlags;
        const char* expected;
    };
    // Without a provider the error's trace is empty but present, so the text gains a line feed.
    const FormCase cases[] = {
        {"error, empty trace, line 42", 0, kLogModeError, "boom\n \n(Filename:  Line: 42)\n\n"},
        {"error number 5", 5, kLogModeError, "boom\n \n(Error: 5 Filename:  Line: 42)\n\n"},
        {"plain log", 0, kLogModeLog, "boom\n"},
        {"plain log ignores the error number", 5, kLogModeLog, "boom\n"},
    };
    for (const FormCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Clear();
        LogMessage("boom", c.errorNumber, "", 42, c.modeFlags, 0, 0, 0);
        EXPECT_EQ(OnlyConsoleLine().text, c.expected);
    }
}

TEST_F(LogMessageTest, WarningUsesLongFormEvenWithoutStackTraces)
{
    // An error in this mode falls back to the short form, but a warning keeps its file and line.
    SetStackTraceMode(kLogTypeWarning, kStackTraceNone);
    LogMessage("careful", 0, "File.cpp", 7, kLogModeWarning, 0, 0, 0);
    EXPECT_EQ(OnlyConsoleLine().text, "careful\n \n(Filename: File.cpp Line: 7)\n\n");
}

TEST_F(LogMessageTest, EngineCallSitesNameTheirSourceFileFromTheRoot)
{
    SetStackTraceMode(kLogTypeWarning, kStackTraceNone);
    // Has to stand directly above the call whose line number it predicts.
    const int line = __LINE__ + 1;
    WarningString("careful");
    EXPECT_EQ(OnlyConsoleLine().text, "careful\n \n(Filename: Tests/Runtime/Foundation/Logging/LogMessageTests.cpp Line: " +
                                          std::to_string(line) + ")\n\n");
    // A bare file name comes back unchanged and null becomes an empty text, so the result can be
    // printed in both cases.
    EXPECT_STREQ(EngineSourcePath("Script.cs"), "Script.cs");
    EXPECT_STREQ(EngineSourcePath(nullptr), "");
}

TEST_F(LogMessageTest, ShortFormWhenTypeHasNoStackTraceMode)
{
    SetStackTraceMode(kLogTypeError, kStackTraceNone);
    LogMessage("plain error", 3, "File.cpp", 7, kLogModeError, 0, 0, 0);
    EXPECT_EQ(OnlyConsoleLine().text, "plain error\n");
}

TEST_F(LogMessageTest, RecordWithoutStackTraceKeepsLongFormOnOneLine)
{
    // Dispatching a record directly collects no trace. A null trace differs from an empty one:
    // null keeps the location on the message's line and ends with one line feed, while empty gives
    // the form with "\n \n" before the location.
    LogMessageRecord record;
    record.message = "one line";
    record.stackTrace = nullptr;
    record.file = "Script.cs";
    record.line = 12;
    record.modeFlags = kLogModeError;
    DispatchLogMessage(record);
    EXPECT_EQ(OnlyConsoleLine().text, "one line (Filename: Script.cs Line: 12)\n");
}

TEST_F(LogMessageTest, NullTextsAreLoggedAsEmpty)
{
    LogMessage(nullptr, 0, nullptr, 3, kLogModeError, 0, 0, 0);
    // The leading line feed is the one that follows the message, which is empty here.
    EXPECT_EQ(OnlyConsoleLine().text, "\n \n(Filename:  Line: 3)\n\n");
}

TEST_F(LogMessageTest, FullModeReportsUnsupportedStackTrace)
{
    // Full mode gives even a plain log the long form, with a fixed text where the trace would be.
    SetStackTraceModeForAllTypes(kStackTraceFull);
    LogMessage("deep", 0, "", 1, kLogModeLog, 0, 0, 0);
    const std::vector<Callback> callbacks = Callbacks();
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0].strippedStackTrace, "Stacktrace is not supported on this platform.");
    EXPECT_EQ(OnlyConsoleLine().text, "deep\nStacktrace is not supported on this platform. \n(Filename:  Line: 1)\n\n");
}

// Holds the number of provider calls and the arguments of the latest one. It is kept in a global
// because the provider is a plain function that receives no user data.
struct ProviderCall
{
    int calls = 0;
    std::string message;
    std::string file;
    int line = 0;
    int modeFlags = 0;
    int instanceID = 0;
    int errorNumber = 0;
};
ProviderCall g_ProviderCall;

void RecordingProvider(const core::string& message, core::string& stripped, core::string& full, int errorNumber,
                       core::string& file, int& line, int modeFlags, int instanceID)
{
    // The arguments are copied before the assignments below, because file and line go both ways:
    // they arrive with the caller's place and leave with the provider's.
    ++g_ProviderCall.calls;
    g_ProviderCall.message = core::ToStd(message);
    g_ProviderCall.file = core::ToStd(file);
    g_ProviderCall.line = line;
    g_ProviderCall.modeFlags = modeFlags;
    g_ProviderCall.instanceID = instanceID;
    g_ProviderCall.errorNumber = errorNumber;
    stripped = "Game.Update ()";
    full = "Game.Update () (at Game.cs:9)";
    file = "Game.cs";
    line = 9;
}

class StackTraceProviderTest : public LoggingFixture
{
protected:
    void SetUp() override
    {
        LoggingFixture::SetUp();
        // The global keeps its values from one test to the next, so it is reset here.
        g_ProviderCall = ProviderCall();
        // No TearDown is needed for this, as the base fixture sets the provider back to null.
        SetStackTraceCallback(&RecordingProvider);
    }
};

TEST_F(StackTraceProviderTest, ScriptOnlyModeAsksProviderAndUsesItsFileAndLine)
{
    // The provider must see the caller's file, line and instance, although the printed result
    // carries the file and line it answers with.
    LogMessage("failed", 0, "Engine.cpp", 100, kLogModeError, 77, 0, 0);
    EXPECT_EQ(g_ProviderCall.calls, 1);
    EXPECT_EQ(g_ProviderCall.message, "failed");
    EXPECT_EQ(g_ProviderCall.file, "Engine.cpp");
    EXPECT_EQ(g_ProviderCall.line, 100);
    EXPECT_EQ(g_ProviderCall.modeFlags, kLogModeError);
    EXPECT_EQ(g_ProviderCall.instanceID, 77);

    // The two traces part ways here: callbacks receive the stripped one, the console prints the
    // full one.
    const std::vector<Callback> callbacks = Callbacks();
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0].strippedStackTrace, "Game.Update ()");
    EXPECT_EQ(OnlyConsoleLine().text, "failed\nGame.Update () (at Game.cs:9) \n(Filename: Game.cs Line: 9)\n\n");
}

TEST_F(StackTraceProviderTest, ProviderIsSkippedWhenNoTraceIsWanted)
{
    // Three separate reasons to leave the provider alone: a flag that refuses the trace, a plain
    // log in its default mode, and full mode, which does not use the provider.
    LogMessage("no trace", 0, "", 1, kLogModeError | kLogModeNoStackTrace, 0, 0, 0);
    LogMessage("plain log", 0, "", 1, kLogModeLog, 0, 0, 0);
    SetStackTraceMode(kLogTypeWarning, kStackTraceFull);
    LogMessage("full mode", 0, "", 1, kLogModeWarning, 0, 0, 0);
    EXPECT_EQ(g_ProviderCall.calls, 0);
    EXPECT_EQ(Console().size(), 3u);
}

TEST_F(StackTraceProviderTest, CallerRecordDoesNotKeepProviderTexts)
{
    LogMessageRecord record;
    record.message = "kept";
    record.file = "Caller.cpp";
    record.line = 5;
    record.modeFlags = kLogModeError;
    // The provider fills in its own file and traces during this call, yet the caller's record must
    // come back as it was. The call count at the end proves that the provider did run.
    LogMessageWithStackTrace(record);
    EXPECT_STREQ(record.file, "Caller.cpp");
    EXPECT_STREQ(record.stackTrace, "");
    EXPECT_STREQ(record.strippedStackTrace, "");
    EXPECT_EQ(g_ProviderCall.calls, 1);
}

TEST_F(LogMessageTest, StackTraceModesAreBoundsChecked)
{
    // The last valid index is accepted without a message; the count itself and -1 are the nearest
    // indexes outside the range.
    SetStackTraceMode(kStackTraceModeEntryCount - 1, kStackTraceFull);
    EXPECT_EQ(GetStackTraceMode(kStackTraceModeEntryCount - 1), kStackTraceFull);
    EXPECT_EQ(Callbacks().size(), 0u);

    SetStackTraceMode(kStackTraceModeEntryCount, kStackTraceFull);
    SetStackTraceMode(-1, kStackTraceFull);
    // Reading outside the range yields no trace mode. The two sets and two reads out there log two
    // messages in total.
    EXPECT_EQ(GetStackTraceMode(kStackTraceModeEntryCount), kStackTraceNone);
    EXPECT_EQ(GetStackTraceMode(-1), kStackTraceNone);
    const std::vector<Callback> callbacks = Callbacks();
    ASSERT_EQ(callbacks.size(), 2u);
    EXPECT_EQ(callbacks[0].logType, kLogTypeError);
}

// Logs again from inside the dispatch; that message must be dropped, not recurse.
void LoggingCallback(const core::string& message, const core::string&, int, bool)
{
    // Reacts to "outer" alone, so the later "after" tests the guard without a nested call.
    if (message == "outer")
        LogMessage("inner", 0, "", 1, kLogModeLog, 0, 0, 0);
}

TEST_F(LogMessageTest, MessageLoggedDuringDispatchIsDropped)
{
    FixedCallbackList& callbacks = EngineCallbackTable::Instance().logMessageCallbacks();
    // A callback without user data fills the first parameter and leaves the second empty;
    // Unregister later takes the same function with null data.
    ASSERT_TRUE(callbacks.Register(&LoggingCallback, LogMessageCallbackWithData{}, nullptr));
    LogMessage("outer", 0, "", 1, kLogModeLog, 0, 0, 0);
    // Shows that the guard is released once the outer dispatch has ended.
    LogMessage("after", 0, "", 1, kLogModeLog, 0, 0, 0);
    callbacks.Unregister(&LoggingCallback, nullptr);

    const std::vector<Callback> received = Callbacks();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].message, "outer");
    EXPECT_EQ(received[1].message, "after");
    // Two lines mean that the dropped message did not reach the console either.
    EXPECT_EQ(Console().size(), 2u);
}

// Dispatches on a second thread while the main thread is still inside its own dispatch.
void LogFromOtherThreadCallback(const core::string& message, const core::string&, int, bool)
{
    // The worker's own message calls this function again, so without this test each message would
    // start another thread without end.
    if (message != "main")
        return;
    std::thread worker([] { LogMessage("worker", 0, "", 1, kLogModeLog, 0, 0, 0); });
    // Waiting here keeps the main thread inside its dispatch until the worker's message is fully
    // delivered. A guard shared by both threads would drop that message.
    worker.join();
}

TEST_F(LogMessageTest, DispatchGuardIsPerThread)
{
    FixedCallbackList& callbacks = EngineCallbackTable::Instance().logMessageCallbacks();
    ASSERT_TRUE(callbacks.Register(&LogFromOtherThreadCallback, LogMessageCallbackWithData{}, nullptr));
    LogMessage("main", 0, "", 1, kLogModeLog, 0, 0, 0);
    callbacks.Unregister(&LogFromOtherThreadCallback, nullptr);

    const std::vector<Callback> received = Callbacks();
    ASSERT_EQ(received.size(), 2u);
    // The recorder was registered first, in SetUp, so it stores "main" before the callback starts
    // the worker.
    EXPECT_EQ(received[0].message, "main");
    EXPECT_TRUE(received[0].isMainThread);
    EXPECT_EQ(received[1].message, "worker");
    EXPECT_FALSE(received[1].isMainThread);
}

// Registered without user data: called with the list's arguments alone.
std::vector<LoggingFixture::Callback> g_PlainCallbacks;
// Has no user data to find a fixture with, hence the global list it appends to.
void PlainCallback(const core::string& message, const core::string& stripped, int logType, bool isMainThread)
{
    g_PlainCallbacks.push_back({core::ToStd(message), core::ToStd(stripped), logType, isMainThread});
}

TEST_F(LogMessageTest, CallbacksWithAndWithoutUserDataAreBothCalled)
{
    g_PlainCallbacks.clear();
    FixedCallbackList& callbacks = EngineCallbackTable::Instance().logMessageCallbacks();
    ASSERT_TRUE(callbacks.Register(&PlainCallback, LogMessageCallbackWithData{}, nullptr));
    // Full mode gives a known stripped trace, so the test can tell that this argument is passed on
    // as well.
    SetStackTraceMode(kLogTypeAssert, kStackTraceFull);
    LogMessage("both", 0, "", 1, kLogModeAssert, 0, 0, 0);
    // Comes before the checks because a failing ASSERT leaves the test at once and would keep the
    // callback registered for later tests.
    callbacks.Unregister(&PlainCallback, nullptr);

    ASSERT_EQ(g_PlainCallbacks.size(), 1u);
    EXPECT_EQ(g_PlainCallbacks[0].message, "both");
    EXPECT_EQ(g_PlainCallbacks[0].strippedStackTrace, "Stacktrace is not supported on this platform.");
    EXPECT_EQ(g_PlainCallbacks[0].logType, kLogTypeAssert);
    EXPECT_TRUE(g_PlainCallbacks[0].isMainThread);
    EXPECT_EQ(Callbacks().size(), 1u);
}
}
