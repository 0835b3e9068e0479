/*
 * Draws many objects with few draw calls by packing their per-instance values into array
 * properties of a ShaderPropertySheet. ShaderPassParamSummary::Build condenses a pass's parameter
 * layouts into a list sorted by name, which sizes, fills and checks the sheets; it clears
 * materialSheet, so that pointer must be set after Build for material defaults to apply.
 * DrawInstancedRenderNodes cuts render nodes into chunks of at most maxInstances and fills a new
 * sheet for each from the nodes' matrices, fades and property blocks. DrawMeshInstancedDirect
 * instead starts from arrays already in a sheet and slices them when they don't fit one chunk.
 * Property names are set up during static initialization, while the capability flag and the block
 * pool follow through startup callbacks.
 */
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Utilities/BlockPool.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"

// These names are filled by this file's static initialization, so static initializers in other
// files can't count on them being ready.
FastPropertyName g_DrawCallInfoName;
FastPropertyName g_ObjectToWorldArrayName;
FastPropertyName g_WorldToObjectArrayName;
FastPropertyName g_BaseInstanceIDName;
FastPropertyName g_LODFadeArrayName;

namespace
{
constexpr uint32_t kFloatBytes = 4;
constexpr uint32_t kVectorBytes = 16;
constexpr uint32_t kMatrixBytes = 64;
constexpr float kLODFadeSteps = 16.0f;
constexpr float kLODFadeMaxStep = 15.0f;
constexpr float kBaseInstanceCentre = 0.5f;
// The instanced intermediate renderers' blocks.
constexpr int kIntermediateRendererBlockSize = 512;
constexpr int kIntermediateRendererBubbleSize = 64 * 1024;
constexpr int kIntermediateRendererAlignment = 16;

Matrix4x4f g_DefaultMatrix;
// Stays false until the graphics caps callback runs, so instancing reads as unsupported during
// early startup.
bool g_InstancingSupported = false;
BlockPool* g_IntermediateRendererPool = nullptr;

// Any kind that is not float or vector counts as a matrix, kInstancedParamOutside included, so
// callers must leave those entries out before summing or copying bytes.
uint32_t ElementBytes(uint32_t kind)
{
    return kind == kInstancedParamFloat ? kFloatBytes : kind == kInstancedParamVector ? kVectorBytes : kMatrixBytes;
}

// Has the same fallback to matrix as ElementBytes, so it too is only meaningful for per-instance
// kinds.
ShaderPropertyKind SheetKindOf(uint32_t kind)
{
    return kind == kInstancedParamFloat ? kShaderPropFloat : kind == kInstancedParamVector ? kShaderPropVector : kShaderPropMatrix;
}

// The kind group (1 float, 2 vector, 3 matrix; 0 others) of a sheet property.
uint32_t GroupOf(const ShaderPropertySheet& sheet, int32_t index)
{
    for (ShaderPropertyKind kind : {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix})
    {
        // The +1 moves the sheet's kind to the numbering of Entry::kind, where 0 means not
        // per-instance, so the two can be compared directly.
        if (index >= sheet.GetKindBegin(kind) && index < sheet.GetKindEnd(kind))
            return static_cast<uint32_t>(kind) + 1;
    }
    return 0;
}

// A plain value yields 0, which lets MatchesSheet tell arrays from plain values;
// SplitInstancedProperties raises that 0 to 1.
uint32_t ArraySizeOfDescriptor(uint32_t descriptor)
{
    return (descriptor >> kShaderPropArraySizeShift) & kShaderPropArraySizeMask;
}

// The sort must be stable: std::unique keeps the first of equal names, so the entry pushed
// earliest wins. Build relies on this to let per-instance entries survive over later kind 0
// entries of the same name.
void SortUnique(dynamic_array<ShaderPassParamSummary::Entry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ShaderPassParamSummary::Entry& a, const ShaderPassParamSummary::Entry& b) { return a.nameID < b.nameID; });
    auto end = std::unique(entries.begin(), entries.end(),
                           [](const ShaderPassParamSummary::Entry& a, const ShaderPassParamSummary::Entry& b) { return a.nameID == b.nameID; });
    entries.resize_uninitialized(static_cast<size_t>(end - entries.begin()));
}

