/*
 * Draws a run of mesh nodes that share a shader pass with as few draw calls as it can.
 * DrawMeshRenderNodes walks the run, grows the longest group it can from each node, and hands it
 * to DrawStaticBatch, which draws ranges of one shared mesh, or to DrawDynamicBatchJobs, which
 * copies small meshes into a dynamic chunk; a node that fits neither is drawn through its own
 * callback. The checks made while a group grows are what the two draw functions rely on, since
 * they index nodes and sub-meshes without repeating them. Dynamic batches are filled by jobs
 * running RunDynamicBatchJob, each writing its own part of the chunk, so index and vertex counts
 * worked out when scheduling must match what the jobs write.
 */
#include "Runtime/GfxDevice/Batching/BatchedMeshDrawing.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/Batching/RenderNodeDraw.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/SharedMeshData.h"

namespace
{
constexpr uint32_t kColorAndTexCoordBits = 0x7C; // channels 2-6
constexpr int kFirstFormatCheckedChannel = 2;
constexpr uint32_t kNormalBit = 1u << static_cast<int>(VertexChannel::Normal);
// Stack room for the ranges of one static batch; larger batches take TempAlloc.
constexpr size_t kStackRangeBytes = 2016;
constexpr int kMarkBatchedStatic = 1;
constexpr int kMarkBatchedDynamic = 2;

const MeshRenderData* MeshDataOf(const RendererSnapshot& node)
{
    return MeshNodeGetRenderData(node);
}

int SubMeshIndexOf(const RendererSnapshot& node, const RenderNodeEntry& entry)
{
    // In a static batch the subset counts from the node's first sub-mesh in the combined mesh:
    // firstSubMesh 5 and subset 2 give sub-mesh 7. Other nodes use the subset as it is.
    return static_cast<int>(entry.subsetIndex) + (node.staticBatchInfo.subMeshCount != 0 ? node.staticBatchInfo.firstSubMesh : 0);
}

// What the decisions read of one node: its mesh, sub-mesh and draw setup.
struct NodeInfo
{
    const RendererSnapshot* node = nullptr;
    const MeshRenderData* data = nullptr;
    const SubMesh* subMesh = nullptr;
    MeshBuffers setup;
    DrawBuffersRange range{};
    // True only when the mesh, its sub-mesh and the draw range were all obtained. The other
    // pointers may be set while this is false, so users check what they need.
    bool setupOK = false;
    // The extra one for strips covers the index repeated after an odd count, whether or not it is
    // needed.
    uint32_t indexCount = 0; // +1 for strips
    int32_t topology = kPrimitiveTriangles;
};

// Collects what it can and stops at the first thing that is absent. The caller can therefore still
// draw a node alone when node is set but data is null.
NodeInfo GatherNode(const RenderNodeDrawContext& context, const RenderNodeEntry& entry, uint32_t passChannels)
{
    NodeInfo info;
    // Entries past the node array give an empty info with a null node, which DrawMeshRenderNodes
    // skips altogether.
    if (entry.nodeIndex >= static_cast<uint32_t>(context.nodeCount))
        return info;
    info.node = &context.nodes[entry.nodeIndex];
    info.data = MeshDataOf(*info.node);
    if (info.data == nullptr)
        return info;
    const SharedMeshData& shared = *info.data->sharedData;
    const int subMesh = SubMeshIndexOf(*info.node, entry);
    if (shared.m_SubMeshes.empty())
        return info;
    // Clamped to the existing sub-meshes so an index outside the list never reads past it; the
    // empty list has been ruled out above.
    info.subMesh = &shared.m_SubMeshes[static_cast<size_t>(std::clamp(subMesh, 0, int(shared.m_SubMeshes.size()) - 1))];
    info.topology = info.subMesh->topology;
    info.indexCount = info.subMesh->indexCount + (info.topology == kPrimitiveTriangleStrip ? 1 : 0);
    info.setupOK = MeshRenderData::GetDrawRange(*info.data, passChannels, subMesh, info.setup, info.range, false);
    return info;
}

// Whether two nodes can share one DrawBuffers call: same index buffer, vertex declaration, and
// stream buffers with their strides. Stream contents past streamCount are not compared.
bool SameSetup(const MeshBuffers& a, const MeshBuffers& b)
{
    if (a.indexBuffer != b.indexBuffer || a.streamCount != b.streamCount || a.vertexDeclaration != b.vertexDeclaration)
        return false;
    for (int i = 0; i < a.streamCount; ++i)
    {
        if (a.streams[i].buffer != b.streams[i].buffer || a.streams[i].stride != b.streams[i].stride)
            return false;
    }
    return true;
}

// Compares just the channels in mask, from firstChannel up. A difference in a channel the pass
// does not read should not split a batch.
bool SameFormats(const SharedMeshData& a, const SharedMeshData& b, uint32_t mask, int firstChannel)
{
    for (int c = firstChannel; c < kVertexChannelCount; ++c)
    {
        if (((mask >> c) & 1u) == 0)
            continue;
        const ChannelInfo& x = a.m_VertexData.GetChannel(c);
        const ChannelInfo& y = b.m_VertexData.GetChannel(c);
        if (x.format != y.format || x.dimension != y.dimension)
            return false;
    }
    return true;
}

// Such a mesh draws from vertex data besides its shared block. The batch copy reads only the
// shared block, so these meshes are kept out of dynamic batches.
bool HasSecondStream(const MeshRenderData& data)
{
    return data.additionalRenderingData != nullptr || data.deformedVertexBuffer != nullptr;
}

// The sub-mesh's indices and vertices lie inside the mesh, so the batch copy follows no index
// outside what it copies.
bool IsSubMeshSound(const SharedMeshData& mesh, const SubMesh& sub)
{
    // firstByte is halved to index 16-bit data, so it must be even.
    if (sub.indexCount == 0 || (sub.firstByte & 1u) != 0)
        return false;
    // Widened to 64 bits so the sum cannot wrap. This has to pass before the index scan at the
    // end, which reads exactly this range.
    if (uint64_t(sub.firstByte) / 2 + sub.indexCount > mesh.GetIndexCount())
        return false;
    if (uint64_t(sub.firstVertex) + sub.vertexCount > mesh.GetVertexCount())
        return false;
    // Base 0 because the place in the batch is not known yet; only membership in the sub-mesh's
    // vertex range matters here. An index below firstVertex would be rebased onto a vertex of
    // another mesh.
    return AreBatchIndicesInRange(mesh.GetIndices() + sub.firstByte / 2, sub.indexCount, sub.firstVertex, sub.vertexCount, 0);
}

bool CanStartDynamicBatch(const RenderNodeDrawContext& context, const NodeInfo& info, uint32_t mask)
{
    // setupOK comes first: it guarantees that data, subMesh and node are set for the tests that
    // follow.
    if (!info.setupOK || !context.dynamicBatching || HasSecondStream(*info.data))
        return false;
    // Line strips are refused because the index joining handles triangle strips only; repeated
    // indices would show as lines between meshes.
    if (info.topology == kPrimitiveLineStrip || info.indexCount >= kDynamicBatchMaxMeshIndices)
        return false;
    if ((info.node->batchFlags & kRenderNodeNoBatching) != 0 || info.node->staticBatchInfo.subMeshCount != 0)
        return false;
    const SharedMeshData& mesh = *info.data->sharedData;
    // The cheap size test runs before the soundness test, which scans every index of the sub-mesh.
    return IsDynamicBatchable(mesh, mask, static_cast<int>(info.subMesh->vertexCount)) && IsSubMeshSound(mesh, *info.subMesh);
}

// --- dynamic batch jobs ---

struct BatchJobMesh
{
    // Kept alive by the reference DrawDynamicBatchJobs takes, until all its sets are finished.
    const SharedMeshData* mesh;
    Matrix4x4f world;
    // Counted in indices, not bytes: half of the sub-mesh's firstByte.
    uint32_t firstIndex;
    uint32_t indexCount;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t flags;
};

// A consecutive slice of the set's mesh list that one job copies. Its memory in the chunk comes
// from the device's job record with the same number.
struct BatchJob
{
    uint32_t firstMesh;
    uint32_t meshCount;
    uint32_t baseVertex; // the job's first vertex in the chunk
    int32_t joinIndex;   // the index the previous job ended a strip with, or -1
};

// The set's block (TempJobAlloc): header, the device's job records, then these.
struct BatchJobSet
{
    // The layout all jobs write. It is copied into the block so the jobs do not depend on the
    // scheduling function's stack.
    ChannelInfo emitted[kVertexChannelCount];
    uint32_t stride;
    int32_t topology;
    // Both arrays lie in the same block as this struct, so freeing the block frees everything.
    BatchJob* jobs;
    BatchJobMesh* meshes;
};

// Only gathers pointers, offsets and strides; no vertex is copied, so the mesh must outlive the
// returned value. emitted must outlive it too.
DynamicBatchVertexSource MakeVertexSource(const SharedMeshData& mesh, const ChannelInfo* emitted)
{
    const VertexData& vertices = mesh.m_VertexData;
    DynamicBatchVertexSource source{};
    source.data = vertices.GetDataPtr();
    source.dataSize = vertices.GetDataSize();
    source.channels = vertices.GetChannels();
    for (int k = 0; k < kVertexStreamCount; ++k)
    {
        source.streamOffsets[k] = vertices.GetStream(k).offset;
        source.streamStrides[k] = vertices.GetStream(k).stride;
    }
    source.vertexCount = vertices.GetVertexCount();
    source.emittedChannels = emitted;
    return source;
}

void RunDynamicBatchJob(void* jobData)
{
    DynamicVBOGeometryJob& job = *static_cast<DynamicVBOGeometryJob*>(jobData);
    // reserved holds the job's own number, so stepping back by it reaches the first record, from
    // which the header is found. Job 3 steps back three records. The same number then picks the
    // BatchJob.
    DynamicVBOGeometryJobsHeader* header = DynamicVBOGeometryJobsHeader::FromJobs(&job - job.reserved);
    const BatchJobSet& set = *static_cast<const BatchJobSet*>(header->userData);
    const BatchJob& batchJob = set.jobs[job.reserved];
    uint8_t* vertexOut = static_cast<uint8_t*>(job.vertexData);
    uint16_t* indexOut = static_cast<uint16_t*>(job.indexData);
    // Without memory for the chunk there is nothing to fill. A missing index pointer is acceptable
    // only when the job has no indices.
    if (vertexOut == nullptr || (indexOut == nullptr && job.indexCount != 0))
        return;
    const bool strip = set.topology == kPrimitiveTriangleStrip;
    const bool quads = set.topology == kPrimitiveQuads;
    // Reused from mesh to mesh within the job, so quads do not need a new allocation for each one.
    dynamic_array<uint16_t> triangles(MemoryLabel::TempAlloc);
    uint32_t base = batchJob.baseVertex;
    for (uint32_t m = 0; m < batchJob.meshCount; ++m)
    {
        const BatchJobMesh& mesh = set.meshes[batchJob.firstMesh + m];
        const uint16_t* indices = mesh.mesh->GetIndices() + mesh.firstIndex;
        uint32_t n = mesh.indexCount;
        if (quads)
        {
            triangles.resize_uninitialized(BatchIndexCountOf(kPrimitiveQuads, n));
            n = ConvertQuadIndicesToTriangles(triangles.data(), indices, n);
            indices = triangles.data();
        }
        // Only the job's first mesh takes joinIndex, because the index before it belongs to
        // another job that may not have written it yet. Later meshes pass -1 and read the previous
        // index from this job's own output.
        indexOut += AppendBatchIndices(indexOut, indices, n, mesh.firstVertex, base, strip, m == 0 ? batchJob.joinIndex : -1);
        const DynamicBatchVertexSource source = MakeVertexSource(*mesh.mesh, set.emitted);
        // The indices are already written and the counts fixed, so a refused mesh still has to
        // fill its space. Zeroed vertices all coincide and its triangles collapse to nothing.
        if (!AppendBatchVertices(vertexOut, set.stride, mesh.world, source, mesh.firstVertex, mesh.vertexCount, mesh.flags))
            std::memset(vertexOut, 0, size_t(mesh.vertexCount) * set.stride);
        vertexOut += size_t(mesh.vertexCount) * set.stride;
        // Advances by the whole vertex range, in step with setVertices in the scheduler, so the
        // next mesh's indices point at its own vertices.
        base += mesh.vertexCount;
    }
}

// Run by the device once the set is no longer needed. The label must match the one the block was
// allocated with.
void FreeDynamicBatchSet(void* header)
{
    TAVIX_FREE(MemoryLabel::TempJobAlloc, header);
}

// The exact number of indices RunDynamicBatchJob writes for a mesh. base matters for strips only,
// where any base above 0 adds two connectors.
uint32_t BatchIndicesOf(int32_t topology, uint32_t n, uint32_t base)
{
    if (topology == kPrimitiveQuads)
        return BatchIndexCountOf(kPrimitiveQuads, n);
    return BatchStripIndexCount(n, base, topology == kPrimitiveTriangleStrip);
}

// The index a strip mesh's copy ends with (its last index rebased; an odd count repeats it).
int32_t LastStripIndex(const BatchJobMesh& mesh, uint32_t base)
{
    // Needs at least one index, which IsSubMeshSound ensures. With last index 7, firstVertex 4 and
    // base 20 the result is 23, the same value the job will write.
    const uint16_t last = mesh.mesh->GetIndices()[mesh.firstIndex + mesh.indexCount - 1];
    return static_cast<int32_t>(last) + static_cast<int32_t>(base) - static_cast<int32_t>(mesh.firstVertex);
}
} // namespace

