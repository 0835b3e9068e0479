/*
 * Installs argument lists with SetupCommandLine and checks what the option, value, batch mode and
 * stack trace queries answer. The command line and the stack trace modes are process-wide, so the
 * fixture saves the modes before each test and afterwards restores them and empties the command
 * line. A test calls Use first and then queries; a further call to Use replaces the whole command
 * line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Startup/CommandLine.h"

namespace
{
// Installs a command line for one test; the modes the command line may change are put back.
class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int type = 0; type < kStackTraceModeEntryCount; ++type)
            m_SavedModes[type] = GetStackTraceMode(type);
    }
    void TearDown() override
    {
        // The installed argv points into members that die with the fixture, so the command line is
        // emptied while they still exist.
        SetupCommandLine(0, nullptr);
        for (int type = 0; type < kStackTraceModeEntryCount; ++type)
            SetStackTraceMode(type, m_SavedModes[type]);
    }

    void Use(std::vector<std::string> arguments)
    {
        // The strings reach their final place before their addresses are taken, since moving a
        // short string also moves its characters. The pointers of an earlier Use are stale from
        // here on, so nothing may query until SetupCommandLine has run below.
        m_Arguments = std::move(arguments);
        m_Argv.clear();
        for (std::string& argument : m_Arguments)
            m_Argv.push_back(argument.data());
        // Ends the array with a null as main's argv does; the count passed on leaves it out.
        m_Argv.push_back(nullptr);
        SetupCommandLine(static_cast<int>(m_Arguments.size()), m_Argv.data());
    }

    static std::vector<std::string> Values(const char* name)
    {
        std::vector<std::string> values;
        for (const core::string& value : GetCommandLineArgumentValues(name))
            values.push_back(core::ToStd(value));
        return values;
    }

    static std::vector<int> Modes()
    {
        std::vector<int> modes;
        for (int type = 0; type < kStackTraceModeEntryCount; ++type)
            modes.push_back(GetStackTraceMode(type));
        return modes;
    }

    std::vector<std::string> m_Arguments;
    // Points into m_Arguments, which must not change while this command line is installed.
    std::vector<char*> m_Argv;
    int m_SavedModes[kStackTraceModeEntryCount] = {};
};

TEST_F(CommandLineTest, OptionsMatchIgnoringCaseOnlyWithDash)
{
    Use({"-Player", "-BatchMode", "automated"});
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(HasCommandLineArgument("BATCHMODE"));
    EXPECT_TRUE(HasCommandLineArgument("player")); // the program name is looked at too
    EXPECT_FALSE(HasCommandLineArgument("automated"));
    EXPECT_FALSE(HasCommandLineArgument("batch"));
    EXPECT_FALSE(HasCommandLineArgument(""));
}

TEST_F(CommandLineTest, BatchAndAutomatedFlagsDriveInteractiveMode)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool batchMode;
        bool interactive;
    };
    // -BatchMode switches on batch mode and so ends interactive mode, -automated ends interactive
    // mode alone, and the word without a dash changes neither.
    const Case cases[] = {
        {{"player"}, false, true},
        {{"player", "-BatchMode"}, true, false},
        {{"player", "-automated"}, false, false},
        {{"player", "batchmode"}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        Use(c.arguments);
        EXPECT_EQ(IsBatchMode(), c.batchMode);
        EXPECT_EQ(IsInteractiveMode(), c.interactive);
    }
    Use({"player", "-batchmode"});
    // The setter overrides the flag: interactive mode returns although -batchmode is still on the
    // command line.
    SetBatchMode(false);
    EXPECT_TRUE(IsInteractiveMode());
}

TEST_F(CommandLineTest, ValuesRunUntilTheNextOption)
{
    // For opt, reading starts after the first -opt, takes a and b and stops at -x, so d is never
    // reached.
    Use({"player", "-opt", "a", "b", "-x", "c", "-opt", "d"});
    EXPECT_EQ(Values("opt"), (std::vector<std::string>{"a", "b"})); // later occurrences are not read
    EXPECT_EQ(GetCommandLineArgumentValue("opt"), "a");
    EXPECT_EQ(Values("X"), (std::vector<std::string>{"c"}));

    // An option without a value and a missing option both answer "", so only
    // HasCommandLineArgument can tell them apart.
    Use({"player", "-opt", "-x"});
    EXPECT_EQ(GetCommandLineArgumentValue("opt"), "");
    EXPECT_TRUE(Values("opt").empty());

    Use({"player", "-last"});
    EXPECT_EQ(GetCommandLineArgumentValue("last"), "");
    EXPECT_EQ(GetCommandLineArgumentValue("missing"), "");
    EXPECT_TRUE(Values("missing").empty());
}

TEST_F(CommandLineTest, StackTraceLogTypeTakesExactValuesOnly)
{
    struct Case
    {
        const char* value;
        int expected; // -1: unchanged
    };
    const Case cases[] = {{"None", kStackTraceNone}, {"ScriptOnly", kStackTraceScriptOnly},
                          {"Full", kStackTraceFull}, {"full", -1}, {"NONE", -1}, {"-None", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Every mode starts at 7, so a value that is not accepted shows up as 7 left in place.
        SetStackTraceModeForAllTypes(7);
        // Installing the command line is what applies the option; no further call is needed before
        // the modes are read.
        Use({"player", "-stackTraceLogType", c.value});
        const int expected = c.expected == -1 ? 7 : c.expected;
        EXPECT_EQ(Modes(), std::vector<int>(kStackTraceModeEntryCount, expected));
    }
}

TEST_F(CommandLineTest, EmptyOrMissingCommandLineAnswersNothing)
{
    SetupCommandLine(0, nullptr);
    EXPECT_FALSE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(Values("opt").empty());
    EXPECT_TRUE(IsInteractiveMode());
    // A count without an array must be treated as empty, not read through the null pointer.
    SetupCommandLine(3, nullptr);
    EXPECT_FALSE(HasCommandLineArgument("batchmode"));
}
}