// The value a property takes without one of its own: the material's, else zeros.
void WriteDefault(const ShaderPassParamSummary& summary, FastPropertyName name, ShaderPropertyKind kind, uint32_t bytes,
                  uint8_t* out)
{
    const ShaderPropertySheet* material = summary.materialSheet;
    const int32_t offset = material != nullptr ? material->FindOffset(name, kind) : -1;
    // The whole element has to fit inside the material's value data; a value that would run past
    // the end is treated like one that is absent.
    if (offset >= 0 && size_t(offset) + bytes <= material->GetValueSize())
        std::memcpy(out, material->GetValueData() + offset, bytes);
    else if (kind == kShaderPropMatrix)
        std::memcpy(out, g_DefaultMatrix.GetPtr(), bytes);
    else
        std::memset(out, 0, bytes);
}

// Does no range check on the node index. DrawInstancedRenderNodes checks its entries up front; any
// other caller of FillInstanceArrays must pass valid indices itself.
const RendererSnapshot& NodeOf(const RenderNodeDrawContext& context, const RenderNodeEntry& entry)
{
    return context.nodes[entry.nodeIndex];
}

void InitInstancingNames()
{
    g_DrawCallInfoName.Init("TavixDrawCallInfo");
    g_ObjectToWorldArrayName.Init("tavix_ObjectToWorldArray");
    g_WorldToObjectArrayName.Init("tavix_WorldToObjectArray");
    g_BaseInstanceIDName.Init("tavix_BaseInstanceID");
    g_LODFadeArrayName.Init("tavix_LODFadeArray");
    g_DefaultMatrix.SetZero();
}

void CopyInstancingCaps()
{
    g_InstancingSupported = GetGraphicsCaps().hasInstancing;
}

void RegisterCapsCallback(void*)
{
    EngineCallbackTable::Instance().graphicsCapsReadyCallbacks().Register(CopyInstancingCaps, nullptr, nullptr);
}

void UnregisterCapsCallback(void*)
{
    // Unregister passes the same function and null user pointer as Register, so the two calls have
    // to be changed together.
    EngineCallbackTable::Instance().graphicsCapsReadyCallbacks().Unregister(CopyInstancingCaps, nullptr);
}

void CreateIntermediateRendererPool(void*)
{
    g_IntermediateRendererPool =
        TAVIX_NEW(BlockPool, MemoryLabel::PoolAlloc, "InstancedMeshIntermediateRenderer", kIntermediateRendererBlockSize,
                  kIntermediateRendererBubbleSize, MemoryLabel::PoolAlloc, kIntermediateRendererAlignment);
}

void DestroyIntermediateRendererPool(void*)
{
    TAVIX_DELETE(g_IntermediateRendererPool, MemoryLabel::PoolAlloc);
    // Reset to null so that the getter returns null after cleanup, as it does before creation,
    // rather than a dangling pointer.
    g_IntermediateRendererPool = nullptr;
}

struct InstancingStartup
{
    InstancingStartup() { InitInstancingNames(); }
};
// Defined below the names and g_DefaultMatrix because objects in one file are initialized in order
// of definition; moved above them, it would call Init and SetZero on objects not yet constructed.
InstancingStartup s_InstancingStartup;
InitCleanupRegistrar s_CapsCallbackRegistrar(RegisterCapsCallback, UnregisterCapsCallback, 0);
InitCleanupRegistrar s_IntermediatePoolRegistrar(CreateIntermediateRendererPool, DestroyIntermediateRendererPool, -1);
} // namespace

bool IsInstancingSupported()
{
    return g_InstancingSupported;
}

BlockPool* GetInstancedMeshIntermediateRendererPool()
{
    return g_IntermediateRendererPool;
}

float InstancedLODFade(float fade)
{
    if (fade <= 0.0f)
        return -fade;
    return std::min(std::floor(fade * kLODFadeSteps), kLODFadeMaxStep) / kLODFadeSteps;
}

// --- the summary ---

void ShaderPassParamSummary::Reset(ShaderPassParamSummary& summary)
{
    summary.maxInstances = 0;
    summary.usesObjectToWorld = summary.usesWorldToObject = summary.usesLODFade = 0;
    summary.entries.resize_uninitialized(0);
    summary.instancedPropertyCount = 0;
    summary.bytesPerInstance = 0;
    summary.materialSheet = nullptr;
}

