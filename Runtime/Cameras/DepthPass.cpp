/*
 * Draws renderers with their shadow-caster pass or with a replacement shader, in two phases. On
 * the calling thread the static entry points retain the scene, copy the camera's view matrix and
 * turn nodes or list entries into items with a sort key; SchedulePass then sorts them and hands
 * ranges of the array to the device. Execute runs once for each range, reads the shared pass
 * without changing it and writes to its own copy of the shader context. Begin must come before
 * AddItem, and the caller may not touch the pass after SchedulePass, which gives up its reference.
 */
#include "Runtime/Cameras/DepthPass.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderLoopScratch.h"
#include "Runtime/Cameras/RenderLoopSort.h"
#include "Runtime/Cameras/RenderNodeBatcher.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Meshes/QualitySettings.h"

namespace
{
constexpr int kShadowsOnlyCasting = 3;
constexpr int kShadowCastingShift = 6;
constexpr int kOpaqueQueueLimit = 2500;
constexpr int kLightTypeDirectional = 1;
constexpr int kShadowTypeHard = 1;
constexpr int kStableFitProjection = 1;
constexpr uint32_t kTransformOddNegativeScale = 1u << 2;
constexpr uint32_t kNoStaticBatchMesh = 0x3fff;
// State flags of a draw: the sub-shader in bits 0 to 14, then one bit each for mirroring, a fade
// and a negative fade. Sub-shader 2 on a mirrored node with lodFade -0.5 gives 0x38002.
constexpr uint32_t kDrawFlagSubShaderMask = 0x7fff;
constexpr uint32_t kDrawFlagOddNegativeScale = 1u << 15;
constexpr uint32_t kDrawFlagHasLODFade = 1u << 16;
constexpr uint32_t kDrawFlagNegativeLODFade = 1u << 17;

// The caster pass draws the camera's depth: the light's bias, left on the device by the last shadow map, would
// push every surface back (in an orthographic view by whole units) and the shadow collector would read it so.
void ClearLightShadowBias(GfxDevice& device)
{
    // Looked up once. The initialisation of a local static is thread-safe, which matters because
    // Execute can run in several jobs at once.
    static const int index = [] {
        int found = -1;
        FindBuiltinVector("tavix_LightShadowBias", &found);
        return found;
    }();
    if (index >= 0)
        device.SetBuiltinVector(index, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

int WorldTransformParamsIndex()
{
    static const int index = [] {
        int found = -1;
        FindBuiltinVector("tavix_WorldTransformParams", &found);
        return found;
    }();
    return index;
}

// Puts -1 in w for a node whose transform mirrors it and 1 for the others. Callers set it for the
// node about to be drawn, before they apply a pass or draw.
void WriteWorldTransformSign(RenderNodeBatcher& batcher, const RendererSnapshot& node)
{
    const int index = WorldTransformParamsIndex();
    if (index < 0)
        return;
    const float sign = (node.transformType & kTransformOddNegativeScale) != 0 ? -1.0f : 1.0f;
    batcher.WriteBuiltinVector(index, Vector4f(0.0f, 0.0f, 0.0f, sign));
}

// A custom queue of 0 or more wins over the shader's queue. sharedMaterialData must not be null,
// which AddItem tests first.
int MaterialQueue(const RendererSnapshotMaterial& material)
{
    if (material.customRenderQueue >= 0)
        return material.customRenderQueue;
    const Shader* shader = material.sharedMaterialData->shader;
    const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    return form != nullptr ? form->m_Queue : kGeometryRenderQueue;
}

// Maps a material slot to a submesh of the mesh that is drawn. Extra slots of a batched node
// repeat its last submesh: with firstSubMesh 4, subMeshCount 2 and slot 3 the slot becomes 1 and
// the result is 5. With a count of 0 the slot is not clamped.
int ClampedSubset(const RendererSnapshot& node, int slot)
{
    const StaticBatchInfo& batch = node.staticBatchInfo;
    if (batch.subMeshCount != 0)
        slot = std::min<int>(slot, batch.subMeshCount - 1);
    return batch.firstSubMesh + slot;
}

float ViewDepth(const Matrix4x4f& view, const Vector3f& point)
{
    return view.m_Data[2] * point.x + view.m_Data[6] * point.y + view.m_Data[10] * point.z + view.m_Data[14];
}

Matrix4x4f CurrentWorldToCamera()
{
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    return camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f::identity;
}

bool SplitsRendering(const ShaderPassContext& context)
{
    return context.jobifiedRendering != 0;
}

// Sort, scratch ranges and the device command; the main thread's references go afterwards.
template <class Pass, class Item>
void SchedulePass(Pass* pass, dynamic_array<Item>& items, ShaderPassContext& context, GfxDeviceAsyncCommandFunc function)
{
    GfxDevice& device = GetGfxDevice();
    // The items are a member of the pass, so this reference is dead once the pass is released at
    // the end. Sorting keeps the size, which is why the count can be read while the job may still
    // run.
    pass->sortTicket = ScheduleSortJob(items.begin(), items.end(), JobTicket());
    const int itemCount = static_cast<int>(items.size());
    const int jobs = GetDepthPassJobCount(itemCount, SplitsRendering(context), GetJobWorkerCount());
    dynamic_array<GfxDeviceAsyncCommandArg*> scratches(MemoryLabel::TempJobAlloc);
    scratches.resize_uninitialized(static_cast<size_t>(jobs));
    // Equal shares for all jobs but the last, which takes the remainder: 601 items in 3 jobs give
    // 200, 200 and 201. An empty array still gives one job, with an empty range.
    const int share = itemCount / jobs;
    for (int k = 0; k < jobs; ++k)
    {
        auto* scratch = TAVIX_NEW(DepthOrReplacementPassScratch, MemoryLabel::TempJobAlloc);
        // Each range gets its own context because Execute changes keywords in it, and ranges may
        // be drawn at the same time.
        ShaderPassContext::CopyFrom(scratch->passContext, context);
        scratch->startIndex = k * share;
        scratch->itemCount = k == jobs - 1 ? itemCount - k * share : share;
        scratches[static_cast<size_t>(k)] = scratch;
    }
    device.ExecuteAsyncCommands(jobs, function, scratches.data(), pass, pass->sortTicket);
    WaitForJobs(pass->sortTicket);
    pass->sortTicket = JobTicket();
    for (GfxDeviceAsyncCommandArg* scratch : scratches)
        scratch->Release();
    pass->Release();
}
} // namespace

// A tag on the material itself overrides the one on the active sub-shader of its shader. The value
// found is then compared with the replacement's sub-shaders in order and the first equal one wins:
// for a value of 7 and sub-shaders that hold 3, 7 and 7 the result is 1.
int SelectReplacementSubShader(Shader* materialShader, const ShaderReplaceData& replace, const SharedMaterialData& material)
{
    if (replace.shader == nullptr)
        return Shader::GetActiveSubShaderIndex(materialShader);
    if (replace.tag == -1)
        return 0;
    int32_t wanted = -1;
    bool found = false;
    for (const auto& [tag, value] : material.tags)
    {
        if (tag == replace.tag)
        {
            wanted = value;
            found = true;
            break;
        }
    }
    if (!found)
    {
        const ShadeForm::ParsedShader* form = materialShader != nullptr ? materialShader->GetRuntimeForm() : nullptr;
        const ShadeForm::SubShader* active = form != nullptr ? form->GetActiveSubShader() : nullptr;
        if (active == nullptr)
            return -1;
        const auto tag = active->m_Tags.find(replace.tag);
        if (tag == active->m_Tags.end())
            return -1;
        wanted = tag->second;
    }
    const ShadeForm::ParsedShader* replacement = replace.shader->GetRuntimeForm();
    if (replacement == nullptr)
        return -1;
    for (int i = 0; i < replacement->GetSubShaderCount(); ++i)
    {
        const ShaderTagMap& tags = replacement->GetSubShader(i).m_Tags;
        const auto tag = tags.find(replace.tag);
        if (tag != tags.end() && tag->second == wanted)
            return i;
    }
    return -1;
}

// From the top bit down the fields are sub-shader (8 bits), static batch mesh (14), depth (10),
// material (8), first submesh (8) and mesh (16), so the sub-shader weighs most. Values are cut to
// their field, and two different materials or meshes can share a key. That affects the order only,
// as Execute works from the item's indices and pointers and not from the key.
uint64_t MakeDepthPassItemKey(const RendererSnapshot& node, const SharedMaterialData& material, float depth, int subShader)
{
    // The top ten bits of a float are its sign, exponent and first mantissa bit, so depth falls
    // into coarse steps: 2.0 and 2.9 both give 256, while 3.0 gives 257. Within one step the
    // material is the next field to decide. A negative depth has the sign bit set and gives a
    // larger field than a positive one.
    uint32_t depthBits = 0;
    std::memcpy(&depthBits, &depth, sizeof(depthBits));
    const StaticBatchInfo& batch = node.staticBatchInfo;
    const uint64_t batchMesh = batch.subMeshCount != 0 ? (node.meshID & kNoStaticBatchMesh) : kNoStaticBatchMesh;
    return (uint64_t(node.meshID & 0xffff)) | (uint64_t(batch.firstSubMesh & 0xff) << 16) |
           (uint64_t((uint32_t(material.owner) >> 1) & 0xff) << 24) | (uint64_t((depthBits >> 22) & 0x3ff) << 32) |
           (batchMesh << 42) | (uint64_t(uint32_t(subShader) & 0xff) << 56);
}

// With 600 items the quotient gives 600 / 256 + 1 = 3 jobs, or 2 if there are just 2 workers. The
// result is at least 1 even with no workers, which SchedulePass needs because it divides by it.
int GetDepthPassJobCount(int itemCount, bool jobified, int workerCount)
{
    if (!jobified)
        return 1;
    return std::max(1, std::min(workerCount, itemCount / kDepthPassItemsPerJob + 1));
}

// --- DepthPass -----------------------------------------------------------------------------------

DepthPass::DepthPass() : items(MemoryLabel::TempJobAlloc)
{
}

DepthPass::~DepthPass()
{
    if (scene != nullptr)
        scene->Release();
}

// Call it once for a pass: it takes a scene reference that the destructor releases once. The view
// matrix and shadow setting are copied here so that Execute does not depend on which camera is
// current when the device gets to the command.
void DepthPass::Begin(SharedRendererScene& renderScene, size_t reserve, const ShaderPassContext& context)
{
    renderScene.Retain();
    scene = &renderScene;
    worldToCamera = CurrentWorldToCamera();
    shadowProjection = GetCurrentQualityLevel().shadowProjection;
    dynamicBatching = IsRenderLoopDynamicBatchingEnabled() && !SplitsRendering(context);
    items.reserve(reserve);
}

// Adds nothing if the material is missing, its queue is above 2500 (2500 itself still counts as
// opaque), no sub-shader matches, or the chosen one has no shadow-caster pass. The item keeps the
// unclamped slot because it indexes the materials; the submesh is clamped at draw time.
void DepthPass::AddItem(int32_t nodeIndex, int32_t slot, float depth, const ShaderReplaceData& replace)
{
    const RendererSnapshot& node = scene->visibleRenderers.GetNodes()[nodeIndex];
    const RendererSnapshotMaterial& material = node.materials[slot];
    if (material.sharedMaterialData == nullptr || MaterialQueue(material) > kOpaqueQueueLimit)
        return;
    Shader* materialShader = material.sharedMaterialData->shader;
    const int subShader = SelectReplacementSubShader(materialShader, replace, *material.sharedMaterialData);
    if (subShader < 0)
        return;
    Shader* drawShader = replace.shader != nullptr ? replace.shader : materialShader;
    int casterIndex = 0;
    if (Shader::FindShadowCasterPass(drawShader, subShader, casterIndex) == nullptr)
        return;
    items.push_back(DepthPassItem{MakeDepthPassItemKey(node, *material.sharedMaterialData, depth, subShader), nodeIndex, subShader,
                                  drawShader, slot});
}

void DepthPass::RenderScene(SharedRendererScene& scene, const ShaderReplaceData& replace, ShaderPassContext& context)
{
    const RenderNodeQueue& queue = scene.visibleRenderers;
    if (queue.GetNodeCount() == 0)
        return;
    DepthPass* pass = TAVIX_NEW(DepthPass, MemoryLabel::TempJobAlloc);
    pass->Begin(scene, static_cast<size_t>(queue.GetNodeCount()), context);
    for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RendererSnapshot& node = queue.GetNodes()[i];
        // A renderer that only casts shadows is not seen by the camera, so its surface must not
        // enter the camera's depth.
        if (((node.flags & kRendererShadowCastingMask) >> kShadowCastingShift) == kShadowsOnlyCasting)
            continue;
        if (node.materialCount <= 0 || node.materials == nullptr)
            continue;
        const float depth = ViewDepth(pass->worldToCamera, node.worldAABB.m_Center);
        for (int slot = 0; slot < node.materialCount; ++slot)
            pass->AddItem(i, slot, depth, replace);
    }
    SchedulePass(pass, pass->items, context, &DepthPass::Execute);
}

// The entries must index the nodes of this scene. Their sortDistance takes the place of a computed
// view depth in the key.
void DepthPass::RenderList(const dynamic_array<RenderObjectEntry>& entries, SharedRendererScene& scene, const ShaderReplaceData& replace,
                           ShaderPassContext& context)
{
    if (entries.empty())
        return;
    DepthPass* pass = TAVIX_NEW(DepthPass, MemoryLabel::TempJobAlloc);
    pass->Begin(scene, entries.size(), context);
    for (const RenderObjectEntry& entry : entries)
        pass->AddItem(static_cast<int32_t>(entry.nodeIndex), entry.materialSlot, entry.sortDistance, replace);
    SchedulePass(pass, pass->items, context, &DepthPass::Execute);
}

// Walks a sorted range and gathers neighbours into one batch while material, shader, pass and
// flags stay the same and the batcher accepts the node. The casts rely on SchedulePass having
// passed this scratch type and a DepthPass.
void DepthPass::Execute(GfxDeviceAsyncCommandArg* scratchArg, void* passArg)
{
    DepthOrReplacementPassScratch& scratch = *static_cast<DepthOrReplacementPassScratch*>(scratchArg);
    const DepthPass& pass = *static_cast<const DepthPass*>(passArg);
    GfxDevice& device = *scratch.device;
    ShaderPassContext& passContext = scratch.passContext;
    const RenderNodeQueue& queue = pass.scene->visibleRenderers;
    const RenderNodeDrawContext nodes{queue.GetNodes(), queue.GetNodeCount(), pass.dynamicBatching};
    RenderNodeBatcher batcher(device, passContext, nodes, pass.dynamicBatching, pass.instancingAllowed);
    device.SetViewMatrix(pass.worldToCamera);
    SetShadowKeywords(passContext, kLightTypeDirectional, kShadowTypeHard, pass.shadowProjection == kStableFitProjection, false, true);
    ClearLightShadowBias(device);

    const SharedMaterialData* lastData = nullptr;
    const Shader* lastShader = nullptr;
    const ShadeForm::Pass* lastPass = nullptr;
    uint32_t lastFlags = 0;
    const int end = scratch.startIndex + scratch.itemCount;
    for (int i = scratch.startIndex; i < end; ++i)
    {
        const DepthPassItem& item = pass.items[static_cast<size_t>(i)];
        const RendererSnapshot& node = nodes.nodes[item.nodeIndex];
        SharedMaterialData* data = node.materials[item.materialSlot].sharedMaterialData;
        int casterIndex = 0;
        ShadeForm::Pass* caster = Shader::FindShadowCasterPass(item.shader, item.subShader, casterIndex);
        if (caster == nullptr)
            continue;
        uint32_t flags = uint32_t(item.subShader) & kDrawFlagSubShaderMask;
        if ((node.transformType & kTransformOddNegativeScale) != 0)
            flags |= kDrawFlagOddNegativeScale;
        if (node.lodFade != 0.0f)
            flags |= kDrawFlagHasLODFade;
        if (node.lodFade < 0.0f)
            flags |= kDrawFlagNegativeLODFade;
        // The flags hold only whether a fade exists and its sign, so the amount goes to the
        // batcher for every item, also for one that joins the current batch.
        batcher.SetLODFade(node.lodFade);
        const bool sameState = data == lastData && item.shader == lastShader && caster == lastPass && flags == lastFlags;
        if (!sameState || !batcher.HasAppliedPass() || !batcher.CanJoinBatch(node, node.batchFlags))
        {
            // Nodes gathered so far belong to the old state and must be drawn before the keyword
            // and the transform sign change.
            batcher.Flush();
            const int sign = (flags & kDrawFlagHasLODFade) == 0 ? 0 : (flags & kDrawFlagNegativeLODFade) != 0 ? -1 : 1;
            RenderNodeBatcher::SetPassLODFadeKeyword(passContext, sign);
            WriteWorldTransformSign(batcher, node);
            lastData = data;
            lastShader = item.shader;
            lastPass = caster;
            lastFlags = flags;
            if (batcher.ApplyPass(data, item.shader, caster, casterIndex, node.batchFlags, false) == nullptr)
            {
                // The next item's caster is not null when it is compared, so a null here makes its
                // sameState test fail and a pass is applied afresh, even for the same material.
                lastPass = nullptr;
                continue;
            }
        }
        batcher.Add(RenderNodeEntry{static_cast<uint32_t>(item.nodeIndex), static_cast<uint32_t>(ClampedSubset(node, item.materialSlot))});
    }
    // The last batch has no following state change to draw it, so it is flushed here, before the
    // instancing keyword goes off.
    batcher.Flush();
    passContext.keywords.Disable(kKeywordInstancingOn);
}

// --- ReplacementPass -----------------------------------------------------------------------------

ReplacementPass::ReplacementPass() : items(MemoryLabel::TempJobAlloc)
{
}

ReplacementPass::~ReplacementPass()
{
    if (scene != nullptr)
        scene->Release();
}

void ReplacementPass::Begin(SharedRendererScene& renderScene, size_t reserve, const ShaderPassContext& context)
{
    renderScene.Retain();
    scene = &renderScene;
    worldToCamera = CurrentWorldToCamera();
    dynamicBatching = IsRenderLoopDynamicBatchingEnabled() && !SplitsRendering(context);
    items.reserve(reserve);
}

// Takes transparent queues too, as there is no queue limit here, and asks for no particular pass.
// The sorting key packs the layer above the order: layer 2 with order 5 gives 0x20005.
void ReplacementPass::AddItem(int32_t nodeIndex, int32_t slot, float depth, const ShaderReplaceData& replace)
{
    const RendererSnapshot& node = scene->visibleRenderers.GetNodes()[nodeIndex];
    const RendererSnapshotMaterial& material = node.materials[slot];
    if (material.sharedMaterialData == nullptr)
        return;
    const int subShader = SelectReplacementSubShader(material.sharedMaterialData->shader, replace, *material.sharedMaterialData);
    if (subShader < 0)
        return;
    const uint32_t sortingKey = (uint32_t(node.sortingLayer) << 16) | node.sortingOrder;
    items.push_back(ReplacementPassItem{MakeDepthPassItemKey(node, *material.sharedMaterialData, depth, subShader), nodeIndex,
                                        subShader, replace.shader, slot, node.lodFade, sortingKey, node.canvasOrder});
}

namespace
{
// A name that no shader or material uses still gets an id from GetOrAddTag; it matches nothing, so
// the objects are left out. An empty name gives -1, which selects sub-shader 0.
ShaderReplaceData MakeReplaceData(Shader* shader, const core::string& tag)
{
    ShaderReplaceData replace;
    replace.shader = shader;
    replace.tag = tag.empty() ? -1 : ShaderTagRegistry::GetOrAddTag(tag);
    return replace;
}
} // namespace

// A null shader must end the call here: SelectReplacementSubShader would read it as no
// replacement, and the items would carry a null shader into Execute.
void ReplacementPass::RenderScene(SharedRendererScene& scene, Shader* shader, const core::string& tag, ShaderPassContext& context)
{
    const RenderNodeQueue& queue = scene.visibleRenderers;
    if (queue.GetNodeCount() == 0 || shader == nullptr)
        return;
    const ShaderReplaceData replace = MakeReplaceData(shader, tag);
    ReplacementPass* pass = TAVIX_NEW(ReplacementPass, MemoryLabel::TempJobAlloc);
    pass->Begin(scene, static_cast<size_t>(queue.GetNodeCount()), context);
    for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RendererSnapshot& node = queue.GetNodes()[i];
        if (node.materialCount <= 0 || node.materials == nullptr)
            continue;
        const float depth = ViewDepth(pass->worldToCamera, node.worldAABB.m_Center);
        for (int slot = 0; slot < node.materialCount; ++slot)
            pass->AddItem(i, slot, depth, replace);
    }
    SchedulePass(pass, pass->items, context, &ReplacementPass::Execute);
}

