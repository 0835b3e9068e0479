/*
 * Fixes the exact text JsonTransferWriter produces, since the tests compare whole documents
 * character by character. Single values go through WriteJsonMember, which writes one member v,
 * while tests about several members or repeated printing hold a writer and call WriteToString
 * after the transfers. Some results are fed back to JsonTransferReader to show which values
 * survive the round trip. Members the writer refuses are checked by their absence from the text
 * and by the logged error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/Json/JsonTestSupport.h"

namespace
{
// Mixes a scalar, an empty array and a nested value so that the printing test meets three layouts
// at a deeper indent.
struct Inner
{
    int a = 1;
    std::vector<int> empty;
    Vector2f point{0.5f, -2.0f};

    template <class Backend>
    void Transfer(Backend& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(empty, "empty");
        transfer.Transfer(point, "point");
    }
};

struct Outer
{
    core::string name = "n";
    Inner inner;

    template <class Backend>
    void Transfer(Backend& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(inner, "inner");
        // Called after the members, which is why serializedVersion comes last in the expected
        // text. The number is written as a string, "3", a form the reader accepts for versions.
        transfer.WriteVersion(3);
    }
};

// Turns its own node into a string, then tries to add a member to it.
struct MemberOnString
{
    int value = 4;

    template <class Backend>
    void Transfer(Backend& transfer)
    {
        // From here on the node is neither an object nor an array, so the transfer that follows
        // has nowhere to put its member.
        transfer.SetCurrentToString("text");
        transfer.Transfer(value, "value");
    }
};
} // namespace

TEST(JsonTransferWriter, IntegersAndBooleansAreWrittenAsJsonScalars)
{
    EXPECT_EQ(WriteJsonMember<int32_t>(-3), "{\"v\":-3}");
    EXPECT_EQ(WriteJsonMember<int8_t>(-128), "{\"v\":-128}");
    EXPECT_EQ(WriteJsonMember<uint16_t>(65535), "{\"v\":65535}");
    // The value is above the int32_t maximum, so going through a signed 32-bit number would print
    // it as negative.
    EXPECT_EQ(WriteJsonMember<uint32_t>(4000000000u), "{\"v\":4000000000}");
    EXPECT_EQ(WriteJsonMember<int64_t>(-1), "{\"v\":-1}");
    EXPECT_EQ(WriteJsonMember<uint64_t>(std::numeric_limits<uint64_t>::max()), "{\"v\":18446744073709551615}");
    EXPECT_EQ(WriteJsonMember<uint8_t>(200), "{\"v\":200}");
    // A byte flagged as boolean loses its number: 200 is written as true and would read back as 1.
    EXPECT_EQ(WriteJsonMember<uint8_t>(200, kTransferMetaFlagByteIsBoolean), "{\"v\":true}");
    EXPECT_EQ(WriteJsonMember<uint8_t>(0, kTransferMetaFlagByteIsBoolean), "{\"v\":false}");
    EXPECT_EQ(WriteJsonMember<bool>(true), "{\"v\":true}");
}

TEST(JsonTransferWriter, HexadecimalSixtyFourBitValuesRoundTrip)
{
    // Bytes are written lowest first, as two lower-case digits each, so 0x0123456789ABCDEF starts
    // with ef and ends with 01.
    EXPECT_EQ(WriteJsonMember<int64_t>(1, kTransferMetaFlagHexadecimal64), "{\"v\":\"0100000000000000\"}");
    EXPECT_EQ(WriteJsonMember<uint64_t>(0x0123456789ABCDEFull, kTransferMetaFlagHexadecimal64),
              "{\"v\":\"efcdab8967452301\"}");
    // The two negative values have the top bit set, which lands in the last digit pair and has to
    // survive the way back.
    for (int64_t value : {int64_t(1), int64_t(-2), std::numeric_limits<int64_t>::min()})
    {
        int64_t back = 0;
        ASSERT_TRUE(ReadJsonMember(WriteJsonMember(value, kTransferMetaFlagHexadecimal64).c_str(), back,
                                   kTransferMetaFlagHexadecimal64));
        EXPECT_EQ(back, value);
    }
}

TEST(JsonTransferWriter, FloatingPointUsesTheShortestRoundTripForm)
{
    // The .0 keeps a whole number recognisable as floating point.
    EXPECT_EQ(WriteJsonMember(1.0f), "{\"v\":1.0}");
    // A float is widened to double first, so the text is the shortest one for that double and not
    // simply 0.1.
    EXPECT_EQ(WriteJsonMember(0.1f), "{\"v\":0.10000000149011612}");
    EXPECT_EQ(WriteJsonMember(100.0), "{\"v\":100.0}");
    EXPECT_EQ(WriteJsonMember(0.0), "{\"v\":0.0}");
    // The sign of a negative zero is dropped.
    EXPECT_EQ(WriteJsonMember(-0.0f), "{\"v\":0.0}");
    EXPECT_EQ(WriteJsonMember(1e21), "{\"v\":1e21}");
    EXPECT_EQ(WriteJsonMember(1.5e-7), "{\"v\":1.5e-7}");
    EXPECT_EQ(WriteJsonMember(-2.5), "{\"v\":-2.5}");
}

TEST(JsonTransferWriter, NonFiniteNumbersAreWrittenAsNull)
{
    // JSON has no notation for NaN or infinity, so null takes their place and the document still
    // parses.
    const double nonFinite[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
    for (double value : nonFinite)
    {
        EXPECT_EQ(WriteJsonMember(value), "{\"v\":null}") << value;
        EXPECT_EQ(WriteJsonMember(static_cast<float>(value)), "{\"v\":null}") << value;
    }

    // The rest of the document is still whole, and the null reads back as 0.
    std::vector<float> values{1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f};
    const std::string text = WriteJsonMember(values);
    EXPECT_EQ(text, "{\"v\":[1.0,null,2.0]}");
    std::vector<float> back;
    ASSERT_TRUE(ReadJsonMember(text.c_str(), back));
    EXPECT_EQ(back, (std::vector<float>{1.0f, 0.0f, 2.0f}));
}

TEST(JsonTransferWriter, StringsStopAtTheFirstZeroAndAreEscaped)
{
    // The length of 5 puts the zero byte and "cd" inside the string, yet only "ab" is written.
    EXPECT_EQ(WriteJsonMember(core::string("ab\0cd", 5)), "{\"v\":\"ab\"}");
    EXPECT_EQ(WriteJsonMember(std::string("q\"b\\n\n\x01")), "{\"v\":\"q\\\"b\\\\n\\n\\u0001\"}");
    EXPECT_EQ(WriteJsonMember(core::string("\xC3\xA9")), "{\"v\":\"\xC3\xA9\"}");
}

TEST(JsonTransferWriter, MembersMarkedSkippableAreLeftOutOnlyWhenTheTransferSaysSo)
{
    // The skipped member leaves nothing behind, not even a null, so the document is an empty
    // object.
    EXPECT_EQ(WriteJsonMember(5, kTransferMetaFlagSkippableInJson, kTransferSkipMarkedJsonMembers), "{}");
    EXPECT_EQ(WriteJsonMember(5, kTransferMetaFlagSkippableInJson, 0), "{\"v\":5}");
}

TEST(JsonTransferWriter, SameNameTwiceGivesTwoMembersAndTheReaderTakesTheFirst)
{
    // The writer does not look for an earlier member of the same name. Writing a field twice
    // therefore does not update it: a reader gets the old value 1.
    JsonTransferWriter writer;
    int first = 1;
    int second = 2;
    writer.Transfer(first, "x");
    writer.Transfer(second, "x");
    core::string text;
    writer.WriteToString(text);
    EXPECT_EQ(text, "{\"x\":1,\"x\":2}");

    JsonTransferReader reader(text.c_str());
    int value = 0;
    reader.Transfer(value, "x");
    EXPECT_EQ(value, 1);
}

TEST(JsonTransferWriter, ArraysAndMetaFlagsApplyToEveryElement)
{
    dynamic_array<uint8_t> flags;
    flags.push_back(1);
    flags.push_back(0);
    EXPECT_EQ(WriteJsonMember(flags, kTransferMetaFlagByteIsBoolean), "{\"v\":[true,false]}");
    EXPECT_EQ(WriteJsonMember(std::vector<uint64_t>{2}, kTransferMetaFlagHexadecimal64),
              "{\"v\":[\"0200000000000000\"]}");
    // The empty string keeps its place as an element, so the positions of later elements would not
    // shift.
    EXPECT_EQ(WriteJsonMember(std::vector<core::string>{"a", ""}), "{\"v\":[\"a\",\"\"]}");
    EXPECT_EQ(WriteJsonMember(std::vector<int>{}), "{\"v\":[]}");
}

TEST(JsonTransferWriter, PrettyAndCompactPrinting)
{
    // One writer prints compact, pretty and compact again. The last text must equal the first, so
    // printing may not alter the document.
    JsonTransferWriter writer;
    Outer outer;
    writer.Transfer(outer, "outer");
    core::string compact;
    writer.WriteToString(compact);
    EXPECT_EQ(compact, "{\"outer\":{\"name\":\"n\",\"inner\":{\"a\":1,\"empty\":[],\"point\":{\"x\":0.5,\"y\":-2.0}},"
                       "\"serializedVersion\":\"3\"}}");

    core::string pretty;
    writer.WriteToString(pretty, true);
    // Pretty printing indents by four spaces per level, but an empty array stays on one line as
    // [].
    EXPECT_EQ(pretty, "{\n"
                      "    \"outer\": {\n"
                      "        \"name\": \"n\",\n"
                      "        \"inner\": {\n"
                      "            \"a\": 1,\n"
                      "            \"empty\": [],\n"
                      "            \"point\": {\n"
                      "                \"x\": 0.5,\n"
                      "                \"y\": -2.0\n"
                      "            }\n"
                      "        },\n"
                      "        \"serializedVersion\": \"3\"\n"
                      "    }\n"
                      "}");

    core::string again;
    writer.WriteToString(again);
    EXPECT_EQ(again, compact);

    // With no transfers the document is already an object, and pretty printing adds no line break
    // to it.
    JsonTransferWriter empty;
    core::string emptyText;
    empty.WriteToString(emptyText, true);
    EXPECT_EQ(emptyText, "{}");
}

TEST(JsonTransferWriter, MemberOnANodeThatIsNeitherObjectNorArrayIsDropped)
{
    // This log stays open for both halves of the test, so the count goes from 1 to 2.
    LogCapture log;
    EXPECT_EQ(WriteJsonMember(MemberOnString()), "{\"v\":\"text\"}");
    EXPECT_EQ(log.CountContaining("Unexpected node type.", kLogTypeError), 1u);

    // An object member needs a name: an unnamed one is refused, not a crash.
    JsonTransferWriter writer;
    int value = 3;
    // The top level is an object here; the same call inside an array would ask for no name.
    writer.Transfer(value, nullptr);
    core::string text;
    writer.WriteToString(text);
    EXPECT_EQ(text, "{}");
    EXPECT_EQ(log.CountContaining("Unexpected node type.", kLogTypeError), 2u);
}