// 1. Per instancing buffer value array: the smallest array size is the instance maximum; the
//    special arrays set flags, the others become entries by their shape.
// 2. Sorted and unique; counts and bytes per instance.
// 3. Every other value the pass reads, kind 0 unless already per-instance.
void ShaderPassParamSummary::Build(ShaderPassParamSummary& summary, const GpuProgramParamLayout* const layouts[kShaderStageCount])
{
    Reset(summary);
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (layouts[stage] == nullptr)
            continue;
        for (const ConstantBufferParameter& buffer : layouts[stage]->m_ConstantBuffers)
        {
            if (buffer.bindingMode != kCBInstancing)
                continue;
            for (const ValueParameter& param : buffer.params)
            {
                // Non-array values in an instancing buffer neither limit the instance count nor
                // become entries.
                if (param.arraySize <= 0)
                    continue;
                const uint32_t size = static_cast<uint32_t>(param.arraySize);
                // Zero means no array seen yet, so the first size is taken as is. Arrays of 500
                // and 125 elements give a maximum of 125, since a larger draw would index past the
                // shorter array.
                summary.maxInstances = summary.maxInstances == 0 ? size : std::min(summary.maxInstances, size);
                if (param.IsMatrix())
                {
                    // The special arrays are kept as flags, not entries, because their values come
                    // from the node or the matrix array rather than from a property block. A flag
                    // also stays a single count when several stages declare the same array.
                    if (param.nameID == g_ObjectToWorldArrayName.index)
                        summary.usesObjectToWorld = 1;
                    else if (param.nameID == g_WorldToObjectArrayName.index)
                        summary.usesWorldToObject = 1;
                    else
                        summary.entries.push_back({param.nameID, kInstancedParamMatrix});
                }
                else if (param.nameID == g_LODFadeArrayName.index)
                    summary.usesLODFade = 1;
                else
                    summary.entries.push_back({param.nameID, param.columnCount == 1 ? kInstancedParamFloat : kInstancedParamVector});
            }
        }
    }
    // Without a per-instance array the pass can't be instanced; the outside values are not
    // gathered either, and both draw functions return at once on a maximum of 0.
    if (summary.maxInstances == 0)
    {
        summary.entries.resize_uninitialized(0);
        summary.usesObjectToWorld = summary.usesWorldToObject = summary.usesLODFade = 0;
        return;
    }
    // Stages often declare the same property, so duplicates must go before counting or the bytes
    // per instance would be too high.
    SortUnique(summary.entries);
    summary.instancedPropertyCount = static_cast<uint32_t>(summary.entries.size());
    // This sum has to run before the kind 0 entries are added below, as ElementBytes would count
    // each of them as 64 bytes.
    for (const Entry& entry : summary.entries)
        summary.bytesPerInstance += ElementBytes(entry.kind);
    // Adds the flagged arrays to the totals so that BuildInstanceSheet reserves room for them too.
    // One vector entry with both matrix arrays gives 3 properties and 16 + 64 + 64 = 144 bytes per
    // instance.
    const auto addSpecial = [&summary](bool used, uint32_t bytes) {
        if (!used)
            return;
        summary.instancedPropertyCount++;
        summary.bytesPerInstance += bytes;
    };
    addSpecial(summary.usesObjectToWorld != 0, kMatrixBytes);
    addSpecial(summary.usesWorldToObject != 0, kMatrixBytes);
    addSpecial(summary.usesLODFade != 0, kFloatBytes);

    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (layouts[stage] == nullptr)
            continue;
        for (const ValueParameter& param : layouts[stage]->m_ValueParams)
            summary.entries.push_back({param.nameID, kInstancedParamOutside});
        for (const ConstantBufferParameter& buffer : layouts[stage]->m_ConstantBuffers)
        {
            if (buffer.bindingMode == kCBInstancing)
                continue;
            for (const ValueParameter& param : buffer.params)
                summary.entries.push_back({param.nameID, kInstancedParamOutside});
        }
    }
    // The per-instance entries are still at the front here, so the stable sort puts them ahead of
    // outside entries with the same name and they are the ones kept.
    SortUnique(summary.entries);
}

const ShaderPassParamSummary::Entry* ShaderPassParamSummary::Find(const ShaderPassParamSummary& summary, int32_t nameID)
{
    // The binary search needs the entries sorted by nameID, as Build leaves them; code that
    // appends entries must sort again.
    const auto it = std::lower_bound(summary.entries.begin(), summary.entries.end(), nameID,
                                     [](const Entry& entry, int32_t id) { return entry.nameID < id; });
    return it != summary.entries.end() && it->nameID == nameID ? &*it : nullptr;
}

