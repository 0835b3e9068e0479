#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "Runtime/Foundation/Logging/Console.h"
#include "Tests/Runtime/Foundation/Logging/LoggingFixture.h"

namespace
{
// Points the console at a temporary file for the test, so that what reaches the stream can be read.
class ConsoleTest : public LoggingFixture
{
protected:
    void SetUp() override
    {
        LoggingFixture::SetUp();
        m_File = tmpfile();
        ASSERT_NE(m_File, nullptr);
        m_Previous = SetConsoleOutputStream(m_File);
    }
    void TearDown() override
    {
        SetConsoleOutputStream(m_Previous);
        fclose(m_File);
        LoggingFixture::TearDown();
    }
    std::string StreamText()
    {
        std::string text;
        rewind(m_File);
        for (int c = fgetc(m_File); c != EOF; c = fgetc(m_File))
            text += static_cast<char>(c);
        return text;
    }
    std::vector<std::string> PrintedPieces()
    {
        std::vector<std::string> pieces;
        for (const ConsoleLine& line : Console())
        {
            EXPECT_EQ(line.level, kConsoleLevelPlain);
            EXPECT_EQ(line.format, "%s\n");
            pieces.push_back(line.text);
        }
        return pieces;
    }

    FILE* m_File = nullptr;
    FILE* m_Previous = nullptr;
};

TEST_F(ConsoleTest, HookThatAnswersFalseKeepsStreamEmpty)
{
    m_PassToStream = false;
    EXPECT_EQ(ConsolePrintf("value %d", 7), 0);
    EXPECT_EQ(OnlyConsoleLine().text, "value 7");
    EXPECT_EQ(OnlyConsoleLine().level, kConsoleLevelPlain);
    EXPECT_EQ(StreamText(), "");
}

TEST_F(ConsoleTest, HookThatAnswersTrueSharesTextWithStream)
{
    m_PassToStream = true;
    EXPECT_EQ(ConsolePrintf("value %d", 7), 7);
    EXPECT_EQ(OnlyConsoleLine().text, "value 7");
    EXPECT_EQ(StreamText(), "value 7");
}

TEST_F(ConsoleTest, LogMessageReachesStreamAtItsLevel)
{
    m_PassToStream = true;
    LogMessage("warned", 0, "", 3, kLogModeWarning, 0, 0, 0);
    EXPECT_EQ(OnlyConsoleLine().level, kConsoleLevelWarning);
    EXPECT_EQ(StreamText(), "warned\n \n(Filename:  Line: 3)\n\n");
}

TEST_F(ConsoleTest, WithoutHookOrStreamTextGoesNowhere)
{
    SetConsolePrintHook(nullptr);
    ConsolePrintf("to file");
    EXPECT_EQ(StreamText(), "to file");
    SetConsoleOutputStream(nullptr);
    EXPECT_EQ(ConsolePrintf("lost"), 0);
    EXPECT_EQ(StreamText(), "to file");
}

TEST_F(ConsoleTest, LongLineIsCutIntoPiecesOfTheLimit)
{
    const std::string line(2500, 'x');
    ConsolePrintLongText(line.c_str(), -1);
    const std::vector<std::string> pieces = PrintedPieces();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 1024u); // 1023 characters and the line feed
    EXPECT_EQ(pieces[1].size(), 1024u);
    EXPECT_EQ(pieces[2].size(), 455u);
    EXPECT_EQ(pieces[0] + pieces[1] + pieces[2], std::string(1023, 'x') + "\n" + std::string(1023, 'x') + "\n" +
                                                      std::string(454, 'x') + "\n");
}

TEST_F(ConsoleTest, LongTextPrintsLinesAndSkipsBreaks)
{
    struct Case
    {
        const char* text;
        int limit;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"\r\n\nfirst\r\n\r\n\nsecond\rthird\n", -1, {"first\n", "second\n", "third\n"}},
        {"abcde\nfg", 2, {"ab\n", "cd\n", "e\n", "fg\n"}},
        {"abcd\nef", 2, {"ab\n", "cd\n", "ef\n"}}, // a cut right before a break leaves no empty piece
        {"\n\r\n", -1, {}},
        {"", -1, {}},
        {"abc", 0, {"abc\n"}}, // no usable limit: the default one
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\" limit " << c.limit);
        Clear();
        ConsolePrintLongText(c.text, c.limit);
        EXPECT_EQ(PrintedPieces(), c.pieces);
    }
    Clear();
    ConsolePrintLongText(nullptr, -1);
    EXPECT_TRUE(Console().empty());
}

// Detail text reaches the hook with its level, and the stream only while detail is shown; a long
// text printed at the detail level keeps that level in every piece.
TEST_F(ConsoleTest, DetailTextReachesTheStreamOnlyWhileDetailIsShown)
{
    m_PassToStream = true;
    ASSERT_FALSE(IsConsoleDetailShown());
    ConsolePrintLongTextAtLevel(kConsoleLevelDetail, "GL_one GL_two", 8);
    ConsolePrintf("plain\n");
    const std::vector<ConsoleLine> hidden = Console();
    ASSERT_EQ(hidden.size(), 3u);
    EXPECT_EQ(hidden[0].level, kConsoleLevelDetail);
    EXPECT_EQ(hidden[1].level, kConsoleLevelDetail);
    EXPECT_EQ(hidden[0].text + hidden[1].text, "GL_one G\nL_two\n");
    EXPECT_EQ(StreamText(), "plain\n");

    SetConsoleDetailShown(true);
    ConsolePrintLongTextAtLevel(kConsoleLevelDetail, "GL_three", -1);
    SetConsoleDetailShown(false);
    EXPECT_EQ(StreamText(), "plain\nGL_three\n");
}

int g_HookCalls = 0;
bool PrintingHook(int, const char*, va_list)
{
    ++g_HookCalls;
    ConsolePrintf("from hook");
    return true;
}

TEST_F(ConsoleTest, TextPrintedByTheHookSkipsTheHook)
{
    g_HookCalls = 0;
    SetConsolePrintHook(&PrintingHook);
    ConsolePrintf("outer");
    EXPECT_EQ(g_HookCalls, 1);
    EXPECT_EQ(StreamText(), "from hookouter");
}

std::atomic<int> g_SwallowedLines{0};
bool SwallowingHook(int, const char*, va_list)
{
    ++g_SwallowedLines;
    return false;
}

// A hook set and taken away while another thread prints: each line goes to the hook or to the
// stream, none is lost and no call finds the hook gone between its test and its call.
TEST_F(ConsoleTest, AHookChangedWhileAnotherThreadPrintsTakesEachLineOrLeavesItToTheStream)
{
    constexpr int kLines = 4000;
    g_SwallowedLines = 0;
    SetConsolePrintHook(nullptr); // the fixture's recorder would take lines of its own
    std::atomic<bool> done{false};
    std::thread printer([&] {
        for (int i = 0; i < kLines; ++i)
            ConsolePrintf("l\n");
        done = true;
    });
    while (!done)
    {
        SetConsolePrintHook(&SwallowingHook);
        SetConsolePrintHook(nullptr);
    }
    printer.join();
    const std::string text = StreamText();
    EXPECT_EQ(g_SwallowedLines + static_cast<int>(std::count(text.begin(), text.end(), '\n')), kLines);
}
}
