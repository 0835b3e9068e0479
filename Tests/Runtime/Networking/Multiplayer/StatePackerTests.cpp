#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Networking/FloatDeltaMarks.h"
#include "Runtime/Networking/StatePacker.h"

namespace
{
template <class T>
std::vector<uint8_t> Entry(T value)
{
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// The wire form built bit by bit from its definition, apart from the bit stream: each byte filled from
// its most significant bit, a value's bytes in memory order.
class ReferenceBits
{
public:
    void Bit(bool bit) { m_Bits.push_back(bit); }
    template <class T>
    void Value(const T& value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (uint8_t byte : bytes)
            for (int bit = 7; bit >= 0; --bit)
                Bit(((byte >> bit) & 1) != 0);
    }
    size_t BitCount() const { return m_Bits.size(); }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes((m_Bits.size() + 7) / 8, 0);
        for (size_t i = 0; i < m_Bits.size(); ++i)
            if (m_Bits[i])
                bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        return bytes;
    }

private:
    std::vector<bool> m_Bits;
};

std::vector<uint8_t> StreamBytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

template <class T>
void AppendEntry(std::vector<uint8_t>& bytes, T value)
{
    const std::vector<uint8_t> entry = Entry(value);
    bytes.insert(bytes.end(), entry.begin(), entry.end());
}

// The wire form of one value against its base entry: a 0 bit and the base recorded, or a 1 bit, the
// value and the value recorded.
template <class T>
void ExpectEntry(ReferenceBits& bits, std::vector<uint8_t>& record, T value, T base, bool moved)
{
    bits.Bit(moved);
    if (moved)
        bits.Value(value);
    AppendEntry(record, moved ? value : base);
}

float FloatAt(const std::vector<uint8_t>& record, size_t offset)
{
    float value = 0.0f;
    std::memcpy(&value, record.data() + offset, sizeof(value));
    return value;
}
} // namespace

// One row per float: base, value, maximum delta, then the bits written, the recorded entry and
// whether the state counts as changed.
TEST(StatePacker, FloatsWithinTheMaximumDeltaRecordTheirBase)
{
    struct Case
    {
        float base;
        float value;
        float maxDelta;
        size_t bits;
        float recorded;
        bool changed;
    };
    const Case cases[] = {
        {1.0f, 1.005f, 0.01f, 1, 1.0f, false},
        {1.0f, 1.02f, 0.01f, 33, 1.02f, true},
        {1.0f, 1.0f, 0.0f, 1, 1.0f, false},
        {-2.0f, 2.0f, 3.9f, 33, 2.0f, true},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> base = Entry(c.base);
        std::vector<uint8_t> record;
        BitStream stream;
        StatePacker writer(stream, &record, base.data(), static_cast<int>(base.size()), false);
        float value = c.value;
        writer.Serialize(value, c.maxDelta);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits) << c.value;
        ASSERT_EQ(record.size(), 4u);
        EXPECT_EQ(FloatAt(record, 0), c.recorded) << c.value;
        EXPECT_EQ(writer.HasChanged(), c.changed) << c.value;

        std::vector<uint8_t> readRecord;
        StatePacker reader(stream, &readRecord, base.data(), static_cast<int>(base.size()), true);
        float read = 0.0f;
        reader.Serialize(read, c.maxDelta);
        EXPECT_TRUE(reader.IsOk());
        EXPECT_EQ(read, c.recorded) << "the peers hold the same value";
        EXPECT_EQ(readRecord, record);
    }
}