// Decides whether a node's property block can be expressed as per-instance data for this pass.
// Properties the pass doesn't read are ignored.
bool ShaderPassParamSummary::MatchesSheet(const ShaderPassParamSummary& summary, const ShaderPropertySheet& block)
{
    // Kinds stored after matrices have no per-instance form here, so a block holding one is
    // refused.
    if (block.GetKindEnd(kShaderPropMatrix) != block.GetPropertyCount())
        return false;
    for (int32_t i = 0; i < block.GetPropertyCount(); ++i)
    {
        if (ArraySizeOfDescriptor(block.GetDescriptorAt(i)) != 0)
            return false;
        const Entry* entry = Find(summary, block.GetNameAt(i).index);
        // A value the pass reads outside its instancing buffers is shared by the whole draw and
        // can't differ per node. A kind mismatch is refused as well, because FillInstanceArrays
        // looks blocks up by name and kind and would fall back to the default.
        if (entry != nullptr && (entry->kind == kInstancedParamOutside || entry->kind != GroupOf(block, i)))
            return false;
    }
    return true;
}

// --- instance sheets ---

ShaderPropertySheet* BuildInstanceSheet(const ShaderPassParamSummary& summary, uint32_t instances)
{
    // The caller receives a reference and must Release it. The arrays' contents still have to be
    // written by FillInstanceArrays.
    ShaderPropertySheet* sheet = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
    sheet->ReserveProperties(summary.instancedPropertyCount);
    sheet->ReserveValueBytes(size_t(instances) * summary.bytesPerInstance);
    for (const ShaderPassParamSummary::Entry& entry : summary.entries)
    {
        if (entry.kind != kInstancedParamOutside)
            sheet->AddArrayProperty(FastPropertyName(entry.nameID), SheetKindOf(entry.kind), instances);
    }
    if (summary.usesLODFade != 0)
        sheet->AddArrayProperty(g_LODFadeArrayName, kShaderPropFloat, instances);
    // Object-to-world is added right before world-to-object, so that FillInstanceArrays can find
    // them side by side and write both in one pass over the nodes.
    if (summary.usesObjectToWorld != 0)
        sheet->AddArrayProperty(g_ObjectToWorldArrayName, kShaderPropMatrix, instances);
    if (summary.usesWorldToObject != 0)
        sheet->AddArrayProperty(g_WorldToObjectArrayName, kShaderPropMatrix, instances);
    return sheet;
}

// Writes elements first to first + n - 1 of every array in the sheet from n nodes. The nodes'
// blocks must share one layout, since offsets are looked up only in the first node's block.
void FillInstanceArrays(const ShaderPassParamSummary& summary, ShaderPropertySheet& sheet, uint32_t first,
                        const RenderNodeEntry* entries, uint32_t n, const RenderNodeDrawContext& context)
{
    if (n == 0)
        return;
    uint8_t* values = sheet.GetWritableValueData();
    const ShaderPropertySheet* rangeBlock = NodeOf(context, entries[0]).customProperties;
    const int32_t count = sheet.GetPropertyCount();
    for (int32_t p = 0; p < count; ++p)
    {
        const uint32_t group = GroupOf(sheet, p);
        if (group == 0)
            continue;
        const FastPropertyName name = sheet.GetNameAt(p);
        const uint32_t descriptor = sheet.GetDescriptorAt(p);
        const uint32_t arraySize = ArraySizeOfDescriptor(descriptor);
        // Skips an array too short for the range instead of writing past its end into the next
        // property's values.
        if (first + n > arraySize)
            continue;
        const uint32_t bytes = ElementBytes(group);
        uint8_t* out = values + (descriptor & kShaderPropOffsetMask) + size_t(first) * bytes;
        if (name == g_LODFadeArrayName && group == kInstancedParamFloat)
        {
            for (uint32_t k = 0; k < n; ++k)
            {
                const float fade = InstancedLODFade(NodeOf(context, entries[k]).lodFade);
                std::memcpy(out + k * bytes, &fade, bytes);
            }
            continue;
        }
        if (name == g_ObjectToWorldArrayName && group == kInstancedParamMatrix)
        {
            // Both matrix arrays are written together only if the inverse array comes directly
            // after this one in the sheet; otherwise the branch further down fills it on its own.
            const bool inverse = summary.usesWorldToObject != 0 && p + 1 < count && sheet.GetNameAt(p + 1) == g_WorldToObjectArrayName;
            uint8_t* inverseOut = inverse ? values + (sheet.GetDescriptorAt(p + 1) & kShaderPropOffsetMask) + size_t(first) * bytes
                                          : nullptr;
            for (uint32_t k = 0; k < n; ++k)
            {
                const Matrix4x4f& world = NodeOf(context, entries[k]).worldMatrix;
                std::memcpy(out + k * bytes, world.GetPtr(), bytes);
                if (inverse)
                {
                    Matrix4x4f inverted;
                    Matrix4x4f::InvertAffine(world, inverted);
                    std::memcpy(inverseOut + k * bytes, inverted.GetPtr(), bytes);
                }
            }
            // The neighbouring inverse array is already done, so the loop steps over it rather
            // than inverting every matrix a second time.
            if (inverse)
                ++p;
            continue;
        }
        if (name == g_WorldToObjectArrayName && group == kInstancedParamMatrix)
        {
            for (uint32_t k = 0; k < n; ++k)
            {
                Matrix4x4f inverted;
                Matrix4x4f::InvertAffine(NodeOf(context, entries[k]).worldMatrix, inverted);
                std::memcpy(out + k * bytes, inverted.GetPtr(), bytes);
            }
            continue;
        }
        const ShaderPropertyKind kind = SheetKindOf(group);
        // One lookup serves the whole range, which avoids a search per node and property. If the
        // first node has no block, every node in the range gets the default.
        const int32_t blockOffset = rangeBlock != nullptr ? rangeBlock->FindOffset(name, kind) : -1;
        if (blockOffset >= 0)
        {
            for (uint32_t k = 0; k < n; ++k)
            {
                const ShaderPropertySheet* block = NodeOf(context, entries[k]).customProperties;
                // The offset came from another node's block, so each block is checked for size
                // before it is read, and a node without a usable block takes the default.
                if (block != nullptr && size_t(blockOffset) + bytes <= block->GetValueSize())
                    std::memcpy(out + k * bytes, block->GetValueData() + blockOffset, bytes);
                else
                    WriteDefault(summary, name, kind, bytes, out + k * bytes);
            }
            continue;
        }
        // With no block value in the range all n elements are equal, so the default is resolved
        // once and then copied from the first element.
        WriteDefault(summary, name, kind, bytes, out);
        for (uint32_t k = 1; k < n; ++k)
            std::memcpy(out + k * bytes, out, bytes);
    }
}

