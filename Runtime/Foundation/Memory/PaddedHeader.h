#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The header in front of a block taken straight from the system: one 64-bit word holding
// (requested size << 1) | (1 when there is a pad). The pad in front of the header brings the
// caller's pointer to the alignment; its bytes read 0xAA and its length sits in the 4 bytes just
// before the header.
//
//   block start | pad (0xAA ... , uint32 pad) | header | caller's bytes
//
// The system block must be 8-byte aligned and the alignment a power of two, so that a pad is either
// 0 or at least 8 bytes.
namespace PaddedHeader
{
constexpr size_t kHeaderSize = 8;
constexpr unsigned char kPadFill = 0xAA;

// Bytes to ask the system for; false when that does not fit in a size_t.
inline bool SystemSize(size_t size, size_t alignment, size_t& systemSize)
{
    const size_t extra = alignment - 1 + kHeaderSize;
    if (size > SIZE_MAX - extra)
        return false;
    systemSize = size + extra;
    return true;
}

// Bytes from the block start such that block + pad + 8 is a multiple of the alignment.
inline size_t ComputePad(const void* block, size_t alignment)
{
    const uintptr_t headerEnd = reinterpret_cast<uintptr_t>(block) + kHeaderSize;
    return static_cast<size_t>(-headerEnd & (alignment - 1));
}

inline uint64_t HeaderOf(const void* ptr)
{
    uint64_t header;
    std::memcpy(&header, static_cast<const unsigned char*>(ptr) - kHeaderSize, sizeof(header));
    return header;
}

// Fills the pad and writes the header into a system block of at least SystemSize bytes; returns the
// caller's pointer. The caller's bytes are left untouched, so a block whose content was already moved
// to the new pad can be rewritten in place.
inline void* Write(void* block, size_t size, size_t alignment)
{
    unsigned char* bytes = static_cast<unsigned char*>(block);
    const size_t pad = ComputePad(block, alignment);
    if (pad != 0)
    {
        std::memset(bytes, kPadFill, pad);
        const uint32_t padCount = static_cast<uint32_t>(pad);
        std::memcpy(bytes + pad - sizeof(padCount), &padCount, sizeof(padCount));
    }
    void* ptr = bytes + pad + kHeaderSize;
    const uint64_t header = (static_cast<uint64_t>(size) << 1) | (pad != 0 ? 1u : 0u);
    std::memcpy(bytes + pad, &header, sizeof(header));
    return ptr;
}

inline size_t GetSize(const void* ptr)
{
    return static_cast<size_t>(HeaderOf(ptr) >> 1);
}

inline size_t GetPad(const void* ptr)
{
    if ((HeaderOf(ptr) & 1) == 0)
        return 0;
    uint32_t padCount;
    std::memcpy(&padCount, static_cast<const unsigned char*>(ptr) - kHeaderSize - sizeof(padCount), sizeof(padCount));
    return padCount;
}

inline void* GetBlockStart(void* ptr)
{
    return static_cast<unsigned char*>(ptr) - kHeaderSize - GetPad(ptr);
}
}
