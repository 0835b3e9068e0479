#include "Runtime/Meshes/VertexData.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/BatchGeometry.h"

namespace
{
constexpr int kVertexDataAlignment = 32;
constexpr uint32_t kStreamAlignment = 16;
constexpr uint32_t kMaxStreamStride = 255;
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

const ChannelFormatDimension kDefaultChannelFormats[kVertexChannelCount] = {
    {0, 3}, {0, 3}, {2, 4}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 4},
};
const uint32_t kDefaultStreamMasks[kVertexStreamCount] = {0xFF, 0, 0, 0};

void FreeVertexData(uint8_t* data)
{
    if (data != nullptr)
        MemFree(data, MemoryLabel::VertexData);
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

VertexData::VertexData(const VertexData& source, uint32_t channelMask) : VertexData()
{
    uint32_t streamMasks[kMaxStreams];
    ChannelFormatDimension formats[kMaxChannels];
    source.GetStreamMasks(streamMasks);
    source.GetChannelFormats(formats);
    UpdateStreams(source.m_VertexCount, channelMask & source.m_CurrentChannels, 0, streamMasks, formats);
    if (source.m_Data == nullptr)
        return;
    m_Data = AllocateVertexData(m_DataSize);
    if (m_Data == nullptr)
        return;
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyChannels(m_VertexCount, m_CurrentChannels, source, *this);
}

VertexData::~VertexData()
{
    FreeVertexData(m_Data);
}

void VertexData::FreeData()
{
    FreeVertexData(m_Data);
    m_Data = nullptr;
}

uint64_t VertexData::GetLayoutDataSize() const
{
    uint64_t end = 0;
    for (const StreamInfo& stream : m_Streams)
    {
        if (stream.channelMask != 0)
            end = std::max<uint64_t>(end, uint64_t(stream.offset) + uint64_t(m_VertexCount) * stream.stride);
    }
    return end;
}

// 1. Remember the old layout and block; build the new layout.
// 2. No vertices: no block.
// 3. Same channel and stream tables: grow or shrink the block in place, zero what is new.
// 4. Otherwise a new zeroed block, with the channels both layouts hold copied over.
bool VertexData::Resize(uint32_t vertexCount, uint32_t channelsToSet, uint32_t channelsToRemove,
                        const uint32_t streamMasks[kMaxStreams], const ChannelFormatDimension formats[kMaxChannels])
{
    ChannelInfo oldChannels[kMaxChannels];
    StreamInfo oldStreams[kMaxStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    uint8_t* oldData = m_Data;
    const uint32_t oldVertexCount = m_VertexCount;
    const uint32_t oldChannelsMask = m_CurrentChannels;
    const uint32_t oldDataSize = m_DataSize;

    UpdateStreams(vertexCount, channelsToSet, channelsToRemove, streamMasks, formats);

    if (vertexCount == 0)
    {
        FreeData();
        return true;
    }

    if (oldData != nullptr && std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        void* grown = MemRealloc(oldData, size_t(m_DataSize) + kDataSlack, kVertexDataAlignment, MemoryLabel::VertexData,
                                 kAllocateOptionNone, "", __LINE__);
        if (grown == nullptr)
        {
            FreeVertexData(oldData);
            m_Data = nullptr;
            ClearLayout();
            m_VertexCount = 0;
            return false;
        }
        m_Data = static_cast<uint8_t*>(grown);
        const uint32_t zeroFrom = std::min(oldDataSize, m_DataSize);
        std::memset(m_Data + zeroFrom, 0, size_t(m_DataSize) + kDataSlack - zeroFrom);
        return true;
    }

    m_Data = AllocateVertexData(m_DataSize);
    if (m_Data == nullptr)
    {
        FreeVertexData(oldData);
        ClearLayout();
        m_VertexCount = 0;
        return false;
    }
    if (oldData != nullptr)
    {
        ::CopyChannels(std::min(oldVertexCount, vertexCount), oldChannelsMask & m_CurrentChannels, oldStreams, oldChannels,
                       oldData, m_Streams, m_Channels, m_Data);
        FreeVertexData(oldData);
    }
    return true;
}

void VertexData::InitSingleChannel(void* data, uint32_t vertexCount, int channel, ChannelFormatDimension formatDimension)
{
    ClearLayout();
    if (channel < 0 || channel >= kMaxChannels)
        return;
    const uint32_t stride = uint32_t(GetChannelFormatSize(formatDimension.format)) * formatDimension.dimension;
    m_Channels[channel] = ChannelInfo{0, 0, formatDimension.format, formatDimension.dimension};
    m_Streams[0].channelMask = 1u << channel;
    m_Streams[0].stride = static_cast<uint8_t>(stride);
    m_VertexSize = stride;
    m_Data = static_cast<uint8_t*>(data);
    m_CurrentChannels = 1u << channel;
    m_VertexCount = vertexCount;
    m_DataSize = vertexCount * stride;
    m_BatchableLayout = ComputeBatchableLayout();
}

void VertexData::GetChannelFormats(ChannelFormatDimension formats[kMaxChannels]) const
{
    for (int j = 0; j < kMaxChannels; ++j)
        formats[j] = ChannelFormatDimension{m_Channels[j].format, m_Channels[j].dimension};
}

void VertexData::GetStreamMasks(uint32_t streamMasks[kMaxStreams]) const
{
    for (int k = 0; k < kMaxStreams; ++k)
        streamMasks[k] = m_Streams[k].channelMask;
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_BatchableLayout, other.m_BatchableLayout);
}

void VertexData::SwapEndianness()
{
    // A block smaller than its layout (damaged data) is left alone; the mesh reader refuses it.
    if (m_Data == nullptr || GetLayoutDataSize() > m_DataSize)
        return;
    for (int j = 0; j < kMaxChannels; ++j)
    {
        const ChannelInfo& info = m_Channels[j];
        const int size = info.format == uint8_t(VertexChannelFormat::Float32) ? 4
                         : info.format == uint8_t(VertexChannelFormat::Float16) ? 2 : 0;
        if (info.dimension == 0 || size == 0)
            continue;
        VertexChannelIterator it = GetChannelIterator(j, 0);
        for (uint32_t v = 0; v < m_VertexCount && it.pointer != nullptr; ++v, it.pointer += it.stride)
        {
            for (int c = 0; c < info.dimension; ++c)
            {
                uint8_t* p = it.pointer + c * size;
                if (size == 4)
                {
                    std::swap(p[0], p[3]);
                    std::swap(p[1], p[2]);
                }
                else
                {
                    std::swap(p[0], p[1]);
                }
            }
        }
    }
}

void VertexData::FillDefaultChannelValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask)
{
    if (m_Data == nullptr || firstVertex >= m_VertexCount)
        return;
    vertexCount = std::min(vertexCount, m_VertexCount - firstVertex);
    for (int j = 0; j < kMaxChannels; ++j)
    {
        if ((channelMask & (1u << j)) == 0 || m_Channels[j].dimension == 0)
            continue;
        const int value = j == int(VertexChannel::Color) ? 0xFF : 0;
        const size_t bytes = size_t(GetChannelFormatSize(m_Channels[j].format)) * m_Channels[j].dimension;
        VertexChannelIterator it = GetChannelIterator(j, int(firstVertex));
        for (uint32_t v = 0; v < vertexCount; ++v, it.pointer += it.stride)
            std::memset(it.pointer, value, bytes);
    }
}

