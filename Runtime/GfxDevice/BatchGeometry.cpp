/*
 * Plans and performs the copy of one mesh at a time into a batch's shared index and vertex memory.
 * For vertices, AppendBatchVertices turns each emitted channel into a ChannelCopy through
 * PlanChannel, which does the bounds and format checks, and then RunChannel walks the vertices
 * once per channel to copy, transform or fill it. Because planning ends before the first write, a
 * refused mesh leaves the destination untouched. The index functions must agree on counts: callers
 * size memory with BatchIndexCountOf and BatchStripIndexCount, then fill it with
 * ConvertQuadIndicesToTriangles and AppendBatchIndices. Nothing is shared between calls, so
 * separate destinations can be filled in parallel.
 */
#include "Runtime/GfxDevice/BatchGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
constexpr int kPosition = 0;
constexpr int kNormal = 1;
constexpr int kColor = 2;
constexpr int kTangent = 7;
// Bits 0, 1 and 7, that is 0x83. These channels go through the matrix as floats, so both the
// layout test and PlanChannel insist on kFormatFloat32 for them.
constexpr uint32_t kTransformedChannels = (1u << kPosition) | (1u << kNormal) | (1u << kTangent);
constexpr uint32_t kTexCoordChannels = 0x78;
constexpr uint32_t kIndexLimit = 0x10000;
constexpr int kFormatFloat32 = 0;
constexpr int kFormatFloat16 = 1;
constexpr int kFormatUNorm8 = 2;
constexpr int kFormatSNorm8 = 3;
constexpr int kFormatUInt32 = 4;
constexpr uint16_t kHalfOne = 0x3C00;
// Component bytes of the five formats.
constexpr uint32_t kFormatSizes[5] = {4, 2, 1, 1, 4};

uint32_t FormatSize(int format)
{
    // An unknown format counts as zero bytes, and PlanChannel then refuses the channel instead of
    // copying a guessed size.
    return format >= 0 && format < 5 ? kFormatSizes[format] : 0;
}

uint32_t ChannelBytes(const ChannelInfo& channel)
{
    return FormatSize(channel.format) * channel.dimension;
}

enum class CopyKind
{
    Copy,
    Position,
    Normal,
    Tangent,
    Default,
};

// One channel's copy, worked out in advance. The Default kind uses defaultBytes and has no source;
// the other kinds read from source and leave defaultBytes unset.
struct ChannelCopy
{
    CopyKind kind;
    const uint8_t* source; // at the first copied vertex
    uint32_t sourceStride;
    uint32_t destinationOffset;
    uint32_t bytes;
    uint32_t dimension;
    uint8_t defaultBytes[16];
};

// The value a channel the mesh lacks gets, written in the emitted format.
void FillDefaultBytes(int channel, const ChannelInfo& emitted, uint8_t out[16])
{
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (channel == kColor)
        value[0] = value[1] = value[2] = value[3] = 1.0f;
    else if (channel == kNormal)
        value[2] = 1.0f;
    else if (channel == kTangent)
        value[0] = value[3] = 1.0f;
    // Clears the whole buffer first, so components the switch does not write stay zero.
    std::memset(out, 0, 16);
    for (uint32_t c = 0; c < emitted.dimension && c < 4; ++c)
    {
        switch (emitted.format)
        {
        case kFormatFloat32: std::memcpy(out + 4 * c, &value[c], 4); break;
        case kFormatFloat16:
        {
            // Defaults are only 0 or 1, so two half-float bit patterns are enough and no general
            // conversion is needed.
            const uint16_t half = value[c] != 0.0f ? kHalfOne : 0;
            std::memcpy(out + 2 * c, &half, 2);
            break;
        }
        case kFormatUNorm8: out[c] = static_cast<uint8_t>(value[c] * 255.0f); break;
        case kFormatSNorm8: out[c] = static_cast<uint8_t>(static_cast<int8_t>(value[c] * 127.0f)); break;
        case kFormatUInt32:
        {
            const uint32_t word = static_cast<uint32_t>(value[c]);
            std::memcpy(out + 4 * c, &word, 4);
            break;
        }
        default: break;
        }
    }
}

Vector3f ReadVector3(const uint8_t* p, uint32_t dimension)
{
    // Components the record lacks stay zero: a two-component position (3, 4) is read as (3, 4, 0).
    float v[3] = {0.0f, 0.0f, 0.0f};
    std::memcpy(v, p, 4 * std::min(dimension, 3u));
    return Vector3f(v[0], v[1], v[2]);
}

void WriteVector3(uint8_t* p, const Vector3f& v, uint32_t dimension)
{
    const float values[3] = {v.x, v.y, v.z};
    std::memcpy(p, values, 4 * std::min(dimension, 3u));
}

