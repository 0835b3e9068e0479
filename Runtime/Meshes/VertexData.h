#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/VertexChannels.h"

// Bytes per component: 4, 2, 1, 1, 4; 0 for a value that is no format.
int GetChannelFormatSize(int format);

// The default request: every channel in stream 0, each in the format of the channel table.
extern const ChannelFormatDimension kDefaultChannelFormats[kVertexChannelCount];
extern const uint32_t kDefaultStreamMasks[kVertexStreamCount];

// A zeroed vertex block of size bytes plus 16 bytes of zero slack, 32-byte aligned, label VertexData.
uint8_t* AllocateVertexData(uint32_t size);
void FreeVertexData(uint8_t* data);

// Channel layouts in one stream: for each channel of the mask in channel order {stream 0, running
// offset, format, dimension}; returns the stride (0 and nothing written for a zero mask).
uint32_t BuildSingleStreamChannelLayout(uint32_t channelMask, const ChannelFormatDimension formats[kVertexChannelCount],
                                        ChannelInfo channels[kVertexChannelCount]);
// Over maskA | maskB; formats from formatsA for channels of maskA, else from formatsB.
uint32_t BuildSingleStreamChannelLayoutMerged(uint32_t maskA, const ChannelFormatDimension formatsA[kVertexChannelCount],
                                              uint32_t maskB, const ChannelFormatDimension formatsB[kVertexChannelCount],
                                              ChannelInfo channels[kVertexChannelCount]);
// The summed byte sizes of the masked channels; offsets (when given) receive each running offset.
uint32_t CalculateVertexStride(uint32_t channelMask, const ChannelFormatDimension formats[kVertexChannelCount],
                               uint32_t offsets[kVertexChannelCount]);
// Byte-wise order of two 8-entry channel tables (the key of vertex formats and declarations).
bool ChannelLayoutLess(const ChannelInfo a[kVertexChannelCount], const ChannelInfo b[kVertexChannelCount]);

// Copies the masked channels of vertexCount vertices from one layout into another, converting
// formats where they differ (see VertexDataCopy.cpp). A pair of formats with no conversion is logged
// and leaves that destination channel untouched. Both blocks must hold vertexCount vertices.
void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams, const ChannelInfo* sourceChannels,
                  const uint8_t* sourceData, const StreamInfo* destStreams, const ChannelInfo* destChannels, uint8_t* destData);

// The CPU-side vertex store of a mesh: up to eight channels spread over up to four streams in one
// owned block. Main thread only while its owner is not shared.
class VertexData
{
public:
    static constexpr int kMaxChannels = kVertexChannelCount;
    static constexpr int kMaxStreams = kVertexStreamCount;
    static constexpr uint32_t kDataSlack = 16;

    VertexData();
    // A copy holding only the channels of channelMask the source has, in the source's streams and
    // formats, with its own block.
    VertexData(const VertexData& source, uint32_t channelMask);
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
    // UpdateStreams keeping the vertex bytes: channels present before and after keep the first
    // min(old, new) vertices (converted when their format changed); everything new is zero. A vertex
    // count of 0 frees the block and keeps the layout. False when the block could not be allocated
    // (the record is then empty).
    bool Resize(uint32_t vertexCount, uint32_t channelsToSet, uint32_t channelsToRemove,
                const uint32_t streamMasks[kMaxStreams], const ChannelFormatDimension formats[kMaxChannels]);
    // Replaces the vertex block by a zeroed one of dataSize bytes (for the readers to fill); the
    // data size becomes dataSize.
    void AllocateData(uint32_t dataSize);
    // Frees the block; the layout and vertex count stay.
    void FreeData();

    // Makes a default-constructed record a view over caller memory holding one channel in stream 0.
    // The view does not own the memory: release it with DetachView, never by destruction alone.
    void InitSingleChannel(void* data, uint32_t vertexCount, int channel, ChannelFormatDimension formatDimension);
    void DetachView() { m_Data = nullptr; }

    // The request that reproduces the current layout.
    void GetChannelFormats(ChannelFormatDimension formats[kMaxChannels]) const;
    void GetStreamMasks(uint32_t streamMasks[kMaxStreams]) const;

    void Swap(VertexData& other);
    // Reverses every Float32 (4-byte) and Float16 (2-byte) component of every present channel.
    void SwapEndianness();
    // Colour bytes 0xFF, every other channel 0, over the vertex range of the masked channels.
    void FillDefaultChannelValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);
    // CopyChannels from source into this record for min(both vertex counts) vertices.
    static void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& dest);

    // {data + stream offset + channel offset + vertex x stride, stride}; {null, 1} for channel -1,
    // an absent channel or no vertex block. A channel outside -1..7, a vertex outside
    // 0..vertex count or a stream index beyond 3 is logged and gives {null, 1}.
    VertexChannelIterator GetChannelIterator(int channel, int vertex) const;
    // The iterator at vertex 0 (or at the vertex count for the end form) when the channel has the
    // format and at least minDimension components; {null, 0} otherwise.
    VertexChannelIterator GetChannelIteratorIfFormat(VertexChannel channel, VertexChannelFormat format, int minDimension) const;
    VertexChannelIterator GetChannelEndIteratorIfFormat(VertexChannel channel, VertexChannelFormat format, int minDimension) const;

    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    uint64_t GetVertexSize() const { return m_VertexSize; }
    const uint8_t* GetDataPtr() const { return m_Data; }
    uint8_t* GetDataPtr() { return m_Data; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return channel >= 0 && channel < kMaxChannels && m_Channels[channel].dimension != 0; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    // The bytes the layout needs: the end of the last non-empty stream.
    uint64_t GetLayoutDataSize() const;
    // False when position, normal or tangent is not Float32, or the texture coordinates' byte
    // sizes do not add up to a multiple of 4.
    bool IsBatchableLayout() const { return m_BatchableLayout; }

    // The stored form (VertexDataTransfer.cpp instantiates it for every back-end).
    static const char* GetTypeString() { return "VertexData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ClearLayout();
    bool ComputeBatchableLayout() const;
    // The reader's steps after "m_Channels": interpret the stored table and rebuild the layout.
    void ApplyStoredChannels(const ChannelInfo* stored, size_t count);
    // A channel index inside 0..7 holding the format with at least minDimension components.
    bool ChannelHasFormat(int channel, VertexChannelFormat format, int minDimension) const;

    ChannelInfo m_Channels[kMaxChannels];
    StreamInfo m_Streams[kMaxStreams];
    uint64_t m_VertexSize;  // the strides of all streams summed
    uint8_t* m_Data;        // owned, except in a single-channel view
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
    bool m_BatchableLayout;
};
