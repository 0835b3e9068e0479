/*
 * Draws a list of render entries with forward lighting. RunForwardShaderRenderLoop plans each
 * entry (sub-shader, light block, qualifying passes), sorts the resulting pass records, sets up
 * the device and hands the records to one or more jobs. The plan moves into a ForwardLoopArg that
 * the jobs only read, while each job's range, pass context and callback cursor sit in its own
 * scratch. Records refer to entries and plans by index, so sorting them leaves those arrays
 * untouched. Each job walks its records in order, batches neighbours that share state, and draws
 * callback nodes between them by render queue.
 */
#include "Runtime/Cameras/ForwardShaderRenderLoop.h"

#include <algorithm>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/GrabPass.h"
#include "Runtime/Cameras/NodeLightingWriters.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoopJobs.h"
#include "Runtime/Cameras/RenderLoopScratch.h"
#include "Runtime/Cameras/RenderLoopSort.h"
#include "Runtime/Cameras/RenderNodeBatcher.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/ForwardLightLists.h"
#include "Runtime/GI/ForwardLights.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/RendererLightingSetup.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GI/ShadowMapRendering.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Meshes/QualitySettings.h"

namespace
{
constexpr int kVertexLitPath = 0;

// The choice made once per entry and shared by its pass records. lightBlock is a byte offset into
// the plan's buffer rather than a pointer, because that buffer can move while later entries are
// added. Entries without records keep these defaults, which are then not read for drawing.
struct EntryPlan
{
    int32_t subShader = -1;
    size_t lightBlock = 0;
};

// Answers null for a missing shader, a shader without a runtime form and an index out of range, so
// callers can pass the -1 of ChooseSubShader straight in.
const ShadeForm::SubShader* FindSubShader(const Shader* shader, int index)
{
    const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    if (form == nullptr || index < 0 || index >= form->GetSubShaderCount())
        return nullptr;
    return &form->GetSubShader(index);
}

// The sub-shader an entry draws with: the active one, or the vertex-lit one when forced (or when the
// shader has no usable active one). -1 when there is none.
int ChooseSubShader(const Shader* shader, bool vertexLit, uint8_t& entryFlags)
{
    const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    if (form == nullptr)
        return -1;
    if (!vertexLit && form->GetActiveSubShader() != nullptr)
        return form->m_ActiveSubShader;
    // The flag travels with the entry from here: it switches PassQualifies to the vertex-lit modes
    // and keeps the forward-only light flags from being set.
    entryFlags |= kForwardLightsVertexLitShader;
    return form->m_PathSubShaders[kVertexLitPath];
}

// Decides by light mode which passes become records. For a forward sub-shader with base,
// additional and vertex passes, an entry without additional lights draws the base pass alone, and
// one with such lights draws base and additional.
bool PassQualifies(int lightMode, uint32_t lightFlags, bool vertexLitShader, bool lightmapped, bool hasAdditionalLights,
                   bool softVegetation)
{
    if ((lightFlags & kShaderPassSoftVegetation) != 0 && !softVegetation)
        return false;
    if (!vertexLitShader)
    {
        return lightMode == kShaderLightModeAlways || lightMode == kShaderLightModeForwardBase ||
               (lightMode == kShaderLightModeForwardAdd && hasAdditionalLights);
    }
    switch (lightMode)
    {
    case kShaderLightModeAlways:
        return true;
    case kShaderLightModeVertex:
        // Vertex and VertexLM exclude each other through the same flag, so an entry whose shader
        // has both passes is lit by one of them, not drawn twice.
        return !lightmapped;
    case kShaderLightModeVertexLM:
        // No device here decodes RGBM lightmaps: the plain lightmapped pass serves them.
        return lightmapped;
    default:
        return false;
    }
}

// What every job of one forward loop reads: the frame's records, held until the device ran the
// last job (the context is retained, so the entries and the node array stay).
class ForwardLoopArg : public GfxDeviceAsyncCommandArg
{
public:
    ForwardLoopArg()
        : plans(MemoryLabel::TempJobAlloc), lightBlocks(MemoryLabel::TempJobAlloc), passes(MemoryLabel::TempJobAlloc),
          lightmapPairs(MemoryLabel::TempJobAlloc), dynamicLightmaps(MemoryLabel::TempJobAlloc)
    {
    }
    // Gives back the references taken by MakeLoopArg and TakeLightmaps and frees the grab map.
    // Each may be null: there may be no lightmap settings, and the grab map exists only for loops
    // with grab passes.
    ~ForwardLoopArg() override
    {
        if (context != nullptr)
            context->Release();
        if (lightmapSettings != nullptr)
            lightmapSettings->Release();
        if (grabPasses != nullptr)
            TAVIX_DELETE(grabPasses, MemoryLabel::TempJobAlloc);
    }