// Fills the gaps between the lowest and the highest used channel of 2 to 6, and leaves the other
// channels as they are. The result is never smaller than passChannels.
uint32_t GetBatchingChannelMask(uint32_t passChannels)
{
    const uint32_t middle = passChannels & kColorAndTexCoordBits;
    if (middle == 0)
        return passChannels;
    const int low = std::countr_zero(middle);
    const int high = 31 - std::countl_zero(middle);
    // Bits low to high, all set. For pass channels 0x25 the middle is 0x24, low is 2 and high is
    // 5, so filled is 0x3C and the returned mask 0x3D.
    const uint32_t filled = ((2u << high) - 1u) & ~((1u << low) - 1u);
    return passChannels | filled;
}

// Tests size and layout only; whether the indices are in range is a separate check.
bool IsDynamicBatchable(const SharedMeshData& mesh, uint32_t channelMask, int vertexCount)
{
    if (vertexCount < 0 || static_cast<uint32_t>(vertexCount) > kDynamicBatchMaxMeshVertices ||
        mesh.m_VertexData.GetDataPtr() == nullptr)
        return false;
    // The cost of copying grows with vertices times channels, so a mesh read with many channels
    // must be smaller. 100 vertices with mask 0x3D, five channels, cost 500.
    return static_cast<uint32_t>(vertexCount) * static_cast<uint32_t>(std::popcount(channelMask)) <=
               kDynamicBatchMaxVertexChannelProduct &&
           mesh.m_VertexData.IsBatchableLayout();
}