// Plans the copy of one channel; false when it cannot be done inside the blocks.
bool PlanChannel(int channel, const DynamicBatchVertexSource& source, uint32_t stride, uint32_t firstVertex,
                 uint32_t vertexCount, ChannelCopy& copy)
{
    const ChannelInfo& emitted = source.emittedChannels[channel];
    const ChannelInfo& from = source.channels[channel];
    copy.bytes = ChannelBytes(emitted);
    copy.dimension = emitted.dimension;
    copy.destinationOffset = emitted.offset;
    // Summed in 64 bits so a large offset cannot wrap round and pass. A channel of 12 bytes at
    // offset 24 needs a stride of at least 36.
    if (copy.bytes == 0 || uint64_t(emitted.offset) + copy.bytes > stride)
        return false;
    const bool transformed = ((kTransformedChannels >> channel) & 1u) != 0;
    // Dimension 0 means the mesh has no such channel, so no source range needs checking.
    if (from.dimension == 0)
    {
        copy.kind = CopyKind::Default;
        FillDefaultBytes(channel, emitted, copy.defaultBytes);
        return true;
    }
    // Channels are copied byte for byte without conversion, so format and dimension must match
    // exactly. The stream check comes before the stream number is used as an index below.
    if (from.format != emitted.format || from.dimension != emitted.dimension || from.stream >= kVertexStreamCount)
        return false;
    if (transformed && from.format != kFormatFloat32)
        return false;
    const uint32_t streamStride = source.streamStrides[from.stream];
    const uint64_t start = uint64_t(source.streamOffsets[from.stream]) + from.offset + uint64_t(firstVertex) * streamStride;
    // The last vertex needs only the channel's own bytes, not a full stride. With offset 12,
    // stride 32, first vertex 10, 4 vertices and 12 bytes, start is 332 and end is 332 + 96 + 12 =
    // 440. vertexCount must not be 0 here, or the subtraction wraps; AppendBatchVertices returns
    // early for that.
    const uint64_t end = start + uint64_t(vertexCount - 1) * streamStride + copy.bytes;
    if (source.data == nullptr || end > source.dataSize)
        return false;
    copy.source = source.data + start;
    copy.sourceStride = streamStride;
    copy.kind = channel == kPosition ? CopyKind::Position
                : channel == kNormal ? CopyKind::Normal
                : channel == kTangent ? CopyKind::Tangent
                                      : CopyKind::Copy;
    return true;
}

// Copies count records of N bytes: a constant size lets the compiler inline the copies.
template <uint32_t N>
void CopyRecords(uint8_t* out, const uint8_t* in, uint32_t count, uint32_t outStride, uint32_t inStride)
{
    for (uint32_t i = 0; i < count; ++i, out += outStride, in += inStride)
        std::memcpy(out, in, N);
}

void CopyChannelRecords(uint8_t* out, const uint8_t* in, uint32_t bytes, uint32_t count, uint32_t outStride, uint32_t inStride)
{
    switch (bytes)
    {
    case 4: CopyRecords<4>(out, in, count, outStride, inStride); break;
    case 8: CopyRecords<8>(out, in, count, outStride, inStride); break;
    case 12: CopyRecords<12>(out, in, count, outStride, inStride); break;
    case 16: CopyRecords<16>(out, in, count, outStride, inStride); break;
    default:
        // Sizes without a constant-size version, such as a 2-byte or 6-byte channel, take this
        // slower loop.
        for (uint32_t i = 0; i < count; ++i, out += outStride, in += inStride)
            std::memcpy(out, in, bytes);
        break;
    }
}

// Transforms the xyz of count records (components past z copied as they are).
template <bool Point>
void TransformRecords(const ChannelCopy& copy, uint8_t* out, const uint8_t* in, uint32_t stride, const Matrix4x4f& matrix,
                      uint32_t count, bool renormalize)
{
    // Short vectors are widened with zeros, transformed, and cut back to their own size, so a
    // computed z is dropped. This path does not renormalise.
    if (copy.dimension < 3)
    {
        for (uint32_t i = 0; i < count; ++i, out += stride, in += copy.sourceStride)
        {
            const Vector3f v = ReadVector3(in, copy.dimension);
            WriteVector3(out, Point ? matrix.MultiplyPoint3(v) : matrix.MultiplyVector3(v), copy.dimension);
        }
        return;
    }
    constexpr uint32_t kXYZ = 12;
    // Bytes after the xyz: 0 for three floats, 4 for four.
    const uint32_t rest = copy.bytes - kXYZ;
    for (uint32_t i = 0; i < count; ++i, out += stride, in += copy.sourceStride)
    {
        float v[3];
        std::memcpy(v, in, kXYZ);
        Vector3f r = Point ? matrix.MultiplyPoint3(Vector3f(v[0], v[1], v[2])) : matrix.MultiplyVector3(Vector3f(v[0], v[1], v[2]));
        // Points are never normalised, as their length is their place in the world. Normals and
        // tangents are, but only on request, since the square root is paid per vertex.
        if (!Point && renormalize)
            r = Normalize(r);
        const float w[3] = {r.x, r.y, r.z};
        std::memcpy(out, w, kXYZ);
        if (rest == 4)
            std::memcpy(out + kXYZ, in + kXYZ, 4); // the tangent's w keeps its sign
    }
}