// Sorts the pass's per-instance entries by whether the sheet has them with the right name and
// kind. The byte totals are per instance, so callers multiply them by the chunk size. The flagged
// special arrays are not entries and appear in neither list on their account.
void SplitInstancedProperties(const ShaderPassParamSummary& summary, dynamic_array<InstancedPropertyRecord>& present,
                              uint32_t* presentBytes, dynamic_array<InstancedPropertyRecord>& missing,
                              uint32_t* missingBytes, const ShaderPropertySheet& properties)
{
    present.resize_uninitialized(0);
    missing.resize_uninitialized(0);
    *presentBytes = 0;
    *missingBytes = 0;
    for (size_t e = 0; e < summary.entries.size(); ++e)
    {
        const ShaderPassParamSummary::Entry& entry = summary.entries[e];
        if (entry.kind == kInstancedParamOutside)
            continue;
        const ShaderPropertyKind kind = SheetKindOf(entry.kind);
        const FastPropertyName name(entry.nameID);
        const int32_t materialOffset = summary.materialSheet != nullptr ? summary.materialSheet->FindOffset(name, kind) : -1;
        const int32_t index = properties.FindPropertyIndex(name, kind);
        if (index >= 0)
        {
            const uint32_t descriptor = properties.GetDescriptorAt(index);
            // A plain value counts as an array of one.
            const uint32_t size = std::max(ArraySizeOfDescriptor(descriptor), 1u);
            present.push_back({static_cast<uint32_t>(e), static_cast<int32_t>(descriptor & kShaderPropOffsetMask), size, materialOffset});
            *presentBytes += ElementBytes(entry.kind);
        }
        else
        {
            // Offset -1 and size 0 mark a record without a source array.
            missing.push_back({static_cast<uint32_t>(e), -1, 0, materialOffset});
            *missingBytes += ElementBytes(entry.kind);
        }
    }
}

// --- drawing ---

