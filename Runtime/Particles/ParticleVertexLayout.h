#pragma once

// Which streams a particle vertex holds, in which channels, and its size in bytes.

#include <cstdint>

#include "Runtime/Meshes/VertexData.h"

class Mesh;
class MeshVertexFormat;

struct ParticleVertexLayout
{
    // The stream set the layout was built for (what the mask became for mesh particles).
    int streamSet = 0;
    // Bytes per vertex: the bytes of every stream present, including those that share the last
    // texture coordinate channel.
    uint32_t stride = 0;
    uint16_t uvStreamCount = 0;
    uint32_t channelMask = 0;
    ChannelFormatDimension formats[kVertexChannelCount] = {};
};

// The streams of a vertex: the stored mask with custom streams (bits past the known streams are
// ignored), else the quads' default set, or for mesh particles position and colour with the normal
// and tangent of `firstMesh` when it has them.
int ChooseParticleVertexStreams(int storedMask, bool customStreams, bool meshParticles, const Mesh* firstMesh);
// The channels, formats, stride and UV stream count of `streams`; mesh particles without custom
// streams add the texture coordinates `firstMesh` carries.
ParticleVertexLayout BuildParticleVertexLayout(int streams, bool meshParticles, bool customStreams, const Mesh* firstMesh);
// The device format of the layout's channels in one stream.
MeshVertexFormat* GetParticleVertexFormat(const ParticleVertexLayout& layout);
