// The stored form of VertexData: current channels, vertex count, the channel table and the raw
// vertex block. Offsets and streams are never trusted: the layout is rebuilt from the channel table.
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Meshes/TransferKinds.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace
{
constexpr size_t kLegacyChannelCount = 6; // position, normal, colour, uv0, uv1, tangent
constexpr uint32_t kLegacyTangentBit = 1u << 5;
} // namespace

// 1. Interpret the stored table by its length (none, the six-channel form, eight).
// 2. Per-stream masks from the records; records naming no stream or no format are dropped.
// 3. Rebuild the layout from the present channels, or from the current channels in the default
//    layout when none is present.
void VertexData::ApplyStoredChannels(const ChannelInfo* stored, size_t count)
{
    if (count == 0)
    {
        const uint32_t stored32 = m_CurrentChannels;
        m_CurrentChannels = (stored32 & 0x1F) | ((stored32 & kLegacyTangentBit) != 0 ? 1u << int(VertexChannel::Tangent) : 0);
        std::memset(m_Channels, 0, sizeof(m_Channels));
    }
    else if (count == kLegacyChannelCount)
    {
        for (int j = 0; j < 5; ++j)
            m_Channels[j] = stored[j];
        m_Channels[int(VertexChannel::TexCoord2)] = ChannelInfo{};
        m_Channels[int(VertexChannel::TexCoord3)] = ChannelInfo{};
        m_Channels[int(VertexChannel::Tangent)] = stored[5];
        ChannelInfo& color = m_Channels[int(VertexChannel::Color)];
        if (color.format == uint8_t(VertexChannelFormat::UNorm8))
            color.dimension = 4;
    }
    else if (count == kMaxChannels)
    {
        std::memcpy(m_Channels, stored, sizeof(m_Channels));
    }
    else
    {
        ErrorString("Unknown shader channel count");
        m_CurrentChannels = 0;
    }

    uint32_t streamMasks[kMaxStreams] = {};
    ChannelFormatDimension formats[kMaxChannels];
    uint32_t present = 0;
    for (int j = 0; j < kMaxChannels; ++j)
    {
        ChannelInfo& channel = m_Channels[j];
        if (channel.dimension == 0)
            continue;
        if (channel.stream >= kMaxStreams || GetChannelFormatSize(channel.format) == 0)
        {
            ErrorString(Format("Vertex channel %d names stream %d and format %d, which do not exist; the channel is dropped", j,
                               channel.stream, channel.format));
            channel = ChannelInfo{};
            m_CurrentChannels &= ~(1u << j); // not brought back by the default layout below
            continue;
        }
        streamMasks[channel.stream] |= 1u << j;
        present |= 1u << j;
    }
    GetChannelFormats(formats);
    if (present != 0)
        UpdateStreams(m_VertexCount, present, ~present, streamMasks, formats);
    else
        UpdateStreams(m_VertexCount, m_CurrentChannels & 0xFF, ~0u, kDefaultStreamMasks, kDefaultChannelFormats);
}

template <class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels");
    transfer.Transfer(m_VertexCount, "m_VertexCount");

    if constexpr (kTransferReadsStream<TransferFunction>)
    {
        dynamic_array<ChannelInfo> channels(MemoryLabel::TempAlloc);
        transfer.Transfer(channels, "m_Channels");
        ApplyStoredChannels(channels.data(), channels.size());

        uint32_t byteCount = 0;
        transfer.TransferTypeless(&byteCount, "m_DataSize");
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        {
            if (!transfer.DidReadLastField())
            {
                m_DataSize = 0;
                return;
            }
        }
        if (byteCount == 0)
        {
            // Stored without its CPU copy (a mesh that keeps its vertices on the device only).
            FreeData();
            m_DataSize = 0;
            return;
        }
        AllocateData(byteCount);
        transfer.TransferTypelessData(m_Data != nullptr ? byteCount : 0, m_Data);
    }
    else if constexpr (kTransferWritesStream<TransferFunction> || kTransferBuildsTree<TransferFunction>)
    {
        dynamic_array<ChannelInfo> channels(m_Channels, kMaxChannels, MemoryLabel::TempAlloc);
        transfer.Transfer(channels, "m_Channels");
        uint32_t byteCount = m_Data != nullptr ? m_DataSize : 0;
        transfer.TransferTypeless(&byteCount, "m_DataSize");
        transfer.TransferTypelessData(byteCount, m_Data);
    }
}

#define TAVIX_INSTANTIATE_VERTEX_DATA_TRANSFER(Arg, Backend) template void VertexData::Transfer(Backend& transfer);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_VERTEX_DATA_TRANSFER, 0)
