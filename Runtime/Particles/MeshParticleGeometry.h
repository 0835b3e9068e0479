#pragma once

// The vertices of one mesh particle: a transformed copy of its mesh, written field after field in
// the vertex layout's order. The geometry job picks the mesh, the order and the pieces.

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Vector3.h"

class ParticleStorage;
class SharedMeshData;

// One particle's placement: the axes carry its rotation times its size per axis (and the system
// scale where the job applies it), the normal matrix its rotation alone.
struct MeshParticleInstance
{
    Vector3f axisX, axisY, axisZ, center;
    Matrix3x3f normalMatrix;
    // In mesh units, added to every mesh position before the axes.
    Vector3f pivotOffset;
    int particleIndex = 0;
    ColorRGBA32 color;
};

// What a mesh vertex holds: the layout's stream set and its texture-coordinate stream count.
struct MeshParticleStreams
{
    int streams = 0;
    int uvStreamCount = 0;
};

// The sheet cell of one particle for the UV streams named in the channel mask (bit k: stream k).
struct MeshParticleSheet
{
    uint32_t tilesX = 1;
    uint32_t uvChannelMask = 0;
    float frameCount = 1.0f;
    float invTilesX = 1.0f;
    float invTilesY = 1.0f;
    // The particle's frame value in [0, 1].
    float frame = 0.0f;
};

// Each writes the mesh's vertex count of vertices at `out` and returns the end. Channels the mesh
// lacks read defaults: normal and tangent zero, colour opaque white, texture coordinates (0, 0).
uint8_t* WriteMeshParticleVertices(uint8_t* out, const SharedMeshData& mesh, const ParticleStorage& storage, const MeshParticleInstance& instance,
                                   const MeshParticleStreams& streams);
uint8_t* WriteMeshParticleVerticesSheet(uint8_t* out, const SharedMeshData& mesh, const ParticleStorage& storage,
                                        const MeshParticleInstance& instance, const MeshParticleStreams& streams, const MeshParticleSheet& sheet);

// The random values of stream 0x2000: three fixed by the seed, the fourth moving with the age.
void MeshParticleRandomValues(uint32_t seed, float agePercent, float out[4]);
