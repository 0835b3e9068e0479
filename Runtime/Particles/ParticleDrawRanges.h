#pragma once

// How a quad node's particles become draw ranges of the shared chunk: pieces of at most the quads
// one shared 16-bit index range can address.

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

// Quads one range draws: 4 vertices each stay within 16-bit indices (16384 × 4 = 65536).
constexpr uint32_t kMaxParticlesPerDrawRange = 16384;
constexpr uint32_t kVerticesPerParticleQuad = 4;
constexpr uint32_t kIndicesPerParticleQuad = 6;

// Appends the ranges of `particleCount` quads whose vertices start `firstVertexByte` into the chunk,
// each {stride, its first byte, 4n vertices, index byte 0, 6n indices} for a piece of n particles.
void AppendParticleQuadDrawRanges(dynamic_array<DynamicVBOChunkRange>& ranges, uint32_t stride, uint32_t firstVertexByte, uint32_t particleCount);
