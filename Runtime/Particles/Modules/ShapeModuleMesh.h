#pragma once

// Sampling a mesh surface for the Shape module's three mesh types, four particles at a time. The
// table is built on the main thread (ShapeModuleMeshTable.cpp); the samplers run in the system's
// update job and read only the table, the channels of the held mesh data and the skinning snapshot
// (ShapeModuleMeshEmission.cpp).
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Mesh;
class SharedMeshData;
class SkinnedMeshRenderer;
class Matrix4x4f;
struct SkinMeshInfo;

// One emitting triangle: the colour its particles take without vertex colours, its area and its corners.
struct MeshTriangleRecord
{
    ColorRGBA32 color;
    float area;
    uint16_t first;
    uint16_t second;
    uint16_t third;
};

enum MeshPlacementMode : int
{
    VertexPlacement = 0,   // a corner of a random triangle
    EdgePlacement = 1,     // a point on the perimeter of a random triangle
    TrianglePlacement = 2, // a point inside a random triangle
};

// The emitting triangles, largest first, with the running sum of their areas in that order.
struct MeshTriangleTable
{
    dynamic_array<MeshTriangleRecord> records{MemoryLabel::Particles};
    dynamic_array<float> runningAreas{MemoryLabel::Particles};
    int count = 0;
    float totalArea = 0.0f;
    // Every corner is below this: the held mesh data must have at least as many vertices.
    uint32_t verticesNeeded = 0;

    void Clear()
    {
        count = 0;
        totalArea = 0.0f;
        verticesNeeded = 0;
    }
    // The first triangle whose running sum reaches `target`; the last one when rounding leaves the
    // target above every sum. Same choice as walking the records in order, by binary search.
    int Find(float target) const;
};

// The pose of a skinned renderer for one update: bone matrices from bind space into the emitter's
// space, the per-vertex influences and the active blend shapes. Built on the main thread before the
// job, freed after it.
struct SkinningSnapshot
{
    SkinMeshInfo* pose = nullptr;
    // The mesh whose blend shapes the pose lists (read during the job only; the module syncs the jobs
    // before it lets a deleted mesh go).
    const Mesh* shapeSource = nullptr;

    bool IsHeld() const { return pose != nullptr; }
    bool HasBones() const;
    bool HasBlendShapes() const;
};

// Null pose when the renderer has no mesh or its bones cannot skin; `worldToEmitter` places the bones.
SkinningSnapshot BuildSkinningSnapshot(SkinnedMeshRenderer& renderer, const Matrix4x4f& worldToEmitter, uint32_t vertexCount);
void ReleaseSkinningSnapshot(SkinningSnapshot& snapshot);

// Where the corners of a batch are read: channel pointers at vertex 0 and their strides. A colour
// stride of 0 means the batch has no vertex colours; a normal stride of 0 reads (0, 0, 0).
struct MeshSampleChannels
{
    const uint8_t* positions = nullptr;
    uint32_t positionStride = 0;
    const uint8_t* normals = nullptr;
    uint32_t normalStride = 0;
    const uint8_t* colors = nullptr;
    uint32_t colorStride = 0;
    bool floatColors = false; // four floats per colour, else four bytes
    const SkinningSnapshot* skinning = nullptr;

    bool HasVertexColors() const { return colorStride != 0; }
};

// The channels of held mesh data; colours only with `useColors` and a colour channel of four bytes or
// four floats. False when the positions are not three floats.
bool GetMeshSampleChannels(const SharedMeshData& data, bool useColors, MeshSampleChannels& out);

// Four sampled particles: points and raw (unnormalised) directions in the source's space, colours.
struct MeshSampleGroup
{
    Vector3f point[4];
    Vector3f normal[4];
    ColorRGBA32 color[4];
};

// Reads one corner per lane and skins it with the snapshot (blend shapes, then bones).
void FetchMeshVertices(const MeshSampleChannels& channels, const uint32_t vertices[4], Vector3f positions[4], Vector3f normals[4],
                       ColorRGBA32 colors[4]);
// The table must hold at least one triangle.
void SampleMeshVertex(const MeshTriangleTable& table, const MeshSampleChannels& channels, RandomState4& random, MeshSampleGroup& out);
void SampleMeshEdge(const MeshTriangleTable& table, const MeshSampleChannels& channels, RandomState4& random, MeshSampleGroup& out);
void SampleMeshTriangle(const MeshTriangleTable& table, const MeshSampleChannels& channels, RandomState4& random, MeshSampleGroup& out);

// a·b/255 rounded, as particle colours are tinted.
uint8_t MultiplyColorByte(uint8_t a, uint8_t b);