namespace
{
// A run of entries whose blocks share a layout, filled by one FillInstanceArrays call: first
// indexes the entries, position the chunk's arrays.
struct InstancedFillRange
{
    uint32_t first;
    uint32_t length;
    uint32_t position;
};

// A run of entries drawn by one call. A baseInstance of 0 also marks the first draw of a chunk,
// and meshChanged is false when a new chunk merely continues the previous mesh.
struct InstancedDraw
{
    uint32_t first;
    uint32_t length;
    uint32_t baseInstance;
    bool meshChanged;
};

// Value size goes in the upper 32 bits and the layout in the lower, so a difference in either
// starts a new fill range. Nodes without a block have key 0.
uint64_t BlockKeyOf(const RendererSnapshot& node)
{
    const ShaderPropertySheet* block = node.customProperties;
    const uint32_t size = block != nullptr ? static_cast<uint32_t>(block->GetValueSize()) : 0;
    const uint32_t layout = block != nullptr ? node.instancedPropertiesLayoutID ^ block->GetLayoutHash() : 0;
    return (uint64_t(size) << 32) | layout;
}

bool SetUpInstancedMesh(const RenderNodeDrawContext& context, const RenderNodeEntry& entry, uint32_t channels,
                        MeshBuffers& setup, DrawBuffersRange& range)
{
    const RendererSnapshot& node = NodeOf(context, entry);
    const MeshRenderData* data = static_cast<const MeshRenderData*>(node.extraData);
    if (data == nullptr)
        return false;
    // In a static batch the node's subsets start at firstSubMesh of the combined mesh: subset 1
    // with firstSubMesh 5 draws sub-mesh 6.
    const int subMesh = static_cast<int>(entry.subsetIndex) + (node.staticBatchInfo.subMeshCount != 0 ? node.staticBatchInfo.firstSubMesh : 0);
    return MeshRenderData::GetDrawRange(*data, channels, subMesh, setup, range, false);
}
} // namespace

// 1. Front-face winding from the first node.
// 2. One pass partitions the entries into chunks (M nodes), fill ranges (one block layout) and draws
//    (one mesh and sub-mesh).
// 3. Per draw: a chunk's first draw builds, fills and applies its instance sheet; a new mesh runs
//    its draw setup; the draw passes its first instance through "tavix_BaseInstanceID".
void DrawInstancedRenderNodes(const ShaderPassParamSummary& summary, const RenderNodeDrawContext& context,
                              const RenderNodeEntry* entries, uint32_t count, const ShaderPassDrawInfo& pass)
{
    const uint32_t maxInstances = summary.maxInstances;
    if (entries == nullptr || count == 0 || maxInstances == 0)
        return;
    // All indices are checked before any device state changes, so one bad entry drops the whole
    // call rather than leaving it half drawn.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (entries[i].nodeIndex >= static_cast<uint32_t>(context.nodeCount))
            return;
    }
    GfxDevice& device = GetGfxDevice();
    // Set once for the whole run, so all entries must share the first node's winding.
    device.SetObjectFrontFaceInverted((NodeOf(context, entries[0]).transformType & kOddNegativeScaleTransform) != 0);

    dynamic_array<InstancedFillRange> fills(MemoryLabel::TempAlloc);
    dynamic_array<InstancedDraw> draws(MemoryLabel::TempAlloc);
    fills.push_back({0, 1, 0});
    draws.push_back({0, 1, 0, true});
    // With maxInstances 4, six nodes of one mesh and a block layout that changes at entry 2, the
    // fills (first, length, position) are (0,2,0), (2,2,2), (4,2,0) and the draws are (0,4,0),
    // (4,2,0). A layout change splits only the filling, not the draw.
    for (uint32_t i = 1; i < count; ++i)
    {
        const RendererSnapshot& node = NodeOf(context, entries[i]);
        const RendererSnapshot& previous = NodeOf(context, entries[i - 1]);
        const uint32_t position = i % maxInstances;
        const bool newChunk = position == 0;
        if (newChunk || BlockKeyOf(node) != BlockKeyOf(previous))
            fills.push_back({i, 1, position});
        else
            fills.back().length++;
        const bool meshChanged = node.meshID != previous.meshID || entries[i].subsetIndex != entries[i - 1].subsetIndex;
        if (newChunk || meshChanged)
            draws.push_back({i, 1, position, meshChanged});
        else
            draws.back().length++;
    }

    ShaderPropertySheet baseInstance(MemoryLabel::TempAlloc);
    baseInstance.SetFloat(g_BaseInstanceIDName, 0, 0.0f);
    size_t nextFill = 0;
    bool setupOK = false;
    MeshBuffers setup;
    DrawBuffersRange range{};
    for (const InstancedDraw& draw : draws)
    {
        // Only a draw that opens a chunk has base 0, so the sheet is built once per chunk and the
        // chunk's later draws read on from it.
        if (draw.baseInstance == 0)
        {
            const uint32_t n = std::min(maxInstances, count - draw.first);
            ShaderPropertySheet* sheet = BuildInstanceSheet(summary, n);
            uint32_t covered = 0;
            // Chunk borders always start a new fill, so the lengths add up to exactly n and
            // nextFill is left at the next chunk's first range.
            while (covered < n && nextFill < fills.size())
            {
                const InstancedFillRange& fill = fills[nextFill++];
                FillInstanceArrays(summary, *sheet, fill.position, entries + fill.first, fill.length, context);
                covered += fill.length;
            }
            device.ApplySharedShaderProperties(sheet);
            sheet->Release();
        }
        // Setup is kept across draws and chunks until the mesh or subset changes.
        if (draw.meshChanged)
            setupOK = SetUpInstancedMesh(context, entries[draw.first], pass.channels.channelMask, setup, range);
        // A failed setup skips every draw of that mesh, but only after the chunk's sheet is
        // filled, as later draws of the chunk with other meshes still need it.
        if (!setupOK)
            continue;
        // The added half puts the float midway between whole numbers: base 3 is passed as 3.5,
        // which truncates to 3.
        baseInstance.SetFloat(g_BaseInstanceIDName, 0, static_cast<float>(draw.baseInstance) + kBaseInstanceCentre);
        device.ApplyShaderProperties(baseInstance);
        // Works on a copy, so the range from the mesh setup stays unchanged for a following draw
        // of the same mesh.
        DrawBuffersRange instanced = range;
        instanced.instanceCount = draw.length;
        instanced.baseInstance = draw.baseInstance;
        device.DrawBuffers(setup.indexBuffer, setup.streams, setup.streamCount, &instanced, 1, setup.vertexDeclaration,
                           pass.channels);
    }
}

