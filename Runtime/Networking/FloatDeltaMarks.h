#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Math/Simd/Float4.h"

// The state packer's delta rule over a run of floats: a float within the maximum delta of its base
// entry records the base, any other (a NaN too) records itself and is marked as moved. Values, base
// and record are 4-byte entries at any byte address; record overlaps neither of the others. The
// marks come back as bit i for float i, so a run takes at most kMostFloatMarks floats.
constexpr size_t kMostFloatMarks = 64;
// Floats compared at a time.
constexpr size_t kFloatMarkLanes = 4;

// count floats (1 to kMostFloatMarks), the entries from inBase on reading as zero.
inline uint64_t MarkFloatsPastDeltaOneByOne(const uint8_t* values, const uint8_t* base, size_t inBase, uint8_t* record,
                                            size_t count, float maxDelta)
{
    uint64_t moved = 0;
    for (size_t i = 0; i < count; ++i)
    {
        float value;
        std::memcpy(&value, values + i * sizeof(float), sizeof(float));
        float previous = 0.0f;
        if (i < inBase)
            std::memcpy(&previous, base + i * sizeof(float), sizeof(float));
        const bool within = std::fabs(value - previous) <= maxDelta;
        std::memcpy(record + i * sizeof(float), within ? &previous : &value, sizeof(float));
        moved |= uint64_t{within ? 0u : 1u} << i;
    }
    return moved;
}

// count floats (kFloatMarkLanes to kMostFloatMarks), every entry in the base: four at a time through
// the policy F4, the last four overlapping the ones before when count is not a multiple of four.
template <class F4>
[[gnu::always_inline]] inline uint64_t MarkFloatsPastDelta(const uint8_t* values, const uint8_t* base, uint8_t* record,
                                                           size_t count, float maxDelta)
{
    constexpr size_t kLanes = kFloatMarkLanes;
    constexpr unsigned kAllLanes = (1u << kLanes) - 1;
    const typename F4::V limit = F4::Splat(maxDelta);
    // Lanes past the maximum delta, from lane `from` of the four at `at` on.
    auto movedOfFour = [&](size_t at, unsigned from) {
        const typename F4::V value = F4::LoadBytes(values + at * sizeof(float));
        const typename F4::V previous = F4::LoadBytes(base + at * sizeof(float));
        const typename F4::V distance = F4::Abs(F4::Sub(value, previous));
        F4::StoreBytes(record + at * sizeof(float), F4::SelectLessEqual(distance, limit, previous, value));
        return uint64_t{(F4::LessEqualBits(distance, limit) ^ kAllLanes) >> from} << (at + from);
    };
    uint64_t moved = 0;
    size_t at = 0;
    for (; at + kLanes <= count; at += kLanes)
        moved |= movedOfFour(at, 0);
    if (at < count)
        moved |= movedOfFour(count - kLanes, static_cast<unsigned>(at - (count - kLanes)));
    return moved;
}
