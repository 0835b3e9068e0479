#pragma once

#include <cstdint>

// The vertex layout records the device binds and the meshes store: channels, component formats,
// where each channel lives in which stream.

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

// Where one channel lives; an absent channel's record is all zero (dimension 0).
struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset; // bytes from the start of a vertex of its stream
    uint8_t format; // VertexChannelFormat
    uint8_t dimension;

    static const char* GetTypeString() { return "ChannelInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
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

constexpr int kVertexChannelCount = 8;
constexpr int kVertexStreamCount = 4;
constexpr uint32_t kTexCoordChannelsMask = 0x78;