namespace
{
// An array of n elements of one property: elements from the source array from element start (as
// many as it has), the rest its default.
void AddChunkArray(ShaderPropertySheet& sheet, const ShaderPassParamSummary& summary, const ShaderPassParamSummary::Entry& entry,
                   const uint8_t* source, uint32_t sourceSize, uint32_t start, uint32_t n)
{
    const ShaderPropertyKind kind = SheetKindOf(entry.kind);
    const uint32_t bytes = ElementBytes(entry.kind);
    const ShaderPropertySlot slot = sheet.AddArrayProperty(FastPropertyName(entry.nameID), kind, n);
    if (slot.offset < 0)
        return;
    uint8_t* out = sheet.GetWritableValueData() + slot.offset;
    // For a source of 10 elements, start 8 and n 4, min(10, 12) - 8 = 2 elements are copied and
    // the other 2 get defaults. The sourceSize > start test keeps the unsigned subtraction from
    // wrapping when the source ends before this chunk.
    const uint32_t own = source != nullptr && sourceSize > start ? std::min(sourceSize, start + n) - start : 0;
    if (own > 0)
        std::memcpy(out, source + size_t(start) * bytes, size_t(own) * bytes);
    for (uint32_t k = own; k < n; ++k)
        WriteDefault(summary, FastPropertyName(entry.nameID), kind, bytes, out + size_t(k) * bytes);
}

void AddMatrixArray(ShaderPropertySheet& sheet, FastPropertyName name, const Matrix4x4f* matrices, uint32_t n, bool invert)
{
    const ShaderPropertySlot slot = sheet.AddArrayProperty(name, kShaderPropMatrix, n);
    if (slot.offset < 0)
        return;
    uint8_t* out = sheet.GetWritableValueData() + slot.offset;
    for (uint32_t k = 0; k < n; ++k)
    {
        Matrix4x4f value = matrices[k];
        if (invert)
            Matrix4x4f::InvertAffine(matrices[k], value);
        std::memcpy(out + size_t(k) * kMatrixBytes, value.GetPtr(), kMatrixBytes);
    }
}
} // namespace

