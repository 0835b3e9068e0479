/*
 * Pins down the stored format of PrefsExtensions and how its reads and writes behave when
 * something goes wrong. Values go through the real preference store set up by the fixture, and
 * each test checks both the result and the captured log. A refused write returns false, a damaged
 * value logs one error and reads as empty, and a missing key gives the fill without a log entry.
 * Only failures such as a broken store, text outside Base64 or an impossible count reach the
 * caller as managed exceptions.
 */
#include <functional>
#include <string>
#include <vector>

#include "Scripts/Support/Prefs/PrefsTexts.h"
#include "Tests/Scripts/Support/Prefs/PrefsFixture.h"

using namespace PrefsTests;
using Api::Color;
using Api::Quaternion;
using Api::Vector2;
using Api::Vector3;
namespace Texts = Support::PrefsTexts;

namespace
{
// One writer call with the complete text it must leave in the store. The texts are literals rather
// than the result of a round trip, so a change made to reader and writer together still fails
// here.
struct StoredCase
{
    const char* name;
    // Takes the key and returns the writer's own result, which must be true as well as the text
    // being right.
    std::function<bool(System::String*)> write;
    std::string text;
};

// Every writer and the exact text it stores: the kind byte, little-endian components, Base64.
std::vector<StoredCase> StoredCases()
{
    // The string list differs from the other rows: a Base64 header, a separator character, then
    // the strings run together as plain text. "ab", "" and "c" become "abc", so only the lengths
    // in the header can tell where each string ends.
    return {
        {"ints 1, -2", [](System::String* k) { return PrefsExtensions::WriteIntList(k, ArrayOf<int32_t>({1, -2})); }, "AQEAAAD+////"},
        {"vector2 (1, 0)", [](System::String* k) { return PrefsExtensions::WriteVector2(k, Vector2(1.0f, 0.0f)); }, "AAAAgD8AAAAA"},
        {"floats 1, 2", [](System::String* k) { return PrefsExtensions::WriteFloatList(k, ArrayOf<float>({1.0f, 2.0f})); }, "AAAAgD8AAABA"},
        {"vector2s (-1, 2)",
         [](System::String* k) { return PrefsExtensions::WriteVector2List(k, ArrayOf<Vector2>({Vector2(-1.0f, 2.0f)})); }, "BAAAgL8AAABA"},
        {"vector3s (1, 2, 3)",
         [](System::String* k) { return PrefsExtensions::WriteVector3List(k, ArrayOf<Vector3>({Vector3(1.0f, 2.0f, 3.0f)})); },
         "BQAAgD8AAABAAABAQA=="},
        {"quaternions identity",
         [](System::String* k) { return PrefsExtensions::WriteQuaternionList(k, ArrayOf<Quaternion>({Quaternion(0, 0, 0, 1)})); },
         "BgAAAAAAAAAAAAAAAAAAgD8="},
        {"colours (1, .5, .25, 1)",
         [](System::String* k) { return PrefsExtensions::WriteColourList(k, ArrayOf<Color>({Color(1.0f, 0.5f, 0.25f, 1.0f)})); },
         "BwAAgD8AAAA/AACAPgAAgD8="},
        {"bools true, false, true",
         [](System::String* k) { return PrefsExtensions::WriteBoolList(k, ArrayOf<bool>({true, false, true})); }, "AgMAAAAF"},
        {"strings ab, empty, c",
         [](System::String* k) {
             return PrefsExtensions::WriteStringList(k, ArrayOf<System::String*>({Text("ab"), Text(""), Text("c")}));
         },
         std::string("AwIAAQ==") + static_cast<char>(Texts::kStringListSeparator) + "abc"},
    };
}
} // namespace

