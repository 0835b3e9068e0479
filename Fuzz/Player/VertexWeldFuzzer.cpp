// Vertex welding on positions and indices taken from the input: the first two bytes give the vertex
// count (0..65535, bit patterns of the positions follow as three floats each), the rest are 16-bit
// indices, some of them out of range. Checks what welding promises: every index lands on a kept
// vertex with the position it named, and a refused or unmerged mesh is left as it was.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Meshes/VertexWelding.h"

namespace
{
bool SameBits(const Vector3f& a, const Vector3f& b)
{
    return std::memcmp(&a, &b, sizeof(Vector3f)) == 0;
}

bool SameValue(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    if (const char* folder = FuzzSeedFolder())
    {
        // A quad of two triangles sharing two corners, stored as a soup of six vertices.
        const float corners[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        uint8_t quad[2 + sizeof(corners) + 12];
        quad[0] = 6;
        quad[1] = 0;
        std::memcpy(quad + 2, corners, sizeof(corners));
        const uint16_t triangles[6] = {0, 1, 2, 3, 4, 5};
        std::memcpy(quad + 2 + sizeof(corners), triangles, sizeof(triangles));
        WriteFuzzSeed(folder, "quad", quad, sizeof(quad));
        const uint16_t outOfRange[6] = {0, 1, 2, 3, 4, 6};
        std::memcpy(quad + 2 + sizeof(corners), outOfRange, sizeof(outOfRange));
        WriteFuzzSeed(folder, "index-out-of-range", quad, sizeof(quad));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t count = static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8);
    data += 2;
    size -= 2;
    count = std::min(count, size / sizeof(Vector3f));

    dynamic_array<Vector3f> positions(MemoryLabel::Test);
    positions.resize_uninitialized(count);
    if (count != 0)
        std::memcpy(positions.data(), data, count * sizeof(Vector3f));
    data += count * sizeof(Vector3f);
    size -= count * sizeof(Vector3f);
    dynamic_array<uint16_t> indices(MemoryLabel::Test);
    indices.resize_uninitialized(size / 2);
    if (!indices.empty())
        std::memcpy(indices.data(), data, indices.size() * 2);

    const dynamic_array<Vector3f> originalPositions(positions);
    const dynamic_array<uint16_t> originalIndices(indices);
    dynamic_array<uint16_t> remap(MemoryLabel::Test);
    const bool merged = WeldVertices(positions, indices, remap);

    if (!merged)
    {
        if (positions.size() != originalPositions.size() || indices.size() != originalIndices.size())
            std::abort();
        for (size_t i = 0; i < positions.size(); ++i)
            if (!SameBits(positions[i], originalPositions[i]))
                std::abort();
        for (size_t i = 0; i < indices.size(); ++i)
            if (indices[i] != originalIndices[i])
                std::abort();
        return 0;
    }
    if (positions.size() >= originalPositions.size() || remap.size() != originalPositions.size())
        std::abort();
    for (size_t i = 0; i < remap.size(); ++i)
    {
        if (remap[i] >= positions.size() ||
            (!SameValue(positions[remap[i]], originalPositions[i]) && !SameBits(positions[remap[i]], originalPositions[i])))
            std::abort();
    }
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] != remap[originalIndices[i]])
            std::abort();
    return 0;
}
