/*
 * Draws sprites in two stages: a renderer is first turned into a render node, and the node's
 * vertices are written later into a dynamic buffer. PrepareRenderNode (main thread) and
 * PrepareRenderNodeInJob both end in CompleteRenderNode, which retains the sprite's geometry and
 * copies the flips and colour, so drawing reads the node and not the renderer. DrawSpriteNode
 * draws one node and DrawSpriteNodes a run of them through geometry jobs; both write with
 * TransformSpriteVertices. ReleaseSpriteNode gives the geometry back when the node is cleaned up.
 * On the renderer's side, m_CachedSprite goes with a link in that sprite's user list, and
 * UpdateCachedSprite and ClearCachedSprite change the two together.
 */
#include "Runtime/Renderers/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/HierarchyPrefetch.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"
#include "Runtime/Textures/Texture2D.h"

TAVIX_IMPLEMENT_OBJECT(SpriteRenderer, 212, .initialize = &SpriteRenderer::InitializeClass, .cleanup = &SpriteRenderer::CleanupClass)

namespace
{
constexpr int kTexture2DDimension = 2;
const char* const kExternalAlphaKeyword = "ETC1_EXTERNAL_ALPHA";

// The order of registration is what FormatOf indexes by: 0 plain, 1 with normals, 2 with tangents,
// 3 with both. The && chain stops at the first failure, which leaves the later formats
// unregistered.
StaticMeshVertexFormat s_SpriteFormats[4];
const bool s_SpriteFormatsRegistered = StaticMeshVertexFormat::Register(s_SpriteFormats[0], kSpriteLayoutMask) &&
                                       StaticMeshVertexFormat::Register(s_SpriteFormats[1], kSpriteLayoutMask | kSpriteNormalBit) &&
                                       StaticMeshVertexFormat::Register(s_SpriteFormats[2], kSpriteLayoutMask | kSpriteTangentBit) &&
                                       StaticMeshVertexFormat::Register(s_SpriteFormats[3],
                                                                        kSpriteLayoutMask | kSpriteNormalBit | kSpriteTangentBit);

// May give null when the format was not registered; both draw functions check for it and draw
// nothing.
MeshVertexFormat* FormatOf(uint32_t layoutMask)
{
    (void)s_SpriteFormatsRegistered;
    const int index = ((layoutMask & kSpriteNormalBit) != 0 ? 1 : 0) + ((layoutMask & kSpriteTangentBit) != 0 ? 2 : 0);
    return s_SpriteFormats[index].format;
}

// The sRGB curve up to 1 and a plain 2.2 power above it; 1 is returned exactly instead of trusting
// pow's rounding. For example 0.5 gives about 0.214, and 0.04 is on the straight part and gives
// about 0.0031.
float GammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

// Clamps before the conversion, since a float outside the byte's range has no defined result.
// Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t PackUnit(float c)
{
    const float clamped = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// The hook receives a plain Object, so anything that is not a sprite renderer is passed over.
void ClearSpriteHook(Object* renderer)
{
    if (SpriteRenderer* sprite = DynamicObjectCast<SpriteRenderer>(renderer))
        sprite->ClearCachedSprite();
}

// Pairs with the Retain in CompleteRenderNode. The data block itself came from the paged buffer
// and is not freed here. Clearing extraData keeps a second call from releasing the same reference
// again.
void ReleaseSpriteNode(RendererSnapshot& node)
{
    SpriteNodeData* data = static_cast<SpriteNodeData*>(node.extraData);
    if (data != nullptr && data->renderData != nullptr)
        data->renderData->Release();
    node.extraData = nullptr;
}

// Null for an index outside the node array as well as for a node without sprite data; callers
// treat both as nothing to draw.
const SpriteNodeData* SpriteDataOf(const RenderNodeDrawContext& context, uint32_t nodeIndex)
{
    if (context.nodes == nullptr || nodeIndex >= static_cast<uint32_t>(context.nodeCount))
        return nullptr;
    return static_cast<const SpriteNodeData*>(context.nodes[nodeIndex].extraData);
}

// Mirrors about the sprite's own origin, so it has to be applied before the world matrix: with
// flipX the point (2, 3) becomes (-2, 3).
Matrix4x4f FlipMatrix(bool flipX, bool flipY)
{
    Matrix4x4f m = Matrix4x4f::identity;
    if (flipX)
        m.Get(0, 0) = -1.0f;
    if (flipY)
        m.Get(1, 1) = -1.0f;
    return m;
}

// One sprite into its own chunk at the node's world matrix (set by the render loop).
void DrawSpriteNode(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass, int)
{
    const SpriteNodeData* data = SpriteDataOf(context, nodeIndex);
    if (data == nullptr || data->renderData == nullptr)
        return;
    const SharedSpriteRenderData& geometry = *data->renderData;
    // Normals and tangents are written only when the pass reads them. The same mask then picks the
    // format, the stride and the written layout, which have to agree byte for byte.
    const uint32_t layout = SpriteLayoutFor(pass.channels.channelMask);
    MeshVertexFormat* format = FormatOf(layout);
    if (format == nullptr)
        return;
    const uint32_t vertexCount = static_cast<uint32_t>(geometry.vertices.size());
    const uint32_t indexCount = static_cast<uint32_t>(geometry.indices.size());
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(SpriteLayoutStride(layout), vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    // Only the flip is baked into the vertices; the device applies the world matrix. The index
    // offset is 0 because the chunk holds this sprite alone.
    TransformSpriteVertices(static_cast<uint8_t*>(chunk.vertexData), static_cast<uint16_t*>(chunk.indexData), layout,
                            FlipMatrix(data->flipX, data->flipY), geometry.vertices.data(), vertexCount, geometry.indices.data(),
                            indexCount, SpriteVertexColor(data->color), 0);
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    const RendererSnapshot& node = context.nodes[nodeIndex];
    if (node.customProperties != nullptr)
        device.ApplySharedShaderProperties(node.customProperties);
    vbo.DrawChunk(chunk, pass.channels, format->GetAvailableChannels(), format->GetVertexDeclaration(pass.channels.channelMask, nullptr),
                  nullptr, 0);
}

// --- Batched sprites: groups of sprites written by geometry jobs into one chunk per draw ---

constexpr int kMaxSpritesPerGroup = 64;
// Together with the group size this bounds a chunk's block at 128 * 64 = 8192 entries.
constexpr int kMaxGroupsPerChunk = 128;
// With quads of 6 indices a chunk closes at 5333 sprites: they make 31998 indices, and one more
// would make 32004.
constexpr uint32_t kMaxChunkIndices = 32000;
// Indices are 16-bit: a chunk closes before its vertices pass them.
constexpr uint32_t kMaxChunkVertices = 65535;

// What a job needs of one sprite, copied out of its node. The geometry is borrowed: the node's
// reference keeps it alive, so the nodes must outlive the jobs.
struct SpriteBatchEntry
{
    const SharedSpriteRenderData* geometry;
    ColorRGBAf color;
    Matrix4x4f matrix;
};

// A slice of the entries written by one job. firstVertex counts the chunk's vertices before the
// group, which lets the job compute its indices without waiting for the groups ahead of it.
struct SpriteGroup
{
    uint32_t layout;
    uint32_t firstEntry;
    uint32_t count;
    uint32_t firstVertex;
};

// Reached by the jobs through the header's userData; both arrays lie in the same block as the
// header.
struct SpriteBatchData
{
    SpriteGroup* groups;
    SpriteBatchEntry* entries;
};

// Runs once per group and may run beside the other groups: each job reads the shared batch and
// writes to its own output.
void WriteSpriteGroup(void* jobData)
{
    DynamicVBOGeometryJob* job = static_cast<DynamicVBOGeometryJob*>(jobData);
    // reserved holds the job's own index, set by FillSpriteChunk. Stepping back by it finds the
    // first job record, and from there the header; the same number selects the group.
    DynamicVBOGeometryJobsHeader* header = DynamicVBOGeometryJobsHeader::FromJobs(job - job->reserved);
    const SpriteBatchData& batch = *static_cast<const SpriteBatchData*>(header->userData);
    const SpriteGroup& group = batch.groups[job->reserved];
    // The job records are created with null outputs, so a job that was given no memory ends here.
    if (job->vertexData == nullptr || job->indexData == nullptr)
        return;
    uint8_t* vertices = static_cast<uint8_t*>(job->vertexData);
    uint16_t* indices = static_cast<uint16_t*>(job->indexData);
    // Indices count from the start of the chunk, not of the group. With quads of 4 vertices, group
    // 1 starts at 256 and its second sprite adds 260 to its indices.
    uint32_t base = group.firstVertex;
    // Sprites of a group mostly share their colour: it is converted again only when its bits change.
    ColorRGBAf convertedColor(0.0f, 0.0f, 0.0f, 0.0f);
    ColorRGBA32 packedColor(0, 0, 0, 0);
    for (uint32_t i = 0; i < group.count; ++i)
    {
        const SpriteBatchEntry& entry = batch.entries[group.firstEntry + i];
        if (i == 0 || std::memcmp(&entry.color, &convertedColor, sizeof(ColorRGBAf)) != 0)
        {
            convertedColor = entry.color;
            packedColor = SpriteVertexColor(entry.color);
        }
        const uint32_t vertexCount = static_cast<uint32_t>(entry.geometry->vertices.size());
        const uint32_t indexCount = static_cast<uint32_t>(entry.geometry->indices.size());
        vertices = TransformSpriteVertices(vertices, indices, group.layout, entry.matrix, entry.geometry->vertices.data(), vertexCount,
                                           entry.geometry->indices.data(), indexCount, packedColor, base);
        indices += indexCount;
        base += vertexCount;
    }
}

// The header is the start of the single allocation, so this frees the jobs, groups and entries
// with it. Nothing in the block may be read afterwards.
void FreeSpriteBatch(void* header)
{
    TAVIX_FREE(MemoryLabel::TempJobAlloc, header);
}

// Nodes are large records read in entry order, mostly missing the cache: the filling loop asks for
// the lines it will read this many sprites ahead. A node's matrix is 64 bytes at any 16-byte
// offset, so it spans two lines more often than not: both are asked for. Always inlined: the
// compiler takes a separate function that only prefetches for one without effect and drops its calls.
constexpr int kNodePrefetchDistance = 8;

[[gnu::always_inline]] inline void PrefetchNode(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int i, int count)
{
    // The last eight entries have nothing further ahead to ask for.
    if (i + kNodePrefetchDistance >= count || context.nodes == nullptr)
        return;
    const uint32_t index = entries[i + kNodePrefetchDistance].nodeIndex;
    if (index >= static_cast<uint32_t>(context.nodeCount))
        return;
    const RendererSnapshot& node = context.nodes[index];
    __builtin_prefetch(&node.extraData);
    PrefetchBytes(&node.worldMatrix, &node.worldMatrix + 1);
}

// The batch path bakes this whole matrix into the vertices. Unflipped sprites skip the
// multiplication; for the others the flip stands on the right, so it acts in the sprite's own
// space.
Matrix4x4f SpriteWorldMatrix(const RendererSnapshot& node, const SpriteNodeData& data)
{
    if (!data.flipX && !data.flipY)
        return node.worldMatrix;
    return node.worldMatrix * FlipMatrix(data.flipX, data.flipY);
}

// One chunk's block: the device's header and job records, then the groups and their sprites. It is
// sized for the most sprites the chunk can take, so that the nodes are read in one pass.
struct SpriteChunkBlock
{
    DynamicVBOGeometryJobsHeader* header;
    DynamicVBOGeometryJob* jobs;
    SpriteBatchData* batch;
};

// Cuts one allocation into consecutive parts, so the sum of sizes and the pointers below must list
// the same parts in the same order. Only the header is constructed here; jobs, groups and entries
// are built as they are filled. The block belongs to the caller until its jobs are scheduled.
bool AllocateSpriteChunk(int maxGroups, int maxEntries, SpriteChunkBlock& out)
{
    const size_t bytes = sizeof(DynamicVBOGeometryJobsHeader) + sizeof(DynamicVBOGeometryJob) * size_t(maxGroups) +
                         sizeof(SpriteBatchData) + sizeof(SpriteGroup) * size_t(maxGroups) + sizeof(SpriteBatchEntry) * size_t(maxEntries);
    uint8_t* block = static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::TempJobAlloc, bytes));
    if (block == nullptr)
        return false;
    out.header = new (block) DynamicVBOGeometryJobsHeader{};
    // The job records follow the header directly, which is what lets a job find the header from
    // its own address.
    out.jobs = out.header->GetJobs();
    out.batch = reinterpret_cast<SpriteBatchData*>(out.jobs + maxGroups);
    out.batch->groups = reinterpret_cast<SpriteGroup*>(out.batch + 1);
    out.batch->entries = reinterpret_cast<SpriteBatchEntry*>(out.batch->groups + maxGroups);
    out.header->userData = out.batch;
    return true;
}

// What was put into one chunk. The totals give the draw its range, and end is where the next chunk
// begins.
struct SpriteChunkFill
{
    int end;        // the first entry not in the chunk
    int groupCount;
    int entryCount;
    uint32_t vertexTotal;
    uint32_t indexTotal;
    const RendererSnapshot* firstNode;
};

// Fills one chunk from entries[first]: groups of up to 64 sprites, at most 128 groups; a sprite that
// joins an open group closes the chunk first when the chunk's indices would reach 32000, and any
// sprite does when its vertices would pass what 16-bit indices reach. Nodes without geometry are
// passed over.
SpriteChunkFill FillSpriteChunk(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int first, int count,
                                uint32_t layout, uint32_t stride, const SpriteChunkBlock& block)
{
    SpriteChunkFill fill{first, 0, 0, 0, 0, nullptr};
    SpriteBatchData& batch = *block.batch;
    // No group is open yet; the first sprite with geometry opens group 0, and groupCount is this
    // index plus one.
    int group = -1;
    int inGroup = 0;
    int i = first;
    for (; i < count; ++i)
    {
        PrefetchNode(context, entries, i, count);
        const SpriteNodeData* data = SpriteDataOf(context, entries[i].nodeIndex);
        if (data == nullptr || data->renderData == nullptr)
            continue;
        const SharedSpriteRenderData* geometry = data->renderData;
        const uint32_t v = static_cast<uint32_t>(geometry->vertices.size());
        const uint32_t n = static_cast<uint32_t>(geometry->indices.size());
        // The first sprite is taken whatever its size, so a chunk that meets a drawable sprite
        // moves end forward and the drawing loop cannot stall.
        if (fill.entryCount > 0 && fill.vertexTotal + v > kMaxChunkVertices)
            break;
        // A new group is opened only when the one before holds 64 sprites, so the group count
        // stays within what StartSpriteChunk allocated.
        const bool opensGroup = group < 0 || inGroup >= kMaxSpritesPerGroup;
        if (!opensGroup && fill.indexTotal + n >= kMaxChunkIndices)
            break;
        const RendererSnapshot& node = context.nodes[entries[i].nodeIndex];
        if (fill.firstNode == nullptr)
            fill.firstNode = &node;
        if (opensGroup)
        {
            ++group;
            // The count starts at 0 and grows with each sprite below. firstVertex is the running
            // total before this sprite is added.
            batch.groups[group] = SpriteGroup{layout, static_cast<uint32_t>(fill.entryCount), 0, fill.vertexTotal};
            // The output pointers stay null until the device assigns them, and the sizes are
            // summed as sprites join. The last value is the group index WriteSpriteGroup reads
            // back.
            block.jobs[group] = DynamicVBOGeometryJob{nullptr, nullptr, 0, 0, stride, static_cast<uint32_t>(group)};
            inGroup = 0;
        }
        new (&batch.entries[fill.entryCount]) SpriteBatchEntry{geometry, data->color, SpriteWorldMatrix(node, *data)};
        batch.groups[group].count++;
        block.jobs[group].vertexCount += v;
        block.jobs[group].indexCount += n;
        fill.vertexTotal += v;
        fill.indexTotal += n;
        ++inGroup;
        ++fill.entryCount;
        // The chunk closes once its 128th group has its first sprite, which makes 127 * 64 + 1 =
        // 8129 sprites at most. The break skips the loop's own increment, so i is advanced here;
        // otherwise this sprite would be drawn again by the next chunk.
        if (group + 1 == kMaxGroupsPerChunk)
        {
            ++i;
            break;
        }
    }
    // After a break on the vertex or index limit, i is the sprite that did not fit, and it starts
    // the next chunk.
    fill.end = i;
    fill.groupCount = group + 1;
    return fill;
}

// Allocates and fills the chunk that starts at entries[first]; false when nothing is left to draw
// (no sprite with geometry, or no memory).
bool StartSpriteChunk(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int first, int count, uint32_t layout,
                      uint32_t stride, SpriteChunkBlock& block, SpriteChunkFill& fill)
{
    // Sized from the entries still left, counting those that may turn out to have no geometry. The
    // division rounds up: 150 entries need (150 + 63) / 64 = 3 groups.
    const int maxEntries = std::min(count - first, kMaxGroupsPerChunk * kMaxSpritesPerGroup);
    const int maxGroups = std::min(kMaxGroupsPerChunk, (maxEntries + kMaxSpritesPerGroup - 1) / kMaxSpritesPerGroup);
    if (!AllocateSpriteChunk(maxGroups, maxEntries, block))
        return false;
    fill = FillSpriteChunk(context, entries, first, count, layout, stride, block);
    if (fill.entryCount > 0)
        return true;
    // No sprite was found up to the end of the run, so no job will be scheduled to free the block.
    FreeSpriteBatch(block.header);
    return false;
}

// The next chunk is filled while the jobs of the one before run; the device sees each chunk's
// scheduling, end and draw in turn as before.
void DrawSpriteNodes(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int count, const ShaderPassDrawInfo& pass)
{
    if (entries == nullptr || count <= 0)
        return;
    const uint32_t layout = SpriteLayoutFor(pass.channels.channelMask);
    MeshVertexFormat* format = FormatOf(layout);
    if (format == nullptr)
        return;
    const uint32_t stride = SpriteLayoutStride(layout);
    GfxDevice& device = GetGfxDevice();
    // The jobs write vertices already in world space, so the device must not transform them again.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, kNoScaleTransform);
    SpriteChunkBlock block;
    SpriteChunkFill fill;
    bool more = StartSpriteChunk(context, entries, 0, count, layout, stride, block, fill);
    while (more)
    {
        // The fence has to be in the header before scheduling, because from then on the block
        // belongs to the jobs and FreeSpriteBatch releases it.
        const uint32_t fence = device.GetGeometryJobFences().Allocate();
        block.header->fence = fence;
        DynamicVBOChunkHandle chunk;
        device.ScheduleDynamicVBOGeometryJobs(&WriteSpriteGroup, &FreeSpriteBatch, block.jobs, fill.groupCount, kPrimitiveTriangles, &chunk);
        // The sheet and the range are taken now because filling the next chunk overwrites fill.
        // The first sprite's sheet serves the whole chunk, so sprites that need different
        // properties must not share a run.
        const ShaderPropertySheet* properties = fill.firstNode->customProperties;
        const DynamicVBOChunkRange range{stride, 0, fill.vertexTotal, 0, fill.indexTotal};
        // Reuses block and fill for the next chunk; the block before is already in the hands of
        // its jobs. When this gives false, the current chunk is still drawn below and the loop
        // then ends.
        more = fill.end < count && StartSpriteChunk(context, entries, fill.end, count, layout, stride, block, fill);
        // The chunk's vertices must be written before the draw that reads them.
        device.EndGeometryJob(fence);
        if (properties != nullptr)
            device.ApplySharedShaderProperties(properties);
        device.GetDynamicVBO().DrawChunk(chunk, pass.channels, format->GetAvailableChannels(),
                                         format->GetVertexDeclaration(pass.channels.channelMask, nullptr), &range, 1);
    }
}
} // namespace

