#pragma once

// What a particle geometry job takes from its camera and renderer: matrices, the screen-relative
// size limits, the flags word, the settings copy and the module references.

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSorting.h"

// Bits of a job's flags word.
constexpr uint32_t kParticleRenderTilesXMask = 0xFFFu;
constexpr int kParticleRenderTilesYShift = 12;
constexpr uint32_t kParticleRenderTilesMask = 0xFFFFFFu;

// Multipliers of a particle's view depth (perspective) or plain sizes (orthographic) that bound its
// drawn half size; a limit that would not be finite is none (minimum 0, maximum -1).
struct ParticleSizeLimitScales
{
    float perspectiveMin = 0.0f;
    float perspectiveMax = 0.0f;
    float orthographicMin = 0.0f;
    float orthographicMax = 0.0f;
};

// From the view width at the far plane (a perspective camera's limits scale with depth over `farPlane`).
ParticleSizeLimitScales ComputeParticleSizeLimitScales(bool orthographic, float viewWidth, float farPlane, float minSize, float maxSize);
// Writes the texture sheet's tiles (low 12 bits of each) into bits 0-23, keeping the top byte.
void SetParticleRenderTiles(uint32_t& flags, int tilesX, int tilesY);

class Mesh;
class ParticleStorage;
class ParticleSystemRenderer;

// The rest of the flags word: the UV module's channel mask, whether sheet frames were computed, random
// flipping, one rotation shared by every particle, and a system not simulating in world space.
constexpr int kParticleRenderUVChannelShift = 24;
constexpr uint32_t kParticleRenderUVChannelMask = 0xFu << kParticleRenderUVChannelShift;
constexpr uint32_t kParticleRenderFirstSheetChannel = 1u << kParticleRenderUVChannelShift;
constexpr uint32_t kParticleRenderSecondSheetChannel = 2u << kParticleRenderUVChannelShift;
constexpr uint32_t kParticleRenderSheetFrames = 1u << 28;
constexpr uint32_t kParticleRenderRandomFlip = 1u << 29;
constexpr uint32_t kParticleRenderSharedRotation = 1u << 30;
constexpr uint32_t kParticleRenderLocalSimulation = 1u << 31;

// Mesh particles are drawn in at most this many pieces, each of fewer vertices than a 16-bit index
// names, from at most this many meshes.
constexpr int kMaxMeshParticleBatches = 8;
constexpr int kMaxMeshParticleVertices = 65535;
constexpr int kMaxMeshParticleMeshes = 4;

class SharedMeshData;

// One usable mesh of a preparation: its triangle indices and its data, referenced until the job ends.
struct MeshParticleMeshEntry
{
    int32_t indexCount = 0;
    const uint16_t* indices = nullptr;
    SharedMeshData* meshData = nullptr;
    // The indices are the job's own copy (TempJobAlloc), freed with the mesh reference.
    bool ownsIndices = false;
};

struct MeshParticleBatchInfo
{
    uint16_t meshCount = 0;
    uint16_t batchCount = 0;
    int32_t largestVertexCount = 0;
    // Per piece: the particle it ends before, and the vertices and indices written up to its end.
    int32_t particleEnd[kMaxMeshParticleBatches] = {};
    int32_t vertexEnd[kMaxMeshParticleBatches] = {};
    int32_t indexEnd[kMaxMeshParticleBatches] = {};
    MeshParticleMeshEntry meshes[kMaxMeshParticleMeshes];
};

// A job's copy of the renderer's drawing settings, so drawing never reads the component itself.
struct ParticleRendererSettings
{
    uint16_t renderMode = 0;
    uint16_t sortMode = 0;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.0f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 0.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 0.0f;
    int renderAlignment = 0;
    Vector3f pivot = Vector3f(0.0f, 0.0f, 0.0f);
    bool useCustomVertexStreams = false;
    int vertexStreamMask = 0;
    // The stream set of the renderer's layout (unknown mask bits dropped).
    int vertexStreams = 0;
    uint16_t vertexStride = 0;
    uint16_t uvStreamCount = 0;
    float maxMeshExtent = 0.0f;
    Mesh* cachedMeshes[4] = {};
};

// The input of one quad or mesh geometry job.
struct ParticleRenderJobData
{
    Matrix4x4f viewMatrix;
    Matrix4x4f cameraToWorld;
    Matrix4x4f simulationToWorld;
    Matrix4x4f simulationToView;
    Matrix4x4f systemRotation;
    Vector3f cameraVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    uint32_t flags = 0;
    ParticleDepthPlane depthPlane;
    ParticleSizeLimitScales sizeLimits;
    float tileCount = 1.0f;
    float invTilesX = 1.0f;
    float invTilesY = 1.0f;
    // View-space axes of flat and upright quads.
    Vector3f quadAxis1 = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f quadAxis2 = Vector3f(0.0f, 0.0f, 0.0f);
    float normalCosTerm = 0.0f;
    Vector3f normalBend = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f systemScale = Vector3f(1.0f, 1.0f, 1.0f);
    MeshParticleBatchInfo meshBatches;
    ParticleRendererSettings settings;
    ParticleStorage* storage = nullptr;
    ParticleRenderModules modules;
};

// The three matrices, the camera-to-world (affine inverse of the view) and simulation-to-view.
void SetupParticleRenderMatrices(ParticleRenderJobData& job, const Matrix4x4f& view, const Matrix4x4f& simulationToWorld, const Matrix4x4f& rotation);
void CopyParticleRendererSettings(ParticleRendererSettings& settings, const ParticleSystemRenderer& renderer);
