#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Tests/Runtime/Serialization/SerializationTestSupport.h"

namespace
{
// A struct of fields that transfers itself.
struct Span
{
    int16_t first = 0;
    double length = 0.0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(length, "length");
    }
};

struct Fields
{
    int8_t tiny = 0;
    uint16_t small = 0;
    int32_t medium = 0;
    int64_t large = 0;
    float ratio = 0.0f;
    bool flag = false;
    Span span;
    core::string name;
    dynamic_array<int> numbers{MemoryLabel::Test};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tiny, "tiny");
        transfer.Transfer(small, "small");
        transfer.Transfer(medium, "medium");
        transfer.Transfer(large, "large");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(span, "span");
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(numbers, "numbers");
    }
};

Fields SampleFields()
{
    Fields fields;
    fields.tiny = -3;
    fields.small = 0xBEEF;
    fields.medium = -123456;
    fields.large = 0x0102030405060708;
    fields.ratio = 0.75f;
    fields.flag = true;
    fields.span = {-2, 1.5};
    fields.name = "lamp";
    fields.numbers.push_back(4);
    fields.numbers.push_back(-5);
    return fields;
}

void ExpectSampleFields(const Fields& fields)
{
    EXPECT_EQ(fields.tiny, -3);
    EXPECT_EQ(fields.small, 0xBEEF);
    EXPECT_EQ(fields.medium, -123456);
    EXPECT_EQ(fields.large, 0x0102030405060708);
    EXPECT_FLOAT_EQ(fields.ratio, 0.75f);
    EXPECT_TRUE(fields.flag);
    EXPECT_EQ(fields.span.first, -2);
    EXPECT_DOUBLE_EQ(fields.span.length, 1.5);
    EXPECT_STREQ(fields.name.c_str(), "lamp");
    ASSERT_EQ(fields.numbers.size(), 2u);
    EXPECT_EQ(fields.numbers[1], -5);
}

template <class T>
void AppendReversed(std::vector<uint8_t>& bytes, T value)
{
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
    for (size_t i = sizeof(T); i > 0; --i)
        bytes.push_back(raw[i - 1]);
}
} // namespace

TEST(FieldTransfer, FieldsRoundTripWithoutPaddingExceptWhereAsked)
{
    Fields written = SampleFields();
    const std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) { written.Transfer(writer); });
    // 1 + 2 + 4 + 8 + 4 + 1 + (2 + 8) + (4 + 4) = 38, padded to 40, then 4 + 2 * 4.
    EXPECT_EQ(bytes.size(), 52u);

    for (size_t blockSize : {4u, 256u})
    {
        Fields read;
        const size_t end = ReadStream<StreamReader>(bytes, blockSize, [&](StreamReader& reader) { read.Transfer(reader); });
        EXPECT_EQ(end, bytes.size());
        ExpectSampleFields(read);
    }
}

TEST(FieldTransfer, SwappingReaderReversesEveryWiderValue)
{
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>(-3));
    AppendReversed(bytes, uint16_t(0xBEEF));
    AppendReversed(bytes, int32_t(-123456));
    AppendReversed(bytes, int64_t(0x0102030405060708));
    AppendReversed(bytes, 0.75f);
    bytes.push_back(1);
    AppendReversed(bytes, int16_t(-2));
    AppendReversed(bytes, 1.5);
    AppendReversed(bytes, int32_t(4));
    for (char c : {'l', 'a', 'm', 'p'})
        bytes.push_back(static_cast<uint8_t>(c));
    bytes.insert(bytes.end(), 2, 0);
    AppendReversed(bytes, int32_t(2));
    AppendReversed(bytes, int32_t(4));
    AppendReversed(bytes, int32_t(-5));

    Fields read;
    const size_t end = ReadStream<SwappingStreamReader>(bytes, 8, [&](SwappingStreamReader& reader) { read.Transfer(reader); });
    EXPECT_EQ(end, bytes.size());
    ExpectSampleFields(read);
}

TEST(FieldTransfer, AnyNonZeroByteReadsAsTrue)
{
    for (uint8_t stored : {0, 1, 2, 0xFF})
    {
        bool plain = stored == 0;
        bool swapped = stored == 0;
        ReadStream<StreamReader>({stored}, 4, [&](StreamReader& reader) { reader.Transfer(plain, "flag"); });
        ReadStream<SwappingStreamReader>({stored}, 4, [&](SwappingStreamReader& reader) { reader.Transfer(swapped, "flag"); });
        EXPECT_EQ(plain, stored != 0) << int(stored);
        EXPECT_EQ(swapped, stored != 0) << int(stored);
    }
}
