#pragma once

// Drawing between the renderers and the device with the shader pass already set: one submesh of a
// mesh, a mesh "now" at a world matrix, text meshes and procedural (buffer-less) geometry. None of
// these sets a material. Render thread (the one that owns the current device).
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Mesh;
class Matrix4x4f;
struct ChannelAssigns;
struct MeshBuffers;

// The mesh's buffer set for the pass's channels (with additional's streams after its own when
// given), then the submesh. A mesh without buffers draws nothing.
void DrawMeshSubset(const ChannelAssigns& channels, Mesh& mesh, int subset, Mesh* additional);
// One submesh from a prepared buffer set. The subset is clamped to the last submesh (compared
// unsigned, so -1 is the last); a mesh without submeshes, or a range without indices, draws nothing.
// Quads and strips are drawn as patches while a hull or domain program is active.
void DrawMeshBuffersSubset(const MeshBuffers& buffers, const Mesh& mesh, const ChannelAssigns& channels, int subset);
// Every submesh for subset -1, else the one; the device's world matrix is restored afterwards.
void DrawMeshNowWithType(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& world, int subset, TransformType type);
void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& world, int subset);
void DrawTextMesh(const ChannelAssigns& channels, Mesh& mesh);

// Vertices made by the vertex program from their ids, counted in the frame statistics. Negative
// counts, and instances on a device without instancing, are refused with an error.
void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount);
// The counts lie in the argument buffer on the GPU: each statistics counter grows by one. Needs
// instancing and compute support and a valid buffer, else an error and no draw.
void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID argumentBuffer, uint32_t byteOffset);