// Every type written against a base and read back against the same base, then with a base that is
// too short: the missing entries act as zero or empty.
TEST(StatePacker, EveryTypeRoundTripsWithAndWithoutADeltaRecord)
{
    auto pack = [](StatePacker& packer, bool& b, char& c, short& s, int& i, float& f, Vector3f& v, Quaternionf& q,
                   NetworkViewID& id, core::string& text, char (&block)[3]) {
        packer.Serialize(b);
        packer.Serialize(c);
        packer.Serialize(s);
        packer.Serialize(i);
        packer.Serialize(f, 0.0f);
        packer.Serialize(v, 0.0f);
        packer.Serialize(q, 0.0f);
        packer.Serialize(id);
        packer.Serialize(text);
        packer.Serialize(block, 3);
    };
    bool b = true;
    char c = 'x';
    short s = -300;
    int i = 123456;
    float f = 2.5f;
    Vector3f v(1.0f, 2.0f, 3.0f);
    Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
    NetworkViewID id = NetworkViewID::Allocated(321);
    core::string text("hello");
    char block[3] = {'a', 'b', 'c'};

    for (bool delta : {false, true})
    {
        std::vector<uint8_t> record;
        BitStream stream;
        StatePacker writer = delta ? StatePacker(stream, &record, nullptr, 0, false) : StatePacker(stream, false);
        pack(writer, b, c, s, i, f, v, q, id, text, block);
        EXPECT_TRUE(writer.HasChanged());
        // bool 1, char 1, short 2, int 4, 8 floats, view ID 12, string 4 + 5, block 4 + 3
        EXPECT_EQ(record.size(), delta ? 1u + 1 + 2 + 4 + 8 * 4 + 12 + 9 + 7 : 0u);

        bool rb = false;
        char rc = 0;
        short rs = 0;
        int ri = 0;
        float rf = 0;
        Vector3f rv;
        Quaternionf rq;
        NetworkViewID rid;
        core::string rtext;
        char rblock[3] = {};
        std::vector<uint8_t> readRecord;
        StatePacker reader = delta ? StatePacker(stream, &readRecord, nullptr, 0, true) : StatePacker(stream, true);
        pack(reader, rb, rc, rs, ri, rf, rv, rq, rid, rtext, rblock);
        EXPECT_TRUE(reader.IsOk()) << delta;
        EXPECT_EQ(rb, b);
        EXPECT_EQ(rc, c);
        EXPECT_EQ(rs, s);
        EXPECT_EQ(ri, i);
        EXPECT_EQ(rf, f);
        EXPECT_EQ(rv.z, v.z);
        EXPECT_EQ(rq.w, q.w);
        EXPECT_EQ(rid, id);
        EXPECT_STREQ(rtext.c_str(), "hello");
        EXPECT_EQ(std::memcmp(rblock, block, 3), 0);
        EXPECT_EQ(readRecord, record);

        // The same values against their own record: one 0 bit each (the bool writes its bit).
        if (delta)
        {
            std::vector<uint8_t> second;
            BitStream unchanged;
            StatePacker again(unchanged, &second, record.data(), static_cast<int>(record.size()), false);
            pack(again, b, c, s, i, f, v, q, id, text, block);
            EXPECT_FALSE(again.HasChanged());
            EXPECT_EQ(unchanged.GetNumberOfBitsUsed(), 15u);
            EXPECT_EQ(second, record);
        }
    }
}

