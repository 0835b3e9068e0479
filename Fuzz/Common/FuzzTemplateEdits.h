#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// The bytes a target with a mode byte reads: with edit, a copy of base changed by the input's
// (16-bit position, byte) edits that follow the mode byte, so that a valid stored template meets
// small corruptions; without, the input after the mode byte as it is.
inline void FuzzInputBytes(const uint8_t* data, size_t size, bool edit, const std::vector<uint8_t>& base, dynamic_array<uint8_t>& bytes)
{
    if (!edit || base.empty())
    {
        bytes.assign(data + 1, data + size);
        return;
    }
    bytes.assign(base.data(), base.data() + base.size());
    for (size_t i = 1; i + 3 <= size; i += 3)
    {
        const size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8) % bytes.size();
        bytes[at] = data[i + 2];
    }
}