void ReplacementPass::RenderList(const dynamic_array<RenderObjectEntry>& entries, SharedRendererScene& scene, Shader* shader,
                                 const core::string& tag, ShaderPassContext& context)
{
    if (entries.empty() || shader == nullptr)
        return;
    const ShaderReplaceData replace = MakeReplaceData(shader, tag);
    ReplacementPass* pass = TAVIX_NEW(ReplacementPass, MemoryLabel::TempJobAlloc);
    pass->Begin(scene, entries.size(), context);
    for (const RenderObjectEntry& entry : entries)
        pass->AddItem(static_cast<int32_t>(entry.nodeIndex), entry.materialSlot, entry.sortDistance, replace);
    SchedulePass(pass, pass->items, context, &ReplacementPass::Execute);
}

// Hands each item to the batcher with every pass of its sub-shader, in pass order, before it goes
// to the next item. There is no comparison with the previous item's state as in
// DepthPass::Execute.
void ReplacementPass::Execute(GfxDeviceAsyncCommandArg* scratchArg, void* passArg)
{
    DepthOrReplacementPassScratch& scratch = *static_cast<DepthOrReplacementPassScratch*>(scratchArg);
    const ReplacementPass& pass = *static_cast<const ReplacementPass*>(passArg);
    GfxDevice& device = *scratch.device;
    ShaderPassContext& passContext = scratch.passContext;
    const RenderNodeQueue& queue = pass.scene->visibleRenderers;
    const RenderNodeDrawContext nodes{queue.GetNodes(), queue.GetNodeCount(), pass.dynamicBatching};
    RenderNodeBatcher batcher(device, passContext, nodes, pass.dynamicBatching, true);
    device.SetViewMatrix(pass.worldToCamera);
    const int end = scratch.startIndex + scratch.itemCount;
    for (int i = scratch.startIndex; i < end; ++i)
    {
        const ReplacementPassItem& item = pass.items[static_cast<size_t>(i)];
        const RendererSnapshot& node = nodes.nodes[item.nodeIndex];
        const ShadeForm::ParsedShader* form = item.shader->GetRuntimeForm();
        // The index can be the 0 that an empty tag selects without a look at the shader, so it is
        // compared with the count here before it is used.
        if (form == nullptr || item.subShader >= form->GetSubShaderCount())
            continue;
        const ShadeForm::SubShader& subShader = form->GetSubShader(item.subShader);
        batcher.SetLODFadeKeywords(item.lodFade);
        WriteWorldTransformSign(batcher, node);
        SharedMaterialData* data = node.materials[item.materialSlot].sharedMaterialData;
        for (int p = 0; p < subShader.GetPassCount(); ++p)
            batcher.DrawSingle(data, item.shader, subShader.GetPass(p), p, static_cast<uint32_t>(item.nodeIndex),
                               ClampedSubset(node, item.materialSlot));
    }
    batcher.Flush();
    passContext.keywords.Disable(kKeywordInstancingOn);
}