TEST_F(PrefsTest, EveryWriterStoresItsFormatByteForByteOnEitherByteOrder)
{
    // The expected texts are the same in both passes, because a value saved on one byte order has
    // to load on the other.
    for (bool bigEndian : {false, true})
    {
        // This is static state that outlives the test. The loop ends with it set to true, and the
        // fixture's TearDown puts it back.
        PrefsExtensions::SimulateBigEndianForTesting(bigEndian);
        for (const StoredCase& c : StoredCases())
        {
            // All rows share the key "k", so the store is emptied to keep a failed write from
            // passing on the text of an earlier row.
            UserDefaults::Standard().RemoveAll();
            EXPECT_TRUE(c.write(Text("k"))) << c.name;
            EXPECT_EQ(Stored("k"), c.text) << c.name << (bigEndian ? " (big-endian)" : "");
        }
        // The shift values the cursor uses on this order.
        PrefsExtensions::ResetCursor();
        EXPECT_EQ(PrefsExtensions::orderShiftOuter, bigEndian ? 3 : 0);
        EXPECT_EQ(PrefsExtensions::orderShiftInner, bigEndian ? 1 : 0);
    }
    // Successful writes log nothing, on either byte order.
    EXPECT_EQ(m_Log.Count(), 0u);
}

TEST_F(PrefsTest, ValuesReadBackAsWrittenAndABoolIsAnInt)
{
    // The extremes of int32_t use the sign bit and all four bytes, so a lost or swapped byte shows
    // up.
    ASSERT_TRUE(PrefsExtensions::WriteIntList(Text("ints"), ArrayOf<int32_t>({7, INT32_MIN, INT32_MAX})));
    auto* ints = PrefsExtensions::ReadIntList(Text("ints"));
    ASSERT_EQ(ints->Length(), 3);
    EXPECT_EQ((*ints)[1], INT32_MIN);
    EXPECT_EQ((*ints)[2], INT32_MAX);

    ASSERT_TRUE(PrefsExtensions::WriteQuaternion(Text("q"), Quaternion(0.5f, -0.5f, 0.25f, 0.75f)));
    const Quaternion q = PrefsExtensions::ReadQuaternion(Text("q"));
    // Exact comparison is right here: the four bytes of a float are stored unchanged, with no
    // decimal text in between that could round them.
    EXPECT_EQ(q.y, -0.5f);
    EXPECT_EQ(q.w, 0.75f);
    ASSERT_TRUE(PrefsExtensions::WriteColour(Text("c"), Color(0.1f, 0.2f, 0.3f, 0.4f)));
    EXPECT_EQ(PrefsExtensions::ReadColour(Text("c")).b, 0.3f);
    ASSERT_TRUE(PrefsExtensions::WriteVector3(Text("v"), Vector3(1.5f, -2.0f, 3.0f)));
    EXPECT_EQ(PrefsExtensions::ReadVector3(Text("v")).y, -2.0f);

    // Eleven bools cross a byte boundary; the strings hold an accented letter and a two-unit character.
    auto* bools = ArrayOf<bool>({true, false, false, true, true, false, true, false, false, true, true});
    ASSERT_TRUE(PrefsExtensions::WriteBoolList(Text("b"), bools));
    auto* read = PrefsExtensions::ReadBoolList(Text("b"));
    ASSERT_EQ(read->Length(), bools->Length());
    for (int32_t i = 0; i < bools->Length(); ++i)
        EXPECT_EQ((*read)[i], (*bools)[i]) << i;
    auto* strings = ArrayOf<System::String*>({Text("café"), Text("\xF0\x9F\x8E\xB2 dice"), Text("")});
    ASSERT_TRUE(PrefsExtensions::WriteStringList(Text("s"), strings));
    auto* texts = PrefsExtensions::ReadStringList(Text("s"));
    ASSERT_EQ(texts->Length(), 3);
    EXPECT_EQ((*texts)[0]->ToUtf8(), "café");
    // Two units for the die, one for the space and four for "dice" make 7. Lengths count UTF-16
    // units, not characters or UTF-8 bytes.
    EXPECT_EQ((*texts)[1]->Length(), 7) << "the die is two UTF-16 units";
    EXPECT_EQ((*texts)[1]->ToUtf8(), "\xF0\x9F\x8E\xB2 dice");
    EXPECT_EQ((*texts)[2]->Length(), 0);

    ASSERT_TRUE(PrefsExtensions::WriteBool(Text("flag"), true));
    // Reads the flag through the plain integer call to show that a bool has no format of its own:
    // true is stored as 1.
    EXPECT_EQ(Api::PlayerPrefs::GetIntOrZero(Text("flag")), 1);
    EXPECT_TRUE(PrefsExtensions::ReadBool(Text("flag")));
    ASSERT_TRUE(PrefsExtensions::WriteBool(Text("flag"), false));
    // The fill is true on purpose. A stored false must win over it, so the read has to tell a
    // stored 0 from a missing key.
    EXPECT_FALSE(PrefsExtensions::ReadBoolOr(Text("flag"), true));
    EXPECT_TRUE(PrefsExtensions::ReadBoolOr(Text("missing"), true));
}

