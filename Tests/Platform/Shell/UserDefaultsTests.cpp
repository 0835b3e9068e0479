/*
 * Exercises the preferences store, the JSON text it is kept in, and the run loop's timers. The
 * file tests share a fixture with a folder of their own; they load through SetStorageFile, change
 * values in memory and write them with Synchronize, then look at the file or read it into a second
 * store. Files that cannot be read must leave the values in memory alone and survive as a copy
 * with ".unreadable" added to the name. The document tests call the text check and the parser
 * directly, without a file. The timer tests run on a virtual clock, so their times can be checked
 * without waiting.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include "Platform/Shell/DefaultsDocument.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/UserDefaults.h"

namespace
{
// Gives each test its own folder, named from the process id and the test name, so that runs side
// by side do not meet. The folder is cleared but not created here: a test that writes the file by
// hand creates the parent folder first, while the others leave that to the store.
class UserDefaultsFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = std::filesystem::temp_directory_path() /
                   ("tavix-defaults-" + std::to_string(getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Folder);
        m_File = (m_Folder / "Preferences" / "app.json").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    // A missing file reads as an empty string, with no error.
    std::string ReadFile() const
    {
        std::ifstream in(m_File);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path m_Folder;
    std::string m_File;
};
}

TEST_F(UserDefaultsFileTest, KindsSurviveARestartAndRegisteredValuesAreNotWritten)
{
    std::string error;
    {
        UserDefaults defaults;
        // A registered value is a fallback that lives in memory: DictionaryRepresentation shows
        // it, but neither the file nor the restarted store has it.
        defaults.RegisterDefault("AppleLanguages", UserDefaults::Value(std::vector<std::string>{"en"}));
        ASSERT_TRUE(defaults.SetStorageFile(m_File, error)) << error; // no file yet: an empty store
        EXPECT_TRUE(defaults.SetInteger("int", -7));
        // 2.0 has to be written in a form that still marks it as floating-point. Written as a bare
        // 2 it would come back as an integer, and GetInteger below would answer 2 instead of
        // nothing.
        EXPECT_TRUE(defaults.SetDouble("whole double", 2.0));
        // Standard JSON has no infinity, so this checks that the writer and the reader agree on a
        // spelling of their own.
        EXPECT_TRUE(defaults.SetDouble("infinite", std::numeric_limits<double>::infinity()));
        EXPECT_TRUE(defaults.SetString("text", "h\xC3\xA9llo \"quoted\""));
        EXPECT_TRUE(defaults.SetStringArray("list", {"a", "b"}));
        ASSERT_TRUE(defaults.Synchronize(error)) << error;
        EXPECT_TRUE(defaults.DictionaryRepresentation().count("AppleLanguages"));
    }
    EXPECT_EQ(ReadFile().find("AppleLanguages"), std::string::npos);

    UserDefaults restarted;
    ASSERT_TRUE(restarted.SetStorageFile(m_File, error)) << error;
    EXPECT_EQ(restarted.GetInteger("int"), -7);
    // A whole floating-point value stays floating-point: it never reads back as an integer.
    EXPECT_EQ(restarted.GetInteger("whole double"), std::nullopt);
    EXPECT_EQ(restarted.GetDouble("whole double"), 2.0);
    EXPECT_TRUE(std::isinf(*restarted.GetDouble("infinite")));
    EXPECT_EQ(restarted.GetString("text"), "h\xC3\xA9llo \"quoted\"");
    EXPECT_EQ(restarted.GetStringArray("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(restarted.HasKey("AppleLanguages"));
}

TEST_F(UserDefaultsFileTest, ACorruptFileChangesNothingAndIsSetAsideNotWrittenOver)
{
    std::filesystem::create_directories(std::filesystem::path(m_File).parent_path());
    // An object cut short, an array at the top level, a nested object, a list with a number in it,
    // and a key that is not UTF-8. The middle three are valid JSON, so the shape is checked as
    // well as the syntax.
    for (const char* corrupt : {"{\"a\": 1", "[1, 2]", "{\"a\": {\"nested\": 1}}", "{\"a\": [1]}", "{\"\xFF\": 1}"})
    {
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the store reads them.
        std::ofstream(m_File, std::ios::trunc) << corrupt;
        UserDefaults defaults;
        // Set before the load, to show that a refused file does not clear what is already in
        // memory.
        defaults.SetInteger("kept", 1);
        std::string error;
        EXPECT_FALSE(defaults.SetStorageFile(m_File, error)) << corrupt;
        EXPECT_NE(error.find(m_File), std::string::npos);
        EXPECT_EQ(defaults.GetInteger("kept"), 1) << corrupt;
        EXPECT_FALSE(std::filesystem::exists(m_File));
        // The refused file has been moved away, so this writes a new one under the old name and
        // the copy beside it stays as it was.
        ASSERT_TRUE(defaults.Synchronize(error)) << error;
        std::ifstream aside(m_File + ".unreadable");
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>()), corrupt);
        EXPECT_NE(ReadFile().find("kept"), std::string::npos);
    }
}

// Every unreadable form of the file (empty, binary, garbage, cut short) is refused the same way: the
// same error, and the same copy kept beside it byte for byte.
TEST_F(UserDefaultsFileTest, EveryUnreadableFormIsRefusedAndKeptAside)
{
    std::filesystem::create_directories(std::filesystem::path(m_File).parent_path());
    // The length is given because the data contains zero bytes; built from the pointer alone, the
    // string would end at the first byte and be empty. The ten bytes are the nine written ones and
    // the literal's closing zero.
    const std::string binary("\x00\x01\xFF\xFE\x80 {\x00}", 10);
    const struct
    {
        const char* what;
        std::string bytes;
    } forms[] = {{"empty", ""}, {"white space", " \n\t"}, {"binary", binary}, {"garbage", "not a preferences file"},
                 {"truncated", "{\"SoundOn\": 0, \"Best"}};
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.what);
        // Removes the copy of the previous round, so that the one read below must come from this
        // round.
        std::filesystem::remove(m_File + ".unreadable");
        std::ofstream(m_File, std::ios::binary | std::ios::trunc) << form.bytes;
        UserDefaults defaults;
        std::string error;
        EXPECT_FALSE(defaults.SetStorageFile(m_File, error));
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the path.
        EXPECT_EQ(error.rfind(m_File + ": ", 0), 0u) << error;
        EXPECT_NE(error.find("; kept as " + m_File + ".unreadable"), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(m_File));
        std::ifstream aside(m_File + ".unreadable", std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>()), form.bytes);
    }
}

// A number out of double range loses its own key only, named in the notice; the others are read.
TEST_F(UserDefaultsFileTest, ANumberOutOfRangeIsLeftOutAloneWithANotice)
{
    std::filesystem::create_directories(std::filesystem::path(m_File).parent_path());
    // A double reaches about 1.8e308, so 1e400 and -2.5E+999 do not fit. The valid keys stand
    // before, between and after them, which shows that reading goes on after each number left out.
    std::ofstream(m_File, std::ios::trunc) << R"({"Best": 7, "huge": 1e400, "name": "x", "tiny": -2.5E+999, "ratio": 0.5})";
    UserDefaults defaults;
    std::string error;
    std::string notice;
    ASSERT_TRUE(defaults.SetStorageFile(m_File, error, &notice)) << error;
    EXPECT_EQ(defaults.GetInteger("Best"), 7);
    EXPECT_EQ(defaults.GetString("name"), "x");
    EXPECT_EQ(defaults.GetDouble("ratio"), 0.5);
    EXPECT_FALSE(defaults.HasKey("huge"));
    EXPECT_FALSE(defaults.HasKey("tiny"));
    // One notice covers both keys, joined by "; ", with the file's path at the front once.
    EXPECT_EQ(notice, m_File + ": the number of \"huge\" is out of range and was left out; the number of \"tiny\" is out of range and was left out");
    // Leaving a number out still counts as a successful load, so the file is not moved aside.
    EXPECT_TRUE(std::filesystem::exists(m_File));

    // Out of range inside a list, or with nothing else wrong but a cut end, the file stays unreadable.
    for (const char* refused : {R"({"a": 1, "list": ["x", 1e400]})", R"({"a": 1e400, "b": )"})
    {
        std::ofstream(m_File, std::ios::trunc) << refused;
        UserDefaults other;
        EXPECT_FALSE(other.SetStorageFile(m_File, error, &notice)) << refused;
    }
}

TEST_F(UserDefaultsFileTest, AFailedWriteAnswersFalseAndKeepsTheOldFile)
{
    UserDefaults defaults;
    std::string error;
    ASSERT_TRUE(defaults.SetStorageFile(m_File, error));
    defaults.SetInteger("first", 1);
    ASSERT_TRUE(defaults.Synchronize(error));
    const std::string before = ReadFile();

    // A folder where the temporary file would go makes the write fail.
    const std::string temporary = m_File + ".tmp" + std::to_string(getpid());
    std::filesystem::create_directory(temporary);
    defaults.SetInteger("second", 2);
    EXPECT_FALSE(defaults.Synchronize(error));
    EXPECT_FALSE(error.empty());
    // The values go to the temporary file first, so a failure there leaves the real file as it
    // was.
    EXPECT_EQ(ReadFile(), before);
    std::filesystem::remove(temporary);
    // "second" is not set again: a failed write keeps the value in memory, and the next
    // Synchronize writes it.
    EXPECT_TRUE(defaults.Synchronize(error));
    EXPECT_NE(ReadFile().find("second"), std::string::npos);
}

TEST(UserDefaults, RefusesTextThatIsNotUtf8AndKeepsTheOldValue)
{
    UserDefaults defaults;
    int changes = 0;
    defaults.AddChangeObserver([&changes] { ++changes; });
    EXPECT_TRUE(defaults.SetString("k", "old"));
    EXPECT_FALSE(defaults.SetString("k", "bad \xC0\xAF"));       // overlong form
    // Keys are held to the same rule as values.
    EXPECT_FALSE(defaults.SetInteger("\xED\xA0\x80", 1));         // a surrogate
    // One bad element refuses the whole list; the good one is not stored on its own.
    EXPECT_FALSE(defaults.SetStringArray("list", {"ok", "\xF4\x90\x80\x80"})); // above U+10FFFF
    EXPECT_EQ(defaults.GetString("k"), "old");
    EXPECT_FALSE(defaults.HasKey("list"));
    // The one accepted SetString told the observer; the three refused calls did not.
    EXPECT_EQ(changes, 1);
}

TEST(DefaultsDocument, WellFormedUtf8Rules)
{
    struct Case
    {
        const char* text;
        // The size is given separately because one case has a zero byte inside: for "a\0b" strlen
        // would answer 1, while the text has 3 bytes and is well formed.
        size_t size;
        bool wellFormed;
    };
    const Case cases[] = {
        {"", 0, true},          {"plain", 5, true},        {"\xC3\xA9", 2, true},    {"\xF0\x9F\x98\x80", 4, true},
        {"\xC3", 1, false},     {"\xE2\x82", 2, false},     {"\x80", 1, false},      {"\xC1\xBF", 2, false},
        {"\xE0\x80\x80", 3, false}, {"\xED\xBF\xBF", 3, false}, {"\xF8\x88\x80\x80\x80", 5, false}, {"a\0b", 3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDefaultsText(std::string(c.text, c.size)), c.wellFormed) << testing::PrintToString(std::string(c.text, c.size));
}

// Zero in every written form reads as zero, whatever its exponent; the other numbers keep their kind
// and full precision; exponents the library cannot take refuse the file.
TEST(DefaultsDocument, NumbersReadWithTheirKindAndZeroWithAnyExponent)
{
    struct Case
    {
        const char* number;
        // Holds the kind as well as the value, so int64_t(0) and 0.0 are different expectations.
        DefaultsValue expected;
    };
    // A fraction or an exponent makes a number floating-point, so "0" is an integer and "0e90" is
    // 0.0. The minus sign is lost in the integer "-0" but kept in "-0.000e308". A number too small
    // for a double, such as 1e-400, becomes 0.0 and is not refused.
    const Case cases[] = {
        {"0", int64_t(0)},
        {"-0", int64_t(0)},
        {"0e90", 0.0},
        {"0e-90", 0.0},
        {"-0.000e308", -0.0},
        {"0E-2147483648", 0.0},
        {"0.00e-99999999999", 0.0},
        {"42", int64_t(42)},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"0.1", 0.1},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"1e-400", 0.0},
        {"5e-324", 5e-324},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"Infinity", std::numeric_limits<double>::infinity()},
        {"-Infinity", -std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        const std::string text = std::string("{\"v\": ") + c.number + "}";
        DefaultsDictionary read;
        std::string error;
        ASSERT_TRUE(ParseDefaultsDictionary(text.data(), text.size(), read, error)) << error;
        const DefaultsValue& value = read.at("v");
        // This has to stop the test on a mismatch, because std::get below throws when the value
        // holds the other kind.
        ASSERT_EQ(value.index(), c.expected.index()) << "integer or real";
        if (const double* real = std::get_if<double>(&value))
        {
            EXPECT_EQ(*real, std::get<double>(c.expected));
            // -0.0 == 0.0 is true, so the sign needs a check of its own.
            EXPECT_EQ(std::signbit(*real), std::signbit(std::get<double>(c.expected)));
        }
        else
        {
            EXPECT_EQ(std::get<int64_t>(value), std::get<int64_t>(c.expected));
        }
    }
    // Here the parser refuses 1e400 outright, whereas SetStorageFile with a notice leaves the key
    // out. A zero with exponent 309 is refused too, although 0e90 is read. The last two are broken
    // syntax: an exponent without digits and an object without its closing brace.
    for (const char* refused : {"{\"v\": 0e309}", "{\"v\": 1e400}", "{\"v\": 0e}", "{\"Pe\": 0e90"})
    {
        DefaultsDictionary read;
        std::string error;
        EXPECT_FALSE(ParseDefaultsDictionary(refused, std::strlen(refused), read, error)) << refused;
        EXPECT_NE(error.find("not valid JSON"), std::string::npos) << refused;
    }
    // Kept out of the table because NaN is not equal to itself, so the comparison there would
    // fail.
    const std::string nan = "{\"v\": NaN}";
    DefaultsDictionary read;
    std::string error;
    ASSERT_TRUE(ParseDefaultsDictionary(nan.data(), nan.size(), read, error)) << error;
    EXPECT_TRUE(std::isnan(std::get<double>(read.at("v"))));
}

TEST(ShellRunLoopTimers, FireOnceOnTheVirtualClockInFireTimeOrderAndCanBeInvalidated)
{
    ShellRunLoop loop;
    loop.UseVirtualClock(true);
    std::vector<std::string> fired;
    std::vector<double> firedAt;
    // Scheduled before the quarter-second timer but due after it, so firing in order of scheduling
    // would show up in the list.
    loop.ScheduleTimer(0.5, [&] { fired.push_back("half"); firedAt.push_back(loop.Now()); });
    const ShellRunLoop::TimerId dropped = loop.ScheduleTimer(0.2, [&] { fired.push_back("dropped"); });
    // The chained timer is due about 1.25 seconds in. It calls Stop because the display link is
    // still in the loop at that point.
    loop.ScheduleTimer(0.25, [&] {
        fired.push_back("quarter");
        firedAt.push_back(loop.Now());
        // A timer scheduled from a timer counts from now.
        loop.ScheduleTimer(1.0, [&] { fired.push_back("chained"); firedAt.push_back(loop.Now()); loop.Stop(); });
    });
    EXPECT_TRUE(loop.IsTimerValid(dropped));
    loop.InvalidateTimer(dropped);
    EXPECT_FALSE(loop.IsTimerValid(dropped));
    // With a display link the clock moves in ticks of the refresh rate; without one it jumps
    // straight to the next timer, as the next test shows.
    loop.CreateDisplayLink([] {}, 1);
    loop.Run();

    EXPECT_EQ(fired, (std::vector<std::string>{"quarter", "half", "chained"}));
    const double tick = 1.0 / ShellRunLoop::kRefreshRate;
    ASSERT_EQ(firedAt.size(), 3u);
    // Each fires on the first tick at or after its time.
    EXPECT_GE(firedAt[0], 0.25);
    // A timer can be late by less than one tick; the 1e-9 allows for rounding in the summed clock.
    EXPECT_LT(firedAt[0], 0.25 + tick + 1e-9);
    // Measured from the time the quarter-second timer really fired, not from 0.25, because the
    // chained delay starts inside that callback.
    EXPECT_GE(firedAt[2], firedAt[0] + 1.0);
    EXPECT_LT(firedAt[2], firedAt[0] + 1.0 + tick + 1e-9);
}

TEST(ShellRunLoopTimers, ALoopWithOnlyTimersJumpsToThemOnTheVirtualClock)
{
    ShellRunLoop loop;
    loop.UseVirtualClock(true);
    // Below any time the clock can show, so a timer that never fires cannot pass the check.
    double firedAt = -1.0;
    loop.ScheduleTimer(30.0, [&] { firedAt = loop.Now(); });
    loop.Run(); // ends when nothing is left
    // Exactly 30, with no tick added. The clock is virtual, so the test does not wait those
    // seconds.
    EXPECT_DOUBLE_EQ(firedAt, 30.0);
}
