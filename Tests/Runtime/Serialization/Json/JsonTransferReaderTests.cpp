/*
 * Pins down what JsonTransferReader stores in a field for a given piece of JSON, from number
 * conversion to renamed members. Tables of cases go through ExpectConversions, which wraps a JSON
 * value in a document with the single member v, reads it into a field holding a marker and
 * compares the outcome. Tests that need several reads from one document build a reader directly,
 * because its found flag and its place in an array carry over between Transfer calls. Small record
 * types with a templated Transfer cover nested objects and arrays. For refused input the tests
 * check both that the field keeps its value and that a LogCapture opened beforehand counted the
 * error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/Json/JsonTestSupport.h"

namespace
{
// Pairs the JSON text of a value with the result expected from reading it. The version and rename
// tests use it too, with a whole object as the text.
template <class T>
struct ConversionCase
{
    const char* json;
    T expected;
};

// Gives the value a field holds before it is read. For bool, T(7) is true, so a case that expects
// false shows that the reader wrote to the field.
template <class T>
T Marker()
{
    if constexpr (IsJsonString<T>::value)
        return T("marker");
    else
        return T(7);
}

// Reads each case into a field holding a marker value: the member must be found and converted.
template <class T>
void ExpectConversions(const std::vector<ConversionCase<T>>& cases, TransferMetaFlags metaFlags = 0)
{
    for (const ConversionCase<T>& c : cases)
    {
        // A new marker per case: without it, an expected 0 or empty string could be left over from
        // the case before.
        T value = Marker<T>();
        // The member counts as found even when its kind does not suit the field, such as null for
        // an integer.
        EXPECT_TRUE(ReadJsonMember(MemberDocument(c.json).c_str(), value, metaFlags)) << c.json;
        EXPECT_EQ(value, c.expected) << c.json;
    }
}

// Reads two unnamed ints from the JSON array it is given.
struct UnnamedPair
{
    // The -1 survives when the array has run out of elements, which tells "not found" from a
    // converted 0.
    int first = -1;
    int second = -1;

    template <class Backend>
    void Transfer(Backend& transfer)
    {
        // A null name asks for the next element of the current array, so the order of these two
        // calls decides which element lands in which field.
        transfer.Transfer(first, nullptr);
        transfer.Transfer(second, nullptr);
    }
};

// Asks for the version twice while the same object is being read. Both answers must agree, so a
// query may not use up or alter what the next one sees.
struct VersionProbe
{
    int version = 0;
    int versionAgain = 0;

    template <class Backend>
    void Transfer(Backend& transfer)
    {
        version = transfer.QueryVersion();
        versionAgain = transfer.QueryVersion();
    }
};

// Transfers its byte without meta flags of its own, so boolean handling can only come from the
// flags given for the enclosing member. The initial 7 differs from both results the test expects,
// 1 and 0.
struct FlaggedByteRecord
{
    uint8_t flag = 7;

    template <class Backend>
    void Transfer(Backend& transfer)
    {
        transfer.Transfer(flag, "flag");
    }
};

// GetTypeString supplies the type name under which the rename test registers its old field names.
// The two strings must stay equal or no rename is found.
struct RenamedRecord
{
    int current = 0;

    static const char* GetTypeString() { return "JsonRenamedRecord"; }
    template <class Backend>
    void Transfer(Backend& transfer)
    {
        transfer.Transfer(current, "m_Current");
    }
};
} // namespace

TEST(JsonTransferReader, SignedIntegersConvertEveryJsonKind)
{
    // The results match a conversion through unsigned 32 bits. 3000000000 wraps to 3000000000 -
    // 4294967296 = -1294967296. A number with a fraction or exponent is clamped first: -2.7 gives
    // 0, and 1e20 gives 4294967295, which is -1 as a signed value.
    ExpectConversions<int32_t>({{"2.7", 2},
                                {"-2.7", 0},
                                {"-3", -3},
                                {"3000000000", -1294967296},
                                {"1e20", -1},
                                {"\"12abc\"", 12},
                                {"\"-40\"", -40},
                                {"null", 0},
                                {"true", 0},
                                {"{\"x\":1}", 0},
                                {"[1]", 0}});
    // Narrow types keep the low bits: 200 - 256 = -56, 300 - 256 = 44 and, for 16 bits, 40000 -
    // 65536 = -25536.
    ExpectConversions<int8_t>({{"200", -56}, {"-5", -5}, {"300", 44}});
    ExpectConversions<int16_t>({{"40000", -25536}, {"-2", -2}});
}

TEST(JsonTransferReader, UnsignedIntegersConvertEveryJsonKind)
{
    // A negative integer becomes 0 here instead of wrapping, and 5e9 stops at the largest 32-bit
    // value. The narrow types then cut that result down: 70000.5 becomes 70000, and 70000 - 65536
    // = 4464.
    ExpectConversions<uint32_t>({{"4000000000", 4000000000u},
                                 {"-1", 0u},
                                 {"2.9", 2u},
                                 {"5e9", 4294967295u},
                                 {"\"17\"", 17u},
                                 {"false", 0u}});
    ExpectConversions<uint16_t>({{"-1", 0}, {"65537", 1}, {"70000.5", 4464}});
    ExpectConversions<uint8_t>({{"300", 44}, {"true", 0}, {"255", 255}});
}

TEST(JsonTransferReader, ByteMarkedAsBooleanAcceptsJsonBooleans)
{
    // The flag adds JSON booleans but does not force the byte to 0 or 1: the number 3 stays 3.
    // Without the flag, true reads as 0, as the unsigned test shows.
    ExpectConversions<uint8_t>({{"true", 1}, {"false", 0}, {"3", 3}}, kTransferMetaFlagByteIsBoolean);
}

TEST(JsonTransferReader, BooleansConvertEveryJsonKind)
{
    // Text is true only if it spells "true", in upper or lower case, so "yes" is false. Numbers
    // are compared with zero without being cut to an integer first, otherwise -0.5 would be false.
    ExpectConversions<bool>({{"true", true},
                             {"false", false},
                             {"\"TRUE\"", true},
                             {"\"tRuE\"", true},
                             {"\"yes\"", false},
                             {"0.0", false},
                             {"-0.5", true},
                             {"2", true},
                             {"null", false},
                             {"[true]", false}});
}

TEST(JsonTransferReader, FloatingPointConvertsNumbersAndSimpleText)
{
    // Text is read up to the first character the simple parser does not take: "1e3" stops at the e
    // and gives 1, "2.5x" gives 2.5. A missing digit before the point is accepted.
    ExpectConversions<float>({{"3", 3.0f},
                              {"0.25", 0.25f},
                              {"\"1e3\"", 1.0f},
                              {"\"-.5\"", -0.5f},
                              {"\"2.5x\"", 2.5f},
                              {"true", 0.0f},
                              {"null", 0.0f}});
    // Text goes through the float parser, so only float precision survives for doubles.
    ExpectConversions<double>({{"0.1", 0.1}, {"\"0.1\"", static_cast<double>(0.1f)}, {"-7", -7.0}});

    // 1e300 fits a double but not a float, so the field becomes positive infinity and the member
    // still counts as found.
    float huge = 0.0f;
    ASSERT_TRUE(ReadJsonMember("{\"v\":1e300}", huge));
    EXPECT_TRUE(std::isinf(huge) && huge > 0.0f);
}

TEST(JsonTransferReader, SixtyFourBitIntegersTakeIntegersAndFollowThe32BitRuleOtherwise)
{
    // Only JSON integers use the full 64 bits; 18446744073709551615 keeps its bit pattern and
    // becomes -1. Numbers with a fraction or exponent take the 32-bit path, so 1e12 stops at
    // 4294967295 although an int64_t could hold it. Text gives 0, unlike in the 32-bit fields.
    ExpectConversions<int64_t>({{"-5", -5},
                                {"9223372036854775807", std::numeric_limits<int64_t>::max()},
                                {"18446744073709551615", -1},
                                {"2.7", 2},
                                {"-2.7", 0},
                                {"1e12", 4294967295},
                                {"\"5\"", 0},
                                {"null", 0}});
    // Here -1 wraps to the largest value, while uint32_t turns the same text into 0.
    ExpectConversions<uint64_t>({{"18446744073709551615", std::numeric_limits<uint64_t>::max()},
                                 {"-1", std::numeric_limits<uint64_t>::max()},
                                 {"7.9", 7}});
}

TEST(JsonTransferReader, HexadecimalSixtyFourBitFieldsTakeExactlySixteenDigits)
{
    // The digits are byte pairs with the lowest byte first: "0a0B" followed by zeros is 0x0A, then
    // 0x0B, which makes 0x0B0A. Both letter cases are accepted, and a plain JSON number is still
    // read as a number.
    ExpectConversions<uint64_t>({{"\"0100000000000000\"", 1},
                                 {"\"FFFFFFFFFFFFFFFF\"", std::numeric_limits<uint64_t>::max()},
                                 {"\"0a0B000000000000\"", 0x0B0A},
                                 {"\"09afAF0000000000\"", 0xAFAF09},
                                 {"12", 12}},
                                kTransferMetaFlagHexadecimal64);

    const char* malformed[] = {"\"01\"", "\"01000000000000000\"", "\"010000000000000g\"", "\"\"",
                               "\"0100000000000 00\"", "\"01000000\\u00000000000\"",
                               // the bytes just outside each range of digits
                               "\"010000000000000/\"", "\"010000000000000:\"", "\"010000000000000@\"",
                               "\"010000000000000G\"", "\"010000000000000`\""};
    for (const char* json : malformed)
    {
        // Opened inside the loop so that the count of one error applies to this text alone.
        LogCapture log;
        int64_t value = 99;
        EXPECT_TRUE(ReadJsonMember(MemberDocument(json).c_str(), value, kTransferMetaFlagHexadecimal64)) << json;
        // The member was found but its text refused, so the field must keep 99 and not a partly
        // decoded number.
        EXPECT_EQ(value, 99) << json;
        EXPECT_EQ(log.CountContaining("16 hexadecimal digits", kLogTypeError), 1u) << json;
    }
}

TEST(JsonTransferReader, StringsTakeTextUpToTheFirstZeroAndPrintOtherScalars)
{
    // Doubles print with six decimals, so 1.5 becomes "1.500000". Null, objects and arrays store
    // an empty string and do not leave the marker in place.
    ExpectConversions<core::string>({{"\"plain\"", "plain"},
                                     {"\"a\\u0000b\"", "a"},
                                     {"\"tab\\tquote\\\"\"", "tab\tquote\""},
                                     {"true", "true"},
                                     {"false", "false"},
                                     {"-5", "-5"},
                                     {"3000000000", "3000000000"},
                                     {"-3000000000", "-3000000000"},
                                     {"18446744073709551615", "18446744073709551615"},
                                     {"1.5", "1.500000"},
                                     {"null", ""},
                                     {"{}", ""},
                                     {"[\"x\"]", ""}});
    std::string standard = "old";
    ASSERT_TRUE(ReadJsonMember("{\"v\":\"new\"}", standard));
    EXPECT_EQ(standard, "new");
}

TEST(JsonTransferReader, MissingMembersKeepTheirValuesAndNamesMatchExactly)
{
    // The names differ by letter case, by a trailing space or by one missing letter, and none of
    // these may match. Of the two dup members the first wins, giving 4.
    JsonTransferReader reader("{\"v\":1,\"V\":2,\"value\":3,\"dup\":4,\"dup\":5}");
    EXPECT_FALSE(reader.HasParseError());

    int missing = 42;
    reader.Transfer(missing, "v ");
    EXPECT_FALSE(reader.LastMemberFound());
    EXPECT_EQ(missing, 42);

    int exact = 0;
    reader.Transfer(exact, "V");
    EXPECT_TRUE(reader.LastMemberFound());
    EXPECT_EQ(exact, 2);

    int duplicate = 0;
    reader.Transfer(duplicate, "dup");
    EXPECT_EQ(duplicate, 4);

    ASSERT_NE(reader.GetMember("value"), nullptr);
    EXPECT_EQ(reader.GetMember("value")->GetInt(), 3);
    EXPECT_EQ(reader.GetMember("valu"), nullptr);
}

// Names held in the member and out of it, names with a zero byte inside, and the empty name: only a
// member whose whole name equals the field's is found.
TEST(JsonTransferReader, MemberNamesCompareOverTheirFullLength)
{
    // The name with the zero byte stands first on purpose: a comparison that stopped at the zero
    // would take it for "a" and read 1 where 2 is expected.
    JsonTransferReader reader("{\"a\\u0000b\":1,\"a\":2,\"aVeryLongMemberNameIndeed\":3,"
                              "\"aVeryLongMemberNameIndeedAndMore\":4,\"\":5}");
    ASSERT_FALSE(reader.HasParseError());
    struct Case
    {
        const char* name;
        int expected; // 0: not found
    } cases[] = {{"a", 2}, {"aVeryLongMemberNameIndeedAndMore", 4}, {"aVeryLongMemberNameIndeed", 3},
                 {"aVeryLongMemberName", 0}, {"", 5}, {"b", 0}};
    for (const Case& c : cases)
    {
        int value = 0;
        reader.Transfer(value, c.name);
        EXPECT_EQ(reader.LastMemberFound(), c.expected != 0) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }
}

TEST(JsonTransferReader, TopLevelArraysAndScalarsHaveNoNamedMembers)
{
    // These texts are valid JSON, so there is no parse error. A lookup by name simply finds
    // nothing and leaves the 9 alone.
    for (const char* text : {"[1,2,3]", "5", "\"v\"", "null"})
    {
        JsonTransferReader reader(text);
        EXPECT_FALSE(reader.HasParseError()) << text;
        int value = 9;
        reader.Transfer(value, "v");
        EXPECT_FALSE(reader.LastMemberFound()) << text;
        EXPECT_EQ(value, 9) << text;
    }
}

TEST(JsonTransferReader, TextThatDoesNotParseIsReportedAndNothingIsRead)
{
    // In the text cut off after "w": the member v is already complete, yet it must not be
    // readable. The last text has valid syntax, but 1e999 is beyond the range of a double.
    const char* broken[] = {"", "   ", "{", "{\"v\":1} x", "{\"v\":1,}", "{\"v\": 5, \"w\": ", "{'v':1}",
                            "{\"v\":1e999}"};
    for (const char* text : broken)
    {
        LogCapture log;
        JsonTransferReader reader(text);
        EXPECT_TRUE(reader.HasParseError()) << text;
        EXPECT_NE(reader.GetParseError(), nullptr) << text;
        int value = 9;
        reader.Transfer(value, "v");
        EXPECT_FALSE(reader.LastMemberFound()) << text;
        EXPECT_EQ(value, 9) << text;
        EXPECT_EQ(log.CountContaining("JSON parse error", kLogTypeError), 1u) << text;
    }

    JsonTransferReader truncated("{\"v\":1,\"w\":[1,2");
    // The text is 15 characters long, so the offset points at its end, where the closing brackets
    // were expected.
    EXPECT_EQ(truncated.GetParseErrorOffset(), 15u);

    // Opened after the truncated reader has reported its error, so a count of 0 concerns only the
    // valid document with blanks around it.
    LogCapture log;
    JsonTransferReader fine("  {\"v\":1}  ");
    EXPECT_FALSE(fine.HasParseError());
    EXPECT_EQ(fine.GetParseError(), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(JsonTransferReader, NestingBeyondTheLimitIsAParseErrorNotACrash)
{
    // Builds depth opening brackets followed by as many closing ones, so that nesting is the sole
    // reason for a parse to fail.
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };

    // The limit itself is still accepted; one level more is refused.
    JsonTransferReader deepEnough(nested(JsonTransferReader::kMaxNestingDepth).c_str());
    EXPECT_FALSE(deepEnough.HasParseError());

    LogCapture log;
    JsonTransferReader tooDeep(nested(JsonTransferReader::kMaxNestingDepth + 1).c_str());
    EXPECT_TRUE(tooDeep.HasParseError());
    // Compares addresses, not text: the reader must hand back this very constant for callers to
    // recognise the cause.
    EXPECT_EQ(static_cast<const void*>(tooDeep.GetParseError()), JsonTransferReader::kNestingTooDeep);
    EXPECT_EQ(log.CountContaining("too deeply", kLogTypeError), 1u);

    // Deep enough to overflow the stack of a recursive parse or destruction.
    const std::string hostile = "{\"v\":" + std::string(1000000, '[');
    // The brackets are never closed, so an error is due in either case. What counts is that
    // parsing and destruction both return.
    JsonTransferReader hostileReader(hostile.c_str());
    EXPECT_TRUE(hostileReader.HasParseError());
}

TEST(JsonTransferReader, InSituParseDecodesIntoTheCallersText)
{
    // A writable array, because the parser decodes strings in place: the two characters \n shrink
    // to one byte. It is declared before the reader and so outlives it.
    char text[] = "{\"v\":\"a\\nb\",\"n\":3}";
    JsonTransferReader reader(text, 0, MemoryLabel::TempAlloc, true);
    core::string value;
    int n = 0;
    reader.Transfer(value, "v");
    reader.Transfer(n, "n");
    EXPECT_EQ(value, "a\nb");
    EXPECT_EQ(n, 3);
}

TEST(JsonTransferReader, MembersMarkedSkippableAreIgnoredOnlyWhenTheTransferSaysSo)
{
    // Skipping takes both the flag on the member and the option on the transfer. The member is
    // then reported as not found even though the document has it.
    const char* text = "{\"v\":5}";
    int skipped = 1;
    EXPECT_FALSE(ReadJsonMember(text, skipped, kTransferMetaFlagSkippableInJson, kTransferSkipMarkedJsonMembers));
    EXPECT_EQ(skipped, 1);

    int read = 1;
    EXPECT_TRUE(ReadJsonMember(text, read, kTransferMetaFlagSkippableInJson, 0));
    EXPECT_EQ(read, 5);
}

TEST(JsonTransferReader, MetaFlagsAreInheritedByNestedMembersAndArrayElements)
{
    FlaggedByteRecord record;
    ASSERT_TRUE(ReadJsonMember("{\"v\":{\"flag\":true}}", record, kTransferMetaFlagByteIsBoolean));
    EXPECT_EQ(record.flag, 1);
    // The record still holds 1 from the read above. Without the flag true converts to 0, which
    // shows that the earlier 1 came from the inherited flag.
    ASSERT_TRUE(ReadJsonMember("{\"v\":{\"flag\":true}}", record));
    EXPECT_EQ(record.flag, 0);

    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(ReadJsonMember("{\"v\":[true,false,2]}", bytes, kTransferMetaFlagByteIsBoolean));
    ASSERT_EQ(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 2);

    std::vector<uint64_t> words;
    ASSERT_TRUE(ReadJsonMember("{\"v\":[\"0200000000000000\",\"0300000000000000\"]}", words,
                               kTransferMetaFlagHexadecimal64));
    EXPECT_EQ(words, (std::vector<uint64_t>{2, 3}));
}

TEST(JsonTransferReader, ArraysResizeToTheJsonArrayAndKeepExistingElements)
{
    // The element already there supplies what the JSON leaves out: {"x":9} turns (1, 2, 3) into
    // (9, 2, 3). The added element starts from zeros and becomes (0, 8, 0).
    dynamic_array<Vector3f> vectors(MemoryLabel::DynamicArray);
    vectors.push_back(Vector3f(1, 2, 3));
    ASSERT_TRUE(ReadJsonMember("{\"v\":[{\"x\":9},{\"y\":8}]}", vectors));
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[0], Vector3f(9, 2, 3));
    EXPECT_EQ(vectors[1], Vector3f(0, 8, 0));

    std::vector<core::string> strings{"a", "b", "c"};
    ASSERT_TRUE(ReadJsonMember("{\"v\":[\"x\"]}", strings));
    EXPECT_EQ(strings, (std::vector<core::string>{"x"}));

    // Null counts as an empty array and clears the field, whereas other kinds that are not arrays
    // are refused.
    ASSERT_TRUE(ReadJsonMember("{\"v\":null}", strings));
    EXPECT_TRUE(strings.empty());
}

TEST(JsonTransferReader, ArrayMemberOfAnotherKindIsRefusedAndUnchanged)
{
    // An object with the key "0" or text that looks like an array is not taken for one. The read
    // still returns true, because LastMemberFound tells about the lookup and not about the
    // conversion.
    for (const char* json : {"5", "{\"0\":1}", "\"[1]\"", "true"})
    {
        LogCapture log;
        std::vector<int> values{1, 2};
        EXPECT_TRUE(ReadJsonMember(MemberDocument(json).c_str(), values)) << json;
        EXPECT_EQ(values, (std::vector<int>{1, 2})) << json;
        EXPECT_EQ(log.CountContaining("Unexpected node type.", kLogTypeError), 1u) << json;
    }
}

TEST(JsonTransferReader, ArraysWithoutStorageTakeTheContainerLabel)
{
    // The reader's label goes to arrays that have not allocated yet. An array that already owns
    // storage keeps its own label, even when it has to grow.
    JsonTransferReader reader("{\"v\":[1,2]}", 0, MemoryLabel::String);
    dynamic_array<int> fresh(MemoryLabel::DynamicArray);
    reader.Transfer(fresh, "v");
    EXPECT_EQ(fresh.get_label(), MemoryLabel::String);

    dynamic_array<int> owning(MemoryLabel::DynamicArray);
    owning.push_back(0);
    reader.Transfer(owning, "v");
    EXPECT_EQ(owning.get_label(), MemoryLabel::DynamicArray);
    EXPECT_EQ(owning.size(), 2u);
}

TEST(JsonTransferReader, UnnamedLookupsTakeElementsInOrderWithOneCursorPerArray)
{
    // Each inner array starts again at its first element. With one shared position, the second
    // pair could not begin at 3.
    std::vector<UnnamedPair> pairs;
    ASSERT_TRUE(ReadJsonMember("{\"v\":[[1,2],[3,4],[5]]}", pairs));
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].first, 1);
    EXPECT_EQ(pairs[0].second, 2);
    EXPECT_EQ(pairs[1].first, 3);
    EXPECT_EQ(pairs[1].second, 4);
    EXPECT_EQ(pairs[2].first, 5);
    EXPECT_EQ(pairs[2].second, -1); // past the last element: nothing found

    // Two members read by unnamed lookups, one after the other, each from its own start.
    JsonTransferReader reader("{\"a\":[1,2],\"b\":[3,4]}");
    UnnamedPair a;
    UnnamedPair b;
    reader.Transfer(a, "a");
    reader.Transfer(b, "b");
    EXPECT_EQ(a.first, 1);
    EXPECT_EQ(a.second, 2);
    EXPECT_EQ(b.first, 3);
    EXPECT_EQ(b.second, 4);

    // Inside an object an unnamed lookup finds nothing.
    JsonTransferReader objectReader("{\"v\":1}");
    int value = 6;
    objectReader.Transfer(value, nullptr);
    EXPECT_FALSE(objectReader.LastMemberFound());
    EXPECT_EQ(value, 6);
}

TEST(JsonTransferReader, TopLevelArrayHandsOutElementsToUnnamedTransfers)
{
    JsonTransferReader reader("[10,20]");
    int values[3] = {0, 0, 0};
    // Three reads from two elements: the third finds nothing, so its value stays 0 and the found
    // flag ends up false.
    for (int& value : values)
        reader.Transfer(value, nullptr);
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[1], 20);
    EXPECT_EQ(values[2], 0);
    EXPECT_FALSE(reader.LastMemberFound());
}

TEST(JsonTransferReader, VersionComesFromSerializedVersionAsNumberOrText)
{
    // Text is converted like a number, and without the member the version is 1. A
    // serializedVersion inside an array element does not count for the array, hence 1 in the last
    // case.
    const ConversionCase<int> cases[] = {{"{\"serializedVersion\":3}", 3},
                                         {"{\"serializedVersion\":\"4\"}", 4},
                                         {"{\"other\":2}", 1},
                                         {"[{\"serializedVersion\":2}]", 1}};
    for (const ConversionCase<int>& c : cases)
    {
        VersionProbe probe;
        ASSERT_TRUE(ReadJsonMember(MemberDocument(c.json).c_str(), probe)) << c.json;
        EXPECT_EQ(probe.version, c.expected) << c.json;
        EXPECT_EQ(probe.versionAgain, c.expected) << c.json;
    }
}

TEST(JsonTransferReader, MissingMembersAreLookedUpUnderTheirOldNames)
{
    // The older name is registered first, so registration order cannot explain the 2 expected when
    // both old names are present.
    RegisterFieldRename("JsonRenamedRecord", "m_Older", "m_Current");
    RegisterFieldRename("JsonRenamedRecord", "m_Old", "m_Current");

    // The current name beats the old ones. "m_Oldest" merely begins like a registered name and
    // must not match, so the field keeps its 0.
    const ConversionCase<int> cases[] = {{"{\"m_Current\":1,\"m_Old\":2}", 1},
                                         {"{\"m_Old\":2,\"m_Older\":3}", 2}, // old names in name order
                                         {"{\"m_Older\":3}", 3},
                                         {"{\"m_Oldest\":4}", 0}};
    for (const ConversionCase<int>& c : cases)
    {
        RenamedRecord record;
        ASSERT_TRUE(ReadJsonMember(MemberDocument(c.json).c_str(), record)) << c.json;
        EXPECT_EQ(record.current, c.expected) << c.json;
    }

    // Top-level members have no type name: no renames apply there.
    JsonTransferReader reader("{\"m_Old\":5}");
    int topLevel = 0;
    reader.Transfer(topLevel, "m_Current");
    EXPECT_FALSE(reader.LastMemberFound());
}