TEST_F(PrefsTest, RefusedEmptyAndUnstorableWritesStoreNothing)
{
    // A write that must return false and leave its key absent, with the error it is expected to
    // log.
    struct Refusal
    {
        const char* name;
        std::function<bool()> write;
        // Empty when the store itself refuses the value: the writer then only returns false and
        // logs nothing.
        std::string error;
    };
    // The two sides of the length limit. The "256 units" row puts the valid string first, so one
    // string that is too long has to reject the whole list.
    auto* longest = System::String::New(std::string(255, 'x').c_str());
    auto* tooLong = System::String::New(std::string(256, 'x').c_str());
    const std::vector<Refusal> refusals = {
        {"empty ints", [] { return PrefsExtensions::WriteIntList(Text("k"), ArrayOf<int32_t>({})); },
         std::string(Support::kEmptyListText) + "Ints" + Texts::kEmptyListMiddle + "k"},
        {"empty colours", [] { return PrefsExtensions::WriteColourList(Text("k"), ArrayOf<Color>({})); },
         std::string(Support::kEmptyListText) + "Colours" + Texts::kEmptyListMiddle + "k"},
        {"empty bools", [] { return PrefsExtensions::WriteBoolList(Text("k"), ArrayOf<bool>({})); }, std::string(Texts::kEmptyBoolList) + "k"},
        {"empty strings", [] { return PrefsExtensions::WriteStringList(Text("k"), ArrayOf<System::String*>({})); },
         std::string(Texts::kEmptyStringList) + "k"},
        {"null string", [] { return PrefsExtensions::WriteStringList(Text("k"), ArrayOf<System::String*>({Text("a"), nullptr})); },
         std::string(Texts::kNullString) + "k"},
        {"256 units", [&] { return PrefsExtensions::WriteStringList(Text("k"), ArrayOf<System::String*>({longest, tooLong})); },
         std::string(Texts::kLongString) + "k"},
        {"refused list", [] { return PrefsExtensions::WriteFloatList(Text(kRefusedKey), ArrayOf<float>({1.0f})); }, ""},
        {"refused strings", [] { return PrefsExtensions::WriteStringList(Text(kRefusedKey), ArrayOf<System::String*>({Text("a")})); }, ""},
        {"refused bool", [] { return PrefsExtensions::WriteBool(Text(kRefusedKey), true); }, ""},
    };
    for (const Refusal& refusal : refusals)
    {
        // Each row is judged on its own messages, so those of the row before are dropped first.
        m_Log.Clear();
        EXPECT_FALSE(refusal.write()) << refusal.name;
        // Holds for each row only because no earlier row stored anything under "k". The one
        // successful write to that key comes after the loop.
        EXPECT_FALSE(Api::PlayerPrefs::HasKey(Text("k"))) << refusal.name;
        EXPECT_FALSE(Api::PlayerPrefs::HasKey(Text(kRefusedKey))) << refusal.name;
        if (!refusal.error.empty())
            EXPECT_EQ(Errors(refusal.error), 1u) << refusal.name;
        else
            EXPECT_EQ(m_Log.Count(), 0u) << refusal.name;
    }
    // 255 units is the longest string stored; another failure of the store passes to the caller.
    EXPECT_TRUE(PrefsExtensions::WriteStringList(Text("k"), ArrayOf<System::String*>({longest})));
    EXPECT_EQ((*PrefsExtensions::ReadStringList(Text("k")))[0]->Length(), 255);
    // A refusal is an answer and becomes false, but an exception of another type is not swallowed.
    // Both the string path and the integer path are checked.
    EXPECT_EQ(RaisedBy([] { PrefsExtensions::WriteIntList(Text(kBrokenKey), ArrayOf<int32_t>({1})); }),
              System::InvalidOperationException::StaticClass());
    EXPECT_EQ(RaisedBy([] { PrefsExtensions::WriteBool(Text(kBrokenKey), true); }), System::InvalidOperationException::StaticClass());
}

