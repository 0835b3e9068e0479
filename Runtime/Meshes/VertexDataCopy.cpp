// Channel layouts and the copy of channels between two layouts, with format conversion.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/FloatToHalfTruncated.h"
#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/Meshes/VertexData.h"

namespace
{
// Held as an int so CopyChannels can compare it with its loop index; the match sets the flag that
// gives a position its fourth component.
constexpr int kPositionChannel = int(VertexChannel::Position);

// One component format: how a component reads as a float and how a float is stored.
template <VertexChannelFormat Format>
struct ComponentFormat;

// Each specialisation supplies the stored type, whose size is the step between components,
// together with Read, Write and kOne. ConvertChannel goes through float for each pair, so a new
// format needs one specialisation here and a case in both switches below.
template <>
struct ComponentFormat<VertexChannelFormat::Float32>
{
    using Type = float;
    static float Read(const uint8_t* p)
    {
        // memcpy instead of a float pointer: a component may start at any byte offset, and a cast
        // would also break the aliasing rules.
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static void Write(uint8_t* p, float v) { std::memcpy(p, &v, 4); }
    static constexpr float kOne = 1.0f;
};

template <>
struct ComponentFormat<VertexChannelFormat::Float16>
{
    using Type = uint16_t;
    static float Read(const uint8_t* p)
    {
        uint16_t h;
        std::memcpy(&h, p, 2);
        return HalfToFloat(h);
    }
    // Mantissa truncated: above the half range gives infinity, below its smallest denormal zero.
    static void Write(uint8_t* p, float v)
    {
        const uint16_t h = FloatToHalfTruncated(v);
        std::memcpy(p, &h, 2);
    }
    static constexpr float kOne = 1.0f;
};

template <>
struct ComponentFormat<VertexChannelFormat::UNorm8>
{
    using Type = uint8_t;
    static float Read(const uint8_t* p) { return float(*p) / 255.0f; }
    // The clamp comes first because casting a float outside the uint8_t range is undefined. Adding
    // 0.5 before the truncating cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1
    // becomes 255.5, stored as 255.
    static void Write(uint8_t* p, float v)
    {
        v = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); // NaN stores 0
        *p = static_cast<uint8_t>(v * 255.0f + 0.5f);
    }
    static constexpr float kOne = 1.0f;
};

template <>
struct ComponentFormat<VertexChannelFormat::SNorm8>
{
    using Type = int8_t;
    static float Read(const uint8_t* p) { return float(static_cast<int8_t>(*p)) * (1.0f / 127.0f); }
    // floor is needed because a plain cast truncates towards zero: -1 gives -127 + 0.5 = -126.5,
    // which floor takes to -127 and a cast to -126. So -128 is never written. The step through
    // int8_t keeps the bit pattern; casting a negative float straight to uint8_t is undefined.
    static void Write(uint8_t* p, float v)
    {
        v = !(v > -1.0f) ? -1.0f : (v > 1.0f ? 1.0f : v);
        if (std::isnan(v))
            v = 0.0f;
        *p = static_cast<uint8_t>(static_cast<int8_t>(std::floor(v * 127.0f + 0.5f)));
    }
    static constexpr float kOne = 1.0f;
};

// One channel's copy job, the same for each copy routine below. The pointers address the channel
// in the first vertex, with stream and channel offsets already added, and are borrowed. Strides
// are in bytes and dimensions in components.
struct ChannelCopy
{
    const uint8_t* source;
    int sourceStride;
    int sourceDimension;
    uint8_t* dest;
    int destStride;
    int destDimension;
    uint32_t vertexCount;
    bool position;
};

// Components present in both are converted; the rest become 0, the fourth of a position 1.
template <VertexChannelFormat From, VertexChannelFormat To>
void ConvertChannel(const ChannelCopy& c)
{
    using Src = ComponentFormat<From>;
    using Dst = ComponentFormat<To>;
    constexpr int kSrcSize = sizeof(typename Src::Type);
    constexpr int kDstSize = sizeof(typename Dst::Type);
    // A wider source loses its extra components; a wider destination has them filled by the second
    // inner loop.
    const int common = std::min(c.sourceDimension, c.destDimension);
    const uint8_t* src = c.source;
    uint8_t* dst = c.dest;
    for (uint32_t v = 0; v < c.vertexCount; ++v, src += c.sourceStride, dst += c.destStride)
    {
        int k = 0;
        for (; k < common; ++k)
            Dst::Write(dst + k * kDstSize, Src::Read(src + k * kSrcSize));
        // k carries on from the converted components. A position going from 2 to 4 components gets
        // 0 at k = 2 and 1 at k = 3; another channel gets 0 in both.
        for (; k < c.destDimension; ++k)
            Dst::Write(dst + k * kDstSize, (k == 3 && c.position) ? Dst::kOne : 0.0f);
    }
}

// Second half of the dispatch: the source format is already a template argument, and this switch
// fixes the destination, so the per-vertex loop has no format branches. False means nothing was
// written.
template <VertexChannelFormat From>
bool ConvertFrom(VertexChannelFormat to, const ChannelCopy& c)
{
    switch (to)
    {
    case VertexChannelFormat::Float32: ConvertChannel<From, VertexChannelFormat::Float32>(c); return true;
    case VertexChannelFormat::Float16: ConvertChannel<From, VertexChannelFormat::Float16>(c); return true;
    case VertexChannelFormat::UNorm8: ConvertChannel<From, VertexChannelFormat::UNorm8>(c); return true;
    case VertexChannelFormat::SNorm8: ConvertChannel<From, VertexChannelFormat::SNorm8>(c); return true;
    default: return false;
    }
}

// The conversions the vertex pipeline needs: to and from Float32 (and the same float format at
// another dimension).
bool ConvertChannelFormats(VertexChannelFormat from, VertexChannelFormat to, const ChannelCopy& c)
{
    // Lets through 10 of the 16 pairs: four of equal format and six with Float32 on one side.
    // Float16 to UNorm8, for instance, returns false here, although ConvertFrom has a case for it.
    if (from != to && from != VertexChannelFormat::Float32 && to != VertexChannelFormat::Float32)
        return false;
    switch (from)
    {
    case VertexChannelFormat::Float32: return ConvertFrom<VertexChannelFormat::Float32>(to, c);
    case VertexChannelFormat::Float16: return ConvertFrom<VertexChannelFormat::Float16>(to, c);
    case VertexChannelFormat::UNorm8: return ConvertFrom<VertexChannelFormat::UNorm8>(to, c);
    case VertexChannelFormat::SNorm8: return ConvertFrom<VertexChannelFormat::SNorm8>(to, c);
    default: return false;
    }
}

// With the size known at compile time, memcpy can become a plain load and store instead of a call
// per vertex.
template <size_t Bytes>
void CopyFixed(const ChannelCopy& c)
{
    const uint8_t* src = c.source;
    uint8_t* dst = c.dest;
    for (uint32_t v = 0; v < c.vertexCount; ++v, src += c.sourceStride, dst += c.destStride)
        std::memcpy(dst, src, Bytes);
}

// Same format: min(source, destination) bytes per vertex, the rest of the destination zeroed.
void CopySameFormat(const ChannelCopy& c, size_t sourceBytes, size_t destBytes)
{
    const size_t bytes = std::min(sourceBytes, destBytes);
    // The fixed-size paths write no zero tail, so they are valid only when the source fills the
    // whole destination; 12 bytes is, for example, three Float32 components.
    if (bytes == destBytes && bytes == 4)
        return CopyFixed<4>(c);
    if (bytes == destBytes && bytes == 8)
        return CopyFixed<8>(c);
    if (bytes == destBytes && bytes == 12)
        return CopyFixed<12>(c);
    const uint8_t* src = c.source;
    uint8_t* dst = c.dest;
    for (uint32_t v = 0; v < c.vertexCount; ++v, src += c.sourceStride, dst += c.destStride)
    {
        std::memcpy(dst, src, bytes);
        std::memset(dst + bytes, 0, destBytes - bytes);
    }
}
} // namespace