void DrawMeshRenderNode(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass,
                        int subset)
{
    MeshNodeDraw(context, nodeIndex, pass, subset);
}

// 1. An instanced pass draws the whole run instanced.
// 2. The first node's property block; the batching channel mask.
// 3. Per node: extend a static batch, else a dynamic batch, else draw the node alone.
void DrawMeshRenderNodes(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int count,
                         const ShaderPassDrawInfo& pass)
{
    if (entries == nullptr || count <= 0)
        return;
    // Instancing takes the whole run, so none of the batching below applies to it.
    if (pass.instancing != nullptr)
    {
        DrawInstancedRenderNodes(*pass.instancing, context, entries, static_cast<uint32_t>(count), pass);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // Only the first node's sheet is applied for the whole run, so the caller must group nodes
    // whose custom properties are interchangeable.
    if (entries[0].nodeIndex < static_cast<uint32_t>(context.nodeCount))
    {
        if (const ShaderPropertySheet* block = context.nodes[entries[0].nodeIndex].customProperties)
            device.ApplySharedShaderProperties(block);
    }
    const uint32_t passMask = pass.channels.channelMask;
    const uint32_t batchMask = GetBatchingChannelMask(passMask);

    int i = 0;
    while (i < count)
    {
        NodeInfo info = GatherNode(context, entries[i], passMask);
        // One past the last node of the group. It starts at a single node and moves only when the
        // next one passes every test.
        int end = i + 1;
        if (info.setupOK && info.node->staticBatchInfo.subMeshCount != 0)
        {
            // Each strip is counted with three extra indices against the limit, the most that
            // joining and padding can add. The limit is tested only for added nodes, so one large
            // node is still drawn.
            uint32_t total = info.subMesh->indexCount + (info.topology == kPrimitiveTriangleStrip ? 3 : 0);
            while (end < count)
            {
                const NodeInfo next = GatherNode(context, entries[end], passMask);
                // setupOK is tested first because the remaining conditions follow pointers that
                // are valid only then. All nodes must draw from the same shared mesh, since one
                // set of buffers serves the whole group.
                if (!next.setupOK || next.node->staticBatchInfo.subMeshCount == 0 || next.node->meshID != info.node->meshID ||
                    next.data->sharedData != info.data->sharedData || next.topology != info.topology ||
                    !SameSetup(next.setup, info.setup) ||
                    !SameFormats(*next.data->sharedData, *info.data->sharedData, passMask, 0))
                    break;
                const uint32_t add = next.subMesh->indexCount + (next.topology == kPrimitiveTriangleStrip ? 3 : 0);
                if (total + add > kStaticBatchMaxIndices)
                    break;
                total += add;
                ++end;
            }
            // A static group is drawn this way even when it holds one node. The first node's world
            // matrix is used for all of them.
            DrawStaticBatch(device, info.node->worldMatrix, *info.data->sharedData, info.setup, context, entries + i, end - i,
                            pass);
            i = end;
            continue;
        }
        if (CanStartDynamicBatch(context, info, batchMask))
        {
            const SharedMeshData& first = *info.data->sharedData;
            // Which of the wanted channels the meshes really have. All meshes of the group must
            // agree on this, because they are written in one layout and the lacking channels get
            // defaults.
            const uint32_t available = info.data->availableChannels & batchMask;
            uint64_t vertices = info.subMesh->vertexCount;
            // An upper limit for strips: GatherNode added one for padding and two are added here
            // for connectors. The exact count is made later, when the jobs are planned.
            uint64_t indices = info.indexCount + (info.topology == kPrimitiveTriangleStrip ? 2 : 0);
            while (end < count)
            {
                const NodeInfo next = GatherNode(context, entries[end], passMask);
                // Pointers are checked before they are followed, but setupOK only further down, as
                // these tests do not need the draw range.
                if (next.data == nullptr || next.subMesh == nullptr || next.node->staticBatchInfo.subMeshCount != 0 ||
                    (next.node->batchFlags & kRenderNodeNoBatching) != 0 || HasSecondStream(*next.data) ||
                    next.topology != info.topology)
                    break;
                const SharedMeshData& mesh = *next.data->sharedData;
                if (!IsDynamicBatchable(mesh, batchMask, static_cast<int>(next.subMesh->vertexCount)) ||
                    !IsSubMeshSound(mesh, *next.subMesh))
                    break;
                const uint64_t addIndices = next.indexCount + (next.topology == kPrimitiveTriangleStrip ? 2 : 0);
                // Formats must equal the first mesh's, because the batch copy does no conversion
                // and would refuse a differing mesh. Comparison starts at channel 2.
                if (vertices + next.subMesh->vertexCount >= kDynamicBatchMaxVertices ||
                    indices + addIndices > kDynamicBatchMaxIndices || !next.setupOK ||
                    !SameFormats(mesh, first, passMask, kFirstFormatCheckedChannel) ||
                    (next.data->availableChannels & batchMask) != available)
                    break;
                vertices += next.subMesh->vertexCount;
                indices += addIndices;
                ++end;
            }
            // A batch of one would pay for the copy and save no draw call, so a lone node falls
            // through to its own draw.
            if (end - i >= 2)
            {
                ChannelFormatDimension formats[kVertexChannelCount];
                // The first mesh's formats stand for the whole group, which the format comparison
                // above has made valid.
                first.m_VertexData.GetChannelFormats(formats);
                DrawDynamicBatchJobs(device, context, entries + i, end - i, pass, available, formats,
                                     static_cast<GfxPrimitiveType>(info.topology));
                i = end;
                continue;
            }
            end = i + 1;
        }
        // The node is drawn alone. Its matrix and transform type are set before the callback,
        // which may be null, in which case nothing is drawn.
        if (info.node != nullptr)
        {
            device.SetWorldMatrixAndType(info.node->worldMatrix, static_cast<TransformType>(info.node->transformType));
            if (info.node->singleDrawCallback != nullptr)
                info.node->singleDrawCallback(context, entries[i].nodeIndex, pass, static_cast<int>(entries[i].subsetIndex));
        }
        // end is at least i + 1 here, so the loop moves on even when the node could not be drawn.
        i = end;
    }
}

// 1. Ranges in node order, with tessellation strips (else quads) drawn from their triangle-list form.
// 2. A range that continues the previous one (same triangles or quads topology) is merged into it.
// 3. One DrawBuffers.
void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& world, const SharedMeshData& mesh, const MeshBuffers& setup,
                     const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int count,
                     const ShaderPassDrawInfo& pass)
{
    // Without sub-meshes last would be -1 and the clamp below would have no valid range.
    if (count <= 0 || mesh.m_SubMeshes.empty())
        return;
    device.MarkBatchedDraw(kMarkBatchedStatic);
    device.SetWorldMatrixAndType(world, kNoScaleTransform);
    const bool tessellating = IsTessellationActive();

    DrawBuffersRange stackRanges[kStackRangeBytes / sizeof(DrawBuffersRange)];
    dynamic_array<DrawBuffersRange> heapRanges(MemoryLabel::TempAlloc);
    DrawBuffersRange* ranges = stackRanges;
    // A batch that would fill the stack array exactly already goes to the heap, so the stack array
    // is never overrun.
    if (size_t(count) * sizeof(DrawBuffersRange) >= kStackRangeBytes)
    {
        heapRanges.resize_uninitialized(size_t(count));
        ranges = heapRanges.data();
    }
    int rangeCount = 0;
    const int last = static_cast<int>(mesh.m_SubMeshes.size()) - 1;
    for (int i = 0; i < count; ++i)
    {
        // The node index is used unchecked; GatherNode has verified it for entries that come from
        // DrawMeshRenderNodes.
        const RendererSnapshot& node = context.nodes[entries[i].nodeIndex];
        const SubMesh& sub = mesh.m_SubMeshes[static_cast<size_t>(std::clamp(SubMeshIndexOf(node, entries[i]), 0, last))];
        const DrawBuffersRange range = DrawRangeOf(sub, tessellating);
        if (rangeCount > 0)
        {
            DrawBuffersRange& previous = ranges[rangeCount - 1];
            // Lists can be appended because every triangle or quad stands by itself. Two strips
            // put end to end would form extra triangles across the seam, so they stay separate
            // ranges.
            const bool mergeable = range.topology == kPrimitiveTriangles || range.topology == kPrimitiveQuads;
            if (mergeable && range.topology == previous.topology &&
                range.firstIndexByte == previous.firstIndexByte + 2 * previous.indexCount)
            {
                // Indices are 16-bit, hence the factor 2 above: a range at byte 0 with 36 indices
                // ends at byte 72 and merges with one starting there. The vertex range becomes the
                // union of both: vertices 0 to 23 and 24 to 47 give first 0, count 48.
                const uint32_t begin = std::min(previous.firstVertex, range.firstVertex);
                const uint32_t end = std::max(previous.firstVertex + previous.vertexCount, range.firstVertex + range.vertexCount);
                previous.indexCount += range.indexCount;
                previous.firstVertex = begin;
                previous.vertexCount = end - begin;
                continue;
            }
        }
        ranges[rangeCount++] = range;
    }
    device.DrawBuffers(setup.indexBuffer, setup.streams, setup.streamCount, ranges, rangeCount, setup.vertexDeclaration,
                       pass.channels);
    // Clears the mark so later draws are not counted as part of this batch.
    device.MarkBatchedDraw(0);
}

