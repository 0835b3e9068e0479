/*
 * Checks the path a script's log call takes: from the Debug entry points through the shared
 * logger's switch, type filter and handler, down to the engine log that LogCapture reads. Some
 * tests put a recording handler at the end of that path, others leave the engine's handler there.
 * The later tests cover the text beside a message: formatting frames, tidying trace text, joining
 * exception chains, and reporting unhandled exceptions from a second thread. The logger, the
 * recorded lines, the project folder and the stack trace mode outlive a single test, so tests that
 * change them put them back or set a neutral value.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Vortan/InternalCalls/DebugBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

namespace
{
// A script handler that keeps what reaches it instead of logging.
class RecordingHandler : public System::Object
{
    // LogFormatted and LogException are not virtual in C++, so the logger can reach them only
    // through the metadata registered below, which ties them to LogHandlerInterface.
    VORTAN_CLASS(RecordingHandler, System::Object)

public:
    void LogFormatted(Api::LogType type, Api::Object*, System::String* format, System::ArrayOf<System::Object*>* arguments)
    {
        // Keeps the numeric type in front of the finished text, so a warning "careful" becomes "2
        // careful" and one string comparison covers type, formatting and order.
        s_Lines.push_back(std::to_string(static_cast<int>(type)) + " " + System::String::Format(format, arguments)->ToUtf8());
    }
    void LogException(System::Exception* exception, Api::Object*) { s_Lines.push_back("exception " + exception->get_Message()->ToUtf8()); }
    // Static, so tests can read the lines without holding on to the handler object; SetUp empties
    // it before each test of the fixture.
    static inline std::vector<std::string> s_Lines;
};

// Scripts that log from inside a managed call, so their frame is on the stack.
class Chatty : public System::Object
{
    VORTAN_CLASS(Chatty, System::Object)

public:
    // The parameters are unused; they are there so that traces have a signature to print, (Int32,
    // String).
    static void Speak(int32_t, System::String*) { Api::Debug::Log(System::String::New("chatty")); }
};

// The logger's state is process-wide: each test leaves it as it found it.
class ScriptLogging : public testing::Test
{
protected:
    // Only the handler is remembered. TearDown writes fixed values for the switch and the filter,
    // so the state a test starts from is taken to be enabled with the filter at Log.
    void SetUp() override
    {
        Api::ScriptLogger* logger = Api::Debug::GetLogger();
        m_Handler = logger->handler;
        RecordingHandler::s_Lines.clear();
    }
    void TearDown() override
    {
        Api::ScriptLogger* logger = Api::Debug::GetLogger();
        logger->handler = m_Handler;
        logger->enabled = true;
        logger->filterType = Api::LogType::Log;
    }
    System::Object* m_Handler = nullptr;
};

System::String* Text(const char* text)
{
    return System::String::New(text);
}

// Goes through c_str(), so text is cut at its first zero character; input holding one has to be
// passed to PostprocessStacktrace directly with its length.
std::string Postprocess(const std::string& text, bool strip)
{
    return Api::StackTraceUtility::PostprocessStacktrace(Text(text.c_str()), strip)->ToUtf8();
}
} // namespace

// The names given here, not the C++ ones, are what the runtime sees: this class is
// Game.RecordingHandler, and Chatty below is Game.Talk.Chatty, as the expected traces print it.
VORTAN_CLASS_BEGIN(RecordingHandler, "EngineApiTests.dll", "Game", "RecordingHandler", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(TavixEngine::LogHandlerInterface);
    VORTAN_METHOD(LogFormatted, kVortanMethodSlot);
    VORTAN_METHOD(LogException, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Chatty, "EngineApiTests.dll", "Game.Talk", "Chatty", kVortanTypeAttrPublic)
    VORTAN_METHOD(Speak, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

TEST_F(ScriptLogging, TheFilterPassesTypesUpToItsLevelAndExceptionsOnlyWhileEnabled)
{
    Api::ScriptLogger* logger = Api::Debug::GetLogger();
    logger->handler = VortanNew<RecordingHandler>();
    // Lower numbers are more severe. With the filter at Warning (2), the plain Log (3) is dropped,
    // while the warning (2) and the error (0) pass.
    logger->filterType = Api::LogType::Warning;
    Api::Debug::Log(Text("plain"));
    Api::Debug::LogWarning(Text("careful"));
    // A null message is not dropped but arrives as the text "Null".
    Api::Debug::LogError(nullptr);
    // Exceptions reach the handler through LogException and skip the type filter; their number, 4,
    // would otherwise be stopped by a filter of 2.
    Api::Debug::LogException(VortanNewException<System::InvalidOperationException>("boom"));
    EXPECT_EQ(RecordingHandler::s_Lines, (std::vector<std::string>{"2 careful", "0 Null", "exception boom"}));

    RecordingHandler::s_Lines.clear();
    // The switch outranks the filter: when it is off, even an exception is held back.
    logger->enabled = false;
    Api::Debug::LogError(Text("silenced"));
    Api::Debug::LogException(VortanNewException<System::InvalidOperationException>("also silenced"));
    EXPECT_TRUE(RecordingHandler::s_Lines.empty());
}

TEST_F(ScriptLogging, TheEngineHandlerFormatsAndLogsWithTheTypesMode)
{
    // The fixture does not replace the handler, so these calls run through the engine's own and
    // end in the log being captured.
    LogCapture log;
    // The elements are object references, so the integer has to be boxed while the string goes in
    // as it is.
    auto* arguments = System::ArrayOf<System::Object*>::New(2);
    (*arguments)[0] = VortanBoxValue<int32_t>(3);
    (*arguments)[1] = Text("left");
    Api::Debug::LogWarningFormatted(nullptr, Text("{0} moves {1}"), arguments);
    Api::Debug::Log(Text("hello"));
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "3 moves left");
    EXPECT_EQ(entries[0].logType, kLogTypeWarning);
    EXPECT_EQ(entries[1].message, "hello");
    EXPECT_EQ(entries[1].logType, kLogTypeLog);

    // A format that names a missing argument raises out of the call and logs nothing.
    EXPECT_EQ(RaisedBy([&] { Api::Debug::LogErrorFormatted(nullptr, Text("{2}"), arguments); }), "System.FormatException");
    // The array has elements 0 and 1 only, so "{2}" fails during formatting, before an entry is
    // written, and the count stays at the two earlier ones.
    EXPECT_EQ(log.Count(), 2u);
}

TEST(ScriptLogModes, EachTypeMapsToItsFlagsAndUnknownTypesLogAsAsserts)
{
    // Types 0 to 4 each have their own mode. The values 9 and -1 lie outside that range on either
    // side and share the assert mode 0x200000 with type 1.
    const struct
    {
        int32_t type;
        int mode;
        LogType logged;
    } cases[] = {{0, 256, kLogTypeError},          {1, 0x200000, kLogTypeAssert}, {2, 512, kLogTypeWarning},
                 {3, 1024, kLogTypeLog},           {4, 0x20000, kLogTypeException}, {9, 0x200000, kLogTypeAssert},
                 {-1, 0x200000, kLogTypeAssert}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ScriptLogModeForType(c.type), c.mode) << c.type;
        // Checks the way back as well: type 2 becomes 512, and 512 with the script flag added must
        // still read as a warning, so the flag may not disturb the type bits.
        EXPECT_EQ(LogTypeFromModeFlags(ScriptLogModeForType(c.type) | kScriptLogModeFlag), c.logged) << c.type;
    }
}

TEST(StackTraceUtility, FramesAreFormattedWithNamespaceParametersAndLocation)
{
    Api::StackTraceUtility::SetProjectFolder(Text("C:\\game\\"));
    // Methods are looked up by name and parameter count, so the 2 and the 1 must match the
    // registered signatures.
    VortanMethod* speak = VortanApiClassGetMethodFromName(Chatty::StaticClass(), "Speak", 2);
    VortanMethod* log = VortanApiClassGetMethodFromName(Api::Debug::StaticClass(), "Log", 1);
    VortanMethod orphan; // a frame whose method has no declaring type gives no line
    // Five frames give three lines: the orphan and the frame with a null method are skipped, and
    // the last frame has no file, so it is printed without a location.
    const Api::ScriptStackFrame frames[] = {
        {log, "C:/engine/Debug.cs", 7},         // a logging frame keeps no location
        {speak, "C:\\game\\Scripts\\Talk.cs", 12}, // the project folder is cut, in the file's own separators
        {&orphan, "x.cs", 1},
        {nullptr, nullptr, 0},
        {speak, nullptr, 0},
    };
    EXPECT_EQ(Api::StackTraceUtility::FormatStackTrace(frames)->ToUtf8(),
              "TavixEngine.Debug:Log(Object)\n"
              "Game.Talk.Chatty:Speak(Int32, String) (at Scripts\\Talk.cs:12)\n"
              "Game.Talk.Chatty:Speak(Int32, String)\n");
    // No frames give an empty string rather than null, so the result can be used without a check.
    EXPECT_EQ(Api::StackTraceUtility::FormatStackTrace({})->ToUtf8(), "");
    // The folder is static and would otherwise stay in force for later tests; no path used in this
    // file contains this text, so nothing is cut from them.
    Api::StackTraceUtility::SetProjectFolder(Text("VORTANTOBEIMPLEMENTED"));
    EXPECT_EQ(RaisedBy([] { Api::StackTraceUtility::SetProjectFolder(nullptr); }), "System.NullReferenceException");
}

TEST(StackTraceUtility, ALogFromAScriptCarriesItsFrameWithoutTheLoggingMachinery)
{
    // The mode is shared by the process. It is put back straight after the call, ahead of the
    // first ASSERT, because a failing ASSERT leaves the function and would skip the restore.
    const int previousMode = GetStackTraceMode(kLogTypeLog);
    SetStackTraceMode(kLogTypeLog, kStackTraceScriptOnly);
    LogCapture log;
    System::Exception* exception = nullptr;
    int32_t number = 1;
    // The invoke convention takes a value type by address and a reference type as the object
    // pointer itself, hence &number beside a bare string.
    void* arguments[] = {&number, Text("x")};
    // The instance is null because Speak is static. An exception raised inside is handed back
    // through the last argument, so it must be checked before the log is.
    VortanApiRuntimeInvoke(VortanApiClassGetMethodFromName(Chatty::StaticClass(), "Speak", 2), nullptr, arguments, &exception);
    SetStackTraceMode(kLogTypeLog, previousMode);
    ASSERT_EQ(exception, nullptr);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    // Only the script's own frame remains; the Debug.Log frame it called is dropped from the
    // trace.
    EXPECT_EQ(entries[0].stackTrace, "Game.Talk.Chatty:Speak(Int32, String)\n") << "script entries get no engine file line";
}

TEST(StackTraceUtility, PostprocessingFollowsItsLineRules)
{
    Api::StackTraceUtility::SetProjectFolder(Text("/home/dev/game/"));
    // For the offset case, trimming and dropping "at " come first, cutting "[0x0001a]" leaves two
    // spaces behind, and "in: " turns into "(at " with a closing bracket after the path. The
    // project folder goes too, which gives "Game.Board:Drop (Int32)  (at Board.cs:42)".
    const struct
    {
        const char* name;
        std::string input;
        // True also removes logging and runtime frames and honours the stop prefix; false still
        // rewrites markers, offsets and slashes. The runtime rule looks at the following line:
        // Array:Sort before List:Sort is dropped, List:Sort before Game.A:B keeps its name but
        // loses its location, and a last line has no follower, so it is kept whole.
        bool strip;
        // Each kept line ends in a newline, even when the input's last line had none.
        std::string expected;
    } cases[] = {
        {"blank lines vanish", "  \n\n \t\n", true, ""},
        {"leading text, offset and file marker",
         "  at Game.Board:Drop (Int32) [0x0001a] in: /home/dev/game/Board.cs:42 ", false, "Game.Board:Drop (Int32)  (at Board.cs:42)\n"},
        {"backslashes and the removed text", "Game.A:B() in: C:\\x\\<unknown file>y.cs:3", false, "Game.A:B() (at C:/x/y.cs:3)\n"},
        {"logging frames and skipped lines drop",
         "TavixEngine.DebugLogHandler:Internal_Log()\n<frames omitted> 3\nTavixEngine.ScriptLogger:Log()\nGame.A:B()", true,
         "Game.A:B()\n"},
        {"the stop prefix ends the output", "Game.A:B()\nTavixEngine.SetupCoroutine:InvokeMoveNext()\nGame.C:D()", true, "Game.A:B()\n"},
        {"without strip the stop prefix is an ordinary line", "TavixEngine.SetupCoroutine:Run()\n", false,
         "TavixEngine.SetupCoroutine:Run()\n"},
        {"two runtime frames: the first goes; one before a script frame is cut",
         "System.Array:Sort() (at a.cs:1)\nSystem.Collections.List:Sort() (at b.cs:2)\nGame.A:B() (at c.cs:3)", true,
         "System.Collections.List:Sort()\nGame.A:B() (at c.cs:3)\n"},
        {"the last line is never treated as a runtime frame", "System.Array:Sort() (at a.cs:1)", true, "System.Array:Sort() (at a.cs:1)\n"},
        {"drop pairs go only with strip", "[Internal frame]\nGame.A:B()", true, "Game.A:B()\n"},
        {"a bracket closing before its opening stays", "Game.A:B() ] [0x12", false, "Game.A:B() ] [0x12\n"},
        {"the last marker is the location", "Game.A:B() in: x in: y.cs:1", false, "Game.A:B() in: x (at y.cs:1)\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Postprocess(c.input, c.strip), c.expected) << c.name;
    // A null trace counts as an empty one and raises nothing, unlike a null project folder.
    EXPECT_EQ(Api::StackTraceUtility::PostprocessStacktrace(nullptr, true)->ToUtf8(), "");
    Api::StackTraceUtility::SetProjectFolder(Text("VORTANTOBEIMPLEMENTED"));
}

TEST(StackTraceUtility, PostprocessingBeforeTheFolderIsSetDeletesNothing)
{
    // The static field is saved and written directly, so the test can return exactly the folder it
    // found.
    System::String* saved = Api::StackTraceUtility::projectFolder;
    Api::StackTraceUtility::projectFolder = System::String::Empty();
    // An empty folder must match nothing: only the marker is rewritten and the path src/a.cs:1
    // stays whole, even with strip on.
    EXPECT_EQ(Postprocess("Game.A:B() in: src/a.cs:1", true), "Game.A:B() (at src/a.cs:1)\n");
    Api::StackTraceUtility::projectFolder = saved;
}

TEST(StackTraceUtility, PostprocessingKeepsTextAfterAZeroCharacter)
{
    // The length is spelled out because the literal holds a zero character: 11 + 13 + 11 = 35.
    // Without it the string would end after 17 characters, in the middle of the second line.
    const std::string input("Game.A:B()\nGame.C\0D:E()\nGame.F:G()\n", 35);
    const std::string result =
        Api::StackTraceUtility::PostprocessStacktrace(System::String::New(input.data(), input.size()), false)->ToUtf8();
    EXPECT_EQ(result, std::string("Game.A:B()\nGame.C\0D:E()\nGame.F:G()\n", 35));
}

TEST(StackTraceUtility, RuntimeFrameTestWantsAString)
{
    EXPECT_TRUE(Api::StackTraceUtility::IsRuntimeFrameType(Text("System.String:Concat()")));
    EXPECT_FALSE(Api::StackTraceUtility::IsRuntimeFrameType(Text("Game.A:B()")));
    EXPECT_EQ(RaisedBy([] { Api::StackTraceUtility::IsRuntimeFrameType(nullptr); }), "System.NullReferenceException");
    // The parameter accepts any object, so the type is checked at run time: a boxed integer gives
    // a cast error, whereas null gives a null reference error.
    EXPECT_EQ(RaisedBy([] { Api::StackTraceUtility::IsRuntimeFrameType(VortanBoxValue<int32_t>(1)); }),
              "System.InvalidCastException");
}

TEST(StackTraceUtility, ExceptionChainsListTheInnermostFirstUnderRethrowLines)
{
    // These exceptions are never thrown, so their traces and inner links are filled in by hand.
    auto* innermost = VortanNewException<System::ArgumentException>("bad speed");
    innermost->_stackTrace = Text("  at Game.Car.Go ()\n");
    // A message of blanks counts as no message: its rethrow line below ends after the type name,
    // with no colon.
    auto* middle = VortanNewException<System::InvalidOperationException>("   ");
    middle->_stackTrace = Text("  at Game.Race.Start ()\n");
    middle->_innerException = innermost;
    auto* outer = VortanNewException<System::Exception>("race failed");
    outer->_stackTrace = Text("  at Game.Main.Run ()\n");
    outer->_innerException = middle;

    System::String* message = nullptr;
    System::String* stack = nullptr;
    System::String* result = Api::StackTraceUtility::ExtractStringFromExceptionInternal(outer, message, stack);
    // Compares pointers: the returned string is the same object that was stored in stack.
    EXPECT_EQ(result, stack);
    // The message comes from the innermost exception alone, the original cause; the outer messages
    // show up only in the rethrow lines of the stack.
    EXPECT_EQ(message->ToUtf8(), "System.ArgumentException: bad speed");
    EXPECT_EQ(stack->ToUtf8(), "  at Game.Car.Go ()\n"
                               "\n"
                               "Rethrow as System.InvalidOperationException\n"
                               "  at Game.Race.Start ()\n"
                               "\n"
                               "Rethrow as System.Exception: race failed\n"
                               "  at Game.Main.Run ()\n"
                               "\n");

    EXPECT_EQ(RaisedBy([&] { Api::StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, message, stack); }),
              "System.ArgumentException");
    // An object that is not an exception is refused with the same exception type as null.
    EXPECT_EQ(RaisedBy([&] { Api::StackTraceUtility::ExtractStringFromExceptionInternal(Text("x"), message, stack); }),
              "System.ArgumentException");
}

TEST(UnhandledExceptionHandler, TheChainIsLoggedThenTheEngineDecides)
{
    LogCapture log;
    auto* inner = VortanNewException<System::ArgumentException>("inner");
    auto* outer = VortanNewException<System::InvalidOperationException>("outer");
    outer->_innerException = inner;
    auto* arguments = VortanNew<Api::UnhandledExceptionEventArgs>();
    arguments->exceptionObject = outer;
    // Off the main thread the engine's handler returns; on it the process would end.
    std::thread([&] {
        // A native thread must be attached to the runtime before it works with managed objects,
        // and is detached again before it ends.
        VortanApiThreadAttach(VortanApiDomainGet());
        Api::UnhandledExceptionHandler::OnUnhandledException(nullptr, arguments);
        // The same arguments object is reused with a string in it. That call adds no entry, which
        // is why two are expected in total.
        arguments->exceptionObject = Text("not an exception");
        Api::UnhandledExceptionHandler::OnUnhandledException(nullptr, arguments);
        EXPECT_EQ(RaisedBy([] { Api::UnhandledExceptionHandler::OnUnhandledException(nullptr, nullptr); }),
                  "System.NullReferenceException");
        VortanApiThreadDetach(VortanApiThreadCurrent());
    }).join();
    // Each entry names the innermost exception; the outer one's entry has it under a rethrow line.
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    // Both entries come from the one chain and both name the inner exception; they differ in their
    // stacks, the first holding the rethrow line and the second none.
    EXPECT_EQ(log.CountContaining("System.ArgumentException: inner", kLogTypeException), 2u);
    EXPECT_NE(entries[0].stackTrace.find("Rethrow as System.InvalidOperationException: outer"), std::string::npos)
        << entries[0].stackTrace;
    EXPECT_EQ(entries[1].stackTrace.find("Rethrow"), std::string::npos) << entries[1].stackTrace;
}