    // The lightmaps the passes bind, from the lightmap settings' snapshot (held until the last job).
    void TakeLightmaps(LightmapSettings* settings)
    {
        if (settings == nullptr)
            return;
        lightmapSettings = settings->AcquireSharedData();
        for (const LightmapTextureIDPair& pair : lightmapSettings->m_LightmapTextureIDs)
            lightmapPairs.push_back(LightmapTexturePair{pair.lightmap, pair.indirectLightmap});
        for (const RealtimeLightmapTextureIDs& ids : lightmapSettings->m_RealtimeLightmapTextureIDs)
            dynamicLightmaps.push_back(DynamicLightmapTriple{ids.lightmap, ids.directionality, ids.normal});
        lightmaps.lightmapsMode = lightmapSettings->m_LightmapsMode;
        // The pointers are taken after both arrays are filled; adding a pair later could move the
        // storage and leave them dangling.
        lightmaps.lightmaps = lightmapPairs.data();
        lightmaps.lightmapCount = lightmapPairs.size();
        lightmaps.dynamicLightmaps = dynamicLightmaps.data();
        lightmaps.dynamicLightmapCount = dynamicLightmaps.size();
    }

    RenderLoopContext* context = nullptr;
    const RenderObjectEntry* entries = nullptr;
    RenderNodeDrawContext drawContext{nullptr, 0, false};
    dynamic_array<EntryPlan> plans;
    // Light blocks of varying size packed one after another, found through EntryPlan::lightBlock.
    dynamic_array<uint8_t> lightBlocks;
    dynamic_array<ForwardPassRecord> passes;
    SphericalHarmonicsL2 ambientSH{};
    Rectf pixelRect;
    bool skipCallbackNodes = false;
    // The default "_LightTexture0" of spot lights (the render settings' spot cookie) and of point lights
    // (the built-in attenuation texture); null binds nothing.
    TextureBindingInfo spotCookie;
    TextureBindingInfo attenuation;
    const TextureBindingInfo* defaultSpot = nullptr;
    const TextureBindingInfo* defaultPoint = nullptr;
    SharedLightmapSettingsData* lightmapSettings = nullptr;
    dynamic_array<LightmapTexturePair> lightmapPairs;
    dynamic_array<DynamicLightmapTriple> dynamicLightmaps;
    SharedLightmapData lightmaps;
    // The grabs prepared for the loop's grab passes; null when it has none.
    GrabPassMap* grabPasses = nullptr;
};

// The state key of a run: nodes drawn with the same material pass, lightmaps, LOD-fade class and
// handedness may go to the device together.
struct RunKey
{
    // The defaults match no drawable record, whose sub-shader and pass index are at least 0, so a
    // default key means that no run is open.
    const SharedMaterialData* data = nullptr;
    const Shader* shader = nullptr;
    int32_t subShader = -1;
    int32_t passIndex = -1;
    uint16_t lightmapIndex = 0;
    uint16_t dynamicLightmapIndex = 0;
    int8_t lodSign = 0;
    bool oddNegativeScale = false;

