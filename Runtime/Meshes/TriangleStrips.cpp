#include "Runtime/Meshes/TriangleStrips.h"

namespace
{
bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || a == c || b == c;
}

template <class Index>
void WriteTriangles(const uint16_t* strip, int count, Index* out)
{
    for (int k = 0; k + 2 < count; ++k)
    {
        const uint16_t a = strip[k];
        const uint16_t b = strip[k + 1];
        const uint16_t c = strip[k + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Odd positions run the other way round: swap to keep the first triangle's winding.
        const bool odd = (k & 1) != 0;
        *out++ = static_cast<Index>(odd ? b : a);
        *out++ = static_cast<Index>(odd ? a : b);
        *out++ = static_cast<Index>(c);
    }
}
}

int CountStripTriangles(const uint16_t* strip, int count)
{
    int triangles = 0;
    for (int k = 0; k + 2 < count; ++k)
    {
        if (!IsDegenerate(strip[k], strip[k + 1], strip[k + 2]))
            ++triangles;
    }
    return triangles;
}

void StripToTriangleList(const uint16_t* strip, int count, uint16_t* out)
{
    WriteTriangles(strip, count, out);
}

void StripToTriangleList32(const uint16_t* strip, int count, int32_t* out)
{
    WriteTriangles(strip, count, out);
}

void AppendStripTriangles(const uint16_t* strip, int count, dynamic_array<int32_t>& indices)
{
    const size_t added = 3 * static_cast<size_t>(CountStripTriangles(strip, count));
    if (added == 0)
        return;
    const size_t oldSize = indices.size();
    indices.resize_initialized(oldSize + added, 0);
    if (indices.size() != oldSize + added)
        return;
    StripToTriangleList32(strip, count, indices.data() + oldSize);
}
