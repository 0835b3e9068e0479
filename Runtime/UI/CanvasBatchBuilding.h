#pragma once

// The records of a canvas's batch build (CanvasBatchBuilding.cpp): each element cut into one instruction
// per submesh, given a depth from a grid of cells, sorted, split into batches and sub-batches, and
// written into the canvas's shared buffers by a geometry job. The steps run on job threads; the
// functions below are the steps' bodies, callable on their own for tests and tools.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Meshes/MeshTypes.h"

class SharedMeshData;
class ShaderPropertySheet;
struct CanvasBatchData;

namespace UI
{
struct CanvasElement;

// A sub-batch holds at most this many vertices, so that 16-bit indices always suffice.
constexpr uint32_t kMaxCanvasSubBatchVertices = 65535;
// Bytes of one canvas vertex: position, normal, colour (4 bytes), uv0, uv1, tangent.
constexpr int kCanvasVertexStride = 60;
// Channels 0, 1, 2, 3, 4 and 7.
constexpr uint32_t kCanvasVertexChannelMask = 159;
// Cell size of the depth grid when it cannot be derived from the bounds.
constexpr int kDefaultCanvasCellSize = 120;
// Elements within this distance of the canvas plane are flat.
constexpr float kCanvasFlatTolerance = 0.001f;
// An element that would register in more cells than this gets a depth of its own instead (as an
// element outside the canvas plane does): a huge rectangle must not fill the grid.
constexpr double kMaxCanvasCellsPerInstruction = 4096.0;
// Clip rectangles closer than this batch together.
constexpr float kCanvasClipRectEpsilon = 1e-6f;

struct CanvasBuildParams
{
    bool notWorldSpace = true;
    float bucketSize = 0.1f;
    int minimumCell = kDefaultCanvasCellSize;
};

// One submesh of one element.
struct CanvasInstruction
{
    int32_t material;
    uint32_t texture;
    uint32_t alphaTexture;
    Vector4f texelSize;
    SharedMeshData* meshData; // one reference held while visible
    SubMesh subMesh;
    int32_t index;
    Matrix4x4f matrix;
    Vector4f rectLow;  // (minX, minY, -maxX, -maxY)
    Vector4f rectHigh; // (maxX, maxY, -minX, -minY)
    MinMaxAABB bounds;
    ColorRGBAf color;
    float groupAlpha;
    Rectf clipRect;
    bool sampleAdd;
    bool clipping;
    bool childCanvasMarker;
    bool flat;
    bool culled;
    bool visible;
};

struct CanvasSortRecord
{
    int32_t instruction;
    int32_t depth;
    int32_t material;
    uint32_t texture;
};

// The instructions registered in one cell of the depth grid, with their rectangles.
struct CanvasDepthCell
{
    dynamic_array<CanvasSortRecord> records{MemoryLabel::TempAlloc};
    dynamic_array<Vector4f> rectangles{MemoryLabel::TempAlloc}; // low, high per record
};

struct CanvasCellKey
{
    int32_t x;
    int32_t y;
    bool operator<(const CanvasCellKey& o) const { return x != o.x ? x < o.x : y < o.y; }
};

struct CanvasDepthGrid
{
    CanvasDepthGrid();
    std::map<CanvasCellKey, CanvasDepthCell, std::less<CanvasCellKey>,
             LabelAllocator<std::pair<const CanvasCellKey, CanvasDepthCell>>>
        cells;
    int32_t baseDepth = 0;
};

// One instruction's part of the geometry job, in sorted order.
struct CanvasGeometryEntry
{
    SharedMeshData* meshData;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    Matrix4x4f matrix;
    float color[4];
    int32_t drawBaseVertex;
    bool valid;
};

struct CanvasVertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};
static_assert(sizeof(CanvasVertex) == kCanvasVertexStride, "the canvas vertex layout is 60 bytes");

// Everything one build hands from step to step (label TempJobAlloc).
struct CanvasBuildContext
{
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t instructionCount;
    CanvasInstruction* instructions;
    CanvasInstruction* sortedInstructions;
    CanvasGeometryEntry* entries;
    MinMaxAABB bounds;
};

// --- Steps (each usable on its own) ---

// Fills the instruction for submesh k of the element and decides whether it can be seen. The mesh
// reference the caller took for it is released when it cannot.
void FillInstruction(CanvasInstruction& out, const CanvasElement& element, int k, bool notWorldSpace);
// The same within one job's run of elements: lastLiveMaterial remembers the last material found alive,
// so that a run of elements on one material asks the instance-id map (and its lock) once.
void FillInstruction(CanvasInstruction& out, const CanvasElement& element, int k, bool notWorldSpace, int32_t& lastLiveMaterial);
bool CanBatchInstructions(const CanvasInstruction& a, const CanvasInstruction& b);
// The depth of a flat instruction from the cells it covers, registering it there; all is the
// instruction array the registered indices refer to.
int InstructionDepth(CanvasDepthGrid& grid, const CanvasInstruction* all, const CanvasInstruction& instruction, int cell);
// Orders count instructions into output (depth, material, texture, hierarchy order).
void SortInstructions(const CanvasInstruction* instructions, int count, CanvasInstruction* output, int cell);
// The cell size the sort uses for these bounds.
int CanvasCellSize(const MinMaxAABB& bounds, int instructionCount, float bucketSize, int minimumCell);
// Splits sorted instructions into the batch data's batches and sub-batches and fills one entry per
// instruction. Writes the batch data's batches, draw entries, sheet pool and bounds.
void BuildBatchesFromInstructions(CanvasBatchData& data, const CanvasInstruction* sorted, int count,
                                  CanvasGeometryEntry* entries, const ColorRGBAf& canvasColor, bool linear);
// A pooled sheet held only by the pool, or a new one added to it.
ShaderPropertySheet* AcquireBatchPropertySheet(CanvasBatchData& data);
// Writes the vertices and indices of the valid entries; returns the vertices written. Stops at the
// destination sizes.
uint32_t WriteCanvasGeometry(const CanvasGeometryEntry* entries, int count, bool linear, CanvasVertex* vertices,
                             uint32_t vertexCapacity, uint16_t* indices, uint32_t indexCapacity);
// Creates or grows the canvas's shared buffers and its vertex declaration.
void EnsureCanvasBuffers(CanvasBatchData& data, int vertices, int indices);
} // namespace UI
