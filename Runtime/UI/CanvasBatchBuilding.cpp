// The canvas's batch build (the sort in CanvasBatchSort.cpp, the geometry writing in
// CanvasGeometryWriting.cpp):
//   1. prepare: elements -> one instruction per submesh, invisible ones dropped (parallel ranges, merged);
//   2. sort: a depth per instruction from a grid of cells, then depth, material, texture, hierarchy order;
//   3. batches: one material each, sub-batches of one property sheet and at most 65535 vertices;
//   4. geometry: a device geometry job writes the canvas's shared vertex and index buffers.
#include "Runtime/UI/CanvasBatchBuilding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchData.h"
#include "Runtime/UI/CanvasElement.h"
#include "Runtime/UI/CanvasPropertyNames.h"

namespace UI
{
namespace
{
// Turns a canvas's elements into batches, sub-batches and buffer contents through a chain of jobs
// started by Canvas::BuildBatches. The main thread resets the batch data, sizes the buffers and
// takes the mesh references; the jobs then hand one CanvasBuildContext along, each step freeing
// the arrays it has used up. A mesh reference belongs to one instruction, passes to its geometry
// entry and is released after the geometry is written, or earlier when the instruction is dropped.
// The batch job writes into the CanvasBatchData itself, so its batches may be read only after the
// job ticket has been waited for.
constexpr int kInstructionsPerElement = kMaxCanvasElementSubMeshes;
constexpr int kMinimumElementsPerRange = 1024;
// The number of values FillSubBatchSheet sets on each sheet; it is passed as the reserve size, so
// a property added there belongs in this count too.
constexpr int kSubBatchSheetProperties = 6;
constexpr int kBufferUsageDynamic = 1;
constexpr int kLinearColorSpace = 1;
constexpr size_t kJobAlignment = 16;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Returns raw storage: no constructor runs, so a field must be assigned before it is read. A count
// of 0 still allocates one element, which lets an empty instruction list go through the same steps
// as a full one.
template <class T>
T* AllocateJobArray(size_t count)
{
    return static_cast<T*>(TAVIX_MALLOC_ALIGNED(MemoryLabel::TempJobAlloc, sizeof(T) * std::max<size_t>(count, 1), kJobAlignment));
}

// Runs no destructors; references held inside the block must be released before it is freed.
void FreeJobMemory(void* memory)
{
    if (memory != nullptr)
        TAVIX_FREE(MemoryLabel::TempJobAlloc, memory);
}

// A mapping larger than 32 bits is not asked for (the device maps nothing, the job writes nothing).
uint32_t MappedBytes(int count, int stride)
{
    // The product is formed in 64 bits so that it cannot wrap to a small, wrong size. A negative
    // count gives 0 bytes; 6 indices at a stride of 2 give 12.
    const uint64_t bytes = uint64_t(std::max(count, 0)) * uint64_t(stride);
    return bytes > 0xFFFFFFFFull ? 0u : uint32_t(bytes);
}

// NaN fails this test as well as infinity. That matters because comparisons with NaN are false, so
// the empty-rectangle test in FillInstruction would let it through.
bool IsFiniteBounds(const MinMaxAABB& b)
{
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

void Encapsulate(MinMaxAABB& into, const MinMaxAABB& b)
{
    into.min = Min(into.min, b.min);
    into.max = Max(into.max, b.max);
}

// The submesh lies within the mesh's vertices and indices; anything else would be read out of bounds
// by the geometry job.
bool SubMeshWithinMesh(const SharedMeshData& mesh, const SubMesh& sub)
{
    // Indices are 16 bits wide, so an odd byte offset would start in the middle of one.
    if ((sub.firstByte & 1u) != 0)
        return false;
    // Both ends are summed in 64 bits: a first vertex near the 32-bit limit plus a count would
    // otherwise wrap to a small number and pass.
    const uint64_t vertexEnd = uint64_t(sub.firstVertex) + sub.vertexCount;
    const uint64_t indexEnd = uint64_t(sub.firstByte / 2) + sub.indexCount;
    const VertexData& vertices = mesh.m_VertexData;
    return vertexEnd <= vertices.GetVertexCount() && indexEnd <= mesh.GetIndexCount() && vertices.GetDataPtr() != nullptr &&
           vertices.GetChannel(int(VertexChannel::Position)).dimension >= 2;
}

// A canvas buffer deletes its device buffer with its last reference: the canvas may have let go of it
// while a batch renderer still drew from it.
class CanvasSharedBuffer : public SharedGfxBuffer
{
public:
    CanvasSharedBuffer() : SharedGfxBuffer(MemoryLabel::Geometry) {}
    ~CanvasSharedBuffer() override
    {
        // The last reference can go after the device has shut down; there is then nothing to
        // delete the buffer with.
        if (buffer != nullptr && IsGfxDevicePresent())
            GetGfxDevice().DeleteBuffer(buffer);
    }
};

// --- Prepare ---

struct PrepareJobData
{
    const CanvasElement* elements;
    // Holds kInstructionsPerElement slots for each element. A range writes only the block that
    // belongs to its own elements, so the ranges need no lock.
    CanvasInstruction* instructions;
    CanvasBuildContext* context;
    JobRange ranges[kMaxJobsPerSplit];
    int rangeCount;
    bool notWorldSpace;
    // What one range found: the number of instructions it kept, and the totals and bounds of those
    // that draw. MergeInstructionsJob adds them up.
    struct RangeResult
    {
        uint32_t visible;
        uint32_t vertices;
        uint32_t indices;
        MinMaxAABB bounds;
    } results[kMaxJobsPerSplit];
};

// At least 1, so a child canvas marker without submeshes still gets its instruction. BuildBatches
// takes this many mesh references per element and the prepare job makes this many FillInstruction
// calls; the two must agree, or a mesh leaks or is released too often.
int InstructionCountOf(const CanvasElement& element)
{
    return std::max(1, std::min(element.subMeshCount, kInstructionsPerElement));
}

void PrepareInstructionsJob(void* userData, unsigned rangeIndex)
{
    PrepareJobData& data = *static_cast<PrepareJobData*>(userData);
    const JobRange range = data.ranges[rangeIndex];
    const CanvasElement* const elements = data.elements;
    const bool notWorldSpace = data.notWorldSpace;
    // Counted locally and stored once: the ranges' results share cache lines, and a store per
    // element from every range's thread would make them bounce.
    PrepareJobData::RangeResult result{0, 0, 0, MinMaxAABB()};
    // The block starts at the range's first element times the slots per element, so it has room
    // even when every submesh is visible.
    CanvasInstruction* out = data.instructions + range.start * kInstructionsPerElement;
    int local = 0;
    int32_t lastLiveMaterial = 0;
    for (size_t e = range.start; e < range.start + range.count; ++e)
    {
        const CanvasElement& element = elements[e];
        const int count = InstructionCountOf(element);
        for (int k = 0; k < count; ++k)
        {
            // The slot is chosen by the visible count, so an invisible instruction is overwritten
            // by the next one and the kept ones stay packed. With three submeshes of which the
            // second is invisible, the first and third land in slots 0 and 1.
            CanvasInstruction& slot = out[result.visible];
            FillInstruction(slot, element, k, notWorldSpace, lastLiveMaterial);
            slot.index = local++;
            if (!slot.visible)
                continue;
            ++result.visible;
            // A marker is kept for its place in the order but adds no vertices, indices or bounds.
            if (!slot.childCanvasMarker)
            {
                result.vertices += slot.subMesh.vertexCount;
                result.indices += slot.subMesh.indexCount;
                Encapsulate(result.bounds, slot.bounds);
            }
        }
    }
    data.results[rangeIndex] = result;
}

// Runs once when all ranges are done. It closes the gaps between the ranges' blocks, adds up their
// totals and publishes the instruction array in the context for the sort.
void MergeInstructionsJob(void* userData)
{
    PrepareJobData& data = *static_cast<PrepareJobData*>(userData);
    CanvasBuildContext& context = *data.context;
    uint32_t written = 0;
    for (int r = 0; r < data.rangeCount; ++r)
    {
        const PrepareJobData::RangeResult& result = data.results[r];
        const CanvasInstruction* source = data.instructions + data.ranges[r].start * kInstructionsPerElement;
        // Blocks move towards the front and may overlap their old place, hence memmove. If the
        // first range covers 1024 elements and keeps 1000 instructions, the second block moves
        // down to slot 1000. Nothing is copied while no gap has appeared yet.
        if (source != data.instructions + written && result.visible != 0)
            std::memmove(data.instructions + written, source, sizeof(CanvasInstruction) * result.visible);
        written += result.visible;
        context.vertexCount += result.vertices;
        context.indexCount += result.indices;
        // A range holding only markers, or nothing visible, has no bounds to contribute.
        if (result.vertices != 0)
            Encapsulate(context.bounds, result.bounds);
    }
    // The ranges numbered their instructions from 0 each and counted dropped ones too. Numbering
    // again gives one gapless sequence in element order across the whole canvas.
    for (uint32_t i = 0; i < written; ++i)
        data.instructions[i].index = int32_t(i);
    context.instructionCount = written;
    context.instructions = data.instructions;
    FreeJobMemory(&data);
}

// --- Sort ---

struct SortJobData
{
    CanvasBuildContext* context;
    float bucketSize;
    int minimumCell;
};

// Sorts into a second array and frees the first. The cell size depends on the merged bounds and
// count, so this cannot start before the merge has finished.
void SortInstructionsJob(void* userData)
{
    SortJobData& data = *static_cast<SortJobData*>(userData);
    CanvasBuildContext& context = *data.context;
    const int count = int(context.instructionCount);
    context.sortedInstructions = AllocateJobArray<CanvasInstruction>(size_t(count));
    const int cell = CanvasCellSize(context.bounds, count, data.bucketSize, data.minimumCell);
    SortInstructions(context.instructions, count, context.sortedInstructions, cell);
    FreeJobMemory(context.instructions);
    context.instructions = nullptr;
    FreeJobMemory(&data);
}

// --- Batches ---

struct BatchJobData
{
    CanvasBuildContext* context;
    CanvasBatchData* batchData;
    ColorRGBA32 canvasColor;
    bool linear;
};

void BuildBatchesJob(void* userData)
{
    BatchJobData& data = *static_cast<BatchJobData*>(userData);
    CanvasBuildContext& context = *data.context;
    // One entry per sorted instruction at the same index; the geometry job relies on this when it
    // walks entries up to instructionCount.
    context.entries = AllocateJobArray<CanvasGeometryEntry>(context.instructionCount);
    const ColorRGBAf canvasColor(data.canvasColor.r / 255.0f, data.canvasColor.g / 255.0f, data.canvasColor.b / 255.0f,
                                 data.canvasColor.a / 255.0f);
    BuildBatchesFromInstructions(*data.batchData, context.sortedInstructions, int(context.instructionCount),
                                 context.entries, canvasColor, data.linear);
    FreeJobMemory(context.sortedInstructions);
    context.sortedInstructions = nullptr;
    FreeJobMemory(&data);
}

// --- Geometry ---

struct GeometryJobData
{
    // Starts empty and is read again inside the job for the mapped pointers and sizes.
    GeometryJobOutput output; // first: the device calls the job with its address
    JobTicket batchTicket;
    CanvasBuildContext* context;
    bool linear;
};
static_assert(offsetof(GeometryJobData, output) == 0, "the job is handed the output's address");

void CanvasGeometryJob(void* userData)
{
    GeometryJobData& data = *static_cast<GeometryJobData*>(userData);
    // The entries and the instruction count are results of the earlier jobs, so nothing in the
    // context may be read before this wait.
    WaitForJobsKeepTicket(data.batchTicket);
    CanvasBuildContext& context = *data.context;
    // Without mapped memory the writing is skipped, but the job still goes on to release the
    // meshes and free the context.
    if (data.output.vertexData != nullptr && data.output.indexData != nullptr)
    {
        // Byte sizes are turned into capacities in vertices and 16-bit indices, so the writer is
        // told how much room each buffer has.
        WriteCanvasGeometry(context.entries, int(context.instructionCount), data.linear,
                            static_cast<CanvasVertex*>(data.output.vertexData), data.output.vertexByteSize / kCanvasVertexStride,
                            static_cast<uint16_t*>(data.output.indexData), data.output.indexByteSize / 2);
    }
    // Valid entries own one mesh reference each. Dropped instructions gave theirs back earlier, so
    // releasing for an invalid entry would be one release too many.
    for (uint32_t i = 0; i < context.instructionCount; ++i)
    {
        if (context.entries[i].valid && context.entries[i].meshData != nullptr)
            context.entries[i].meshData->Release();
    }
    FreeJobMemory(context.entries);
    // This is the last job to use the context; the batch job before it has already been waited
    // for.
    FreeJobMemory(&context);
    FreeJobMemory(&data);
}

} // namespace

// --- Steps ---

void FillInstruction(CanvasInstruction& out, const CanvasElement& element, int k, bool notWorldSpace)
{
    // Starts with no remembered material, so the material of a visible instruction is looked up on
    // every call.
    int32_t lastLiveMaterial = 0;
    FillInstruction(out, element, k, notWorldSpace, lastLiveMaterial);
}

// Takes over one reference on the element's mesh. It stays with the instruction only when that is
// visible and not a marker; otherwise it is released here, and the caller must not use
// out.meshData of an invisible result. lastLiveMaterial carries over from call to call and must
// not be shared between threads.
void FillInstruction(CanvasInstruction& out, const CanvasElement& element, int k, bool notWorldSpace, int32_t& lastLiveMaterial)
{
    const int subMeshCount = std::min(element.subMeshCount, kMaxCanvasElementSubMeshes);
    // A k past the last submesh gets material 0 and an empty submesh, which makes the instruction
    // invisible unless the element is a marker.
    const bool inRange = k < subMeshCount;
    out.material = inRange ? element.materials[k] : 0;
    out.texture = uint32_t(element.texture);
    out.alphaTexture = uint32_t(element.alphaTexture);
    out.texelSize = element.texelSize;
    out.meshData = element.meshData;
    out.subMesh = inRange ? element.subMeshes[k] : SubMesh();
    out.index = 0;
    out.matrix = element.matrix;
    out.rectLow = element.rectLow;
    out.rectHigh = element.rectHigh;
    out.bounds = element.canvasBounds;
    out.color = element.color;
    out.groupAlpha = element.groupAlpha;
    out.clipRect = element.clipRect;
    out.sampleAdd = element.sampleAdd;
    out.clipping = element.clipping;
    out.childCanvasMarker = element.childCanvasMarker;
    out.flat = element.flat;
    out.culled = element.culled;
    if (out.childCanvasMarker)
    {
        // A marker draws nothing of its own: the reference taken for it goes back now.
        if (out.meshData != nullptr)
            out.meshData->Release();
        out.meshData = nullptr;
        out.visible = true;
        return;
    }
    bool visible = true;
    const MinMaxAABB& b = out.bounds;
    // Bounds that are not finite have no place on the grid (and no pixels).
    if (!IsFiniteBounds(b))
        visible = false;
    // With notWorldSpace set, a rectangle without width or height is dropped: min.x 10 and max.x
    // 10 fails here, while a world-space canvas keeps it.
    if (notWorldSpace && (b.min.x >= b.max.x || b.min.y >= b.max.y))
        visible = false;
    // The order counts: the mesh is tested for null before SubMeshWithinMesh reads it. An alpha of
    // NaN is dropped too, since its comparison with 0 is false.
    visible = visible && out.meshData != nullptr && out.subMesh.vertexCount != 0 && out.subMesh.indexCount != 0 && !out.culled &&
              out.groupAlpha > 0.0f && out.color.a > 0.0f && SubMeshWithinMesh(*out.meshData, out.subMesh);
    // Neighbouring elements mostly share their material: the map (and its lock) is asked once per run.
    if (visible && (out.material == 0 || out.material != lastLiveMaterial))
    {
        // Material 0 needs its own test in the condition above: lastLiveMaterial also starts at 0,
        // so without it an element with no material would count as already checked. This runs on
        // job threads, hence the thread-safe lookup.
        visible = out.material != 0 && InstanceIDToObjectThreadSafe(out.material, true) != nullptr;
        if (visible)
            lastLiveMaterial = out.material;
    }
    out.visible = visible;
    if (!visible && out.meshData != nullptr)
        out.meshData->Release();
}

// Tells whether b can share a's property sheet. Clip rectangles count only when clipping is on,
// and may differ by the epsilon in each value; a NaN in either rectangle prevents sharing.
bool CanBatchInstructions(const CanvasInstruction& a, const CanvasInstruction& b)
{
    if (a.material != b.material || a.clipping != b.clipping || a.texture != b.texture || a.sampleAdd != b.sampleAdd)
        return false;
    if (!a.clipping)
        return true;
    return std::fabs(a.clipRect.x - b.clipRect.x) <= kCanvasClipRectEpsilon &&
           std::fabs(a.clipRect.y - b.clipRect.y) <= kCanvasClipRectEpsilon &&
           std::fabs(a.clipRect.width - b.clipRect.width) <= kCanvasClipRectEpsilon &&
           std::fabs(a.clipRect.height - b.clipRect.height) <= kCanvasClipRectEpsilon;
}

// A sheet with fewer than two references is held by the pool alone and is free. The caller must
// retain the result before asking again, or the next call returns the same sheet for another
// sub-batch.
ShaderPropertySheet* AcquireBatchPropertySheet(CanvasBatchData& data)
{
    for (ShaderPropertySheet* sheet : data.m_SheetPool)
    {
        if (sheet != nullptr && sheet->GetRefCount() < 2)
            return sheet;
    }
    ShaderPropertySheet* sheet = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
    data.m_SheetPool.push_back(sheet);
    return sheet;
}

namespace
{
void FillSubBatchSheet(ShaderPropertySheet& sheet, const CanvasInstruction& q)
{
    const CanvasPropertyNames& names = GetCanvasPropertyNames();
    // Pooled sheets still hold the values of an earlier build.
    sheet.Clear(true);
    sheet.ReserveProperties(kSubBatchSheetProperties);
    sheet.SetTextureID(names.mainTex, q.texture, 2, 0);
    sheet.SetVector(names.mainTexTexelSize, q.texelSize, 0);
    sheet.SetTextureID(names.alphaTex, q.alphaTexture, 2, 0);
    sheet.SetVector(names.textureSampleAdd, q.sampleAdd ? Vector4f(1, 1, 1, 0) : Vector4f(0, 0, 0, 0), 0);
    sheet.SetFloat(names.useClipRect, 0, q.clipping ? 1.0f : 0.0f);
    // The shader value holds corners, not a size: x 10, y 20, width 100, height 50 becomes (10,
    // 20, 110, 70). Without clipping the rectangle is infinite, so every point lies inside it.
    sheet.SetVector(names.clipRect,
                    q.clipping ? Vector4f(q.clipRect.x, q.clipRect.y, q.clipRect.x + q.clipRect.width, q.clipRect.y + q.clipRect.height)
                               : Vector4f(-kInfinity, -kInfinity, kInfinity, kInfinity),
                    0);
}

void EntryColor(const CanvasInstruction& r, const ColorRGBAf& canvas, bool linear, float out[4])
{
    const float rgb[3] = {r.color.r, r.color.g, r.color.b};
    const float canvasRGB[3] = {canvas.r, canvas.g, canvas.b};
    // In linear space each factor is converted before multiplying. With a white canvas, a gamma
    // value of 0.5 becomes about 0.21.
    for (int c = 0; c < 3; ++c)
        out[c] = linear ? GammaToLinearSpace(canvasRGB[c]) * GammaToLinearSpace(rgb[c]) : canvasRGB[c] * rgb[c];
    // Alpha is not converted: canvas 1, element 0.5 and group 0.5 give 0.25.
    out[3] = canvas.a * r.color.a * r.groupAlpha;
}
} // namespace

// Appends to the batch data, which BuildBatches must have reset. The outer loop makes one batch
// per marker or run of equal material, the middle one a sub-batch, the inner one extends that
// sub-batch. Three quads of 4 vertices and 6 indices with one material, the third with another
// texture, give one batch of two sub-batches: vertices 0 to 7 with 12 indices, then base vertex 8,
// first index byte 24 and 6 indices.
void BuildBatchesFromInstructions(CanvasBatchData& data, const CanvasInstruction* sorted, int count,
                                  CanvasGeometryEntry* entries, const ColorRGBAf& canvasColor, bool linear)
{
    MinMaxAABB bounds;
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    int i = 0;
    while (i < count)
    {
        const CanvasInstruction& p = sorted[i];
        CanvasBatch batch{};
        // A marker ends the run before it, so nothing is batched across the place where the nested
        // canvas is drawn.
        if (p.childCanvasMarker)
        {
            batch.childCanvasMarker = 1;
            entries[i] = CanvasGeometryEntry{};
            entries[i].valid = false;
            data.m_Batches.push_back(batch);
            ++i;
            continue;
        }
        batch.materialInstanceID = p.material;
        batch.firstSubBatch = data.m_UsedDrawEntryCount;
        while (i < count && !sorted[i].childCanvasMarker && sorted[i].material == p.material)
        {
            const CanvasInstruction& q = sorted[i];
            ShaderPropertySheet* sheet = AcquireBatchPropertySheet(data);
            // The draw entry's own reference, which marks the sheet as taken; the next build
            // releases it.
            sheet->Retain();
            FillSubBatchSheet(*sheet, q);
            // Draw entries are kept from build to build and the array grows only when the used
            // count reaches its end.
            if (size_t(data.m_UsedDrawEntryCount) >= data.m_DrawEntries.size())
                data.m_DrawEntries.push_back(CanvasDrawEntry{});
            CanvasDrawEntry& draw = data.m_DrawEntries[size_t(data.m_UsedDrawEntryCount++)];
            draw.sheet = sheet;
            draw.range = DrawBuffersRange{};
            draw.range.topology = 0;
            draw.range.firstIndexByte = 2 * indexTotal;
            draw.range.baseVertex = vertexTotal;
            draw.range.firstVertex = 0;
            // Shared by every entry of the sub-batch while vertexTotal moves on. Counting from
            // this base is what lets each new sub-batch start again within the 16-bit index range.
            const uint32_t baseVertex = vertexTotal;
            uint32_t subBatchVertices = 0;
            int r = i;
            // The first instruction is accepted without a comparison, so each pass advances by at
            // least one even if its clip rectangle holds NaN and does not match itself. Later ones
            // are compared with the first, not with their neighbour, so small clip differences
            // cannot add up.
            while (r < count && (r == i || (!sorted[r].childCanvasMarker && CanBatchInstructions(q, sorted[r]))))
            {
                const CanvasInstruction& instruction = sorted[r];
                CanvasGeometryEntry& entry = entries[r];
                entry = CanvasGeometryEntry{};
                const uint32_t vertices = instruction.subMesh.vertexCount;
                if (instruction.visible && vertices > kMaxCanvasSubBatchVertices)
                {
                    // No sub-batch can hold it with 16-bit indices: left out, the build goes on.
                    entry.valid = false;
                    if (instruction.meshData != nullptr)
                        instruction.meshData->Release();
                    ++r;
                    continue;
                }
                // With 65000 vertices collected, 600 more would exceed 65535. The loop stops
                // before this instruction, and the next pass starts a new sub-batch with it in the
                // same batch.
                if (instruction.visible && r != i && subBatchVertices + vertices > kMaxCanvasSubBatchVertices)
                    break;
                if (instruction.visible)
                {
                    // The mesh reference passes from the instruction to the entry.
                    entry.meshData = instruction.meshData;
                    entry.firstVertex = instruction.subMesh.firstVertex;
                    entry.vertexCount = vertices;
                    entry.firstIndexByte = instruction.subMesh.firstByte;
                    entry.indexCount = instruction.subMesh.indexCount;
                    entry.matrix = instruction.matrix;
                    EntryColor(instruction, canvasColor, linear, entry.color);
                    entry.drawBaseVertex = int32_t(baseVertex);
                    entry.valid = true;
                    subBatchVertices += vertices;
                    vertexTotal += vertices;
                    indexTotal += instruction.subMesh.indexCount;
                    Encapsulate(bounds, instruction.bounds);
                }
                ++r;
            }
            // Taken as the difference of the running totals, so skipped instructions do not count.
            // If everything in the sub-batch was too large, both counts are 0.
            draw.range.indexCount = indexTotal - draw.range.firstIndexByte / 2;
            draw.range.vertexCount = vertexTotal - draw.range.baseVertex;
            i = r;
        }
        batch.subBatchCount = data.m_UsedDrawEntryCount - batch.firstSubBatch;
        data.m_Batches.push_back(batch);
    }
    // The union of what was actually given an entry; instructions left out for their size do not
    // widen it.
    data.m_BoundsMin = bounds.min;
    data.m_BoundsMax = bounds.max;
}

void EnsureCanvasBuffers(CanvasBatchData& data, int vertices, int indices)
{
    GfxDevice& device = GetGfxDevice();
    if (data.m_VertexDeclaration == nullptr)
    {
        // Listed in the order of the vertex channels; the channel mask picks those that enter the
        // single stream. The result must match the stride and the CanvasVertex layout the geometry
        // job writes.
        ChannelFormatDimension formats[kVertexChannelCount] = {
            {uint8_t(VertexChannelFormat::Float32), 3}, {uint8_t(VertexChannelFormat::Float32), 3},
            {uint8_t(VertexChannelFormat::UNorm8), 4},  {uint8_t(VertexChannelFormat::Float32), 2},
            {uint8_t(VertexChannelFormat::Float32), 2}, {uint8_t(VertexChannelFormat::Float32), 2},
            {uint8_t(VertexChannelFormat::Float32), 2}, {uint8_t(VertexChannelFormat::Float32), 4}};
        ChannelInfo layout[kVertexChannelCount] = {};
        BuildSingleStreamChannelLayout(kCanvasVertexChannelMask, formats, layout);
        MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
        data.m_VertexDeclaration = format->GetVertexDeclaration(kCanvasVertexChannelMask, nullptr);
        data.m_VertexStride = kCanvasVertexStride;
    }
    const auto ensure = [&device](SharedGfxBuffer*& shared, bool index, size_t bytes) {
        // A count above 1 means someone besides this canvas holds the buffer. Writing into it
        // would change what that holder draws.
        if (shared != nullptr && shared->GetRefCount() > 1)
        {
            // A batch renderer of an earlier frame still draws from it: this build writes a new one.
            shared->Release();
            shared = nullptr;
        }
        if (shared == nullptr)
        {
            shared = TAVIX_NEW(CanvasSharedBuffer, MemoryLabel::Geometry);
            shared->buffer = index ? device.CreateIndexBuffer() : device.CreateVertexBuffer();
        }
        // The buffer grows when it is too small and is not shrunk. No data is passed; the geometry
        // job fills it.
        if (shared->buffer != nullptr && shared->buffer->GetBufferSize() < bytes)
            device.UpdateBuffer(shared->buffer, kBufferUsageDynamic, 0, bytes, nullptr, 0);
    };
    ensure(data.m_VertexBuffer, false, size_t(std::max(vertices, 0)) * kCanvasVertexStride);
    ensure(data.m_IndexBuffer, true, size_t(std::max(indices, 0)) * 2);
}

// --- The build ---

void Canvas::BuildBatches(CanvasBatchData& data, int elementCount, const CanvasElement* elements, int vertexTotal,
                          int indexTotal, const CanvasBuildParams& params, float canvasAlpha)
{
    // 1-2. The previous build's geometry is complete; its sheets go back to the pool.
    WaitForJobs(data.m_JobTicket);
    GfxDevice& device = GetGfxDevice();
    // Must come before the buffers are looked at again, because the previous geometry job wrote
    // into them.
    device.EndGeometryJob(data.m_GeometryFence);
    data.m_GeometryFence = 0;
    for (int i = 0; i < data.m_UsedDrawEntryCount && size_t(i) < data.m_DrawEntries.size(); ++i)
    {
        // Gives back the reference taken for the draw entry. A sheet still held elsewhere keeps a
        // count of at least 2, and the pool passes it over.
        if (data.m_DrawEntries[size_t(i)].sheet != nullptr)
            data.m_DrawEntries[size_t(i)].sheet->Release();
        data.m_DrawEntries[size_t(i)].sheet = nullptr;
    }
    data.m_Batches.resize_uninitialized(0);
    data.m_UsedDrawEntryCount = 0;
    // Inverted infinite bounds mean empty. They remain when the build returns early below.
    data.m_BoundsMin = Vector3f(kInfinity, kInfinity, kInfinity);
    data.m_BoundsMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);

