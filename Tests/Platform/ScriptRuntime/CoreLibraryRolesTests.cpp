/*
 * Checks the core library types through their observable results: stored slots, returned text,
 * object identity and the class of the exception raised. One small helper builds strings from
 * UTF-8 literals and ToUtf8 reads them back, so expected values stay plain C++ text. Where a call
 * may hand back its input, the tests compare pointers and not contents. The Guid test pairs
 * generated ids, of which only the format and uniqueness can be checked, with one fixed id whose
 * text is known.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanGuid.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

using System::Collections::Hashtable;
using RuntimeTests::RaisedBy;
using System::String;

namespace
{
String* Text(const char* text)
{
    return String::New(text);
}
} // namespace

TEST(CoreLibraryHashtable, RemovalKeepsTheOrderOfTheOthersAndCopiesShareTheirObjects)
{
    Hashtable* table = VortanNew<Hashtable>(2);
    // Kept as a pointer so that the copy can later be shown to hold this same box, not an equal
    // one.
    System::Object* first = VortanBoxValue(1);
    table->Add(Text("a"), first);
    table->Add(Text("b"), VortanBoxValue(2));
    table->Add(Text("c"), VortanBoxValue(3)); // past the capacity: grows
    EXPECT_EQ(RaisedBy([&] { table->Add(Text("a"), nullptr); }), System::ArgumentException::StaticClass());
    EXPECT_TRUE(table->ContainsKey(Text("b")));
    EXPECT_FALSE(table->Contains(Text("B"))) << "keys compare by exact content";

    // Cloned while the table still has three entries, so the removals that follow would show in
    // the copy if the two shared their storage.
    Hashtable* copy = table->Clone();
    table->Remove(Text("b"));
    // An absent key is ignored: the count goes from 3 to 2 for b alone.
    table->Remove(Text("missing"));
    // Stops the test on a wrong count, because the next checks read slots by index. Slot 2 lies
    // past the count but inside the storage, which grew to take c.
    ASSERT_EQ(table->get_Count(), 2);
    EXPECT_FALSE(table->ContainsKey(Text("b")));
    EXPECT_EQ(VortanUnbox<int32_t>(table->_values->Data()[1]), 3) << "c moved into b's place";
    EXPECT_EQ(table->_keys->Data()[2], nullptr) << "the freed slot holds nothing";

    ASSERT_EQ(copy->get_Count(), 3) << "the copy is not touched by the removal";
    EXPECT_EQ(copy->get_Item(Text("a")), first);
    EXPECT_TRUE(copy->ContainsKey(Text("b")));

    EXPECT_EQ(RaisedBy([&] { VortanNew<Hashtable>(-1); }), System::ArgumentOutOfRangeException::StaticClass());
    EXPECT_EQ(RaisedBy([&] { table->ContainsKey(nullptr); }), System::ArgumentNullException::StaticClass());
    EXPECT_EQ(RaisedBy([&] { table->Remove(nullptr); }), System::ArgumentNullException::StaticClass());
    EXPECT_EQ(VortanNew<Hashtable>(0)->Clone()->get_Count(), 0);
}

TEST(CoreLibraryStrings, LowerCasingMapsCapitalsOfTheCoveredScriptsAndLeavesTheRest)
{
    // The rows probe the edges of the mapping: @ and [ are the neighbours of A and Z, and U+00D7
    // lies among the Latin capitals but has no small form. Distances differ: U+0391 moves up by
    // 0x20, U+0401 by 0x50, and U+0178 goes down to U+00FF. The capital is even in U+0100 but odd
    // in U+0139, so parity alone cannot decide. U+0130, a lone surrogate and fullwidth U+FF21 stay
    // unchanged.
    const struct
    {
        char16_t unit;
        char16_t lower;
    } cases[] = {
        {u'A', u'a'}, {u'Z', u'z'}, {u'a', u'a'}, {u'@', u'@'}, {u'[', u'['},
        {u'\u00C0', u'\u00E0'}, {u'\u00DE', u'\u00FE'}, {u'\u00D7', u'\u00D7'}, {u'\u00DF', u'\u00DF'},
        {u'\u0100', u'\u0101'}, {u'\u0101', u'\u0101'}, {u'\u0139', u'\u013A'}, {u'\u013A', u'\u013A'},
        {u'\u0178', u'\u00FF'}, {u'\u017D', u'\u017E'}, {u'\u0130', u'\u0130'},
        {u'\u0391', u'\u03B1'}, {u'\u03A3', u'\u03C3'}, {u'\u0386', u'\u03AC'}, {u'\u038F', u'\u03CE'},
        {u'\u0401', u'\u0451'}, {u'\u042F', u'\u044F'}, {char16_t(0xD800), char16_t(0xD800)}, {u'\uFF21', u'\uFF21'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(String::LowerCaseUnit(c.unit)), static_cast<int>(c.lower)) << std::hex << int(c.unit);

    String* mixed = Text("Duration\xC3\x84");
    String* lower = mixed->ToLowerInvariant();
    EXPECT_EQ(lower->ToUtf8(), "duration\xC3\xA4");
    EXPECT_EQ(mixed->ToUtf8(), "Duration\xC3\x84") << "the original stays";
    String* already = Text("lower");
    EXPECT_EQ(already->ToLowerInvariant(), already);
}

TEST(CoreLibraryStrings, ReplaceMakesEveryOccurrenceLeftToRightAndRefusesAnEmptyOldValue)
{
    // In aaa the match at 0 takes two characters and the search goes on at 2, which gives ba; a
    // search from the right would give ab.
    const struct
    {
        const char* text;
        const char* oldValue;
        const char* newValue; // null: no text
        const char* result;
    } cases[] = {
        {"one|two|three", "|", "\n", "one\ntwo\nthree"},
        {"||", "|", "ab", "abab"},
        {"aaa", "aa", "b", "ba"},
        {"x|y", "|", nullptr, "xy"},
        {"", "|", "\n", ""},
        {"end|", "|", "", "end"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.text)->Replace(Text(c.oldValue), Text(c.newValue))->ToUtf8(), c.result) << c.text;
    String* plain = Text("plain");
    EXPECT_EQ(plain->Replace(Text("|"), Text("\n")), plain) << "nothing to replace gives the string itself";
    // Empty and null are told apart by class, although ArgumentNullException derives from
    // ArgumentException.
    EXPECT_EQ(RaisedBy([&] { plain->Replace(Text(""), Text("x")); }), System::ArgumentException::StaticClass());
    EXPECT_EQ(RaisedBy([&] { plain->Replace(nullptr, Text("x")); }), System::ArgumentNullException::StaticClass());
}

TEST(CoreLibraryEnums, MemberNamesParseWithoutRegardToCase)
{
    using RuntimeTests::Mood;
    const struct
    {
        const char* text;
        bool parses;
        Mood value;
    } cases[] = {
        {"Calm", true, Mood::Calm}, {"ANGRY", true, Mood::Angry}, {"angry", true, Mood::Angry},
        {"Angr", false, Mood::Calm}, {"Angryy", false, Mood::Calm}, {"7", false, Mood::Calm}, {"", false, Mood::Calm},
        {"\xC3\x84ngry", false, Mood::Calm}, // a capital past ASCII lowers to its own small letter, not to "a"
    };
    for (const auto& c : cases)
    {
        // Starts at the value the failing rows expect, so those rows also show that a failed parse
        // leaves it alone.
        Mood value = Mood::Calm;
        EXPECT_EQ(VortanCorlib::EnumTryParseIgnoreCase(Text(c.text), value), c.parses) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    int64_t number = 0;
    EXPECT_FALSE(VortanCorlib::EnumTryParseIgnoreCase(VortanCorlib::Int32(), Text("Calm"), number)) << "not an enum";
    // Starts at Angry, unlike in the loop, so a failed parse that wrote Calm would show.
    Mood untouched = Mood::Angry;
    EXPECT_FALSE(VortanCorlib::EnumTryParseIgnoreCase(static_cast<String*>(nullptr), untouched));
    EXPECT_EQ(untouched, Mood::Angry);
}

TEST(CoreLibraryGuid, NewIdsAreVersionFourInTheirLowerCaseText)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        const std::string text = System::Guid::NewGuid().ToString()->ToUtf8();
        ASSERT_EQ(text.size(), 36u) << text;
        for (size_t at = 0; at < text.size(); ++at)
        {
            // The 36 characters are 32 hex digits in groups of 8, 4, 4, 4 and 12, with dashes
            // between them.
            if (at == 8 || at == 13 || at == 18 || at == 23)
                EXPECT_EQ(text[at], '-') << text;
            else
                EXPECT_TRUE((text[at] >= '0' && text[at] <= '9') || (text[at] >= 'a' && text[at] <= 'f')) << text;
        }
        EXPECT_EQ(text[14], '4') << "version field: " << text;
        // The top two bits of this digit are 10, which leaves only 8, 9, a or b.
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << "variant field: " << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);

    // Zeroed first, so the fields not set below print as 00. Leading zeros must survive: 0x0045
    // prints as 0045, and 0x9a with the zero byte after it as 9a00.
    System::Guid fixed{};
    fixed._a = static_cast<int32_t>(0x0123abcd);
    fixed._b = 0x0045;
    fixed._c = static_cast<int16_t>(0x4fe0);
    fixed._d = 0x9a;
    fixed._k = 0x01;
    EXPECT_EQ(fixed.ToString()->ToUtf8(), "0123abcd-0045-4fe0-9a00-000000000001");
}

TEST(CoreLibraryBoxes, TheExactTypeTestTellsIntsAndDoublesFromOtherBoxes)
{
    System::Object* integer = VortanBoxValue<int32_t>(2);
    System::Object* real = VortanBoxValue<double>(2.0);
    EXPECT_TRUE(VortanIsBoxOf<int32_t>(integer));
    EXPECT_FALSE(VortanIsBoxOf<double>(integer));
    EXPECT_TRUE(VortanIsBoxOf<double>(real));
    // The number is the same but the box class is not: width and sign both count, whether or not
    // the value would fit.
    EXPECT_FALSE(VortanIsBoxOf<int32_t>(VortanBoxValue<int64_t>(2)));
    EXPECT_FALSE(VortanIsBoxOf<int32_t>(VortanBoxValue<uint32_t>(2)));
    EXPECT_FALSE(VortanIsBoxOf<int32_t>(VortanBoxValue(RuntimeTests::Mood::Calm))) << "an enum over int is not an int";
    EXPECT_FALSE(VortanIsBoxOf<float>(real));
    EXPECT_FALSE(VortanIsBoxOf<int32_t>(Text("2")));
    EXPECT_FALSE(VortanIsBoxOf<int32_t>(nullptr));
}