// Packs the masked channels in index order with no alignment padding and returns the bytes per
// vertex. Three Float32 components followed by two give offsets 0 and 12 and a stride of 20.
// Entries of offsets for channels outside the mask are left as they were; a null offsets asks for
// the stride alone.
uint32_t CalculateVertexStride(uint32_t channelMask, const ChannelFormatDimension formats[kVertexChannelCount],
                               uint32_t offsets[kVertexChannelCount])
{
    uint32_t stride = 0;
    for (int j = 0; j < kVertexChannelCount; ++j)
    {
        if ((channelMask & (1u << j)) == 0)
            continue;
        if (offsets != nullptr)
            offsets[j] = stride;
        stride += uint32_t(GetChannelFormatSize(formats[j].format)) * formats[j].dimension;
    }
    return stride;
}

// Lays out the union of both masks in stream 0, packed in index order. Entries for channels in
// neither mask are not written, so the caller must have cleared them if it reads the whole table.
uint32_t BuildSingleStreamChannelLayoutMerged(uint32_t maskA, const ChannelFormatDimension formatsA[kVertexChannelCount],
                                              uint32_t maskB, const ChannelFormatDimension formatsB[kVertexChannelCount],
                                              ChannelInfo channels[kVertexChannelCount])
{
    uint32_t stride = 0;
    for (int j = 0; j < kVertexChannelCount; ++j)
    {
        const uint32_t bit = 1u << j;
        if (((maskA | maskB) & bit) == 0)
            continue;
        // Where both masks hold the channel, A's format and dimension win.
        const ChannelFormatDimension fd = (maskA & bit) != 0 ? formatsA[j] : formatsB[j];
        channels[j] = ChannelInfo{0, static_cast<uint8_t>(stride), fd.format, fd.dimension};
        stride += uint32_t(GetChannelFormatSize(fd.format)) * fd.dimension;
    }
    return stride;
}