TEST_F(PrefsTest, CorruptAndForeignValuesLogTheirErrorAndReadEmpty)
{
    // A stored text, the reader applied to it and the single error that reader must log.
    struct Corrupt
    {
        const char* name;
        std::string stored;
        std::function<int32_t()> read; // the length of what the read yields
        std::string error;
    };
    // Built as a string because adding a char to a literal such as "AwU" would move the pointer
    // instead of appending.
    const std::string sep(1, static_cast<char>(Texts::kStringListSeparator));
    const auto ints = [] { return PrefsExtensions::ReadIntList(Text("k"))->Length(); };
    const auto bools = [] { return PrefsExtensions::ReadBoolList(Text("k"))->Length(); };
    const auto strings = [] { return PrefsExtensions::ReadStringList(Text("k"))->Length(); };
    const std::string corrupt = std::string(Texts::kCorruptValue) + "k";
    // The rows also fix the order of the checks. Two floats take 8 bytes, which fits a list of
    // four-byte ints, so the kind is what gives them away. Two ints read as vector3s also take 8
    // bytes, but a vector needs 12, so the length check reports a corrupt value before the kind is
    // looked at. The bool reader names the wrong kind for those same ints.
    const std::vector<Corrupt> cases = {
        {"floats read as ints", "AAAAgD8AAABA", ints, std::string("k") + Texts::kWrongKind + "Ints" + Texts::kClosing},
        {"a length off the element size", "AQcAAAAB", ints, corrupt},
        {"no bytes", "", ints, corrupt},
        {"ints read as vector3s", "AQEAAAD+////", [] { return PrefsExtensions::ReadVector3List(Text("k"))->Length(); }, corrupt},
        {"a bool list of five bytes", "AgMAAAA=", bools, corrupt},
        {"ints read as bools", "AQEAAAD+////", bools, std::string("k") + Texts::kNotBoolList},
        {"no separator", "AwIAAQ==abc", strings, corrupt},
        {"a header under four characters", "AwU" + sep + "abc", strings, corrupt},
        {"strings shorter than their lengths", "AwU=" + sep + "abc", strings, corrupt},
        {"bools read as strings", "AgMAAAAF" + sep, strings, std::string("k") + Texts::kNotStringList},
    };
    for (const Corrupt& c : cases)
    {
        Store("k", c.stored);
        m_Log.Clear();
        // The readers return an empty array and not null, so Length() can be called on the result
        // even after a failure.
        EXPECT_EQ(c.read(), 0) << c.name;
        EXPECT_EQ(Errors(c.error), 1u) << c.name;
        // Together with the line above this means exactly one message: a reader must stop at the
        // first problem and not report the same value twice.
        EXPECT_EQ(m_Log.Count(), 1u) << c.name;
    }
    // The single vectors read through the float list: too few floats answer the type's empty value,
    // more use the first ones.
    Store("k", "AAAAgD8AAABA");
    EXPECT_EQ(PrefsExtensions::ReadVector3(Text("k")), Vector3(0.0f, 0.0f, 0.0f));
    const Quaternion identity = PrefsExtensions::ReadQuaternion(Text("k"));
    // The empty value of a quaternion is the identity rotation, with w = 1, not four zeros.
    EXPECT_EQ(identity.w, 1.0f);
    EXPECT_EQ(identity.x, 0.0f);
    // Holds more floats than a colour needs. Alpha comes from the fourth, 4.0, and the y of a
    // vector2 from the second, 2.0.
    Store("k", "AAAAgD8AAABAAABAQAAAgEAAAKBA");
    EXPECT_EQ(PrefsExtensions::ReadColour(Text("k")).a, 4.0f);
    EXPECT_EQ(PrefsExtensions::ReadVector2(Text("k")).y, 2.0f);
    // Text outside Base64 is the decoder's failure, raised to the caller.
    Store("k", "not base64!");
    EXPECT_EQ(RaisedBy([] { PrefsExtensions::ReadFloatList(Text("k")); }), System::FormatException::StaticClass());
}