// 1. The emitted single-stream layout: the meshes' channels in their formats, plus the channels the
//    pass reads that they lack, in default formats.
// 2. Per set (at most 88 jobs): one block with the header, the job records and the mesh list; jobs
//    end at 64 meshes or their index threshold, the set before its index total passes 31999.
// 3. Schedule, end at once (waits, commits the chunk), draw the chunk with the identity matrix.
// 4. Release the mesh references taken.
void DrawDynamicBatchJobs(GfxDevice& device, const RenderNodeDrawContext& context, const RenderNodeEntry* entries,
                          int count, const ShaderPassDrawInfo& pass, uint32_t availableChannels,
                          const ChannelFormatDimension formats[kVertexChannelCount], GfxPrimitiveType topology)
{
    if (count <= 0)
        return;
    device.MarkBatchedDraw(kMarkBatchedDynamic);
    DynamicVBO& vbo = device.GetDynamicVBO();

    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    // Channels the pass reads but the meshes lack. They are still emitted, filled with default
    // values by the jobs, so the shader's inputs are complete.
    const uint32_t missing = pass.channels.channelMask & ~availableChannels;
    const uint32_t stride =
        BuildSingleStreamChannelLayoutMerged(availableChannels, formats, missing, kDefaultChannelFormats, layout.channels);
    const uint32_t emittedMask = availableChannels | missing;
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    const bool readsNormals = (pass.channels.channelMask & kNormalBit) != 0;
    // At least 1, so the division below is valid without a job system.
    const int workers = std::max(JobSystemExists() ? GetJobWorkerCount() : 1, 1);
    // Spreads a full batch over the workers, but never cuts jobs so small that scheduling costs
    // more than copying.
    const uint32_t jobIndexLimit = std::max<uint32_t>(kDynamicBatchJobMinIndices, kDynamicBatchMaxIndices / uint32_t(workers));
    const bool strip = topology == kPrimitiveTriangleStrip;
    // Quads are turned into triangles by the jobs, so the chunk is drawn as a triangle list. The
    // set keeps the original topology, which tells the jobs to convert.
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;

    dynamic_array<SharedMeshData*> held(MemoryLabel::TempAlloc);
    // One reference per entry, so a mesh used by several nodes is held and released several times.
    held.reserve(size_t(count));
    int next = 0;
    // Each pass builds, fills and draws one set. A stride of 0 means the layout has nothing to
    // write, and no set is made.
    while (next < count && stride != 0)
    {
        const uint32_t remaining = static_cast<uint32_t>(count - next);
        // A job holds at least one mesh, so there can be no more jobs than entries left.
        const uint32_t maxJobs = std::min(remaining, kDynamicBatchSetMaxJobs);
        const size_t headerBytes = sizeof(DynamicVBOGeometryJobsHeader) + maxJobs * sizeof(DynamicVBOGeometryJob);
        const size_t jobsBytes = maxJobs * sizeof(BatchJob);
        // The mesh list has room for all remaining entries, since how many fit into this set is
        // known only after the loop below.
        const size_t blockBytes = headerBytes + jobsBytes + sizeof(BatchJobSet) + remaining * sizeof(BatchJobMesh);
        uint8_t* block = static_cast<uint8_t*>(TAVIX_MALLOC_ALIGNED(MemoryLabel::TempJobAlloc, blockBytes, 16));
        if (block == nullptr)
            break;
        // The counters in the job records are only ever added to, so they depend on starting at
        // zero.
        std::memset(block, 0, blockBytes);
        DynamicVBOGeometryJobsHeader* header = reinterpret_cast<DynamicVBOGeometryJobsHeader*>(block);
        DynamicVBOGeometryJob* deviceJobs = header->GetJobs();
        BatchJob* jobs = reinterpret_cast<BatchJob*>(block + headerBytes);
        BatchJobSet* set = reinterpret_cast<BatchJobSet*>(block + headerBytes + jobsBytes);
        set->jobs = jobs;
        // The mesh list begins directly after the set's own struct.
        set->meshes = reinterpret_cast<BatchJobMesh*>(set + 1);
        std::copy(std::begin(layout.channels), std::end(layout.channels), set->emitted);
        set->stride = stride;
        set->topology = topology;
        header->userData = set;
        header->fence = device.GetGeometryJobFences().Allocate();
        // No fence could be had. The block is freed here because it was never scheduled, and the
        // loop stops; the references already held are still released at the end.
        if (header->fence == 0)
        {
            TAVIX_FREE(MemoryLabel::TempJobAlloc, block);
            break;
        }

        // Totals for this set only. Vertices and indices start from 0 again because each set gets
        // a chunk of its own.
        uint32_t jobCount = 0, meshCount = 0, setVertices = 0, setIndices = 0;
        int32_t lastStripIndex = -1;
        while (next < count && jobCount <= maxJobs)
        {
            const RendererSnapshot& node = context.nodes[entries[next].nodeIndex];
            const MeshRenderData& data = *MeshDataOf(node);
            SharedMeshData* mesh = data.sharedData;
            const SubMesh& sub = mesh->m_SubMeshes[static_cast<size_t>(
                std::clamp(SubMeshIndexOf(node, entries[next]), 0, int(mesh->m_SubMeshes.size()) - 1))];
            // Depends on setVertices: a strip of 5 indices takes 6 as the set's first mesh and 8
            // later. It must equal what the job will write, or the following jobs' output would be
            // out of place.
            const uint32_t add = BatchIndicesOf(topology, sub.indexCount, setVertices);
            // The first mesh is accepted whatever its size, so every set takes at least one entry
            // and the outer loop ends.
            if (setIndices + add > kDynamicBatchSetMaxIndices && meshCount > 0)
                break;
            bool newJob = jobCount == 0;
            if (!newJob)
            {
                const DynamicVBOGeometryJob& current = deviceJobs[jobCount - 1];
                // Tested before the mesh is added, so a job may go past its limit by one mesh.
                // With a limit of 1000, a job at 990 still takes a mesh of 300, and the one after
                // that opens a new job.
                newJob = jobs[jobCount - 1].meshCount >= kDynamicBatchJobMaxMeshes || current.indexCount >= jobIndexLimit;
            }
            if (newJob)
            {
                // All job records are used; the entry stays for the next set because next has not
                // been advanced.
                if (jobCount == maxJobs)
                    break;
                BatchJob& job = jobs[jobCount];
                job.firstMesh = meshCount;
                job.baseVertex = setVertices;
                // This job may run before the one preceding it, so it cannot read that job's last
                // index from memory. The value is computed here instead.
                job.joinIndex = strip && setVertices > 0 ? lastStripIndex : -1;
                deviceJobs[jobCount].vertexStride = stride;
                // Lets the running job find its own number, the header and its BatchJob.
                deviceJobs[jobCount].reserved = jobCount;
                ++jobCount;
            }
            BatchJobMesh& entry = set->meshes[meshCount++];
            // The jobs read the mesh's vertices and indices on other threads, so it must not be
            // freed before they end.
            mesh->Retain();
            held.push_back(mesh);
            entry.mesh = mesh;
            entry.world = node.worldMatrix;
            entry.firstIndex = sub.firstByte / 2;
            entry.indexCount = sub.indexCount;
            entry.firstVertex = sub.firstVertex;
            entry.vertexCount = sub.vertexCount;
            // Without normals in the pass, or with uniform scale, the per-vertex square root is
            // skipped.
            entry.flags = readsNormals && (node.transformType & kNonUniformScaleTransform) != 0 ? uint32_t(kBatchRenormalizeNormals) : 0u;
            if (strip)
                lastStripIndex = LastStripIndex(entry, setVertices);
            jobs[jobCount - 1].meshCount++;
            // These totals give the size of the job's part of the chunk, so they must be complete
            // before scheduling.
            deviceJobs[jobCount - 1].vertexCount += sub.vertexCount;
            deviceJobs[jobCount - 1].indexCount += add;
            setVertices += sub.vertexCount;
            setIndices += add;
            ++next;
        }
        header->jobCount = jobCount;

        DynamicVBOChunkHandle chunk;
        // Copied out of the block before scheduling, because the block passes to
        // FreeDynamicBatchSet and may be gone afterwards.
        const uint32_t fence = header->fence;
        device.ScheduleDynamicVBOGeometryJobs(RunDynamicBatchJob, FreeDynamicBatchSet, deviceJobs, static_cast<int>(jobCount),
                                              chunkTopology, &chunk);
        device.EndGeometryJob(fence);
        // A chunk without memory is not drawn, and the jobs wrote nothing into it.
        if (chunk.vertexData != nullptr)
        {
            if (const ShaderPropertySheet* block0 = context.nodes[entries[0].nodeIndex].customProperties)
                device.ApplySharedShaderProperties(block0);
            // The jobs have already moved the vertices to world space, so applying a node's matrix
            // here would transform them twice.
            device.SetWorldMatrixAndType(Matrix4x4f::identity, kNoScaleTransform);
            // The whole set is a single range: all its vertices and indices from 0.
            const DynamicVBOChunkRange range{stride, 0, setVertices, 0, setIndices};
            vbo.DrawChunk(chunk, pass.channels, emittedMask, declaration, &range, 1);
        }
    }
    // Every set's jobs have been waited for by now, so no job still reads these meshes.
    for (SharedMeshData* mesh : held)
        device.ReleaseSharedMeshData(mesh);
    device.MarkBatchedDraw(0);
}