uint32_t BuildSingleStreamChannelLayout(uint32_t channelMask, const ChannelFormatDimension formats[kVertexChannelCount],
                                        ChannelInfo channels[kVertexChannelCount])
{
    // An empty second mask makes the union equal to channelMask, so its formats argument is never
    // read.
    return BuildSingleStreamChannelLayoutMerged(channelMask, formats, 0, formats, channels);
}

bool ChannelLayoutLess(const ChannelInfo a[kVertexChannelCount], const ChannelInfo b[kVertexChannelCount])
{
    // Orders by raw bytes, which is consistent but says nothing about size or stride. Absent
    // channels take part too: two tables compare as equal only if their unused entries hold the
    // same bytes.
    return std::memcmp(a, b, sizeof(ChannelInfo) * kVertexChannelCount) < 0;
}

// Channels are handled one by one, and one that is skipped or can't be converted leaves its
// destination bytes as they were. The two blocks must not overlap, since the byte copies use
// memcpy.
void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams, const ChannelInfo* sourceChannels,
                  const uint8_t* sourceData, const StreamInfo* destStreams, const ChannelInfo* destChannels, uint8_t* destData)
{
    if (vertexCount == 0 || sourceData == nullptr || destData == nullptr)
        return;
    for (int j = 0; j < kVertexChannelCount; ++j)
    {
        if ((channelMask & (1u << j)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels[j];
        const ChannelInfo& to = destChannels[j];
        // Dimension 0 marks a channel as absent. The stream checks must come before the stream
        // tables are indexed below.
        if (from.dimension == 0 || to.dimension == 0 || from.stream >= kVertexStreamCount || to.stream >= kVertexStreamCount)
            continue;
        const StreamInfo& fromStream = sourceStreams[from.stream];
        const StreamInfo& toStream = destStreams[to.stream];
        const ChannelCopy c = {sourceData + fromStream.offset + from.offset, fromStream.stride, from.dimension,
                               destData + toStream.offset + to.offset,       toStream.stride,   to.dimension,
                               vertexCount,                                  j == kPositionChannel};
        const size_t sourceBytes = size_t(GetChannelFormatSize(from.format)) * from.dimension;
        const size_t destBytes = size_t(GetChannelFormatSize(to.format)) * to.dimension;
        const bool sameFormat = from.format == to.format;
        // Relies on the enum placing the four formats that have a ComponentFormat no higher than
        // SNorm8.
        const bool floatFormat = from.format <= uint8_t(VertexChannelFormat::SNorm8);
        // Equal float formats of different dimension must not take the byte copy: a Float32
        // position going from 3 to 4 components would get 0 as its fourth instead of 1. Other
        // formats have no conversion, so with equal formats they are copied as bytes whatever
        // their dimensions.
        if (sameFormat && (from.dimension == to.dimension || !floatFormat))
        {
            CopySameFormat(c, sourceBytes, destBytes);
            continue;
        }
        if (!ConvertChannelFormats(VertexChannelFormat(from.format), VertexChannelFormat(to.format), c))
            ErrorString("Unsupported conversion of vertex formats");
    }
}
