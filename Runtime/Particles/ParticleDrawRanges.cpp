/*
 * Cuts a run of quads into consecutive draw ranges: 20000 particles give one of 16384 and one of
 * 3616, the second starting 65536 vertices further on.
 */
#include "Runtime/Particles/ParticleDrawRanges.h"

#include <algorithm>

void AppendParticleQuadDrawRanges(dynamic_array<DynamicVBOChunkRange>& ranges, uint32_t stride, uint32_t firstVertexByte, uint32_t particleCount)
{
    uint32_t byte = firstVertexByte;
    for (uint32_t done = 0; done < particleCount;)
    {
        const uint32_t n = std::min(kMaxParticlesPerDrawRange, particleCount - done);
        // Capacity doubles when full; the lower limit of 1 gets an empty array started.
        if (ranges.size() == ranges.capacity())
            ranges.reserve(std::max<size_t>(1, ranges.capacity() * 2));
        ranges.push_back({stride, byte, kVerticesPerParticleQuad * n, 0, kIndicesPerParticleQuad * n});
        byte += kVerticesPerParticleQuad * n * stride;
        done += n;
    }
}
