#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// Bit-packed arrays: item k of bit size b occupies stream bits k*b .. k*b+b-1, least significant bit
// first; stream bit n is bit n % 8 of byte n / 8. Three forms share the stored type name
// "PackedBitVector": floats quantised over [start, start + range], unsigned integers, and
// quaternions in 32 bits. Decoders never read past m_Data: missing bits read as zero.

struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data{MemoryLabel::VertexData};

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Whether m_Data holds every item's bits and the bit size is at most 32.
    bool HasConsistentData() const;
};

struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data{MemoryLabel::VertexData};

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    bool HasConsistentData() const;
};

struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data{MemoryLabel::VertexData};

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

namespace PackedBitVector
{
// chunkCount groups of itemsPerChunk floats, group g strideBytes * g bytes after values. With
// adjustByRange the bit size grows by ceil(log2(range)) for ranges above 1 (and shrinks below 1).
void EncodeFloats(PackedFloatVector& vector, const float* values, int itemsPerChunk, size_t strideBytes, int chunkCount,
                  int bitSize, bool adjustByRange);
// chunkCount -1: every whole chunk. Items past m_NumItems are not written.
void DecodeFloats(const PackedFloatVector& vector, float* out, int itemsPerChunk, size_t strideBytes, uint32_t startItem,
                  int chunkCount);
void EncodeInts(PackedIntVector& vector, const uint32_t* values, size_t count);
void EncodeInts(PackedIntVector& vector, const uint16_t* values, size_t count);
// m_NumItems values into out.
void DecodeInts(const PackedIntVector& vector, uint32_t* out);
void DecodeInts(const PackedIntVector& vector, uint16_t* out);
// The first min(count, m_NumItems) values into out.
void DecodeInts(const PackedIntVector& vector, uint32_t* out, size_t count);
// x, y, z, w per quaternion.
void EncodeQuaternions(PackedQuatVector& vector, const float* quaternions, size_t count);
void DecodeQuaternions(const PackedQuatVector& vector, float* out);
// The first min(count, m_NumItems) quaternions into out.
void DecodeQuaternions(const PackedQuatVector& vector, float* out, size_t count);
} // namespace PackedBitVector