    // 3-4.
    EnsureCanvasBuffers(data, vertexTotal, indexTotal);
    // With nothing to draw, no job is scheduled: the batch list stays empty and the fence stays 0.
    if (elementCount <= 0 || elements == nullptr || vertexTotal <= 0 || indexTotal <= 0)
        return;

    // 5. White with the canvas alpha.
    const uint8_t alphaByte = uint8_t(std::clamp(int(canvasAlpha * 255.0f + 0.5f), 0, 255));
    // Read once here and passed to the jobs by value, so the batch and geometry steps of one build
    // agree on it.
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;

    // 6-7.
    CanvasInstruction* instructions = AllocateJobArray<CanvasInstruction>(size_t(elementCount) * kInstructionsPerElement);
    CanvasBuildContext* context = AllocateJobArray<CanvasBuildContext>(1);
    *context = CanvasBuildContext{0, 0, 0, nullptr, nullptr, nullptr, MinMaxAABB()};
    // One reference per instruction, taken before any job is scheduled, keeps the meshes alive
    // even if their owners let go while the jobs run.
    for (int e = 0; e < elementCount; ++e)
    {
        if (elements[e].meshData == nullptr)
            continue;
        for (int k = InstructionCountOf(elements[e]); k > 0; --k)
            elements[e].meshData->Retain();
    }

