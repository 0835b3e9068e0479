/*
 * Packs floats, unsigned integers and quaternions into byte arrays at a chosen bit width, and
 * unpacks them. An encoder settles the width, sizes and zeroes m_Data, then pushes values through
 * BitWriter; the decoder pulls the same widths in the same order through BitReader. The item
 * count, bit size and, for floats, start and range are needed to interpret the bytes, so they must
 * change together with them. The Transfer methods store these fields and are instantiated here for
 * each backend.
 */
#include "Runtime/Meshes/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Meshes/TransferKinds.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace
{
constexpr int kMaxBitSize = 32;

// Rounds up to whole bytes: 3 items of 5 bits are 15 bits, so 2 bytes. The 64-bit count keeps the
// product from overflowing.
uint64_t DataBytesFor(uint64_t items, uint32_t bitSize)
{
    return (items * bitSize + 7) / 8;
}

// Sequential bit writer over zeroed bytes.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* data) : m_Data(data) {}
    // Splits the value at byte boundaries, low bits first. Writing 22 in 5 bits at stream bit 6
    // puts its low two bits (2) at the top of byte 0 and the remaining three (5) at the bottom of
    // byte 1. Bits are ORed in without a bounds check, so the caller must supply enough zeroed
    // bytes.
    void Write(uint32_t value, int bits)
    {
        for (int i = 0; i < bits;)
        {
            const int take = std::min(8 - int(m_Bit % 8), bits - i);
            const uint32_t part = (value >> i) & ((1u << take) - 1);
            m_Data[m_Bit / 8] |= uint8_t(part << (m_Bit % 8));
            m_Bit += uint64_t(take);
            i += take;
        }
    }

private:
    uint8_t* m_Data;
    uint64_t m_Bit = 0;
};

// Sequential bit reader over a little-endian 64-bit window; bits past the end read as zero.
class BitReader
{
public:
    BitReader(const uint8_t* data, size_t size, uint64_t startBit) : m_Data(data), m_Size(size), m_Bit(startBit) {}
    // bits <= 32: with the window's shift of at most 7 the value fits the 64 bits loaded.
    uint32_t Read(int bits)
    {
        const uint64_t byte = m_Bit >> 3;
        const int shift = int(m_Bit & 7);
        uint64_t window = 0;
        if (byte + 8 <= m_Size)
        {
            std::memcpy(&window, m_Data + byte, 8);
        }
        else
        {
            // Near the end, only the bytes that exist are gathered: at byte 1 of 3, two bytes fill
            // the low 16 bits and the rest stays zero.
            for (uint64_t i = 0; i < 8 && byte + i < m_Size; ++i)
                window |= uint64_t(m_Data[byte + i]) << (8 * i);
        }
        m_Bit += uint64_t(bits);
        const uint64_t mask = bits >= 32 ? 0xFFFFFFFFull : (uint64_t(1) << bits) - 1;
        return uint32_t((window >> shift) & mask);
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    uint64_t m_Bit;
};

// 32 is handled apart because shifting a 32-bit value by 32 is undefined.
uint32_t MaxValueForBits(int bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

int BitLength(uint32_t value)
{
    int bits = 0;
    while (value != 0)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}

// The largest value sets the width for all: 3, 9, 4 need 4 bits each, 12 bits in total, so 2
// bytes. Empty or all-zero input gets width 0 and no data, and the item count alone restores the
// zeros.
template <class T>
void EncodeIntsT(PackedIntVector& vector, const T* values, size_t count)
{
    uint32_t largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    const int bits = BitLength(largest);
    vector.m_NumItems = uint32_t(count);
    vector.m_BitSize = uint8_t(bits);
    vector.m_Data.clear();
    vector.m_Data.resize_initialized(size_t(DataBytesFor(count, uint32_t(bits))), 0, true);
    BitWriter writer(vector.m_Data.data());
    for (size_t i = 0; i < count && bits > 0; ++i)
        writer.Write(values[i], bits);
}

// The width is capped at 32, the most BitReader can return, and the count at the stored items, so
// later entries of out stay untouched. A value too wide for T loses its upper bits.
template <class T>
void DecodeIntsT(const PackedIntVector& vector, T* out, size_t count)
{
    const int bits = std::min<int>(vector.m_BitSize, kMaxBitSize);
    BitReader reader(vector.m_Data.data(), vector.m_Data.size(), 0);
    count = std::min<size_t>(count, vector.m_NumItems);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<T>(reader.Read(bits) & MaxValueForBits(bits));
}
} // namespace

bool PackedFloatVector::HasConsistentData() const
{
    return m_BitSize <= kMaxBitSize && m_Data.size() >= DataBytesFor(m_NumItems, m_BitSize);
}

bool PackedIntVector::HasConsistentData() const
{
    return m_BitSize <= kMaxBitSize && m_Data.size() >= DataBytesFor(m_NumItems, m_BitSize);
}

// The order of these calls is the stored layout, so it must not change. An alignment step follows
// each field made of single bytes.
template <class TransferFunction>
void PackedFloatVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    TransferAlign(transfer);
    transfer.Transfer(m_BitSize, "m_BitSize");
    TransferAlign(transfer);
}