// 1. The instance total D is the size of the object-to-world array; base instance 0 throughout.
// 2. Properties the sheet lacks get one shared sheet of defaults.
// 3. Chunks of M: the first uses the properties themselves when their arrays cover it; otherwise a
//    chunk sheet holds each present array's slice (defaults past its end) and the matrices.
void DrawMeshInstancedDirect(const ShaderPassParamSummary& summary, const ShaderPropertySheet& properties,
                             GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             VertexDeclaration* declaration, const DrawBuffersRange& range, const ShaderPassDrawInfo& pass)
{
    const uint32_t maxInstances = summary.maxInstances;
    const int32_t matricesIndex = properties.FindPropertyIndex(g_ObjectToWorldArrayName, kShaderPropMatrix);
    // The matrix array is required even if the pass doesn't use it, because its length is the only
    // source of the instance total.
    if (maxInstances == 0 || matricesIndex < 0)
        return;
    uint32_t total = 0;
    const Matrix4x4f* matrices = static_cast<const Matrix4x4f*>(properties.GetArrayAt(matricesIndex, total));
    // A single matrix stored as a plain value has no array to return, so it is drawn as one
    // instance.
    if (matrices == nullptr)
    {
        total = 1;
        matrices = static_cast<const Matrix4x4f*>(properties.GetValueAt(matricesIndex));
    }
    GfxDevice& device = GetGfxDevice();
    ShaderPropertySheet baseInstance(MemoryLabel::TempAlloc);
    baseInstance.SetFloat(g_BaseInstanceIDName, 0, 0.0f);
    device.ApplyShaderProperties(baseInstance);

    dynamic_array<InstancedPropertyRecord> present(MemoryLabel::TempAlloc);
    dynamic_array<InstancedPropertyRecord> missing(MemoryLabel::TempAlloc);
    uint32_t presentBytes = 0, missingBytes = 0;
    SplitInstancedProperties(summary, present, &presentBytes, missing, &missingBytes, properties);
    if (!missing.empty())
    {
        // Sized for the largest chunk, so the one sheet serves them all and is applied just once,
        // ahead of the loop.
        const uint32_t n = std::min(total, maxInstances);
        ShaderPropertySheet* defaults = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
        defaults->ReserveProperties(missing.size());
        defaults->ReserveValueBytes(size_t(n) * missingBytes);
        for (const InstancedPropertyRecord& record : missing)
            AddChunkArray(*defaults, summary, summary.entries[record.entryIndex], nullptr, 0, 0, n);
        device.ApplySharedShaderProperties(defaults);
        defaults->Release();
    }

    // Returns the start of the array, not of the chunk, because AddChunkArray adds start itself.
    // The matrices below are passed already advanced by start.
    const auto presentArray = [&properties](const InstancedPropertyRecord& record) {
        return properties.GetValueData() + record.offset;
    };
    // A total of 10 with a maximum of 4 gives chunks of 4, 4 and 2 starting at 0, 4 and 8.
    for (uint32_t start = 0; start < total; start += maxInstances)
    {
        const uint32_t n = std::min(total - start, maxInstances);
        bool covered = true;
        // The object-to-world array needs no test here, since the total is its own length.
        for (const InstancedPropertyRecord& record : present)
            covered = covered && record.arraySize >= n;
        // Avoids copying in the common case that everything fits. Later chunks can't take this
        // path: the base instance stays 0, so their values have to be moved to the front of new
        // arrays.
        if (start == 0 && covered)
        {
            device.ApplySharedShaderProperties(&properties);
            // The sheet passed in is const and supplies only object-to-world matrices for certain,
            // so the inverses go into a sheet of their own, applied after it.
            if (summary.usesWorldToObject != 0)
            {
                ShaderPropertySheet* inverses = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
                inverses->ReserveProperties(1);
                inverses->ReserveValueBytes(size_t(n) * kMatrixBytes);
                AddMatrixArray(*inverses, g_WorldToObjectArrayName, matrices, n, true);
                device.ApplySharedShaderProperties(inverses);
                inverses->Release();
            }
        }
        else
        {
            ShaderPropertySheet* chunk = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
            // The matrix arrays are not among the present records, so their share of the
            // reservation is counted separately.
            const uint32_t matrixArrays = (summary.usesObjectToWorld != 0 ? 1u : 0u) + (summary.usesWorldToObject != 0 ? 1u : 0u);
            chunk->ReserveProperties(present.size() + matrixArrays);
            chunk->ReserveValueBytes(size_t(n) * (presentBytes + kMatrixBytes * matrixArrays));
            for (const InstancedPropertyRecord& record : present)
                AddChunkArray(*chunk, summary, summary.entries[record.entryIndex], presentArray(record), record.arraySize, start, n);
            if (summary.usesObjectToWorld != 0)
                AddMatrixArray(*chunk, g_ObjectToWorldArrayName, matrices + start, n, false);
            if (summary.usesWorldToObject != 0)
                AddMatrixArray(*chunk, g_WorldToObjectArrayName, matrices + start, n, true);
            device.ApplySharedShaderProperties(chunk);
            chunk->Release();
        }
        DrawBuffersRange instanced = range;
        instanced.instanceCount = n;
        device.DrawBuffers(indexBuffer, streams, streamCount, &instanced, 1, declaration, pass.channels);
    }
}