// The stream and the record hold exactly the bits and entries the wire form defines: numbers against
// a base at every bit offset, many values (the stream grows while it is written), and bits written
// around the packer's by the stream's own calls.
TEST(StatePacker, DeltaWritesLayOutTheWireFormBitForBit)
{
    constexpr float kMaxDelta = 0.01f;
    constexpr int kFloats = 40;
    const int intBase = 77;
    const short shortBase = -5;
    std::vector<uint8_t> fullBase;
    for (int i = 0; i < kFloats; ++i)
        AppendEntry(fullBase, static_cast<float>(i) * 0.75f);
    AppendEntry(fullBase, intBase);
    AppendEntry(fullBase, shortBase);
    const int baseSize = static_cast<int>(fullBase.size());

    // Every third float moves past the maximum delta, the others stay within it.
    struct FloatEntry
    {
        float base;
        float value;
        bool moved;
    };
    const auto floatEntry = [&](int i) {
        const float base = static_cast<float>(i) * 0.75f;
        const bool moved = i % 3 == 0;
        return FloatEntry{base, moved ? base + 1.5f : base + kMaxDelta * 0.5f, moved};
    };
    const Vector3f vector(0.0f, 2.5f, 0.004f);
    const Quaternionf rotation(1.0f, 0.0f, -1.0f, 0.5f);

    // The values in the order they are packed: each writes itself and adds the bits and the record
    // entry the wire form gives it, then reads itself back against the same base.
    struct Step
    {
        const char* name;
        std::function<void(StatePacker&, ReferenceBits&, std::vector<uint8_t>&)> write;
        std::function<void(StatePacker&)> read;
    };
    const Step steps[] = {
        {"floats against their base",
         [&](StatePacker& packer, ReferenceBits& bits, std::vector<uint8_t>& record) {
             for (int i = 0; i < kFloats; ++i)
             {
                 FloatEntry e = floatEntry(i);
                 packer.Serialize(e.value, kMaxDelta);
                 ExpectEntry(bits, record, e.value, e.base, e.moved);
             }
         },
         [&](StatePacker& reader) {
             for (int i = 0; i < kFloats; ++i)
             {
                 const FloatEntry e = floatEntry(i);
                 float read = 0.0f;
                 reader.Serialize(read, kMaxDelta);
                 EXPECT_EQ(read, e.moved ? e.value : e.base) << i;
             }
         }},
        {"an int equal to its base",
         [&](StatePacker& packer, ReferenceBits& bits, std::vector<uint8_t>& record) {
             int same = intBase;
             packer.Serialize(same);
             ExpectEntry(bits, record, same, intBase, false);
         },
         [&](StatePacker& reader) {
             int read = 0;
             reader.Serialize(read);
             EXPECT_EQ(read, intBase);
         }},
        {"a short off its base",
         [&](StatePacker& packer, ReferenceBits& bits, std::vector<uint8_t>& record) {
             short other = 1234;
             packer.Serialize(other);
             ExpectEntry(bits, record, other, shortBase, true);
         },
         [&](StatePacker& reader) {
             short read = 0;
             reader.Serialize(read);
             EXPECT_EQ(read, 1234);
         }},
        {"a char past the base, whose entries count as zero",
         [&](StatePacker& packer, ReferenceBits& bits, std::vector<uint8_t>& record) {
             char past = 'q';
             packer.Serialize(past);
             ExpectEntry(bits, record, past, char{0}, true);
         },
         [&](StatePacker& reader) {
             char read = 0;
             reader.Serialize(read);
             EXPECT_EQ(read, 'q');
         }},
        // Past the base, components within the maximum delta of zero write a 0 bit and record zero.
        {"a vector past the base",
         [&](StatePacker& packer, ReferenceBits& bits, std::vector<uint8_t>& record) {
             Vector3f written = vector;
             packer.Serialize(written, kMaxDelta);
             for (float component : {vector.x, vector.y, vector.z})
                 ExpectEntry(bits, record, component, 0.0f, std::fabs(component) > kMaxDelta);
         },
         [&](StatePacker& reader) {
             Vector3f read;
             reader.Serialize(read, kMaxDelta);
             EXPECT_EQ(read.y, 2.5f);
         }},
        {"a quaternion past the base",
         [&](StatePacker& packer, ReferenceBits& bits, std::vector<uint8_t>& record) {
             Quaternionf written = rotation;
             packer.Serialize(written, kMaxDelta);
             for (float component : {rotation.x, rotation.y, rotation.z, rotation.w})
                 ExpectEntry(bits, record, component, 0.0f, std::fabs(component) > kMaxDelta);
         },
         [&](StatePacker& reader) {
             Quaternionf read;
             reader.Serialize(read, kMaxDelta);
             EXPECT_EQ(read.w, 0.5f);
         }},
    };

    for (const int leadingBits : {0, 1, 3, 7})
    {
        BitStream stream;
        ReferenceBits expected;
        for (int i = 0; i < leadingBits; ++i)
        {
            stream.WriteBit(i % 2 == 0);
            expected.Bit(i % 2 == 0);
        }
        std::vector<uint8_t> record;
        std::vector<uint8_t> expectedRecord;
        {
            StatePacker packer(stream, &record, fullBase.data(), baseSize, false);
            for (const Step& step : steps)
                step.write(packer, expected, expectedRecord);
            EXPECT_TRUE(packer.HasChanged());
        }
        // Three bits of the stream's own after the packer's: 101.
        stream.WriteUInt(5, 3);
        expected.Bit(true);
        expected.Bit(false);
        expected.Bit(true);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), expected.BitCount()) << leadingBits;
        EXPECT_EQ(StreamBytes(stream), expected.Bytes()) << leadingBits;
        EXPECT_EQ(record, expectedRecord) << leadingBits;

        // Read back against the same base: the values the record keeps.
        std::vector<uint8_t> readRecord;
        for (int i = 0; i < leadingBits; ++i)
        {
            bool bit = false;
            ASSERT_TRUE(stream.ReadBit(bit));
        }
        StatePacker reader(stream, &readRecord, fullBase.data(), baseSize, true);
        for (const Step& step : steps)
        {
            SCOPED_TRACE(::testing::Message() << step.name << ", " << leadingBits << " bits before");
            step.read(reader);
        }
        EXPECT_TRUE(reader.IsOk());
        EXPECT_EQ(readRecord, expectedRecord);
    }

    // Without a record: the plain values at an odd offset, then an aligned block after them.
    BitStream plain;
    ReferenceBits expected;
    plain.WriteBit(true);
    expected.Bit(true);
    {
        StatePacker packer(plain, false);
        float real = -3.25f;
        int whole = 0x12345678;
        packer.Serialize(real, 0.1f);
        packer.Serialize(whole);
        expected.Value(real);
        expected.Value(whole);
    }
    for (int i = 0; i < 7; ++i)
    {
        plain.WriteBit(false);
        expected.Bit(false);
    }
    plain.Write(uint16_t{0xBEEF});
    expected.Value(uint16_t{0xBEEF});
    EXPECT_EQ(plain.GetNumberOfBitsUsed(), expected.BitCount());
    EXPECT_EQ(StreamBytes(plain), expected.Bytes());
}

