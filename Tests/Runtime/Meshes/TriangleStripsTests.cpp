/*
 * Converts triangle strips to triangle lists and compares the results with lists written by hand.
 * The case table drives one test, which checks the triangle count first and then runs the 16-bit
 * and the 32-bit converter on the same strip. A second test appends several strips to one growing
 * array.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Meshes/TriangleStrips.h"

namespace
{
struct StripCase
{
    const char* name;
    std::vector<uint16_t> strip;
    std::vector<int32_t> triangles;
};

// In the joined strip, positions 0 and 1 give 0 1 2 and, swapped, 2 1 3. The windows 2 3 3, 3 3 4,
// 3 4 4 and 4 4 5 repeat an index and are dropped.
const StripCase kStripCases[] = {
    // Two strips joined by degenerate triangles; odd positions swap to keep the winding.
    {"joined", {0, 1, 2, 3, 3, 4, 4, 5, 6, 7}, {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}},
    {"single", {5, 6, 7}, {5, 6, 7}},
    {"quad", {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
    {"two indices", {0, 1}, {}},
    {"empty", {}, {}},
    {"all degenerate", {1, 1, 1, 1}, {}},
    {"first and last equal", {4, 5, 4}, {}},
    // The parity follows the strip position, also after a joint of odd length.
    {"odd joint", {0, 1, 2, 2, 3, 4, 5}, {0, 1, 2, 3, 2, 4, 3, 4, 5}},
    {"wide indices", {65535, 0, 65534}, {65535, 0, 65534}},
};

TEST(TriangleStrips, ConvertsToTheSameListIn16And32Bits)
{
    for (const StripCase& c : kStripCases)
    {
        const int count = static_cast<int>(c.strip.size());
        const int triangles = CountStripTriangles(c.strip.data(), count);
        // A wrong count stops the test here, because the buffers below are sized from the expected
        // list and a larger count would write past them.
        ASSERT_EQ(static_cast<size_t>(triangles) * 3, c.triangles.size()) << c.name;

        // One guard element past the end catches writes beyond 3 * count.
        std::vector<uint16_t> out16(c.triangles.size() + 1, 0xBEEF);
        StripToTriangleList(c.strip.data(), count, out16.data());
        std::vector<int32_t> out32(c.triangles.size() + 1, -7);
        StripToTriangleList32(c.strip.data(), count, out32.data());
        for (size_t i = 0; i < c.triangles.size(); ++i)
        {
            EXPECT_EQ(out16[i], static_cast<uint16_t>(c.triangles[i])) << c.name << " at " << i;
            EXPECT_EQ(out32[i], c.triangles[i]) << c.name << " at " << i;
        }
        EXPECT_EQ(out16.back(), 0xBEEF) << c.name;
        EXPECT_EQ(out32.back(), -7) << c.name;
    }
}

TEST(TriangleStrips, AppendKeepsExistingIndicesAndAddsTheTriangles)
{
    dynamic_array<int32_t> indices(MemoryLabel::TempAlloc);
    indices.push_back(42);
    const uint16_t first[] = {0, 1, 2, 3, 3, 4, 4, 5, 6, 7};
    AppendStripTriangles(first, 10, indices);
    const uint16_t none[] = {8, 9};
    // Two indices form no triangle, so the array must come out of this call unchanged.
    AppendStripTriangles(none, 2, indices);
    const uint16_t second[] = {10, 11, 12};
    AppendStripTriangles(second, 3, indices);

    const std::vector<int32_t> expected = {42, 0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 10, 11, 12};
    EXPECT_EQ(std::vector<int32_t>(indices.begin(), indices.end()), expected);
}
}
