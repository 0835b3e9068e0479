#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// The built-in constant names: one block of NUL-terminated strings back to back, ending with one
// further NUL (the empty string). Serialized type trees store a name found here as its byte offset
// with bit 31 set, so the block's contents and order are a stored format and never change.
constexpr size_t kCommonStringBufferSize = 1060;
// Named strings in the block, not counting the empty string at its end.
constexpr int kCommonStringCount = 100;
constexpr uint32_t kCommonStringEmptyOffset = 1059;
constexpr uint32_t kCommonStringOffsetFlag = 0x80000000u;
constexpr int kCommonStringBucketCount = 20;

// The block itself; constant, valid for the whole process.
const char* GetCommonStringBuffer();
// The block's empty string; what an unset name points at.
inline const char* GetCommonEmptyString()
{
    return GetCommonStringBuffer() + kCommonStringEmptyOffset;
}

// Whether the pointer lies inside the block (anywhere, not only at the start of a string).
inline bool IsInCommonStringBuffer(const char* text)
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(GetCommonStringBuffer());
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    return address >= begin && address < begin + kCommonStringBufferSize;
}

// Byte offset of a pointer inside the block; the caller checks IsInCommonStringBuffer first.
inline uint32_t GetCommonStringOffset(const char* textInBuffer)
{
    return static_cast<uint32_t>(textInBuffer - GetCommonStringBuffer());
}

// The index's hash (ELF/PJW) over the text's bytes taken as signed chars.
uint32_t CommonStringHash(const char* text);

struct CommonStringEntry
{
    uint32_t hash;
    const char* text; // into the block
};

// Buckets by hash modulo kCommonStringBucketCount, each trimmed to its size. Built by the runtime's
// init callbacks, destroyed by its cleanup; read-only in between, so any thread may read it.
struct CommonStringIndex
{
    CommonStringIndex();
    dynamic_array<CommonStringEntry> buckets[kCommonStringBucketCount];
};

// Null before the runtime's init callbacks and after its cleanup.
const CommonStringIndex* GetCommonStringIndex();

// The block's copy of text, or null when text is not a common string (the comparison is exact, case
// included). Null text gives null; a pointer already inside the block is returned unchanged without
// a search. A null index finds nothing beyond that. Any thread.
const char* LookupCommonString(const CommonStringIndex* index, const char* text);