    // Compares each field, so a state added to the key splits runs without further changes here.
    bool operator==(const RunKey&) const = default;
};

constexpr uint32_t kTransformOddNegativeScale = 1u << 2;

// lightmaps: the set-up a new run's pass gets for the node's lightmaps (null for additional passes,
// which keep the base pass's).
void DrawRecord(RenderNodeBatcher& batcher, RunKey& current, const RenderObjectEntry& entry, const RendererSnapshot& node,
                const ShadeForm::SubShader& subShader, int32_t subShaderIndex, int passIndex, uint32_t recordFlags,
                const SharedLightmapData* lightmaps)
{
    SharedMaterialData* data = node.materials[entry.materialSlot].sharedMaterialData;
    RunKey key;
    key.data = data;
    key.shader = entry.shader;
    key.subShader = subShaderIndex;
    key.passIndex = passIndex;
    key.lightmapIndex = node.lightmapIndex;
    key.dynamicLightmapIndex = node.dynamicLightmapIndex;
    // Only the sign separates runs, since the amount is set per node below: fades 0.3 and 0.7 can
    // share a run, while -0.3 starts a new one.
    key.lodSign = static_cast<int8_t>(node.lodFade < 0.0f ? -1 : node.lodFade > 0.0f ? 1 : 0);
    key.oddNegativeScale = (node.transformType & kTransformOddNegativeScale) != 0;
    // Lightmapped and probe-lit nodes carry per-node values no instance array holds.
    uint32_t batchFlags = node.batchFlags;
    if ((recordFlags & kForwardPassLightmappedOrProbes) != 0)
        batchFlags &= ~static_cast<uint32_t>(kRenderNodeCanInstance);
    // A new run starts when no pass is applied, when the state differs, or when the batcher cannot
    // take the node. The first test is how the caller forces a new run after changing lights or
    // shadows, which are not part of the key.
    if (!batcher.HasAppliedPass() || !(key == current) || !batcher.CanJoinBatch(node, batchFlags))
    {
        // The collected nodes belong to the previous pass, so they are drawn before the pass
        // context changes for the next one.
        batcher.Flush();
        // The fade keyword and the lightmaps go into the context before ApplyPass, so that the
        // pass is applied with them.
        RenderNodeBatcher::SetPassLODFadeKeyword(batcher.GetPassContext(), key.lodSign);
        if (lightmaps != nullptr)
            SetupLightmaps(*lightmaps, node.lightmapIndex, node.dynamicLightmapIndex, batcher.GetPassContext());
        if (batcher.ApplyPass(data, entry.shader, subShader.GetPass(passIndex), passIndex, batchFlags,
                              (recordFlags & kForwardPassMultiPass) != 0) == nullptr)
        {
            // The pass could not be applied: this record is dropped, and the cleared key stops the
            // next record from joining a run that was never set up.
            current = RunKey{};
            return;
        }
        current = key;
    }
    // Set before Add, so that the value belongs to the node being added.
    batcher.SetLODFade(node.lodFade);
    batcher.Add(RenderNodeEntry{entry.nodeIndex, entry.subset});
}

// The shadow map a node receives from a light: none when the node does not receive shadows.
const CachedShadowMap* FindReceivedShadow(const ShadowMapCache& shadows, const RendererSnapshot& node, const ActiveLight* light)
{
    if (light == nullptr || light->light == nullptr || (node.flags & kRendererReceiveShadows) == 0)
        return nullptr;
    // Shadow maps are looked up by the instance id of the light's owner; the result is null when
    // the cache has none for it.
    return shadows.Find(light->light->m_OwnerInstanceID);
}

// Input of the callback search. Its pointers lead to arrays on RunLoopJobs' stack, which is why
// that function waits for the search before it returns.
struct CallbackStartsJob
{
    RenderNodeDrawContext nodes;
    int32_t firstCallback;
    int32_t startQueue;
    const ForwardPassRecord* passes;
    const RenderObjectEntry* entries;
    const RenderLoopJobRange* ranges;
    int jobCount;
    GfxDeviceAsyncCommandArg* const* scratches;
};

// Works out for each job which callback nodes come before its first record, and stores the cursor
// in that job's scratch. ForwardLoopJob reads the cursor at its start, so this has to be finished
// before any loop job runs.
void FindCallbackStartsJob(void* userData)
{
    const CallbackStartsJob& data = *static_cast<const CallbackStartsJob*>(userData);
    CallbackNodeCursor starts[kMaxRenderLoopJobs];
    FindJobCallbackStarts(data.nodes, data.firstCallback, data.startQueue, data.passes, data.entries, data.ranges,
                          data.jobCount, starts);
    for (int j = 0; j < data.jobCount; ++j)
    {
        auto& scratch = *static_cast<ForwardShaderRenderLoopScratch*>(data.scratches[j]);
        scratch.queueLowerAgain = starts[j].lastQueue;
        scratch.firstCallbackNode = starts[j].next;
        scratch.callbackNodeEnd = starts[j].end;
    }
}

// One job: the passes of [start, end) with the callback nodes interleaved by render queue.
void ForwardLoopJob(GfxDeviceAsyncCommandArg* scratchArg, void* userData)
{
    ForwardShaderRenderLoopScratch& scratch = *static_cast<ForwardShaderRenderLoopScratch*>(scratchArg);
    const ForwardLoopArg& arg = *static_cast<const ForwardLoopArg*>(userData);
    GfxDevice& device = *scratch.device;
    // A copy made for this job, so the keywords and light values set here do not disturb the other
    // jobs.
    ShaderPassContext& passContext = scratch.passContext;
    const RendererSnapshot* nodes = arg.drawContext.nodes;

    RenderNodeBatcher batcher(device, passContext, arg.drawContext, arg.drawContext.dynamicBatching, true);
    batcher.SetGrabTextures(arg.grabPasses);
    LightmapSTWriter lightmapWriter(batcher);
    LightProbeSHWriter shWriter(batcher);
    ReflectionProbeWriter reflectionWriter(batcher);
    const ReflectionProbeSceneData& reflectionProbes = arg.context->scene->reflectionProbes;
    LightProbeProxyWriter proxyWriter(batcher, arg.context->scene->proxyVolumes);
    // A local cursor that moves forward as callback nodes are drawn, starting where the callback
    // search placed this job.
    CallbackNodeCursor callbacks{scratch.firstCallbackNode, scratch.callbackNodeEnd, scratch.queueLowerAgain};
    const bool drawCallbacks = !arg.skipCallbackNodes;

    // The base lights are set up again only when they change from the previous draw.
    const ForwardLightsBlock* baseLightsSet = nullptr;
    const ShadowMapCache& shadows = arg.context->camera->GetShadowMapCache();
    // Null matches the cleared shadow keywords below, so the first node without a received shadow
    // needs no set-up.
    const CachedShadowMap* receivedShadow = nullptr;
    ClearShadowKeywords(passContext);
    RunKey current;
    for (int32_t r = scratch.start; r < scratch.end; ++r)
    {
        const ForwardPassRecord& record = arg.passes[static_cast<size_t>(r)];
        const RenderObjectEntry& entry = arg.entries[record.entryIndex];
        const RendererSnapshot& node = nodes[entry.nodeIndex];
        const EntryPlan& plan = arg.plans[static_cast<size_t>(record.entryIndex)];
        const ShadeForm::SubShader* subShader = FindSubShader(entry.shader, plan.subShader);
        if (subShader == nullptr)
            continue;
        // The render queue has risen past what the callbacks have covered, so callback nodes up to
        // this entry's queue are drawn before the entry itself.
        if (drawCallbacks && entry.queue > callbacks.lastQueue)
        {
            // Entries already collected belong before the callback nodes and are drawn first;
            // otherwise the queue order would be lost.
            batcher.Flush();
            if (DrawCallbackNodesUpTo(arg.drawContext, callbacks, entry.queue, passContext) > 0)
            {
                // A callback draws with state of its own, so afterwards neither the applied pass
                // nor the base lights can be assumed.
                batcher.InvalidatePass();
                baseLightsSet = nullptr;
            }
        }
        // Unpacks the word built by AddQualifyingPasses: the pass index in the low bits, the light
        // mode above it.
        const int passIndex = static_cast<int>(record.flags & kForwardPassIndexMask);
        const int lightMode = static_cast<int>((record.flags & kForwardPassLightModeMask) >> kForwardPassLightModeShift);
        const ForwardLightsBlock& block = GetForwardLightsBlock(arg.lightBlocks, plan.lightBlock);
        switch (lightMode)
        {
        case kShaderLightModeForwardBase:
            if (ForwardLightSetDiffers(baseLightsSet, &block))
            {
                // Two neighbours may share material and pass yet have different lights. The run
                // key does not hold lights, so the pass is invalidated to make DrawRecord apply it
                // again with the new values.
                batcher.InvalidatePass();
                SetupForwardBaseLights(block, passContext, arg.defaultSpot, arg.defaultPoint);
            }
            baseLightsSet = &block;
            // Compared apart from the lights: two nodes under the same main light still differ
            // when only one of them receives shadows. For the other the shadow is null, and the
            // set-up is made again with null.
            if (const CachedShadowMap* shadow = FindReceivedShadow(shadows, node, block.mainLight); shadow != receivedShadow)
            {
                batcher.InvalidatePass();
                SetupLightShadowReceiving(shadow, passContext);
                receivedShadow = shadow;
            }
            break;
        case kShaderLightModeVertex:
        case kShaderLightModeVertexLM:
            // Vertex lights are set for each record without a comparison, and they replace the
            // base lights. Clearing baseLightsSet makes the next base pass set its own again.
            batcher.InvalidatePass();
            SetupVertexLitLights(block.vertexLightCount, block.GetVertexLights(), passContext);
            baseLightsSet = nullptr;
            break;
        case kShaderLightModeForwardAdd:
            // The loop over additional lights below overwrites the light values, so the base
            // lights no longer count as set.
            baseLightsSet = nullptr;
            break;
        default:
            break;
        }
        // Only the base pass takes the entry's own harmonics from its light block; the other modes
        // get the scene's ambient.
        shWriter.Set(lightMode == kShaderLightModeForwardBase ? block.sh : arg.ambientSH);
        // The writers receive this node's values before DrawRecord adds it to the batch.
        lightmapWriter.Set(node);
        proxyWriter.Set(node);
        {
            ReflectionProbeBlend blend;
            ReflectionProbeBlend::ForNode(reflectionProbes, node, blend);
            reflectionWriter.Set(blend);
        }
        // Each mode except the additional one needs a single draw; the additional pass is repeated
        // once per light.
        if (lightMode != kShaderLightModeForwardAdd)
        {
            DrawRecord(batcher, current, entry, node, *subShader, plan.subShader, passIndex, record.flags, &arg.lightmaps);
            continue;
        }
        // One draw per additional light, the last one faded; local lights under their scissor.
        const ActiveLight* const* lights = block.GetLights();
        for (int l = 0; l < block.additionalLightCount; ++l)
        {
            const ActiveLight& light = *lights[l];
            // Three additional lights with a last fade of 0.25 are drawn with the factors 1, 1 and
            // 0.25.
            const float fade = l == block.additionalLightCount - 1 ? block.lastAdditionalLightFade : 1.0f;
            // The key is the same for every light of this loop, so without this the second light
            // would join the first one's run and keep its values.
            batcher.InvalidatePass();
            SetupForwardAddLight(*light.light, passContext, light.hasCookie ? &light.cookieTexture : nullptr, arg.defaultSpot,
                                 arg.defaultPoint, fade);
            // Remembered beyond this loop, so that the next base pass compares against the shadow
            // that is really set.
            receivedShadow = FindReceivedShadow(shadows, node, &light);
            SetupLightShadowReceiving(receivedShadow, passContext);
            // A directional light reaches the whole view and is drawn without a scissor.
            const bool local = light.light->m_Type != kLightDirectional;
            if (local)
                SetLightScissorRect(light.screenRects, false, arg.pixelRect, 0, device);
            DrawRecord(batcher, current, entry, node, *subShader, plan.subShader, passIndex, record.flags, nullptr);
            // Drawn at once, while this light's values and scissor still apply; left for later,
            // the node would be drawn under the next light's state or with no scissor.
            batcher.Flush();
            if (local)
                device.DisableScissor();
        }
        // The context still holds the last additional light, so the next record must not continue
        // this run.
        batcher.InvalidatePass();
    }
    batcher.Flush();
    // Callback nodes behind the last record belong to the last job alone. An earlier job leaves
    // them to the job after it, whose cursor starts there; drawing them here as well would repeat
    // them.
    if (drawCallbacks && scratch.lastJob)
    {
        // queueUpper is exclusive, hence the -1: an opaque loop stops just below
        // kFirstTransparentRenderQueue and leaves the remaining queues to the transparent loop.
        if (DrawCallbackNodesUpTo(arg.drawContext, callbacks, scratch.queueUpper - 1, passContext) > 0)
            batcher.InvalidatePass();
    }
}
// What planning the entries reads of the loop.
struct EntryPlanInputs
{
    const RendererSnapshot* nodes;
    // This and the probe context are references, so the inputs serve the planning only and are not
    // handed to the jobs.
    const SharedRendererScene& scene;
    const LightProbeContext& probeContext;
    int lightProbeMode;
    int pixelLightCount;
    bool vertexLit;
    bool softVegetation;
    // False when the offset table is too short for the visible nodes; entries then get light
    // blocks built without a light list.
    bool haveLightLists;
};

// The planning's result, moved into the jobs' argument.
struct ForwardPlan
{
    // The arrays use the same memory label as those of ForwardLoopArg, which take them over by
    // move.
    ForwardPlan() : plans(MemoryLabel::TempJobAlloc), lightBlocks(MemoryLabel::TempJobAlloc), passes(MemoryLabel::TempJobAlloc) {}

