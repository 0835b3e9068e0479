/*
 * Checks how native code gets stack traces and exception texts from the managed StackTraceUtility,
 * and what is left when that utility fails. The tests steer the utility through its static
 * switches, call the native entry points, and read the outcome from result strings, captured
 * console text or captured log entries. Where a call may write nothing, the strings start with a
 * marker word, so an untouched string differs from an empty trace. Switches and counters outlive a
 * test: the fixture clears the switches, while the counters keep growing.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingStackTrace.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"

using BridgeTests::Engine::StackTraceUtility;

namespace
{
struct TraceResult
{
    core::string stripped = "untouched";
    core::string full = "untouched";
};

TraceResult ExtractTrace(int modeFlags)
{
    TraceResult result;
    core::string file = "Game.cs";
    int line = 7;
    // File and line are the same for each mode, so differences between the cases come from
    // modeFlags alone.
    ScriptingExtractStackTrace("message", result.stripped, result.full, 0, file, line, modeFlags, 0);
    return result;
}

class ScriptingStackTrace : public testing::Test
{
protected:
    // Also runs when a failed ASSERT has left the body early, so a switch set by one test cannot
    // make a later one throw or log.
    void TearDown() override
    {
        StackTraceUtility::s_ThrowInExtract = false;
        StackTraceUtility::s_ThrowInPostprocess = false;
        StackTraceUtility::s_ThrowInExtractString = false;
        StackTraceUtility::s_LogInPostprocess = false;
    }
};

System::Exception* NewException(const char* message)
{
    System::Exception* exception = VortanNew<System::Exception>();
    // With a null message, _message stays as the new object has it, which the prefix-only case
    // relies on.
    if (message != nullptr)
        exception->_message = System::String::New(message);
    return exception;
}
} // namespace

TEST_F(ScriptingStackTrace, LogCallbackAsksTheUtilityAndPostprocesses)
{
    // The expected texts are built from the utility's own trace. With flags 0 the file and line
    // are appended first and the whole text is then post-processed, so the stripped form ends in
    // the same location line as the full one.
    const std::string raw = StackTraceUtility::s_Trace;
    struct Case
    {
        int modeFlags;
        std::string full;
        std::string stripped;
    } const cases[] = {
        {0, raw + "\n[Game.cs line 7]", "stripped:" + raw + "\n[Game.cs line 7]"},
        {0x4000, raw, "stripped:" + raw},           // no file and line
        {0x40000, "untouched", "untouched"},        // no trace wanted
    };
    for (const Case& c : cases)
    {
        const TraceResult result = ExtractTrace(c.modeFlags);
        EXPECT_EQ(result.full.c_str(), c.full) << c.modeFlags;
        EXPECT_EQ(result.stripped.c_str(), c.stripped) << c.modeFlags;
    }
    // The counter is a running total, so the three cases above may not add a handover each.
    EXPECT_EQ(StackTraceUtility::s_ProjectFolderCalls.load(), 1) << "the project folder is handed over once";
}

TEST_F(ScriptingStackTrace, FailuresGiveLessTextNeverAnException)
{
    {
        // A thread the runtime does not know gets no trace and no console line.
        ConsoleCapture console;
        TraceResult result;
        // The join comes before the checks, so result is complete when it is read.
        std::thread([&] { result = ExtractTrace(0); }).join();
        EXPECT_EQ(result.full, "untouched");
        EXPECT_EQ(console.Text(), "");
    }
    {
        StackTraceUtility::s_ThrowInExtract = true;
        ConsoleCapture console;
        EXPECT_EQ(ExtractTrace(0).full, "untouched");
        EXPECT_EQ(console.Text(), "Failed to extract vortan stacktrace from Log message\n");
        StackTraceUtility::s_ThrowInExtract = false;
    }
    {
        StackTraceUtility::s_ThrowInPostprocess = true;
        ConsoleCapture console;
        core::string result = "kept";
        ScriptingPostprocessStacktrace("trace", result);
        EXPECT_EQ(result, "kept");
        EXPECT_EQ(console.Text(), "Failed to postprocess stacktrace\n");
    }
}

TEST_F(ScriptingStackTrace, ExceptionsAreLoggedWithTheUtilitysTexts)
{
    LogCapture log;
    ScriptingLogException(NewException("bad value"), 0, "In Start: ");
    ScriptingLogException(NewException(nullptr), 0, "prefix only|");
    const std::vector<LogCapture::Entry> entries = log.Entries();
    // Stops here on a wrong count, because the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "In Start: System.Exception: bad value");
    EXPECT_EQ(entries[0].logType, kLogTypeException);
    EXPECT_EQ(entries[1].message, "prefix only|") << "a null message logs as empty";

    ExceptionTextRecord record;
    ExtractStringFromException(NewException("x"), record);
    EXPECT_EQ(record.file, "currently not available on vortan");
    EXPECT_EQ(record.line, -1);
    EXPECT_EQ(record.errorNumber, 0);
}

TEST_F(ScriptingStackTrace, AnExceptionInsideTheUtilityLogsOneError)
{
    StackTraceUtility::s_ThrowInExtractString = true;
    LogCapture log;
    ScriptingLogException(NewException("lost"), 0, nullptr);
    // The entry names the class of the second exception and is logged as an error, not as an
    // exception.
    EXPECT_EQ(log.CountContaining("Couldn't extract exception string from exception (another exception of class "
                                  "'ArgumentException' was thrown while processing the stack trace)",
                                  kLogTypeError),
              1u);
    EXPECT_EQ(log.CountContaining("lost"), 0u);
}

TEST_F(ScriptingStackTrace, PostprocessingNeverRecursesIntoItself)
{
    // The utility logs an exception from inside post-processing: that entry is not post-processed again.
    StackTraceUtility::s_LogInPostprocess = true;
    // Other tests may already have raised this total, so the difference counts: 1 for the outer
    // call, 2 if the logged entry were processed as well.
    const int before = StackTraceUtility::s_PostprocessCalls.load();
    core::string result;
    ScriptingPostprocessStacktrace("outer", result);
    EXPECT_EQ(StackTraceUtility::s_PostprocessCalls.load() - before, 1);
    EXPECT_EQ(result, "stripped:outer");
}
