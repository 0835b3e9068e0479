#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Meshes/VertexData.h"
#include "Tests/Common/LogCapture.h"

namespace
{
constexpr uint32_t kAllChannels = 0xFF;
constexpr ChannelFormatDimension kDefaultFormats[VertexData::kMaxChannels] = {
    {0, 3}, {0, 3}, {2, 4}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 4},
};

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
        const uint32_t streamMasks[VertexData::kMaxStreams] = {0x03, 0x0C, 0x80, 0};
        const uint32_t channels = 0x01 | 0x02 | 0x04 | 0x08 | 0x80;
        m_Data.UpdateStreams(5, channels, 0, streamMasks, kDefaultFormats);
    }

    VertexData m_Data;
};
} // namespace

TEST_F(VertexDataLayout, StreamsArePackedInChannelOrderOnSixteenByteBoundaries)
{
    EXPECT_EQ(m_Data.GetChannelMask(), 0x8Fu);
    EXPECT_EQ(m_Data.GetDataSize(), 272u);
    EXPECT_EQ(m_Data.GetVertexSize(), 52u);
    EXPECT_EQ(m_Data.GetStream(1).offset, 128u);
    EXPECT_EQ(m_Data.GetStream(2).offset, 192u);
    EXPECT_EQ(m_Data.GetStream(3).stride, 0u);
    const ChannelInfo uv0 = m_Data.GetChannel(Channel(VertexChannel::TexCoord0));
    EXPECT_EQ(uv0.stream, 1);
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
    const Case cases[] = {
        {VertexChannel::TexCoord0, VertexChannelFormat::Float32, 2, true},
        {VertexChannel::TexCoord0, VertexChannelFormat::Float32, 3, false},
        {VertexChannel::Color, VertexChannelFormat::UNorm8, 4, true},
        {VertexChannel::Color, VertexChannelFormat::Float32, 1, false},
        {VertexChannel::Tangent, VertexChannelFormat::Float16, 4, false},
    };
    for (const Case& c : cases)
    {
        const VertexChannelIterator it = m_Data.GetChannelIteratorIfFormat(Channel(c.channel), c.format, c.minDimension);
        if (c.found)
        {
            const VertexChannelIterator begin = m_Data.GetChannelIterator(Channel(c.channel), 0);
            EXPECT_EQ(it.pointer, begin.pointer);
            EXPECT_EQ(it.stride, begin.stride);
        }
        else
        {
            EXPECT_EQ(it.pointer, nullptr);
            EXPECT_EQ(it.stride, 0);
        }
    }
}

TEST_F(VertexDataLayout, OutOfRangeChannelsAndVerticesAreLoggedNotRead)
{
    m_Data.AllocateData(m_Data.GetDataSize());
    LogCapture log;
    for (const auto& [channel, vertex] : {std::pair{8, 0}, std::pair{-2, 0}, std::pair{0, 6}, std::pair{0, -1}})
    {
        const VertexChannelIterator it = m_Data.GetChannelIterator(channel, vertex);
        EXPECT_EQ(it.pointer, nullptr);
        EXPECT_EQ(it.stride, 1);
    }
    EXPECT_EQ(log.Count(), 4u);
    EXPECT_EQ(m_Data.GetChannelIteratorIfFormat(12, VertexChannelFormat::Float32, 0).pointer, nullptr);
}

TEST(VertexData, BlockIsFreedUnderItsLabel)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(MemoryLabel::VertexData);
    const int before = allocator->GetAllocationCount();
    {
        VertexData data;
        data.AllocateData(100);
        data.AllocateData(40); // replaces the first block
        EXPECT_EQ(allocator->GetAllocationCount(), before + 1);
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
