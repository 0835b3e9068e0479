#pragma once

#include <cstddef>
#include <cstdint>

// Alignment arithmetic shared by the temporary and page allocators. Alignments are powers of two.
inline bool IsPowerOfTwoAlignment(size_t alignment)
{
    return alignment != 0 && (alignment & (alignment - 1)) == 0;
}

inline bool IsValidAlignment(int alignment)
{
    return alignment > 0 && IsPowerOfTwoAlignment(static_cast<size_t>(alignment));
}

inline uintptr_t AlignUp(uintptr_t value, size_t alignment)
{
    return (value + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
}

inline bool IsAligned(const void* ptr, size_t alignment)
{
    return (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0;
}

// Overflow requests go to the general allocators, which want a multiple of 16.
inline int AlignmentAtLeast16(int alignment)
{
    return ((alignment - 1) | 15) + 1;
}
