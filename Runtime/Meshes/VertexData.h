#pragma once

#include <cstdint>

// The eight vertex channels; bit n of a channel mask stands for channel n.
enum class VertexChannel : int
{
    Position = 0,
    Normal = 1,
    Color = 2,
    TexCoord0 = 3,
    TexCoord1 = 4,
    TexCoord2 = 5,
    TexCoord3 = 6,
    Tangent = 7,
};

// Component formats, one byte in ChannelInfo.
enum class VertexChannelFormat : uint8_t
{
    Float32 = 0,
    Float16 = 1,
    UNorm8 = 2,
    SNorm8 = 3,
    UInt32 = 4,
};

// Bytes per component: 4, 2, 1, 1, 4; 0 for a value that is no format.
int GetChannelFormatSize(int format);

// Where one channel lives; an absent channel's record is all zero (dimension 0).
struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset; // bytes from the start of a vertex of its stream
    uint8_t format; // VertexChannelFormat
    uint8_t dimension;
};

struct StreamInfo
{
    uint32_t channelMask;
    uint32_t offset; // of the stream's first vertex in the vertex block
    uint16_t reserved0;
    uint8_t stride;
    uint8_t reserved1;
};

// One channel's request: format, then dimension.
struct ChannelFormatDimension
{
    uint8_t format;
    uint8_t dimension;
};

// A pointer to one vertex's channel bytes and the step to the next vertex.
struct VertexChannelIterator
{
    uint8_t* pointer;
    int stride;
};

// A zeroed vertex block of size bytes plus 16 bytes of zero slack, 32-byte aligned, label VertexData.
uint8_t* AllocateVertexData(uint32_t size);

// The CPU-side vertex store of a mesh: up to eight channels spread over up to four streams in one
// owned block. Main thread only while its owner is not shared.
class VertexData
{
public:
    static constexpr int kMaxChannels = 8;
    static constexpr int kMaxStreams = 4;
    static constexpr uint32_t kDataSlack = 16;

    VertexData();
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Rebuilds channels, streams, strides, current channels, vertex count, data size and the
    // batchable flag; the effective channels are (current & ~channelsToRemove) | channelsToSet.
    // Channels in channelsToSet take formats[channel]; the others keep their format and dimension.
    // Never touches the vertex block. A layout whose stream stride exceeds 255 bytes or whose data
    // size exceeds 32 bits is refused with an error and leaves the record without channels.
    void UpdateStreams(uint32_t vertexCount, uint32_t channelsToSet, uint32_t channelsToRemove,
                       const uint32_t streamMasks[kMaxStreams], const ChannelFormatDimension formats[kMaxChannels]);
    // Replaces the vertex block by a zeroed one of dataSize bytes (for the readers to fill); the
    // data size becomes dataSize.
    void AllocateData(uint32_t dataSize);

    // {data + stream offset + channel offset + vertex x stride, stride}; {null, 1} for channel -1,
    // an absent channel or no vertex block. A channel outside -1..7, a vertex outside
    // 0..vertex count or a stream index beyond 3 is logged and gives {null, 1}.
    VertexChannelIterator GetChannelIterator(int channel, int vertex) const;
    // The iterator at vertex 0 when the channel has the format and at least minDimension
    // components; {null, 0} otherwise.
    VertexChannelIterator GetChannelIteratorIfFormat(int channel, VertexChannelFormat format, int minDimension) const;

    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    uint64_t GetVertexSize() const { return m_VertexSize; }
    const uint8_t* GetDataPtr() const { return m_Data; }
    uint8_t* GetDataPtr() { return m_Data; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    // False when position, normal or tangent is not Float32, or the texture coordinates' byte
    // sizes do not add up to a multiple of 4.
    bool IsBatchableLayout() const { return m_BatchableLayout; }

private:
    void ClearLayout();
    bool ComputeBatchableLayout() const;

    ChannelInfo m_Channels[kMaxChannels];
    StreamInfo m_Streams[kMaxStreams];
    uint64_t m_VertexSize;  // the strides of all streams summed
    uint8_t* m_Data;        // owned
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
    bool m_BatchableLayout;
};
