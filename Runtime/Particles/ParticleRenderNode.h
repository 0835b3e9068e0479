#pragma once

// A particle renderer's render node: the per-frame record its node carries to the draw callbacks,
// and the callbacks that draw the quads, the mesh particles and the trails from the frame's dynamic
// chunks the geometry jobs filled.

#include <cstdint>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Particles/ParticleRenderJobData.h"

class MeshVertexFormat;

// Batch keys of particle nodes: mesh nodes share one, quad nodes one per stream mask.
constexpr uint32_t kParticleMeshBatchKey = 1;
constexpr int kParticleBatchKeyMaskShift = 16;

// One frame's record of a renderer's prepared geometry; the renderer keeps the prepared copy, its
// node a copy from the frame's page allocator (no destructor).
struct ParticleRenderData
{
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    DynamicVBOChunkHandle geometryChunk;
    int32_t vertexByteOffset = 0;
    int32_t indexByteOffset = 0;
    int32_t particleCount = 0;
    Matrix4x4f simulationToWorld = Matrix4x4f::identity;
    MeshParticleBatchInfo meshBatches;
    Matrix4x4f viewMatrix = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    uint32_t cullingMask = 0;
    MeshVertexFormat* vertexFormat = nullptr;
    int32_t vertexStride = 0;
    uint8_t flipWinding = 0;
    DynamicVBOChunkHandle trailChunk;
    int32_t trailVertexCount = 0;
    int32_t trailVertexByteOffset = 0;
    int32_t geometryMode = 0;
};

// The batch key of a node in `geometryMode` with the renderer's stored stream mask.
uint32_t ParticleBatchKey(int geometryMode, int streamMask);

// Single forms wrap the node as a one-entry batch. Subset 0 draws the particles, subset 1 the trails.
void DrawParticleQuadNode(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass, int subset);
void DrawParticleQuadNodes(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int count, const ShaderPassDrawInfo& pass);
void DrawParticleMeshNode(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass, int subset);
void DrawParticleMeshNodes(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int count, const ShaderPassDrawInfo& pass);