    // 8. Prepare in ranges, merged by the completion.
    PrepareJobData* prepare = AllocateJobArray<PrepareJobData>(1);
    prepare->elements = elements;
    prepare->instructions = instructions;
    prepare->context = context;
    prepare->notWorldSpace = params.notWorldSpace;
    prepare->rangeCount = SplitRangeForJobs(prepare->ranges, elementCount, kMinimumElementsPerRange);
    JobTicket prepareTicket;
    // From here the prepare data belongs to the jobs; the merge frees it.
    ScheduleParallelFor(prepareTicket, PrepareInstructionsJob, prepare, prepare->rangeCount, MergeInstructionsJob);

    SortJobData* sort = AllocateJobArray<SortJobData>(1);
    *sort = SortJobData{context, params.bucketSize, params.minimumCell};
    JobTicket sortTicket;
    ScheduleJobAfter(sortTicket, SortInstructionsJob, sort, prepareTicket);

    BatchJobData* batch = AllocateJobArray<BatchJobData>(1);
    *batch = BatchJobData{context, &data, ColorRGBA32(255, 255, 255, alphaByte), linear};
    // This ticket is stored in the batch data because callers and the next build wait on it; the
    // job writes into that same data.
    ScheduleJobAfter(data.m_JobTicket, BuildBatchesJob, batch, sortTicket);