// Position, colour and uv are kept whether or not the shader asks for them; other channels it asks
// for are ignored.
uint32_t SpriteLayoutFor(uint32_t shaderChannels)
{
    return kSpriteLayoutMask | (shaderChannels & (kSpriteNormalBit | kSpriteTangentBit));
}

// Position 12, colour 4, uv0 8; normal 12 and tangent 16 when present.
uint32_t SpriteLayoutStride(uint32_t layoutMask)
{
    // The four layouts come to 24, 36, 40 and 52 bytes. This must match what
    // TransformSpriteVertices writes per vertex.
    return 24u + ((layoutMask & kSpriteNormalBit) != 0 ? 12u : 0u) + ((layoutMask & kSpriteTangentBit) != 0 ? 16u : 0u);
}

// Alpha is not a colour value and is never converted. A channel of 0.5 is stored as 128 in gamma
// space and as 55 in linear space.
ColorRGBA32 SpriteVertexColor(const ColorRGBAf& color)
{
    ColorRGBAf c = color;
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        c.r = GammaToLinear(c.r);
        c.g = GammaToLinear(c.g);
        c.b = GammaToLinear(c.b);
    }
    return ColorRGBA32(PackUnit(c.r), PackUnit(c.g), PackUnit(c.b), PackUnit(c.a));
}