// Runs of floats and of vectors packed in one call each write the same bits, entries and changed
// state as one call per value and as the wire form's definition, and read back in runs to the
// recorded values. Each row: bits before the packer, the float and vector counts, how many floats
// the base holds (-1: no base) and per float whether it stays within the maximum delta ('.'), moves
// past it ('M'), is not a number ('N'), infinite ('I') or the maximum delta away ('D'); the
// pattern repeats over the run. Each row is packed after three numbers of leading bits, so the
// flags and words cross the stream's words at other places.
TEST(StatePacker, RunsOfValuesPackAsOneCallPerValue)
{
    constexpr float kMaxDelta = 0.01f;
    struct Case
    {
        const char* name;
        int leadingBits;
        int floatCount;
        int vectorCount;
        int baseFloats;
        const char* pattern;
    };
    const Case cases[] = {
        {"a state of floats and vectors, half moved", 0, 10, 3, 19, "M."},
        {"one float at an odd offset", 3, 1, 0, 1, "M"},
        {"a long run crossing many words", 5, 70, 4, 82, "M.."},
        {"more unchanged floats than a word holds", 31, 40, 1, 43, "."},
        {"moved floats after unchanged runs of words", 9, 150, 0, 150, "........................................M"},
        {"every float moved", 7, 9, 5, 24, "M"},
        {"the base ends inside the vectors", 1, 4, 3, 6, ".M."},
        {"no base: every value changed", 2, 3, 2, -1, "."},
        {"not a number and signed zeros", 6, 4, 1, 7, ".N.M"},
        {"empty runs", 4, 0, 0, 0, "M"},
        {"one moved float in the first of each four", 0, 8, 0, 8, "M..."},
        {"one moved float in the last of each four", 3, 12, 4, 24, "...M"},
        {"five floats: the last four overlap", 1, 5, 0, 5, ".M..."},
        {"six floats", 2, 6, 0, 6, "..M"},
        {"seven floats", 2, 7, 0, 7, "M"},
        {"infinities and floats the maximum delta away", 0, 9, 1, 12, "I.D"},
        {"sixty-four floats in one pass", 5, 64, 0, 64, "M.M..M"},
        {"sixty-five floats: a second pass of one", 29, 65, 0, 65, ".M"},
        {"a run of vectors longer than one pass", 11, 0, 30, 90, "..M"},
        {"a base that ends inside a long run", 7, 70, 0, 40, "M."},
    };
    for (const Case& c : cases)
        for (const int lead : {c.leadingBits, c.leadingBits + 9, c.leadingBits + 30})
        {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << lead << " bits before");
            const size_t floats = static_cast<size_t>(c.floatCount) + 3 * static_cast<size_t>(c.vectorCount);
            std::vector<float> previous(floats);
            std::vector<float> values(floats);
            const size_t patternLength = std::strlen(c.pattern);
            for (size_t i = 0; i < floats; ++i)
            {
                previous[i] = (i % 4 == 1 ? -0.0f : static_cast<float>(i) * 0.5f);
                const float base = static_cast<int>(i) < c.baseFloats ? previous[i] : 0.0f;
                const char kind = c.pattern[i % patternLength];
                values[i] = kind == 'M'   ? base + 1.5f
                            : kind == 'N' ? std::nanf("")
                            : kind == 'I' ? (i % 2 == 0 ? INFINITY : -INFINITY)
                            : kind == 'D' ? base + kMaxDelta
                                          : base + (i % 4 == 1 ? 0.0f : kMaxDelta * 0.5f);
            }
            std::vector<uint8_t> base;
            if (c.baseFloats > 0)
                base.assign(reinterpret_cast<const uint8_t*>(previous.data()),
                            reinterpret_cast<const uint8_t*>(previous.data()) + c.baseFloats * sizeof(float));
            const uint8_t* baseData = c.baseFloats >= 0 ? base.data() : nullptr;
            const int baseSize = static_cast<int>(base.size());

            // The definition: a 0 bit and the base recorded within the maximum delta, else a 1 bit, the
            // value, and the value recorded.
            ReferenceBits expected;
            std::vector<uint8_t> expectedRecord;
            bool expectedChanged = c.baseFloats < 0 && floats > 0;
            for (int i = 0; i < lead; ++i)
                expected.Bit(i % 3 == 0);
            for (size_t i = 0; i < floats; ++i)
            {
                const float entry = static_cast<int>(i) < c.baseFloats ? previous[i] : 0.0f;
                const bool moved = !(std::fabs(values[i] - entry) <= kMaxDelta);
                ExpectEntry(expected, expectedRecord, values[i], entry, moved);
                expectedChanged = expectedChanged || moved;
            }

            auto split = [&](std::vector<float>& source, std::vector<float>& runOfFloats, std::vector<Vector3f>& vectors) {
                runOfFloats.assign(source.begin(), source.begin() + c.floatCount);
                vectors.clear();
                for (int v = 0; v < c.vectorCount; ++v)
                {
                    const size_t at = static_cast<size_t>(c.floatCount) + 3 * static_cast<size_t>(v);
                    vectors.emplace_back(source[at], source[at + 1], source[at + 2]);
                }
            };
            std::vector<float> runFloats;
            std::vector<Vector3f> runVectors;
            split(values, runFloats, runVectors);
            auto leading = [&](BitStream& stream) {
                for (int i = 0; i < lead; ++i)
                    stream.WriteBit(i % 3 == 0);
            };

            BitStream oneByOne;
            std::vector<uint8_t> oneByOneRecord;
            leading(oneByOne);
            StatePacker perValue(oneByOne, &oneByOneRecord, baseData, baseSize, false);
            for (float& value : runFloats)
                perValue.Serialize(value, kMaxDelta);
            for (Vector3f& value : runVectors)
                perValue.Serialize(value, kMaxDelta);

            BitStream inRuns;
            std::vector<uint8_t> runRecord;
            leading(inRuns);
            StatePacker runs(inRuns, &runRecord, baseData, baseSize, false);
            runs.Serialize(runFloats.data(), c.floatCount, kMaxDelta);
            runs.Serialize(runVectors.data(), c.vectorCount, kMaxDelta);

            ASSERT_EQ(inRuns.GetNumberOfBitsUsed(), expected.BitCount());
            EXPECT_EQ(StreamBytes(inRuns), expected.Bytes());
            EXPECT_EQ(StreamBytes(oneByOne), StreamBytes(inRuns));
            EXPECT_EQ(oneByOne.GetNumberOfBitsUsed(), inRuns.GetNumberOfBitsUsed());
            EXPECT_EQ(runRecord, expectedRecord);
            EXPECT_EQ(oneByOneRecord, runRecord);
            EXPECT_EQ(runs.HasChanged(), expectedChanged);
            EXPECT_EQ(perValue.HasChanged(), expectedChanged);

            // Read back in runs against the same base: the recorded values, bit for bit.
            for (int i = 0; i < lead; ++i)
            {
                bool bit = false;
                ASSERT_TRUE(inRuns.ReadBit(bit));
            }
            std::vector<float> readFloats(static_cast<size_t>(c.floatCount), -1.0f);
            std::vector<Vector3f> readVectors(static_cast<size_t>(c.vectorCount), Vector3f(-1.0f, -1.0f, -1.0f));
            std::vector<uint8_t> readRecord;
            StatePacker reader(inRuns, &readRecord, baseData, baseSize, true);
            reader.Serialize(readFloats.data(), c.floatCount, kMaxDelta);
            reader.Serialize(readVectors.data(), c.vectorCount, kMaxDelta);
            EXPECT_TRUE(reader.IsOk());
            EXPECT_EQ(inRuns.GetNumberOfUnreadBits(), 0u);
            EXPECT_EQ(readRecord, expectedRecord);
            std::vector<uint8_t> readBytes(reinterpret_cast<const uint8_t*>(readFloats.data()),
                                           reinterpret_cast<const uint8_t*>(readFloats.data() + readFloats.size()));
            readBytes.insert(readBytes.end(), reinterpret_cast<const uint8_t*>(readVectors.data()),
                             reinterpret_cast<const uint8_t*>(readVectors.data() + readVectors.size()));
            EXPECT_EQ(readBytes, expectedRecord);

            // Without a record a run writes the plain values.
            BitStream plain;
            StatePacker plainRuns(plain, false);
            plainRuns.Serialize(runFloats.data(), c.floatCount, kMaxDelta);
            plainRuns.Serialize(runVectors.data(), c.vectorCount, kMaxDelta);
            ReferenceBits plainExpected;
            for (float value : values)
                plainExpected.Value(value);
            EXPECT_EQ(StreamBytes(plain), plainExpected.Bytes());
        }
}