    // 11. The geometry job waits for the batch step and writes both buffers.
    GeometryJobData* geometry = AllocateJobArray<GeometryJobData>(1);
    geometry->output = GeometryJobOutput{};
    // Copied after the batch job was scheduled, since before that the ticket would not stand for
    // this build's work.
    geometry->batchTicket = data.m_JobTicket;
    geometry->context = context;
    geometry->linear = linear;
    // Kept in the batch data so that the next build, or whoever draws, can end this geometry job.
    data.m_GeometryFence = device.GetGeometryJobFences().Allocate();
    const GeometryJobInstruction task{data.m_GeometryFence,
                                      &geometry->output,
                                      data.m_VertexBuffer != nullptr ? data.m_VertexBuffer->buffer : nullptr,
                                      0,
                                      MappedBytes(vertexTotal, kCanvasVertexStride),
                                      data.m_IndexBuffer != nullptr ? data.m_IndexBuffer->buffer : nullptr,
                                      0,
                                      MappedBytes(indexTotal, 2)};
    // Nothing in the geometry data may be touched after this call, as the job frees it when it
    // ends.
    device.ScheduleGeometryJobs(CanvasGeometryJob, &task, 1);

    // Later steps need only the batch ticket and the geometry fence, which stay in the batch data.
    prepareTicket.Clear();
    sortTicket.Clear();
}
} // namespace UI
