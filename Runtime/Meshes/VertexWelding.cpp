#include "Runtime/Meshes/VertexWelding.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"

// 1. Refuse bad input before touching anything: too many vertices, an index past the last vertex.
// 2. One block: n bucket heads (n the power of two not below the count) and one chain link per kept
//    vertex, each chain newest first.
// 3. Walk the vertices: a vertex equal to a kept one in its bucket maps to it, else it is kept
//    (copied down to the next kept slot) and heads its bucket.
// 4. Nothing merged: leave positions and indices; otherwise shrink and rewrite the indices.
namespace
{
constexpr int32_t kEndOfChain = -1;

uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// e = x + 11y - 17z over the bit patterns, wrapping; folded into the bucket mask.
uint32_t PositionBucket(const Vector3f& position, uint32_t mask)
{
    uint32_t e = BitsOf(position.x) + 11u * BitsOf(position.y) - 17u * BitsOf(position.z);
    e &= 0x7FFFFFFFu;
    return (e ^ (e >> 12) ^ (e >> 22)) & mask;
}

bool SamePosition(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

size_t BucketCountFor(size_t vertexCount)
{
    size_t buckets = 1;
    while (buckets < vertexCount)
        buckets <<= 1;
    return buckets;
}

bool CheckWeldInput(const dynamic_array<Vector3f>& positions, const dynamic_array<uint16_t>& indices)
{
    const size_t count = positions.size();
    if (count > kMaxWeldVertexCount)
    {
        ErrorString(Format("Can't weld %zu vertices: 16-bit indices name at most %zu.", count, kMaxWeldVertexCount));
        return false;
    }
    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (indices[i] >= count)
        {
            ErrorString(Format("Can't weld vertices: index %u at position %zu is out of range (%zu vertices).",
                               static_cast<unsigned>(indices[i]), i, count));
            return false;
        }
    }
    return true;
}
} // namespace

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    if (!CheckWeldInput(positions, indices))
        return false;
    const size_t count = positions.size();
    const size_t bucketCount = BucketCountFor(count);
    const uint32_t mask = static_cast<uint32_t>(bucketCount - 1);

    int32_t* block = static_cast<int32_t*>(
        MemAlloc((bucketCount + count) * sizeof(int32_t), 16, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__));
    if (block == nullptr)
        return false; // reported by the memory manager
    int32_t* heads = block;
    int32_t* links = block + bucketCount;
    std::memset(heads, 0xFF, bucketCount * sizeof(int32_t)); // every head kEndOfChain

    remap.resize_uninitialized(count);
    Vector3f* data = positions.data();
    int32_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f position = data[i];
        const uint32_t bucket = PositionBucket(position, mask);
        int32_t match = heads[bucket];
        while (match != kEndOfChain && !SamePosition(data[match], position))
            match = links[match];
        if (match != kEndOfChain)
        {
            remap[i] = static_cast<uint16_t>(match);
            continue;
        }
        remap[i] = static_cast<uint16_t>(kept);
        data[kept] = position;
        links[kept] = heads[bucket];
        heads[bucket] = kept;
        ++kept;
    }
    MemFree(block, MemoryLabel::TempAlloc);

    if (static_cast<size_t>(kept) == count)
        return false;
    positions.resize_uninitialized(static_cast<size_t>(kept));
    for (uint16_t& index : indices)
        index = remap[index];
    return true;
}