void RunChannel(const ChannelCopy& copy, uint8_t* destination, uint32_t stride, const Matrix4x4f& matrix, uint32_t count,
                bool renormalize)
{
    uint8_t* out = destination + copy.destinationOffset;
    const uint8_t* in = copy.source;
    switch (copy.kind)
    {
    case CopyKind::Default:
        for (uint32_t i = 0; i < count; ++i, out += stride)
            std::memcpy(out, copy.defaultBytes, copy.bytes);
        break;
    case CopyKind::Copy: CopyChannelRecords(out, in, copy.bytes, count, stride, copy.sourceStride); break;
    case CopyKind::Position: TransformRecords<true>(copy, out, in, stride, matrix, count, false); break;
    case CopyKind::Normal:
    case CopyKind::Tangent: TransformRecords<false>(copy, out, in, stride, matrix, count, renormalize); break;
    }
}
} // namespace

bool IsVertexLayoutBatchable(const VertexChannelLayout& layout)
{
    uint32_t texCoordBytes = 0;
    // Absent channels are skipped, so a layout without normals or tangents can still pass.
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        const ChannelInfo& info = layout.channels[channel];
        if (info.dimension == 0)
            continue;
        const uint32_t bit = 1u << channel;
        if ((bit & kTransformedChannels) != 0 && info.format != kFormatFloat32)
            return false;
        if ((bit & kTexCoordChannels) != 0)
            texCoordBytes += ChannelBytes(info);
    }
    // Only the sum counts: one coordinate of 2 bytes fails, but two of them make 4 and pass.
    return texCoordBytes % 4 == 0;
}

uint32_t AppendBatchIndices(uint16_t* destination, const uint16_t* source, uint32_t n, uint32_t firstVertex,
                            uint32_t baseVertex, bool strip, int32_t joinIndex)
{
    // Signed 64-bit, because the shift is negative when a mesh moves to a lower place. With
    // firstVertex 10 and baseVertex 100, index 12 becomes 102.
    const int64_t offset = int64_t(baseVertex) - int64_t(firstVertex);
    const auto rebase = [offset, baseVertex](uint16_t index) {
        const int64_t value = int64_t(index) + offset;
        return static_cast<uint16_t>(value >= 0 && value < int64_t(kIndexLimit) ? value : baseVertex & 0xFFFF);
    };
    uint16_t* out = destination;
    // An empty source writes no connectors either, which matches BatchStripIndexCount and keeps
    // source[0] from being read.
    if (n == 0)
        return 0;
    // A base above 0 stands for "something precedes this strip". Without joinIndex, the element
    // just before destination is read, so it must belong to the same batch and already be written.
    if (strip && baseVertex > 0)
    {
        // Two degenerate triangles join the previous strip to this one.
        out[0] = joinIndex >= 0 ? static_cast<uint16_t>(joinIndex) : destination[-1];
        out[1] = rebase(source[0]);
        out += 2;
    }
    for (uint32_t i = 0; i < n; ++i)
        *out++ = rebase(source[i]);
    // The connectors add two and the padding rounds n up, so each strip adds an even number of
    // indices. Five indices at base 10 give 2 + 5 + 1 = 8, and the next strip starts on an even
    // position with its facing unchanged.
    if (strip && (n & 1u) != 0)
    {
        *out = out[-1];
        ++out;
    }
    return static_cast<uint32_t>(out - destination);
}

uint32_t BatchStripIndexCount(uint32_t n, uint32_t baseVertex, bool strip)
{
    // Must mirror the branches of AppendBatchIndices exactly, since memory is reserved from this
    // count. For a strip of 5 it is 6 at base 0 and 8 at any higher base.
    if (n == 0 || !strip)
        return n;
    return n + (baseVertex > 0 ? 2 : 0) + (n & 1u);
}

bool AreBatchIndicesInRange(const uint16_t* indices, uint32_t n, uint32_t firstVertex, uint32_t vertexCount,
                            uint64_t baseVertex)
{
    const uint64_t end = uint64_t(firstVertex) + vertexCount;
    // The sum may reach 0x10000 itself, because the highest index is one less: base 65532 with 4
    // vertices ends at index 65535 and passes.
    if (baseVertex + vertexCount > kIndexLimit)
        return false;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (indices[i] < firstVertex || indices[i] >= end)
            return false;
    }
    return true;
}