// Every layout is written as it is declared, tangents included for the tangent-only layout.
uint8_t* TransformSpriteVertices(uint8_t* vertexOut, uint16_t* indexOut, uint32_t layoutMask, const Matrix4x4f& matrix,
                                 const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                 ColorRGBA32 color, uint32_t indexOffset)
{
    // A copy the output cannot alias, so the loop keeps it in registers.
    const Matrix4x4f m = matrix;
    const bool normals = (layoutMask & kSpriteNormalBit) != 0;
    const bool tangents = (layoutMask & kSpriteTangentBit) != 0;
    // A sprite is flat, so one normal and one tangent serve all its vertices: the matrix's negated
    // z axis and its x axis. The identity gives (0, 0, -1) and (1, 0, 0, -1). They are not
    // normalised, so a scale in the matrix carries over to them.
    const Vector3f normal(-m.Get(0, 2), -m.Get(1, 2), -m.Get(2, 2));
    const float tangent[4] = {m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), -1.0f};
    uint8_t* out = vertexOut;
    // The order in memory is position, normal, colour, uv, tangent. The byte copies make no demand
    // on the alignment of the output.
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f position = m.MultiplyPoint3(vertices[i].pos);
        std::memcpy(out, &position, 12);
        out += 12;
        if (normals)
        {
            std::memcpy(out, &normal, 12);
            out += 12;
        }
        std::memcpy(out, &color, 4);
        std::memcpy(out + 4, &vertices[i].uv, 8);
        out += 12;
        if (tangents)
        {
            std::memcpy(out, tangent, 16);
            out += 16;
        }
    }
    // Without an index output only the vertices are written. The sum is cut to 16 bits, which is
    // why FillSpriteChunk limits a chunk's vertices.
    if (indexOut != nullptr)
    {
        // The sprite's own indices never share memory with the mapped output: said so, the loop vectorises.
        const uint16_t* __restrict source = indices;
        uint16_t* __restrict target = indexOut;
        for (uint32_t i = 0; i < indexCount; ++i)
            target[i] = static_cast<uint16_t>(source[i] + indexOffset);
    }
    // The end of what was written, where WriteSpriteGroup puts the group's next sprite.
    return out;
}

SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererTypeSprite)
{
    // The link placed in a sprite's user list leads back to this renderer.
    m_SpriteUser.renderer = this;
    SetCastShadows(0);
    SetReceiveShadows(false);
    SetReflectionProbeUsage(0);
    SetLightProbeUsage(kLightProbeUsageOff);
}

// Gives the renderer its single material slot, the most that WarnIfManyMaterials accepts; without
// graphics settings the slot holds a null material.
void SpriteRenderer::ApplyCreationDefaults()
{
    SetMaterialCount(1);
    const GraphicsSettings* settings = GetGraphicsSettings();
    SetMaterial(settings != nullptr ? settings->GetSpritesDefaultMaterial(false) : PPtr<Material>(), 0);
}

// The names and the order of the fields define the stored form, so changing either affects data
// already saved. The two flips share one alignment step after the second.
template <class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    TransferColorValue(transfer, m_Color, "m_Color");
    TransferAlign(transfer);
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    TransferAlign(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(SpriteRenderer)
TAVIX_IMPLEMENT_JSON_TRANSFER(SpriteRenderer)

SpriteRenderer::~SpriteRenderer()
{
    // A link left in the sprite's list would point into freed memory.
    m_SpriteUser.RemoveFromList();
}

// Connects the sprite hook, the two node preparation callbacks and the animation binding;
// CleanupClass takes the same three away again.
void SpriteRenderer::InitializeClass()
{
    Sprite::SetClearCachedSpriteHook(&ClearSpriteHook);
    RegisterRendererTypeCallbacks(kRendererTypeSprite, &PrepareRenderNode, &PrepareRenderNodeInJob, nullptr, nullptr);
    RegisterSpriteRendererAnimationBinding();
}

void SpriteRenderer::CleanupClass()
{
    Sprite::SetClearCachedSpriteHook(nullptr);
    RegisterRendererTypeCallbacks(kRendererTypeSprite, nullptr, nullptr, nullptr, nullptr);
    UnregisterSpriteRendererAnimationBinding();
}

void SpriteRenderer::CleanupBeforeDestroy()
{
    m_SpriteUser.RemoveFromList();
    Super::CleanupBeforeDestroy();
}

// Loading writes the fields without going through SetSprite, so its follow-up steps are done here
// once the base is ready.
void SpriteRenderer::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    BoundsChanged();
    UpdateSpriteProperties();
    UpdateCachedSprite();
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    // Compares ids, so setting the sprite already in use costs nothing and needs no object to be
    // resolved.
    if (sprite.GetInstanceID() == m_Sprite.GetInstanceID())
        return;
    m_Sprite = sprite;
    BoundsChanged();
    UpdateSpriteProperties();
    UpdateCachedSprite();
}