// Both four-lane paths (the scalar one other targets build, the engine's here) mark and record what
// the rule gives one float at a time, for every length of a pass and the values where the rule's
// comparison is delicate: signed zeros, the maximum delta exactly, NaN, infinities, a denormal.
TEST(StatePacker, FourLanePathsMarkAsTheRuleOneByOne)
{
    constexpr float kMaxDelta = 0.01f;
    const float specials[] = {0.0f, -0.0f, kMaxDelta, -kMaxDelta, 0.0100001f, std::nanf(""), INFINITY, -INFINITY, 1e-40f, 3.0f, 2.995f};
    constexpr size_t kSpecials = sizeof(specials) / sizeof(specials[0]);
    for (size_t count = 4; count <= kMostFloatMarks; ++count)
    {
        std::vector<float> values(count);
        std::vector<float> base(count);
        for (size_t i = 0; i < count; ++i)
        {
            values[i] = specials[(i * 7 + count) % kSpecials];
            base[i] = specials[(i * 3) % kSpecials];
        }
        const uint8_t* valueBytes = reinterpret_cast<const uint8_t*>(values.data());
        const uint8_t* baseBytes = reinterpret_cast<const uint8_t*>(base.data());
        std::vector<uint8_t> expectedRecord(count * sizeof(float));
        const uint64_t expected = MarkFloatsPastDeltaOneByOne(valueBytes, baseBytes, count, expectedRecord.data(), count, kMaxDelta);
        ASSERT_NE(expected, 0u);
        std::vector<uint8_t> scalarRecord(count * sizeof(float), 0xCD);
        std::vector<uint8_t> nativeRecord(count * sizeof(float), 0xCD);
        EXPECT_EQ(MarkFloatsPastDelta<Float4Scalar>(valueBytes, baseBytes, scalarRecord.data(), count, kMaxDelta), expected) << count;
        EXPECT_EQ(MarkFloatsPastDelta<Float4Native>(valueBytes, baseBytes, nativeRecord.data(), count, kMaxDelta), expected) << count;
        EXPECT_EQ(scalarRecord, expectedRecord) << count;
        EXPECT_EQ(nativeRecord, expectedRecord) << count;
    }
}