uint32_t BatchIndexCountOf(int topology, uint32_t n)
{
    // Dividing first drops an incomplete quad, as the conversion does: 10 indices hold 2 quads and
    // give 12.
    return topology == kPrimitiveQuads ? n / 4 * 6 : n;
}

// The output grows faster than the input is read, so destination must not overlap source. Up to
// three trailing indices that form no whole quad are ignored.
uint32_t ConvertQuadIndicesToTriangles(uint16_t* destination, const uint16_t* source, uint32_t n)
{
    uint32_t written = 0;
    for (uint32_t q = 0; q + 3 < n; q += 4)
    {
        const uint16_t a = source[q], b = source[q + 1], c = source[q + 2], d = source[q + 3];
        for (uint16_t v : {a, b, c, a, c, d})
            destination[written++] = v;
    }
    return written;
}

bool AppendBatchVertices(uint8_t* destination, uint32_t stride, const Matrix4x4f& matrix,
                         const DynamicBatchVertexSource& source, uint32_t firstVertex, uint32_t vertexCount, uint32_t flags)
{
    // Succeeds before the pointer checks, so an empty range is accepted even with a null
    // destination.
    if (vertexCount == 0)
        return true;
    if (destination == nullptr || stride == 0 || uint64_t(firstVertex) + vertexCount > source.vertexCount ||
        source.channels == nullptr || source.emittedChannels == nullptr)
        return false;
    ChannelCopy plan[kVertexChannelCount];
    int planned = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        // A channel outside the emitted layout is dropped even when the mesh has it.
        if (source.emittedChannels[channel].dimension == 0)
            continue;
        if (!PlanChannel(channel, source, stride, firstVertex, vertexCount, plan[planned]))
            return false;
        ++planned;
    }
    const bool renormalize = (flags & kBatchRenormalizeNormals) != 0;
    for (int i = 0; i < planned; ++i)
        RunChannel(plan[i], destination, stride, matrix, vertexCount, renormalize);
    return true;
}

uint32_t BatchRecordSize(uint32_t channelFlags)
{
    const bool normals = (channelFlags & (1u << kNormal)) != 0;
    // Tangents count only together with normals; a tangent bit alone leaves the record at 24
    // bytes.
    const bool tangents = normals && (channelFlags & (1u << kTangent)) != 0;
    return 24 + (normals ? 12 : 0) + (tangents ? 16 : 0);
}

void AppendMeshForBatching(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t channelFlags, const uint8_t* source,
                           const Matrix4x4f& matrix, int vertexCount, const uint16_t* indices, int indexCount, int stride,
                           int indexOffset)
{
    constexpr uint32_t kVector3Bytes = 12;
    constexpr uint32_t kColorAndUVBytes = 12;
    const bool normals = (channelFlags & (1u << kNormal)) != 0;
    const bool tangents = normals && (channelFlags & (1u << kTangent)) != 0;
    const uint32_t record = BatchRecordSize(channelFlags);
    // Colour follows the position, or the normal if there is one: offset 12 or 24. With tangents
    // the tangent then starts at 36 and ends at 52, the record size.
    const uint32_t colorOffset = kVector3Bytes + (normals ? kVector3Bytes : 0);
    for (int i = 0; i < vertexCount; ++i)
    {
        const uint8_t* in = source + size_t(i) * size_t(stride);
        uint8_t* out = vertexCursor + size_t(i) * record;
        // Output records are packed at record bytes while input records advance by stride, so the
        // source may carry extra bytes after each record.
        WriteVector3(out, matrix.MultiplyPoint3(ReadVector3(in, 3)), 3);
        if (normals)
            WriteVector3(out + kVector3Bytes, matrix.MultiplyVector3(ReadVector3(in + kVector3Bytes, 3)), 3);
        std::memcpy(out + colorOffset, in + colorOffset, kColorAndUVBytes);
        if (tangents)
        {
            const uint32_t at = colorOffset + kColorAndUVBytes;
            // All 16 bytes are copied first so that w survives; the next line overwrites only xyz.
            std::memcpy(out + at, in + at, 16);
            WriteVector3(out + at, matrix.MultiplyVector3(ReadVector3(in + at, 3)), 3);
        }
    }
    // A negative count copies nothing in the loop, and the clamp keeps the cursor from moving
    // backwards.
    vertexCursor += size_t(std::max(vertexCount, 0)) * record;
    for (int i = 0; i < indexCount; ++i)
        indexCursor[i] = static_cast<uint16_t>(indices[i] + indexOffset);
    indexCursor += std::max(indexCount, 0);
}