    dynamic_array<EntryPlan> plans;
    dynamic_array<uint8_t> lightBlocks;
    dynamic_array<ForwardPassRecord> passes;
    // A grab pass reads what the passes before it drew: such a loop runs as one job.
    bool needsGrabState = false;
};

// The entry's lights as a block of the plan's buffer; answers the block's offset.
size_t BuildEntryLights(const EntryPlanInputs& in, int32_t nodeIndex, uint8_t entryFlags, dynamic_array<uint8_t>& lightBlocks)
{
    const RendererSnapshot& node = in.nodes[nodeIndex];
    ForwardLightsSettings lightSettings;
    lightSettings.flags = entryFlags;
    lightSettings.pixelLightCount = in.pixelLightCount;
    lightSettings.probeContext = &in.probeContext;
    // A copy, since the node's snapshot is read-only here. It is declared outside the branch
    // because lightSettings keeps a pointer to it until the block is built.
    LightProbeInterpolation interpolation = node.lightProbeInterpolation;
    // Only a renderer that blends probes and has no probe anchor index needs the search; without
    // it, lightSettings gets no interpolation from here.
    if ((entryFlags & kForwardLightsUseLightProbes) != 0 && node.probeAnchorIndices[0] < 0 && node.renderer != nullptr &&
        (node.lightProbeUsage & kLightProbeUsageMask) == kLightProbeUsageBlendProbes)
    {
        // The walk starts where this renderer's last one ended.
        interpolation.tetrahedronIndex = node.renderer->GetLastLightProbeTetIndex();
        FindLightProbeTetrahedron(in.probeContext, node.probeBounds.m_Center, interpolation);
        // Stored in the renderer as the starting point for its next search. This writes to shared
        // state, which works because the planning runs on the calling thread and not in the jobs.
        node.renderer->SetLastLightProbeTetIndex(interpolation.tetrahedronIndex);
        lightSettings.probeInterpolation = &interpolation;
    }
    const ForwardLightEntry* lightList = nullptr;
    int lightCount = 0;
    bool dropOffScreen = false;
    if (in.haveLightLists)
    {
        const SharedRendererScene& scene = in.scene;
        // The table has one offset more than there are nodes, so a node's list ends where the next
        // one begins. The flag bit shares the word and must be masked off: a start of 4 with the
        // bit set and an end of 7 give entries 4, 5 and 6, with dropOffScreen true.
        const uint32_t start = scene.lightOffsets[nodeIndex];
        const uint32_t end = scene.lightOffsets[nodeIndex + 1] & kForwardLightsOffsetMask;
        const uint32_t first = start & kForwardLightsOffsetMask;
        dropOffScreen = (start & kForwardLightsOffScreenBit) != 0;
        // An empty range, or one that runs past the entries, leaves the list null with count 0;
        // the block is still built, so each planned entry has one.
        if (end > first && end <= scene.lightEntries.size())
        {
            lightList = scene.lightEntries.data() + first;
            lightCount = static_cast<int>(end - first);
        }
    }
    return BuildForwardLightsBlock(lightBlocks, lightList, lightCount, in.scene.visibleLights, node, dropOffScreen, lightSettings);
}

// The sub-shader's passes that qualify for the entry, in pass order, as records of the plan.
void AddQualifyingPasses(const EntryPlanInputs& in, const ShadeForm::SubShader& subShader, size_t entryIndex, uint8_t entryFlags,
                         bool hasAdditional, ForwardPlan& out)
{
    const bool vertexLitShader = (entryFlags & kForwardLightsVertexLitShader) != 0;
    const bool lightmapped = (entryFlags & kForwardLightsLightmapped) != 0;
    int counted = 0;
    // Marks where this entry's records begin, since the list already holds those of earlier
    // entries.
    const size_t firstPass = out.passes.size();
    for (int p = 0; p < subShader.GetPassCount(); ++p)
    {
        const ShadeForm::Pass* pass = subShader.GetPass(p);
        // Tested before the pass is filtered, so a grab pass that does not qualify also limits the
        // loop to one job.
        out.needsGrabState = out.needsGrabState || pass->m_Kind == ShadeForm::kPassGrab;
        const ShaderPassLightMode mode = ParseLightMode(pass->m_Tags);
        if (!PassQualifies(mode.lightMode, static_cast<uint32_t>(pass->m_LightModeFlags), vertexLitShader, lightmapped, hasAdditional,
                           in.softVegetation))
            continue;
        ++counted;
        // The index must fit below kForwardPassLightModeShift, or it would spill into the light
        // mode. ForwardLoopJob takes the two apart again with the masks.
        uint32_t word = static_cast<uint32_t>(p) | (static_cast<uint32_t>(mode.lightMode) << kForwardPassLightModeShift);
        // The first qualifying pass gets the flag, whatever its index: if pass 0 is filtered out
        // and pass 1 qualifies, pass 1 carries it.
        if (out.passes.size() == firstPass)
            word |= kForwardPassFirst;
        // DrawRecord reads this flag to turn instancing off for the node.
        if ((entryFlags & (kForwardLightsLightmapped | kForwardLightsUseLightProbes)) != 0)
            word |= kForwardPassLightmappedOrProbes;
        out.passes.push_back(ForwardPassRecord{static_cast<int32_t>(entryIndex), word});
    }
    // Whether an entry has several passes is known only after the loop, so the flag is added to
    // its records in a second walk. This has to happen before sorting, while they still lie side
    // by side.
    if (counted > 1)
    {
        for (size_t k = firstPass; k < out.passes.size(); ++k)
            out.passes[k].flags |= kForwardPassMultiPass;
    }
}

// One entry: the sub-shader, the light block and the passes that qualify.
void PlanEntry(const EntryPlanInputs& in, const RenderObjectEntry& entry, size_t entryIndex, ForwardPlan& out)
{
    const RendererSnapshot& node = in.nodes[entry.nodeIndex];
    // A node without a draw callback gets no records; its plan keeps the defaults.
    if (node.singleDrawCallback == nullptr)
        return;
    // Both kNoLightmapIndex and the value just below it count as not lightmapped.
    const bool lightmapped = node.lightmapIndex < kNoLightmapIndex - 1;
    uint8_t entryFlags = lightmapped ? kForwardLightsLightmapped : 0;
    if (RendererUsesLightProbes(node, in.lightProbeMode, 0))
        entryFlags |= kForwardLightsUseLightProbes;
    // A replacement entry names its sub-shader.
    const int subShaderIndex = entry.subShader >= 0 ? entry.subShader : ChooseSubShader(entry.shader, in.vertexLit, entryFlags);
    const ShadeForm::SubShader* subShader = FindSubShader(entry.shader, subShaderIndex);
    EntryPlan& plan = out.plans[entryIndex];
    plan.subShader = subShaderIndex;
    // Without a usable sub-shader there is nothing to draw, and no light block is built.
    if (subShader == nullptr)
        return;
    // These flags tell the block builder which kinds of light the shader can draw, so they have to
    // be complete before BuildEntryLights. They do not apply to a vertex-lit shader.
    if ((entryFlags & kForwardLightsVertexLitShader) == 0)
    {
        if (!subShader->m_HasForwardAddPass)
            entryFlags |= kForwardLightsNoAdditionalPass;
        if (subShader->m_OnlyDirectionalBasePass)
            entryFlags |= kForwardLightsOnlyMainLight;
    }
    // Built before the passes are chosen, because the number of additional lights decides whether
    // an additional pass qualifies.
    plan.lightBlock = BuildEntryLights(in, entry.nodeIndex, entryFlags, out.lightBlocks);
    const bool hasAdditional = GetForwardLightsBlock(out.lightBlocks, plan.lightBlock).additionalLightCount > 0;
    AddQualifyingPasses(in, *subShader, entryIndex, entryFlags, hasAdditional, out);
}

void PlanEntries(const EntryPlanInputs& in, const dynamic_array<RenderObjectEntry>& entries, ForwardPlan& out)
{
    // One plan per entry, skipped ones included, so that an entry's index is also its plan's
    // index.
    out.plans.resize_initialized(entries.size());
    // Estimates that save regrowth, not limits: an entry with several passes or many lights makes
    // the arrays grow.
    out.lightBlocks.reserve(entries.size() * (sizeof(ForwardLightsBlock) + kForwardLightsReservedPerEntry * sizeof(void*)));
    out.passes.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        PlanEntry(in, entries[i], i, out);
}

void SortPasses(const Camera& camera, const RendererSnapshot* nodes, const dynamic_array<RenderObjectEntry>& entries, bool opaque,
                dynamic_array<ForwardPassRecord>& passes)
{
    RenderSortContext sortContext;
    sortContext.nodes = nodes;
    sortContext.entries = entries.data();
    // Front-to-back order helps the depth test reject covered pixels early, so whether the
    // hardware already removes hidden surfaces is part of the choice.
    sortContext.frontToBack = OpaqueSortIsFrontToBack(camera.GetOpaqueSortMode(), GetGraphicsCaps().hasHiddenSurfaceRemoval);
    const int budget = static_cast<int>(passes.size());
    if (opaque)
        IntroSort(passes.begin(), passes.end(), budget, ForwardOpaqueLess{sortContext});
    else
        IntroSort(passes.begin(), passes.end(), budget, ForwardTransparentLess{sortContext});
}

// The lightmaps' decode values, the view and the camera's clear, on this thread before the jobs.
void PrepareDeviceState(RenderLoopContext& context, LightmapSettings* lightmapSettings, bool clearCamera, GfxDevice& device)
{
    ShaderPassContext& sharedContext = context.passContext;
    if (lightmapSettings != nullptr)
        SetLightmapDecodeValues(lightmapSettings->GetLightmapDecodeValues(), LightmapSettings::GetRealtimeLightmapDecodeValues(),
                                sharedContext);
    // Set before the clear and the jobs, which both start from this view.
    device.SetViewMatrix(context.worldToCamera);
    if (clearCamera)
    {
        // The clear works on a copy, so whatever it changes in the pass context does not reach the
        // jobs, which copy the shared one later.
        ShaderPassContext clearContext;
        ShaderPassContext::CopyFrom(clearContext, sharedContext);
        context.camera->ClearCamera(clearContext, false);
    }
}

ForwardLoopArg* MakeLoopArg(RenderLoopContext& context, dynamic_array<RenderObjectEntry>& entries, const ForwardLoopOptions& options,
                            ForwardPlan& plan, const LightProbeContext& probeContext, LightmapSettings* lightmapSettings)
{
    const RenderNodeQueue& queue = *context.visibleNodes;
    ForwardLoopArg* arg = TAVIX_NEW(ForwardLoopArg, MemoryLabel::TempJobAlloc);
    // Balanced by the Release in the argument's destructor; it keeps the context alive while jobs
    // may still use it.
    context.Retain();
    arg->context = &context;
    // Only the address is kept, so the caller's array must not grow or be freed before the last
    // job has run.
    arg->entries = entries.data();
    // Dynamic batching shares one geometry buffer: not after a deferred loop, nor with render jobs.
    const bool dynamicBatching =
        IsRenderLoopDynamicBatchingEnabled() && !options.afterDeferred && context.passContext.jobifiedRendering == 0;
    arg->drawContext = RenderNodeDrawContext{queue.GetNodes(), queue.GetNodeCount(), dynamicBatching};
    // The plan's arrays are handed over here; later steps have to read them from the argument.
    arg->plans = std::move(plan.plans);
    arg->lightBlocks = std::move(plan.lightBlocks);
    arg->passes = std::move(plan.passes);
    arg->ambientSH = probeContext.ambientSH;
    arg->pixelRect = context.camera->GetPixelRect();
    arg->skipCallbackNodes = context.skipCallbackNodes;
    arg->TakeLightmaps(lightmapSettings);
    FindDefaultLightTextures(arg->spotCookie, arg->attenuation, arg->defaultSpot, arg->defaultPoint);
    return arg;
}

// Every grab the passes will meet is prepared here, on this thread, before the job runs.
void PrepareGrabPasses(ForwardLoopArg& arg, const dynamic_array<RenderObjectEntry>& entries, Camera& camera,
                       ShaderPassContext& sharedContext)
{
    // Owned by the argument and freed with it. The job passes the map to its batcher, so it has to
    // be complete before RunLoopJobs starts.
    arg.grabPasses = TAVIX_NEW(GrabPassMap, MemoryLabel::TempJobAlloc, MemoryLabel::TempJobAlloc);
    for (const ForwardPassRecord& record : arg.passes)
    {
        const RenderObjectEntry& entry = entries[static_cast<size_t>(record.entryIndex)];
        const ShadeForm::SubShader* subShader = FindSubShader(entry.shader, arg.plans[static_cast<size_t>(record.entryIndex)].subShader);
        const ShadeForm::Pass* pass = subShader != nullptr ? subShader->GetPass(static_cast<int>(record.flags & kForwardPassIndexMask)) : nullptr;
        // Records of ordinary passes are passed over; a record counts only when its pass is a
        // grab.
        if (pass != nullptr && pass->m_Kind == ShadeForm::kPassGrab)
            PrepareGrabPass(*arg.grabPasses, *pass, &camera, sharedContext);
    }
}

// Answers the node count when the queue has no callback node, and RunLoopJobs compares against
// that count to see whether a search is worth a job.
int32_t FirstCallbackNode(const RenderNodeQueue& queue)
{
    const RendererSnapshot* nodes = queue.GetNodes();
    for (int32_t n = 0; n < queue.GetNodeCount(); ++n)
    {
        if (nodes[n].nodeKind == kRenderNodeKindCallback)
            return n;
    }
    return queue.GetNodeCount();
}

// The passes split over the jobs, each with a scratch of its own, as one asynchronous device command.
void RunLoopJobs(RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& entries, const ForwardLoopOptions& options,
                 ForwardLoopArg& arg, bool singleJob, GfxDevice& device)
{
    const RenderNodeQueue& queue = *context.visibleNodes;
    ShaderPassContext& sharedContext = context.passContext;
    // Several jobs are used only with jobified rendering and no grab pass; the lower bound of 1
    // covers a system that reports no workers.
    const int jobCount = singleJob || sharedContext.jobifiedRendering == 0 ? 1 : std::max(1, GetJobWorkerCount());
    RenderLoopJobRange ranges[kMaxRenderLoopJobs];
    const int jobs = SplitRenderLoopJobs(static_cast<int>(arg.passes.size()), jobCount, ranges);
    const int32_t callbackFirst = FirstCallbackNode(queue);
    // Queues from startQueue up to, but not including, endQueue belong to this loop. The callback
    // search begins at startQueue - 1, which is -1 for an opaque loop, so even an entry of queue 0
    // counts as a rise and draws the callback nodes due before it.
    const int32_t startQueue = options.opaque ? 0 : kFirstTransparentRenderQueue;
    const int32_t endQueue = options.opaque ? kFirstTransparentRenderQueue : kLastRenderQueue;

    GfxDeviceAsyncCommandArg* scratches[kMaxRenderLoopJobs] = {};
    for (int j = 0; j < jobs; ++j)
    {
        auto* scratch = TAVIX_NEW(ForwardShaderRenderLoopScratch, MemoryLabel::TempJobAlloc);
        // Copied after PrepareDeviceState and the grab preparation, so each job starts with what
        // they put into the shared context.
        ShaderPassContext::CopyFrom(scratch->passContext, sharedContext);
        // One reference per scratch, separate from the one the argument holds.
        context.Retain();
        scratch->held = &context;
        scratch->start = ranges[j].start;
        scratch->end = ranges[j].end;
        scratch->nodeCount = queue.GetNodeCount();
        scratch->queueLower = startQueue;
        scratch->queueUpper = endQueue;
        scratch->lastJob = j == jobs - 1;
        scratches[j] = scratch;
    }
    // Where each job starts in the callback nodes: a job of its own the command waits for when
    // several jobs share callback nodes, else found here at once.
    CallbackStartsJob startsJob{arg.drawContext, callbackFirst, startQueue - 1, arg.passes.data(), entries.data(),
                                ranges, jobs, scratches};
    JobTicket startsTicket;
    // With a single job, no passes or no callback nodes the search is done on this thread, and the
    // ticket stays empty.
    if (jobs > 1 && !arg.passes.empty() && callbackFirst < queue.GetNodeCount())
        ScheduleJob(startsTicket, &FindCallbackStartsJob, &startsJob);
    else
        FindCallbackStartsJob(&startsJob);
    // The ticket makes the loop jobs wait for their cursors.
    device.ExecuteAsyncCommands(jobs, &ForwardLoopJob, scratches, &arg, startsTicket);
    // startsJob, ranges and scratches live on this stack, so the search must be over before they
    // go out of scope.
    WaitForJobs(startsTicket);
    // Drops the references this function has held since it created the scratches.
    for (int j = 0; j < jobs; ++j)
        scratches[j]->Release();
}
} // namespace