// m_Sprite is kept: the next UpdateCachedSprite resolves it again, finds it different from null
// and links up anew.
void SpriteRenderer::ClearCachedSprite()
{
    m_CachedSprite = nullptr;
    m_SpriteUser.RemoveFromList();
}

// Resolves m_Sprite and does nothing when the object is still the cached one, so AddAsRenderNode
// can call it for each node.
void SpriteRenderer::UpdateCachedSprite()
{
    Sprite* sprite = m_Sprite;
    if (sprite == m_CachedSprite)
        return;
    m_CachedSprite = sprite;
    TransformChanged();
    // The renderer has a single link, so it must leave the old sprite's list before it joins
    // another.
    m_SpriteUser.RemoveFromList();
    if (sprite != nullptr)
        sprite->AddUser(m_SpriteUser);
}

// Puts the sprite's textures into the renderer's property sheet and sets the alpha keyword on its
// materials. Without a sprite the earlier values stay, and AddAsRenderNode adds no node.
void SpriteRenderer::UpdateSpriteProperties()
{
    Sprite* sprite = m_Sprite;
    if (sprite == nullptr)
        return;
    const SpriteRenderData& renderData = sprite->GetRenderData();
    ShaderPropertySheet* sheet = GetPropertyBlockForWrite();
    if (sheet != nullptr)
    {
        sheet->ReserveProperties(4);
        Texture2D* texture = renderData.ResolveTexture();
        if (texture != nullptr)
        {
            const Vector2f texel = texture->GetTexelSize();
            sheet->SetTextureID(ShaderPropertyID("_MainTex"), texture->GetTextureID(), kTexture2DDimension, 0);
            sheet->SetVector(ShaderPropertyID("_MainTex_TexelSize"),
                             Vector4f(texel.x, texel.y, float(texture->GetGLWidth()), float(texture->GetGLHeight())), 0);
        }
        else
        {
            // Written explicitly so that the previous sprite's texture does not remain in the
            // sheet.
            sheet->SetTextureID(ShaderPropertyID("_MainTex"), 0, kTexture2DDimension, 0);
            sheet->SetVector(ShaderPropertyID("_MainTex_TexelSize"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
        }
        // Decided by the reference, as the keyword below is: one that is set but does not resolve
        // writes texture 0.
        if (renderData.alphaTexture.GetInstanceID() != 0)
        {
            Texture2D* alpha = renderData.alphaTexture;
            sheet->SetTextureID(ShaderPropertyID("_AlphaTex"), alpha != nullptr ? alpha->GetTextureID() : 0u, kTexture2DDimension, 0);
        }
        // Comes after the last write so that the hash covers the final values.
        sheet->ComputeHash();
    }
    const bool externalAlpha = renderData.alphaTexture.GetInstanceID() != 0;
    // The keyword is set or cleared either way, so changing to a sprite without an alpha texture
    // turns it off again.
    for (int i = 0; i < GetMaterialCount(); ++i)
    {
        Material* material = GetMaterial(i);
        if (material == nullptr)
            continue;
        if (externalAlpha)
            material->EnableKeyword(kExternalAlphaKeyword);
        else
            material->DisableKeyword(kExternalAlphaKeyword);
    }
}

// The flips matter because mirroring is about the sprite's origin: one reaching from x = -1 to 3
// is drawn from -3 to 1 when flipped. Without a sprite the box is empty and at the origin.
void SpriteRenderer::UpdateLocalAABB()
{
    Sprite* sprite = m_CachedSprite != nullptr ? m_CachedSprite : static_cast<Sprite*>(m_Sprite);
    m_RendererData.m_LocalAABB = sprite != nullptr ? sprite->GetBounds(Vector2f(0.0f, 0.0f), m_FlipX, m_FlipY)
                                                   : AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

// True means the warning was logged, and AddAsRenderNode then leaves the renderer undrawn. No
// materials at all is accepted.
bool SpriteRenderer::WarnIfManyMaterials() const
{
    if (GetMaterialCount() <= 1)
        return false;
    GameObject* object = GetGameObjectPtr();
    WarningStringObject(Format("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the "
                               "SpriteRenderer's material list.",
                               object != nullptr ? object->GetName() : ""),
                        GetInstanceID());
    return true;
}

// The node's custom data: a reference to the sprite's geometry (none without vertices or indices),
// the flips and the colour; the draw callbacks and the clean-up that drops the reference.
void SpriteRenderer::CompleteRenderNode(RendererSnapshot& node, PagedLinearBuffer& buffer, SharedSpriteRenderData* geometry) const
{
    SpriteNodeData* data = static_cast<SpriteNodeData*>(buffer.Allocate(sizeof(SpriteNodeData)));
    if (data == nullptr)
        return; // the node keeps its sheet and materials for the queue to release; it draws nothing
    if (geometry != nullptr && (geometry->vertices.empty() || geometry->indices.empty()))
        geometry = nullptr;
    // Taken only after the allocation succeeded, since the early return above would otherwise
    // leave a reference that nothing releases.
    if (geometry != nullptr)
        geometry->Retain();
    new (data) SpriteNodeData{geometry, m_FlipX, m_FlipY, m_Color};
    node.extraData = data;
    node.singleDrawCallback = &DrawSpriteNode;
    node.batchDrawCallback = &DrawSpriteNodes;
    node.batchFlags = kRenderNodeCanShareRun;
    node.rendererSpecificCleanup = &ReleaseSpriteNode;
}

// The main thread's way to a node: here the sprite can be resolved, the warning logged and missing
// geometry created. False means that no node was filled.
bool SpriteRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry)
{
    if (WarnIfManyMaterials())
        return false;
    UpdateCachedSprite();
    if (m_CachedSprite == nullptr)
        return false;
    FillRendererSnapshot(queue.GetNodes(), entry);
    CompleteRenderNode(queue.GetNode(static_cast<int32_t>(entry.nodeIndex)), *entry.pagedBuffer,
                       m_CachedSprite->GetRenderData().GetOrCreateSharedData());
    return true;
}

bool SpriteRenderer::PrepareRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry, uint32_t)
{
    SpriteRenderer* renderer = DynamicObjectCast<SpriteRenderer>(static_cast<Renderer*>(entry.renderer));
    if (renderer == nullptr)
        return false;
    // Must come first, because the snapshot copies the transform data as it stands.
    renderer->RefreshTransformInfoIfDirty();
    return renderer->AddAsRenderNode(queue, entry);
}

// Only what reads the renderer happens here: a dirty transform, a sprite whose geometry was never
// made, or a warning to log go to the main thread.
bool SpriteRenderer::PrepareRenderNodeInJob(RenderNodeJobContext& context, const RenderNodeCullEntry& entry)
{
    SpriteRenderer* renderer = DynamicObjectCast<SpriteRenderer>(static_cast<Renderer*>(entry.renderer));
    if (renderer == nullptr || renderer->m_CachedSprite == nullptr)
        return false;
    // Only looks for existing geometry, where AddAsRenderNode would create it.
    const SharedSpriteRenderData* geometry = renderer->m_CachedSprite->GetRenderData().PeekSharedData();
    if (renderer->IsTransformDirty() || renderer->IsBoundsDirty() || geometry == nullptr || renderer->GetMaterialCount() > 1)
    {
        // Hands the renderer on to PrepareRenderNode; false because this job made no node for it.
        AddDeferredRun(context);
        return false;
    }
    RendererSnapshot* nodes = context.queue->GetNodes();
    if (!renderer->FillRendererSnapshotForJob(nodes, entry, &context.references))
    {
        AddDeferredRun(context);
        return false;
    }
    // The constness is cast away for the reference count; CompleteRenderNode leaves the vertices
    // and indices as they are.
    renderer->CompleteRenderNode(nodes[entry.nodeIndex], *entry.pagedBuffer, const_cast<SharedSpriteRenderData*>(geometry));
    return true;
}