TEST_F(PrefsTest, FillsServeMissingKeysOnly)
{
    // The last two arguments are the fill value and the number of copies to return.
    auto* filled = PrefsExtensions::ReadBoolListOr(Text("missing"), true, 3);
    ASSERT_EQ(filled->Length(), 3);
    EXPECT_TRUE((*filled)[0] && (*filled)[1] && (*filled)[2]);
    EXPECT_EQ((*PrefsExtensions::ReadStringListOr(Text("missing"), Text("x"), 2))[1]->ToUtf8(), "x");
    EXPECT_EQ((*PrefsExtensions::ReadVector3ListOr(Text("missing"), Vector3(1, 2, 3), 4))[3], Vector3(1, 2, 3));
    EXPECT_EQ(PrefsExtensions::ReadColourOr(Text("missing"), Color(1, 0, 0, 1)).r, 1.0f);
    // Without a fill, a missing key reads as an empty list or a zero vector.
    EXPECT_EQ(PrefsExtensions::ReadIntList(Text("missing"))->Length(), 0);
    EXPECT_EQ(PrefsExtensions::ReadVector2(Text("missing")), Vector2(0.0f, 0.0f));
    // A missing key is a normal case and logs nothing. This has to be checked before the corrupt
    // value below is read, since that read does log.
    EXPECT_EQ(m_Log.Count(), 0u);

    // The key exists but its value is damaged. The fill must not hide that, so the list reads come
    // back with length 0 instead of 3.
    Store("corrupt", "AgMAAAA=");
    EXPECT_EQ(PrefsExtensions::ReadBoolListOr(Text("corrupt"), true, 3)->Length(), 0);
    EXPECT_EQ(PrefsExtensions::ReadIntListOr(Text("corrupt"), 5, 3)->Length(), 0);
    EXPECT_EQ(PrefsExtensions::ReadColourOr(Text("corrupt"), Color(1, 1, 1, 1)).a, 0.0f) << "the clear colour, not the fill";
}

// A stored bool count is outside data: a count past the stored bits pads with false; a negative one and
// one no array can hold are managed failures raised to the caller, never a process abort.
TEST_F(PrefsTest, ABoolCountLargerThanItsBitsPadsAndAnImpossibleOneRaises)
{
    // The count says 12 but only eight bits follow, all of them set. Elements 0 to 7 are true and
    // 8 to 11 are padded with false.
    Store("k", "AgwAAAD/");
    auto* padded = PrefsExtensions::ReadBoolList(Text("k"));
    ASSERT_EQ(padded->Length(), 12);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ((*padded)[i], i < 8) << i;
    Store("k", "Av////8B");
    // The negative count and the oversized one raise different exception types, so a caller can
    // tell them apart.
    EXPECT_EQ(RaisedBy([] { PrefsExtensions::ReadBoolList(Text("k")); }), System::ArgumentOutOfRangeException::StaticClass());
    Store("k", "Av///38B");
    EXPECT_EQ(RaisedBy([] { PrefsExtensions::ReadBoolList(Text("k")); }), System::OutOfMemoryException::StaticClass());
}

TEST_F(PrefsTest, LogStoredKindNamesTheFirstByte)
{
    // Three values: a kind that has a name, a kind byte of 9 that has none and is logged as its
    // number, and a value with no bytes at all.
    Store("a", "AgMAAAAF");
    Store("b", "CQcAAAA=");
    Store("c", "");
    PrefsExtensions::LogStoredKind(Text("a"));
    PrefsExtensions::LogStoredKind(Text("b"));
    PrefsExtensions::LogStoredKind(Text("c"));
    EXPECT_EQ(m_Log.CountContaining(std::string("a") + Texts::kStoredKind + "Bools" + Texts::kClosing), 1u);
    EXPECT_EQ(m_Log.CountContaining(std::string("b") + Texts::kStoredKind + "9" + Texts::kClosing), 1u);
    EXPECT_EQ(m_Log.Count(), 2u) << "nothing for a value without bytes";
}