// Runs the stages in a fixed order: planning needs finished light lists, sorting needs the
// records, and the jobs need the device state and the grabs. The jobs run as an asynchronous
// command, so the entries have to stay unchanged after this call returns, until the last job is
// done.
void RunForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectEntry>& entries,
                                const ForwardLoopOptions& options)
{
    GfxDevice& device = GetGfxDevice();
    SharedRendererScene& scene = *context.scene;
    const RenderNodeQueue& queue = *context.visibleNodes;
    const QualitySetting& quality = GetCurrentQualityLevel();

    // Probes light a renderer only when the scene has probe cells to interpolate; without them a
    // renderer that asks for probes takes the ambient.
    LightmapSettings* lightmapSettings = GetLightmapSettings();
    const int lightProbeMode = lightmapSettings != nullptr && lightmapSettings->HasLightProbeTetrahedra() ? 1 : 0;
    LightProbeContext probeContext;
    GetLightProbeContext(probeContext);
    // The planning below reads the scene's light offsets, light entries and visible lights, so the
    // jobs that fill them must have ended.
    scene.WaitForLightJobs();

    // 1. Per entry: the sub-shader, the light block and the passes that qualify.
    const EntryPlanInputs inputs{queue.GetNodes(),
                                 scene,
                                 probeContext,
                                 lightProbeMode,
                                 options.vertexLit ? 0 : quality.pixelLightCount,
                                 options.vertexLit,
                                 quality.softVegetation,
                                 scene.lightOffsets.size() > static_cast<size_t>(queue.GetNodeCount())};
    ForwardPlan plan;
    PlanEntries(inputs, entries, plan);
    // 2. The pass list in drawing order.
    SortPasses(*context.camera, queue.GetNodes(), entries, options.opaque, plan.passes);
    // 3. The device state the jobs start from, then the passes as one asynchronous device command.
    // Shadows and command buffers join when they exist.
    PrepareDeviceState(context, lightmapSettings, options.clearCamera, device);
    // Taken from the plan before MakeLoopArg empties it.
    const bool needsGrabState = plan.needsGrabState;
    ForwardLoopArg* arg = MakeLoopArg(context, entries, options, plan, probeContext, lightmapSettings);
    if (needsGrabState)
        PrepareGrabPasses(*arg, entries, *context.camera, context.passContext);
    // A grab pass depends on everything drawn before it, so such a loop is not split.
    RunLoopJobs(context, entries, options, *arg, needsGrabState, device);
    // Handed to the device instead of being deleted here, because jobs may still be reading it.
    device.ReleaseAsyncCommandArg(arg);
    // Callback nodes and passes may have changed the view, so it is set again for whatever draws
    // next.
    device.SetViewMatrix(context.worldToCamera);
}