TEST(StatePacker, BoolsAndStringsAgainstABase)
{
    const std::vector<uint8_t> trueBase = {1};
    std::vector<uint8_t> record;
    BitStream stream;
    StatePacker writer(stream, &record, trueBase.data(), 1, false);
    bool value = false;
    writer.Serialize(value);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
    EXPECT_TRUE(writer.HasChanged());
    EXPECT_EQ(record, std::vector<uint8_t>{0});

    std::vector<uint8_t> stringBase = {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
    for (const char* text : {"hello", "world"})
    {
        std::vector<uint8_t> textRecord;
        BitStream textStream;
        StatePacker packer(textStream, &textRecord, stringBase.data(), static_cast<int>(stringBase.size()), false);
        core::string written(text);
        packer.Serialize(written);
        const bool same = std::strcmp(text, "hello") == 0;
        EXPECT_EQ(textStream.GetNumberOfBitsUsed(), same ? 1u : 1u + 17u + 5u * 7u) << text;
        EXPECT_EQ(packer.HasChanged(), !same);
        EXPECT_EQ(textRecord.size(), 9u) << "one entry either way";
    }
}

TEST(StatePacker, ShortReadsClearOkAndKeepTheBase)
{
    const std::vector<uint8_t> base = {0x2A, 0, 0, 0};
    BitStream empty;
    std::vector<uint8_t> record;
    StatePacker reader(empty, &record, base.data(), static_cast<int>(base.size()), true);
    int value = 0;
    reader.Serialize(value);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(value, 42);
    EXPECT_EQ(record, base);

    BitStream changedOnly;
    changedOnly.WriteBit(true); // a change announced, its value missing
    StatePacker cut(changedOnly, &record, base.data(), static_cast<int>(base.size()), true);
    int other = 0;
    cut.Serialize(other);
    EXPECT_FALSE(cut.IsOk());
    EXPECT_EQ(other, 42);

    BitStream nothing;
    StatePacker plain(nothing, true);
    core::string text("kept?");
    plain.Serialize(text);
    EXPECT_FALSE(plain.IsOk());
    EXPECT_STREQ(text.c_str(), "") << "a failed decode gives the empty string";
}