template <class TransferFunction>
void PackedIntVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    TransferAlign(transfer);
    transfer.Transfer(m_BitSize, "m_BitSize");
    TransferAlign(transfer);
}

// No bit size is stored, since each quaternion takes 3 + 9 + 10 + 10 = 32 bits.
template <class TransferFunction>
void PackedQuatVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    TransferAlign(transfer);
    TransferAlign(transfer);
}

// The Transfer templates are defined in this source file, so other units can link only against the
// backends instantiated here; a new backend has to be added.
#define TAVIX_INSTANTIATE_PACKED_TRANSFER(Arg, Backend)                  \
    template void PackedFloatVector::Transfer(Backend& transfer);       \
    template void PackedIntVector::Transfer(Backend& transfer);         \
    template void PackedQuatVector::Transfer(Backend& transfer);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_PACKED_TRANSFER, 0)
TAVIX_INSTANTIATE_PACKED_TRANSFER(0, JsonTransferReader)
TAVIX_INSTANTIATE_PACKED_TRANSFER(0, JsonTransferWriter)

namespace PackedBitVector
{
// 1. Min and max over all values; range and start.
// 2. Bit size, widened by the range when asked; 0 for a constant.
// 3. Each value as truncate(t * (2^b - 1) + 0.5), t = (v - start) / range clamped to [0, 1].
void EncodeFloats(PackedFloatVector& vector, const float* values, int itemsPerChunk, size_t strideBytes, int chunkCount,
                  int bitSize, bool adjustByRange)
{
    auto value = [&](int chunk, int item) {
        float v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(values) + size_t(chunk) * strideBytes + size_t(item) * sizeof(float), sizeof(v));
        return v;
    };
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (int c = 0; c < chunkCount; ++c)
    {
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const float v = value(c, i);
            // A NaN fails both comparisons and so leaves the bounds alone; the clamp below later
            // turns it into 0, which decodes as the start.
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    }
    const uint32_t count = uint32_t(std::max(itemsPerChunk, 0)) * uint32_t(std::max(chunkCount, 0));
    vector.m_NumItems = count;
    // No values: start +infinity, range -infinity, the requested bit size.
    vector.m_Range = maximum - minimum;
    vector.m_Start = minimum;
    int bits = bitSize;
    // Keeps the step size roughly steady: from 12 bits, a range of 10 adds ceil(3.32) = 4 for 16
    // bits, and a range of 0.2 adds ceil(-2.32) = -2 for 10 bits.
    if (adjustByRange && vector.m_Range > 0.0f && std::isfinite(vector.m_Range))
        bits += int(std::ceil(std::log2(vector.m_Range)));
    bits = std::clamp(bits, 0, kMaxBitSize);
    // A constant needs only m_Start; the return below also keeps its zero range out of the
    // division.
    if (minimum == maximum)
        bits = 0;
    vector.m_BitSize = uint8_t(bits);
    vector.m_Data.clear();
    vector.m_Data.resize_initialized(size_t(DataBytesFor(count, uint32_t(bits))), 0, true);
    if (bits == 0)
        return;
    const float scale = 1.0f / vector.m_Range;
    // Double, because a float cannot hold 2^32 - 1 and would round it up to a value outside
    // uint32_t.
    const double maxValue = double(MaxValueForBits(bits));
    BitWriter writer(vector.m_Data.data());
    for (int c = 0; c < chunkCount; ++c)
    {
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            // With start -1, range 4 and 8 bits, the value 0 gives t = 0.25 and 0.25 * 255 + 0.5 =
            // 64.25, stored as 64; it decodes to about 0.004.
            float t = (value(c, i) - vector.m_Start) * scale;
            t = !(t > 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : t);
            writer.Write(uint32_t(double(t) * maxValue + 0.5), bits);
        }
    }
}

