/*
 * Checks how vertex channels are laid out in streams, and how the bytes behind them are allocated,
 * converted, copied and swapped. The fixture sets up one layout of three streams without memory,
 * and its tests allocate the block themselves when they need pointers. The later tests build their
 * own objects, mostly through Resize, which sets layout and memory together, then write and read
 * values through channel iterators. Channel masks run through all of it: bit n stands for channel
 * n, and a stream mask says which channels that stream may hold.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Meshes/VertexData.h"
#include "Tests/Common/LogCapture.h"

namespace
{
constexpr uint32_t kAllChannels = 0xFF;
// Each pair is format and component count, in channel order. Format 0 takes 4 bytes per component,
// format 1 takes 2 and format 2 takes 1, so the first three channels need 12, 12 and 4 bytes.
constexpr ChannelFormatDimension kDefaultFormats[VertexData::kMaxChannels] = {
    {0, 3}, {0, 3}, {2, 4}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 4},
};

// The iterator and channel getters take a plain int, and a scoped enum does not convert to one by
// itself.
int Channel(VertexChannel channel)
{
    return static_cast<int>(channel);
}

// Five vertices over three streams:
//   stream 0: position (12 bytes) + normal (12), stride 24, at 0, 120 bytes
//   stream 1: colour (4) + uv0 (8), stride 12, at 128 (rounded up from 120), 60 bytes
//   stream 2: tangent (16), stride 16, at 192 (rounded up from 188), 80 bytes; data size 272
class VertexDataLayout : public testing::Test
{
protected:
    void SetUp() override
    {
        // Stream 0 takes channels 0 and 1, stream 1 takes 2 and 3, stream 2 takes 7. Channels 4 to
        // 6 are in no mask, which lets the tests ask for absent ones.
        const uint32_t streamMasks[VertexData::kMaxStreams] = {0x03, 0x0C, 0x80, 0};
        const uint32_t channels = 0x01 | 0x02 | 0x04 | 0x08 | 0x80;
        // Sets only the layout. The data pointer stays unusable until a test calls AllocateData.
        m_Data.UpdateStreams(5, channels, 0, streamMasks, kDefaultFormats);
    }

    VertexData m_Data;
};
} // namespace

TEST_F(VertexDataLayout, StreamsArePackedInChannelOrderOnSixteenByteBoundaries)
{
    EXPECT_EQ(m_Data.GetChannelMask(), 0x8Fu);
    EXPECT_EQ(m_Data.GetDataSize(), 272u);
    // The sum of the three strides, 24 + 12 + 16, without the padding between streams.
    EXPECT_EQ(m_Data.GetVertexSize(), 52u);
    EXPECT_EQ(m_Data.GetStream(1).offset, 128u);
    EXPECT_EQ(m_Data.GetStream(2).offset, 192u);
    EXPECT_EQ(m_Data.GetStream(3).stride, 0u);
    const ChannelInfo uv0 = m_Data.GetChannel(Channel(VertexChannel::TexCoord0));
    EXPECT_EQ(uv0.stream, 1);
    // Channel offsets count from the start of the stream, not of the block: uv0 follows the 4
    // colour bytes.
    EXPECT_EQ(uv0.offset, 4);
    const ChannelInfo uv1 = m_Data.GetChannel(Channel(VertexChannel::TexCoord1));
    EXPECT_EQ(uv1.dimension, 0) << "a channel in no stream is absent";
    EXPECT_TRUE(m_Data.IsBatchableLayout());
}

TEST_F(VertexDataLayout, ChannelIteratorPointsAtTheVertexInItsStream)
{
    struct Case
    {
        VertexChannel channel;
        int vertex;
        ptrdiff_t offset; // from the block start
        int stride;
    };
    // Expected offsets are stream offset + channel offset + vertex * stride. For uv0 of vertex 4
    // that is 128 + 4 + 48 = 180. Vertex 5 equals the vertex count and is still accepted, as the
    // end of the range.
    const Case cases[] = {
        {VertexChannel::Position, 0, 0, 24},
        {VertexChannel::Normal, 2, 12 + 2 * 24, 24},
        {VertexChannel::Color, 1, 128 + 12, 12},
        {VertexChannel::TexCoord0, 4, 128 + 4 + 4 * 12, 12},
        {VertexChannel::Tangent, 3, 192 + 3 * 16, 16},
        {VertexChannel::Position, 5, 5 * 24, 24}, // the end iterator
    };

    // Without a block every channel gives {null, 1}.
    const VertexChannelIterator noBlock = m_Data.GetChannelIterator(Channel(VertexChannel::Position), 0);
    EXPECT_EQ(noBlock.pointer, nullptr);
    EXPECT_EQ(noBlock.stride, 1);

    m_Data.AllocateData(m_Data.GetDataSize());
    ASSERT_NE(m_Data.GetDataPtr(), nullptr);
    for (const Case& c : cases)
    {
        const VertexChannelIterator it = m_Data.GetChannelIterator(Channel(c.channel), c.vertex);
        EXPECT_EQ(it.pointer, m_Data.GetDataPtr() + c.offset) << "channel " << Channel(c.channel) << " vertex " << c.vertex;
        EXPECT_EQ(it.stride, c.stride) << "channel " << Channel(c.channel);
    }

    // Channel -1 gives the same result as the two channels that the layout lacks: a null pointer
    // with stride 1.
    for (int absent : {-1, Channel(VertexChannel::TexCoord1), Channel(VertexChannel::TexCoord3)})
    {
        const VertexChannelIterator it = m_Data.GetChannelIterator(absent, 0);
        EXPECT_EQ(it.pointer, nullptr) << "channel " << absent;
        EXPECT_EQ(it.stride, 1) << "channel " << absent;
    }
}

TEST_F(VertexDataLayout, FormatCheckedIteratorNeedsTheFormatAndEnoughComponents)
{
    m_Data.AllocateData(m_Data.GetDataSize());
    struct Case
    {
        VertexChannel channel;
        VertexChannelFormat format;
        int minDimension;
        bool found;
    };
    // The dimension is a minimum and the format must match exactly. A uv0 of two floats passes for
    // 2 but fails for 3, and the byte colour fails as float even when one component would do.
    const Case cases[] = {
        {VertexChannel::TexCoord0, VertexChannelFormat::Float32, 2, true},
        {VertexChannel::TexCoord0, VertexChannelFormat::Float32, 3, false},
        {VertexChannel::Color, VertexChannelFormat::UNorm8, 4, true},
        {VertexChannel::Color, VertexChannelFormat::Float32, 1, false},
        {VertexChannel::Tangent, VertexChannelFormat::Float16, 4, false},
    };
    for (const Case& c : cases)
    {
        const VertexChannelIterator it = m_Data.GetChannelIteratorIfFormat(c.channel, c.format, c.minDimension);
        if (c.found)
        {
            const VertexChannelIterator begin = m_Data.GetChannelIterator(Channel(c.channel), 0);
            EXPECT_EQ(it.pointer, begin.pointer);
            EXPECT_EQ(it.stride, begin.stride);
        }
        else
        {
            EXPECT_EQ(it.pointer, nullptr);
            // A failed format check gives stride 0, while the unchecked iterator gives 1 for an
            // absent channel. Callers can't treat the two results alike.
            EXPECT_EQ(it.stride, 0);
        }
    }
}

TEST_F(VertexDataLayout, OutOfRangeChannelsAndVerticesAreLoggedNotRead)
{
    m_Data.AllocateData(m_Data.GetDataSize());
    LogCapture log;
    // Each pair breaks one limit: channel 8 is one past the last, vertex 6 is one past the end
    // position 5, and the other two are negative. Each must log once, hence the count of 4.
    for (const auto& [channel, vertex] : {std::pair{8, 0}, std::pair{-2, 0}, std::pair{0, 6}, std::pair{0, -1}})
    {
        const VertexChannelIterator it = m_Data.GetChannelIterator(channel, vertex);
        EXPECT_EQ(it.pointer, nullptr);
        EXPECT_EQ(it.stride, 1);
    }
    EXPECT_EQ(log.Count(), 4u);
    // The minimum of 0 components rules out the dimension as the reason for the null pointer;
    // channel 12 itself has to be refused.
    EXPECT_EQ(m_Data.GetChannelIteratorIfFormat(static_cast<VertexChannel>(12), VertexChannelFormat::Float32, 0).pointer, nullptr);
}

TEST(VertexData, BlockIsFreedUnderItsLabel)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(MemoryLabel::VertexData);
    // The allocator is shared with the rest of the process, so the test compares against this
    // starting count instead of zero.
    const int before = allocator->GetAllocationCount();
    {
        VertexData data;
        data.AllocateData(100);
        data.AllocateData(40); // replaces the first block
        EXPECT_EQ(allocator->GetAllocationCount(), before + 1);
        // The block is longer than requested by kDataSlack bytes, and the slack must be zeroed
        // along with the 40 bytes asked for.
        for (uint32_t i = 0; i < 40 + VertexData::kDataSlack; ++i)
            ASSERT_EQ(data.GetDataPtr()[i], 0) << "byte " << i;
    }
    EXPECT_EQ(allocator->GetAllocationCount(), before);
}

TEST(VertexData, BatchableOnlyWithFloatGeometryAndWordSizedTexCoords)
{
    struct Case
    {
        uint32_t channels;
        ChannelFormatDimension normal;
        ChannelFormatDimension uv0;
        bool batchable;
    };
    // Mask 0x0B holds position, normal and uv0; 0x09 leaves the normal out. That is why the
    // half-precision normal spoils the second row but has no effect in the third. Two halves fill
    // 4 bytes, while three bytes do not fill a whole word.
    const Case cases[] = {
        {0x0B, {0, 3}, {0, 2}, true},
        {0x0B, {1, 4}, {0, 2}, false}, // half-precision normals
        {0x09, {1, 4}, {1, 2}, true},  // no normal; uv0 of two halves
        {0x09, {0, 3}, {2, 3}, false}, // uv0 of three bytes
    };
    const uint32_t streamMasks[VertexData::kMaxStreams] = {kAllChannels, 0, 0, 0};
    for (const Case& c : cases)
    {
        ChannelFormatDimension formats[VertexData::kMaxChannels];
        std::copy(std::begin(kDefaultFormats), std::end(kDefaultFormats), formats);
        formats[Channel(VertexChannel::Normal)] = c.normal;
        formats[Channel(VertexChannel::TexCoord0)] = c.uv0;
        VertexData data;
        data.UpdateStreams(3, c.channels, 0, streamMasks, formats);
        EXPECT_EQ(data.IsBatchableLayout(), c.batchable) << "channels " << c.channels;
    }
}

// A refused layout must not leave a partial state behind: one message is logged, and mask, data
// size and channel 0 all read as empty.
TEST(VertexData, OverlongStrideIsRefusedWithoutChannels)
{
    ChannelFormatDimension formats[VertexData::kMaxChannels];
    std::copy(std::begin(kDefaultFormats), std::end(kDefaultFormats), formats);
    formats[0] = {0, 70}; // 280 bytes
    const uint32_t streamMasks[VertexData::kMaxStreams] = {kAllChannels, 0, 0, 0};
    LogCapture log;
    VertexData data;
    data.UpdateStreams(3, 0x01, 0, streamMasks, formats);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(data.GetChannelMask(), 0u);
    EXPECT_EQ(data.GetDataSize(), 0u);
    EXPECT_EQ(data.GetChannel(0).dimension, 0);
}

namespace
{
const uint32_t kSingleStream[VertexData::kMaxStreams] = {kAllChannels, 0, 0, 0};

// Copies the bytes instead of casting the pointer, since a uint8_t pointer into the block promises
// neither float alignment nor legal access as a float.
float ReadFloat(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Writes the values back to back without a bounds check. The caller must pass no more components
// than the channel has, or the next channel of the vertex is overwritten.
void WriteFloats(uint8_t* p, std::initializer_list<float> values)
{
    for (float v : values)
    {
        std::memcpy(p, &v, sizeof(v));
        p += sizeof(v);
    }
}
} // namespace

TEST(VertexData, DefaultRequestPacksEveryChannelInStreamZero)
{
    VertexData data;
    data.UpdateStreams(1, kAllChannels, 0, kDefaultStreamMasks, kDefaultChannelFormats);
    // Running sums of the channel sizes 12, 12, 4, four times 8, and 16. The tangent starts at 60
    // and ends at 76, which is the stride. With a single vertex and stream the data size is the
    // same 76, so the end is not rounded up to 16.
    const int expected[VertexData::kMaxChannels] = {0, 12, 24, 28, 36, 44, 52, 60};
    for (int j = 0; j < VertexData::kMaxChannels; ++j)
        EXPECT_EQ(data.GetChannel(j).offset, expected[j]) << "channel " << j;
    EXPECT_EQ(data.GetStream(0).stride, 76);
    EXPECT_EQ(data.GetDataSize(), 76u);

    // Ten positions take 120 bytes, so stream 1 starts at 128. Its ten vertices of 4 + 8 bytes end
    // at 248.
    const uint32_t twoStreams[VertexData::kMaxStreams] = {0x01, 0x0C, 0, 0};
    VertexData split;
    split.UpdateStreams(10, 0x0D, 0, twoStreams, kDefaultChannelFormats);
    EXPECT_EQ(split.GetStream(0).stride, 12);
    EXPECT_EQ(split.GetStream(1).offset, 128u);
    EXPECT_EQ(split.GetStream(1).stride, 12);
    EXPECT_EQ(split.GetDataSize(), 248u);
}

TEST(VertexData, ResizeKeepsVerticesAndZeroesWhatIsNew)
{
    // Both layouts are needed because growth moves data differently. With one stream the old
    // vertices keep their offsets. With two, the uv0 stream starts at 128 for 10 vertices and at
    // 240 for 20, so copying the old block as a whole would misplace it.
    for (bool twoStreams : {false, true})
    {
        const uint32_t split[VertexData::kMaxStreams] = {0x01, 0x08, 0, 0};
        const uint32_t* masks = twoStreams ? split : kSingleStream;
        VertexData data;
        ASSERT_TRUE(data.Resize(10, 0x09, 0, masks, kDefaultChannelFormats));
        for (int v = 0; v < 10; ++v)
        {
            WriteFloats(data.GetChannelIterator(0, v).pointer, {float(v), 1.0f, 2.0f});
            WriteFloats(data.GetChannelIterator(3, v).pointer, {0.5f, float(v)});
        }
        // The channel mask of 0 asks for no further channels; the position and uv0 already present
        // are kept.
        ASSERT_TRUE(data.Resize(20, 0, 0, masks, kDefaultChannelFormats));
        EXPECT_EQ(data.GetVertexCount(), 20u);
        for (int v = 0; v < 20; ++v)
        {
            EXPECT_EQ(ReadFloat(data.GetChannelIterator(0, v).pointer), v < 10 ? float(v) : 0.0f) << v;
            // Reads the second uv component, because the first was 0.5 in every vertex and could
            // not reveal a mix-up between them.
            EXPECT_EQ(ReadFloat(data.GetChannelIterator(3, v).pointer + 4), v < 10 ? float(v) : 0.0f) << v;
        }
        for (uint32_t i = 0; i < VertexData::kDataSlack; ++i)
            EXPECT_EQ(data.GetDataPtr()[data.GetDataSize() + i], 0);

        // Zero vertices release the block but not the channel description, so a later Resize can
        // start from the same layout.
        ASSERT_TRUE(data.Resize(0, 0, 0, masks, kDefaultChannelFormats));
        EXPECT_EQ(data.GetDataPtr(), nullptr);
        EXPECT_EQ(data.GetChannelMask(), 0x09u) << "the layout stays";
    }
}

TEST(VertexData, ConversionsFollowTheComponentRules)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(1, 0x07, 0, kSingleStream, kDefaultChannelFormats)); // position, normal, colour
    WriteFloats(data.GetChannelIterator(0, 0).pointer, {1.0f, 2.0f, 3.0f});
    WriteFloats(data.GetChannelIterator(1, 0).pointer, {1.5f, 0.5f, -0.5f});

    // Position and normal to four floats, then the normal to bytes of both kinds.
    ChannelFormatDimension formats[VertexData::kMaxChannels] = {};
    formats[0] = {0, 4};
    formats[1] = {0, 4};
    // Widening from three to four components has to invent the fourth, and the value depends on
    // the channel.
    ASSERT_TRUE(data.Resize(1, 0x03, 0, kSingleStream, formats));
    EXPECT_EQ(ReadFloat(data.GetChannelIterator(0, 0).pointer + 12), 1.0f) << "a position's w is 1";
    EXPECT_EQ(ReadFloat(data.GetChannelIterator(1, 0).pointer + 12), 0.0f) << "any other channel's is 0";

    formats[1] = {uint8_t(VertexChannelFormat::UNorm8), 3};
    // Converts a copy so that data keeps its floats. Each later conversion then starts from the
    // exact values and not from rounded bytes.
    VertexData bytes(data, 0xFF);
    ASSERT_TRUE(bytes.Resize(1, 0x02, 0, kSingleStream, formats));
    const uint8_t* unorm = bytes.GetChannelIterator(1, 0).pointer;
    EXPECT_EQ(unorm[0], 255); // 1.5 clamps to 1
    // 0.5 * 255 = 127.5 is rounded up to 128. The last component, -0.5, is clamped to 0.
    EXPECT_EQ(unorm[1], 128);
    EXPECT_EQ(unorm[2], 0);

    VertexData signedBytes(data, 0xFF);
    formats[1] = {uint8_t(VertexChannelFormat::SNorm8), 4};
    ASSERT_TRUE(signedBytes.Resize(1, 0x02, 0, kSingleStream, formats));
    const int8_t* snorm = reinterpret_cast<const int8_t*>(signedBytes.GetChannelIterator(1, 0).pointer);
    EXPECT_EQ(snorm[0], 127);
    // Signed bytes scale by 127, and ties round upward: 63.5 becomes 64 and -63.5 becomes -63, not
    // -64.
    EXPECT_EQ(snorm[1], 64);
    EXPECT_EQ(snorm[2], -63);
    // Overwrites just the first component of the source. The copy is made after this write, since
    // the earlier copies hold their own data.
    WriteFloats(data.GetChannelIterator(1, 0).pointer, {-1.0f});
    VertexData minusOne(data, 0xFF);
    ASSERT_TRUE(minusOne.Resize(1, 0x02, 0, kSingleStream, formats));
    // -1 maps to -127, so the range is symmetric and -128 is not produced.
    EXPECT_EQ(reinterpret_cast<const int8_t*>(minusOne.GetChannelIterator(1, 0).pointer)[0], -127);

    // Half to bytes has no conversion: logged, the channel stays zero, the others are copied.
    formats[0] = {uint8_t(VertexChannelFormat::Float16), 4};
    // Only the position is named in the mask. The byte format left in formats[1] therefore does
    // not touch the normal, which the last check still reads as a float.
    ASSERT_TRUE(data.Resize(1, 0x01, 0, kSingleStream, formats));
    formats[0] = {uint8_t(VertexChannelFormat::UNorm8), 4};
    LogCapture log;
    // The call still succeeds: one channel without a conversion does not make the whole resize
    // fail.
    ASSERT_TRUE(data.Resize(1, 0x01, 0, kSingleStream, formats));
    EXPECT_EQ(log.CountContaining("Unsupported conversion of vertex formats"), 1u);
    const uint8_t* position = data.GetChannelIterator(0, 0).pointer;
    EXPECT_EQ(position[0] | position[1] | position[2] | position[3], 0);
    EXPECT_EQ(ReadFloat(data.GetChannelIterator(1, 0).pointer), -1.0f);
}

TEST(VertexData, HalfFloatsWidenAndNarrow)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(1, 0x01, 0, kSingleStream, kDefaultChannelFormats));
    // The values cover an exact number, a negative one with a fraction, and one far above 65504,
    // the largest finite half.
    WriteFloats(data.GetChannelIterator(0, 0).pointer, {1.0f, -2.5f, 1e9f});
    ChannelFormatDimension formats[VertexData::kMaxChannels] = {};
    formats[0] = {uint8_t(VertexChannelFormat::Float16), 3};
    ASSERT_TRUE(data.Resize(1, 0x01, 0, kSingleStream, formats));
    uint16_t halves[3];
    std::memcpy(halves, data.GetChannelIterator(0, 0).pointer, sizeof(halves));
    EXPECT_EQ(halves[0], 0x3C00);
    // Sign bit set, exponent 16 - 15 = 1 and fraction 256 / 1024 give -(1.25 * 2) = -2.5.
    EXPECT_EQ(halves[1], 0xC100);
    EXPECT_EQ(halves[2], 0x7C00) << "beyond the half range: infinity";
    formats[0] = {0, 3};
    ASSERT_TRUE(data.Resize(1, 0x01, 0, kSingleStream, formats));
    // -2.5 has an exact half form, so the way back must return it without any tolerance.
    EXPECT_EQ(ReadFloat(data.GetChannelIterator(0, 0).pointer + 4), -2.5f);
}

TEST(VertexData, DefaultValuesAndSingleChannelViews)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(3, 0x05, 0, kSingleStream, kDefaultChannelFormats));
    // The range starts at vertex 1 and reaches beyond the three vertices. Mask 0x05 covers
    // position, whose default is zero, and colour, whose default is all ones.
    data.FillDefaultChannelValues(1, 5, 0x05);
    const uint8_t* color = data.GetChannelIterator(2, 1).pointer;
    EXPECT_EQ(color[0] & color[1] & color[2] & color[3], 255) << "opaque white";
    EXPECT_EQ(data.GetChannelIterator(2, 0).pointer[0], 0) << "vertex 0 untouched";
    EXPECT_EQ(ReadFloat(data.GetChannelIterator(0, 2).pointer), 0.0f);

    float out[3 * 4] = {};
    VertexData view;
    // Lays a one-channel view over the local array: colour for three vertices as four floats each.
    // The copy below converts from bytes on the way, so 255 arrives as 1.0.
    view.InitSingleChannel(out, 3, 2, ChannelFormatDimension{0, 4});
    VertexData::CopyChannels(3, 0x04, data, view);
    // The array belongs to this function and not to the view, so the view lets go of it before its
    // destructor runs.
    view.DetachView();
    // Element 4 is the first component of vertex 1, which was filled. Element 3 is the last one of
    // vertex 0, which was not.
    EXPECT_EQ(out[4], 1.0f);
    EXPECT_EQ(out[3], 0.0f);
    // The end iterator lies three strides after the channel's first element, one vertex past the
    // last.
    EXPECT_EQ(data.GetChannelEndIteratorIfFormat(VertexChannel::Color, VertexChannelFormat::UNorm8, 4).pointer,
              data.GetDataPtr() + data.GetStream(0).offset + data.GetChannel(2).offset + 3 * data.GetStream(0).stride);
}

TEST(VertexData, SwapEndiannessReversesFloatComponentsOnly)
{
    ChannelFormatDimension formats[VertexData::kMaxChannels] = {};
    formats[0] = {0, 3};
    formats[2] = {uint8_t(VertexChannelFormat::UNorm8), 4};
    formats[3] = {uint8_t(VertexChannelFormat::Float16), 2};
    VertexData data;
    ASSERT_TRUE(data.Resize(2, 0x0D, 0, kSingleStream, formats));
    const uint8_t colour[4] = {1, 2, 3, 4};
    const uint16_t half[2] = {0x1234, 0xABCD};
    // Values go into vertex 1, so a swap that handled just the first vertex would be noticed.
    std::memcpy(data.GetChannelIterator(2, 1).pointer, colour, 4);
    std::memcpy(data.GetChannelIterator(3, 1).pointer, half, 4);
    WriteFloats(data.GetChannelIterator(0, 1).pointer, {1.0f});
    data.SwapEndianness();
    EXPECT_EQ(std::memcmp(data.GetChannelIterator(2, 1).pointer, colour, 4), 0);
    uint16_t swapped[2];
    std::memcpy(swapped, data.GetChannelIterator(3, 1).pointer, 4);
    // Each half is reversed in its own two bytes. Reversing the 4 bytes as one word would also
    // exchange the two components.
    EXPECT_EQ(swapped[0], 0x3412);
    EXPECT_EQ(swapped[1], 0xCDAB);
    uint32_t bits;
    std::memcpy(&bits, data.GetChannelIterator(0, 1).pointer, 4);
    // 1.0f has the bits 0x3F800000, which read 0x0000803F with the bytes reversed.
    EXPECT_EQ(bits, 0x0000803Fu);
}

TEST(VertexData, LayoutHelpersAgree)
{
    ChannelInfo channels[VertexData::kMaxChannels] = {};
    EXPECT_EQ(BuildSingleStreamChannelLayout(0, kDefaultChannelFormats, channels), 0u);
    // Mask 0x85 selects position, colour and tangent. Absent channels take no room, so the tangent
    // starts at 12 + 4 = 16.
    EXPECT_EQ(BuildSingleStreamChannelLayout(0x85, kDefaultChannelFormats, channels), 12u + 4u + 16u);
    EXPECT_EQ(channels[7].offset, 16);
    ChannelFormatDimension other[VertexData::kMaxChannels] = {};
    other[3] = {1, 2};
    // Each mask goes with its own format table: position comes from the first as 12 bytes, uv0
    // from the second as two halves, 4 bytes.
    EXPECT_EQ(BuildSingleStreamChannelLayoutMerged(0x01, kDefaultChannelFormats, 0x08, other, channels), 12u + 4u);
    EXPECT_EQ(channels[3].format, 1);
    uint32_t offsets[VertexData::kMaxChannels] = {};
    EXPECT_EQ(CalculateVertexStride(0x09, kDefaultChannelFormats, offsets), 20u);
    EXPECT_EQ(offsets[3], 12u);
    ChannelInfo a[VertexData::kMaxChannels] = {}, b[VertexData::kMaxChannels] = {};
    // The layouts differ in the last channel alone, so the comparison has to look through the
    // whole table. It must be true in one direction only and false for equal layouts, as a strict
    // ordering for sorting requires.
    b[7].dimension = 1;
    EXPECT_TRUE(ChannelLayoutLess(a, b));
    EXPECT_FALSE(ChannelLayoutLess(b, a));
    EXPECT_FALSE(ChannelLayoutLess(a, a));
}
