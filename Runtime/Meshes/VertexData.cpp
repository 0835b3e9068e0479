#include "Runtime/Meshes/VertexData.h"

#include <cstring>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
constexpr int kVertexDataAlignment = 32;
constexpr uint32_t kStreamAlignment = 16;
constexpr uint32_t kMaxStreamStride = 255;
constexpr uint32_t kTexCoordChannelMask = 0x78;
constexpr uint32_t kFloatOnlyChannelMask = (1u << int(VertexChannel::Position)) | (1u << int(VertexChannel::Normal)) |
                                           (1u << int(VertexChannel::Tangent));
} // namespace

int GetChannelFormatSize(int format)
{
    switch (static_cast<VertexChannelFormat>(format))
    {
    case VertexChannelFormat::Float32:
    case VertexChannelFormat::UInt32:
        return 4;
    case VertexChannelFormat::Float16:
        return 2;
    case VertexChannelFormat::UNorm8:
    case VertexChannelFormat::SNorm8:
        return 1;
    }
    return 0;
}

uint8_t* AllocateVertexData(uint32_t size)
{
    const size_t total = size_t(size) + VertexData::kDataSlack;
    void* block = MemAlloc(total, kVertexDataAlignment, MemoryLabel::VertexData, kAllocateOptionNone, "", __LINE__);
    if (block != nullptr)
        std::memset(block, 0, total);
    return static_cast<uint8_t*>(block);
}

VertexData::VertexData()
    : m_VertexSize(0)
    , m_Data(nullptr)
    , m_CurrentChannels(0)
    , m_VertexCount(0)
    , m_DataSize(0)
    , m_BatchableLayout(true)
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
}

VertexData::~VertexData()
{
    if (m_Data != nullptr)
        MemFree(m_Data, MemoryLabel::VertexData);
}

void VertexData::ClearLayout()
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_DataSize = 0;
    m_BatchableLayout = ComputeBatchableLayout();
}

// 1. Effective channels; reset the running totals.
// 2. Per stream: pack its channels in channel order, first at offset 0.
// 3. Streams start on 16-byte boundaries, one after the other.
// 4. Channels in no stream end up absent.
void VertexData::UpdateStreams(uint32_t vertexCount, uint32_t channelsToSet, uint32_t channelsToRemove,
                               const uint32_t streamMasks[kMaxStreams], const ChannelFormatDimension formats[kMaxChannels])
{
    const uint32_t effective = (m_CurrentChannels & ~channelsToRemove) | channelsToSet;
    m_CurrentChannels = 0;
    m_VertexSize = 0;
    m_VertexCount = vertexCount;
    uint64_t runningOffset = 0;

    for (int k = 0; k < kMaxStreams; ++k)
    {
        StreamInfo& stream = m_Streams[k];
        stream = StreamInfo{};
        const uint32_t mask = streamMasks[k] & effective;
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;

        uint32_t stride = 0;
        for (int j = 0; j < kMaxChannels && (1u << j) <= mask; ++j)
        {
            const uint32_t bit = 1u << j;
            if ((mask & bit) == 0)
                continue;
            ChannelInfo& channel = m_Channels[j];
            channel.stream = static_cast<uint8_t>(k);
            channel.offset = static_cast<uint8_t>(stride);
            if ((channelsToSet & bit) != 0)
            {
                channel.format = formats[j].format;
                channel.dimension = formats[j].dimension;
            }
            stride += uint32_t(GetChannelFormatSize(channel.format)) * channel.dimension;
            if (stride > kMaxStreamStride)
            {
                ErrorString(Format("Vertex layout refused: stream %d needs a stride of more than %u bytes", k, kMaxStreamStride));
                ClearLayout();
                return;
            }
        }

        runningOffset = (runningOffset + kStreamAlignment - 1) & ~uint64_t(kStreamAlignment - 1);
        stream.channelMask = mask;
        stream.offset = static_cast<uint32_t>(runningOffset);
        stream.stride = static_cast<uint8_t>(stride);
        runningOffset += uint64_t(vertexCount) * stride;
        m_VertexSize += stride;
        if (runningOffset > std::numeric_limits<uint32_t>::max() - kDataSlack)
        {
            ErrorString(Format("Vertex layout refused: %u vertices do not fit in one vertex block", vertexCount));
            ClearLayout();
            return;
        }
    }

    for (int j = 0; j < kMaxChannels; ++j)
    {
        if ((m_CurrentChannels & (1u << j)) == 0)
            m_Channels[j] = ChannelInfo{};
    }
    m_DataSize = static_cast<uint32_t>(runningOffset);
    m_BatchableLayout = ComputeBatchableLayout();
}

bool VertexData::ComputeBatchableLayout() const
{
    uint32_t texCoordBytes = 0;
    for (int j = 0; j < kMaxChannels; ++j)
    {
        const ChannelInfo& channel = m_Channels[j];
        if (channel.dimension == 0)
            continue;
        const uint32_t bit = 1u << j;
        if ((bit & kFloatOnlyChannelMask) != 0 && channel.format != uint8_t(VertexChannelFormat::Float32))
            return false;
        if ((bit & kTexCoordChannelMask) != 0)
            texCoordBytes += uint32_t(GetChannelFormatSize(channel.format)) * channel.dimension;
    }
    return texCoordBytes % 4 == 0;
}

void VertexData::AllocateData(uint32_t dataSize)
{
    if (m_Data != nullptr)
        MemFree(m_Data, MemoryLabel::VertexData);
    m_Data = AllocateVertexData(dataSize);
    m_DataSize = m_Data != nullptr ? dataSize : 0;
}

VertexChannelIterator VertexData::GetChannelIterator(int channel, int vertex) const
{
    constexpr VertexChannelIterator kNone = {nullptr, 1};
    if (channel == -1)
        return kNone;
    if (channel < 0 || channel >= kMaxChannels)
    {
        ErrorString(Format("Vertex channel %d does not exist", channel));
        return kNone;
    }
    const ChannelInfo& info = m_Channels[channel];
    if (m_Data == nullptr || info.dimension == 0)
        return kNone;
    if (info.stream >= kMaxStreams || vertex < 0 || uint32_t(vertex) > m_VertexCount)
    {
        ErrorString(Format("Vertex %d of channel %d lies outside the vertex data (%u vertices)", vertex, channel, m_VertexCount));
        return kNone;
    }
    const StreamInfo& stream = m_Streams[info.stream];
    uint8_t* pointer = m_Data + stream.offset + info.offset + size_t(vertex) * stream.stride;
    return {pointer, stream.stride};
}

VertexChannelIterator VertexData::GetChannelIteratorIfFormat(int channel, VertexChannelFormat format, int minDimension) const
{
    if (channel < 0 || channel >= kMaxChannels)
        return {nullptr, 0};
    const ChannelInfo& info = m_Channels[channel];
    if (info.format != static_cast<uint8_t>(format) || info.dimension < minDimension)
        return {nullptr, 0};
    return GetChannelIterator(channel, 0);
}