void DecodeFloats(const PackedFloatVector& vector, float* out, int itemsPerChunk, size_t strideBytes, uint32_t startItem, int chunkCount)
{
    // Also keeps the subtraction of startItem below from wrapping.
    if (itemsPerChunk <= 0 || startItem >= vector.m_NumItems)
        return;
    // Counts whole chunks of the entire vector, not those after startItem: 10 items in threes give
    // 3 chunks, so 9 items from item 0, while from item 4 the remaining 6 are the limit.
    if (chunkCount < 0)
        chunkCount = int(vector.m_NumItems / uint32_t(itemsPerChunk));
    // Items past m_NumItems are not written: the last chunk may stop part way.
    const uint64_t items = std::min<uint64_t>(uint64_t(chunkCount) * uint64_t(itemsPerChunk), vector.m_NumItems - startItem);
    const int bits = std::min<int>(vector.m_BitSize, kMaxBitSize);
    const double start = vector.m_Start;
    const double scale = bits == 0 ? double(vector.m_Range) : double(vector.m_Range) / double(MaxValueForBits(bits));
    // Items have no padding between them, so item 5 at 12 bits starts at stream bit 60.
    BitReader reader(vector.m_Data.data(), vector.m_Data.size(), uint64_t(startItem) * uint64_t(bits));
    uint8_t* chunk = reinterpret_cast<uint8_t*>(out);
    for (uint64_t item = 0; item < items; chunk += strideBytes)
    {
        for (int i = 0; i < itemsPerChunk && item < items; ++i, ++item)
        {
            const float value = bits == 0 ? vector.m_Start : float(start + scale * double(reader.Read(bits)));
            std::memcpy(chunk + size_t(i) * sizeof(float), &value, sizeof(value)); // any alignment
        }
    }
}

void EncodeInts(PackedIntVector& vector, const uint32_t* values, size_t count)
{
    EncodeIntsT(vector, values, count);
}

void EncodeInts(PackedIntVector& vector, const uint16_t* values, size_t count)
{
    EncodeIntsT(vector, values, count);
}

void DecodeInts(const PackedIntVector& vector, uint32_t* out)
{
    DecodeIntsT(vector, out, vector.m_NumItems);
}

void DecodeInts(const PackedIntVector& vector, uint16_t* out)
{
    DecodeIntsT(vector, out, vector.m_NumItems);
}

void DecodeInts(const PackedIntVector& vector, uint32_t* out, size_t count)
{
    DecodeIntsT(vector, out, count);
}

// 3-bit header: the dropped (largest) component and its sign; the others in 9 or 10 bits.
void EncodeQuaternions(PackedQuatVector& vector, const float* q, size_t count)
{
    vector.m_NumItems = uint32_t(count);
    vector.m_Data.clear();
    vector.m_Data.resize_initialized(count * 4, 0, true);
    BitWriter writer(vector.m_Data.data());
    for (size_t k = 0; k < count; ++k)
    {
        const float* c = q + k * 4;
        // The component of largest magnitude is left out because the decoder can rebuild it from
        // unit length; the input must therefore be normalised. On a tie the lower index is
        // dropped.
        int dropped = 0;
        for (int i = 1; i < 4; ++i)
        {
            if (std::fabs(c[i]) > std::fabs(c[dropped]))
                dropped = i;
        }
        const uint32_t header = uint32_t(dropped) | (c[dropped] < 0.0f ? 4u : 0u);
        writer.Write(header, 3);
        for (int i = 0; i < 4; ++i)
        {
            if (i == dropped)
                continue;
            // The component after the dropped one, wrapping round, gets 9 bits so the total is 32:
            // with 3 dropped, component 0 has 9 and components 1 and 2 have 10. DecodeQuaternions
            // must use the same rule.
            const int bits = i == (dropped + 1) % 4 ? 9 : 10;
            float t = (c[i] + 1.0f) * 0.5f;
            t = !(t > 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : t);
            // Truncates instead of rounding: 0 in 10 bits is 511.5, stored as 511, and comes back
            // as about -0.001.
            writer.Write(uint32_t(t * float(MaxValueForBits(bits))), bits);
        }
    }
}

void DecodeQuaternions(const PackedQuatVector& vector, float* out)
{
    DecodeQuaternions(vector, out, vector.m_NumItems);
}

void DecodeQuaternions(const PackedQuatVector& vector, float* out, size_t count)
{
    BitReader reader(vector.m_Data.data(), vector.m_Data.size(), 0);
    count = std::min<size_t>(count, vector.m_NumItems);
    for (size_t k = 0; k < count; ++k)
    {
        float* c = out + size_t(k) * 4;
        const uint32_t header = reader.Read(3);
        const int dropped = int(header & 3);
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            if (i == dropped)
                continue;
            const int bits = i == (dropped + 1) % 4 ? 9 : 10;
            c[i] = float(double(reader.Read(bits)) / (double(MaxValueForBits(bits)) * 0.5) - 1.0);
            sum += c[i] * c[i];
        }
        // Quantisation can push the sum past 1, and the test avoids the square root of a negative
        // number. Missing data reads as zero bits, giving 0, -1, -1, -1.
        const float rest = 1.0f - sum;
        c[dropped] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
        if ((header & 4) != 0)
            c[dropped] = -c[dropped];
    }
}
} // namespace PackedBitVector