void VertexData::CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& dest)
{
    if (source.m_Data == nullptr || dest.m_Data == nullptr)
        return;
    vertexCount = std::min({vertexCount, source.m_VertexCount, dest.m_VertexCount});
    ::CopyChannels(vertexCount, channelMask & source.m_CurrentChannels & dest.m_CurrentChannels, source.m_Streams,
                   source.m_Channels, source.m_Data, dest.m_Streams, dest.m_Channels, dest.m_Data);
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
    VertexChannelLayout layout;
    std::copy(std::begin(m_Channels), std::end(m_Channels), std::begin(layout.channels));
    return IsVertexLayoutBatchable(layout);
}

void VertexData::AllocateData(uint32_t dataSize)
{
    FreeVertexData(m_Data);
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

bool VertexData::ChannelHasFormat(int channel, VertexChannelFormat format, int minDimension) const
{
    if (channel < 0 || channel >= kMaxChannels)
        return false;
    const ChannelInfo& info = m_Channels[channel];
    return info.format == static_cast<uint8_t>(format) && info.dimension >= minDimension;
}

VertexChannelIterator VertexData::GetChannelIteratorIfFormat(VertexChannel channel, VertexChannelFormat format, int minDimension) const
{
    const int index = static_cast<int>(channel);
    if (!ChannelHasFormat(index, format, minDimension))
        return {nullptr, 0};
    return GetChannelIterator(index, 0);
}

VertexChannelIterator VertexData::GetChannelEndIteratorIfFormat(VertexChannel channel, VertexChannelFormat format, int minDimension) const
{
    const int index = static_cast<int>(channel);
    if (!ChannelHasFormat(index, format, minDimension))
        return {nullptr, 0};
    return GetChannelIterator(index, int(m_VertexCount));
}
