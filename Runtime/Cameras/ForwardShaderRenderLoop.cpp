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
#include "Runtime/GI/RenderSettings.h"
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
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kVertexLitPath = 0;

struct EntryPlan
{
    int32_t subShader = -1;
    size_t lightBlock = 0;
};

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
    entryFlags |= kForwardLightsVertexLitShader;
    return form->m_PathSubShaders[kVertexLitPath];
}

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
        lightmaps.lightmaps = lightmapPairs.data();
        lightmaps.lightmapCount = lightmapPairs.size();
        lightmaps.dynamicLightmaps = dynamicLightmaps.data();
        lightmaps.dynamicLightmapCount = dynamicLightmaps.size();
    }

    RenderLoopContext* context = nullptr;
    const RenderObjectEntry* entries = nullptr;
    RenderNodeDrawContext drawContext{nullptr, 0, false};
    dynamic_array<EntryPlan> plans;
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
    const SharedMaterialData* data = nullptr;
    const Shader* shader = nullptr;
    int32_t subShader = -1;
    int32_t passIndex = -1;
    uint16_t lightmapIndex = 0;
    uint16_t dynamicLightmapIndex = 0;
    int8_t lodSign = 0;
    bool oddNegativeScale = false;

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
    key.lodSign = static_cast<int8_t>(node.lodFade < 0.0f ? -1 : node.lodFade > 0.0f ? 1 : 0);
    key.oddNegativeScale = (node.transformType & kTransformOddNegativeScale) != 0;
    // Lightmapped and probe-lit nodes carry per-node values no instance array holds.
    uint32_t batchFlags = node.batchFlags;
    if ((recordFlags & kForwardPassLightmappedOrProbes) != 0)
        batchFlags &= ~static_cast<uint32_t>(kRenderNodeCanInstance);
    if (!batcher.HasAppliedPass() || !(key == current) || !batcher.CanJoinBatch(node, batchFlags))
    {
        batcher.Flush();
        RenderNodeBatcher::SetPassLODFadeKeyword(batcher.GetPassContext(), key.lodSign);
        if (lightmaps != nullptr)
            SetupLightmaps(*lightmaps, node.lightmapIndex, node.dynamicLightmapIndex, batcher.GetPassContext());
        if (batcher.ApplyPass(data, entry.shader, subShader.GetPass(passIndex), passIndex, batchFlags,
                              (recordFlags & kForwardPassMultiPass) != 0) == nullptr)
        {
            current = RunKey{};
            return;
        }
        current = key;
    }
    batcher.SetLODFade(node.lodFade);
    batcher.Add(RenderNodeEntry{entry.nodeIndex, entry.subset});
}

// The shadow map a node receives from a light: none when the node does not receive shadows.
const CachedShadowMap* FindReceivedShadow(const ShadowMapCache& shadows, const RendererSnapshot& node, const ActiveLight* light)
{
    if (light == nullptr || light->light == nullptr || (node.flags & kRendererReceiveShadows) == 0)
        return nullptr;
    return shadows.Find(light->light->m_OwnerInstanceID);
}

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
    ShaderPassContext& passContext = scratch.passContext;
    const RendererSnapshot* nodes = arg.drawContext.nodes;

    RenderNodeBatcher batcher(device, passContext, arg.drawContext, arg.drawContext.dynamicBatching, true);
    batcher.SetGrabTextures(arg.grabPasses);
    LightmapSTWriter lightmapWriter(batcher);
    LightProbeSHWriter shWriter(batcher);
    ReflectionProbeWriter reflectionWriter(batcher);
    const ReflectionProbeSceneData& reflectionProbes = arg.context->scene->reflectionProbes;
    LightProbeProxyWriter proxyWriter(batcher, arg.context->scene->proxyVolumes);
    CallbackNodeCursor callbacks{scratch.firstCallbackNode, scratch.callbackNodeEnd, scratch.queueLowerAgain};
    const bool drawCallbacks = !arg.skipCallbackNodes;

    // The base lights are set up again only when they change from the previous draw.
    const ForwardLightsBlock* baseLightsSet = nullptr;
    const ShadowMapCache& shadows = arg.context->camera->GetShadowMapCache();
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
        if (drawCallbacks && entry.queue > callbacks.lastQueue)
        {
            batcher.Flush();
            if (DrawCallbackNodesUpTo(arg.drawContext, callbacks, entry.queue, passContext) > 0)
            {
                batcher.InvalidatePass();
                baseLightsSet = nullptr;
            }
        }
        const int passIndex = static_cast<int>(record.flags & kForwardPassIndexMask);
        const int lightMode = static_cast<int>((record.flags & kForwardPassLightModeMask) >> kForwardPassLightModeShift);
        const ForwardLightsBlock& block = GetForwardLightsBlock(arg.lightBlocks, plan.lightBlock);
        switch (lightMode)
        {
        case kShaderLightModeForwardBase:
            if (ForwardLightSetDiffers(baseLightsSet, &block))
            {
                batcher.InvalidatePass();
                SetupForwardBaseLights(block, passContext, arg.defaultSpot, arg.defaultPoint);
            }
            baseLightsSet = &block;
            if (const CachedShadowMap* shadow = FindReceivedShadow(shadows, node, block.mainLight); shadow != receivedShadow)
            {
                batcher.InvalidatePass();
                SetupLightShadowReceiving(shadow, passContext);
                receivedShadow = shadow;
            }
            break;
        case kShaderLightModeVertex:
        case kShaderLightModeVertexLM:
            batcher.InvalidatePass();
            SetupVertexLitLights(block.vertexLightCount, block.GetVertexLights(), passContext);
            baseLightsSet = nullptr;
            break;
        case kShaderLightModeForwardAdd:
            baseLightsSet = nullptr;
            break;
        default:
            break;
        }
        shWriter.Set(lightMode == kShaderLightModeForwardBase ? block.sh : arg.ambientSH);
        lightmapWriter.Set(node);
        proxyWriter.Set(node);
        {
            ReflectionProbeBlend blend;
            ReflectionProbeBlend::ForNode(reflectionProbes, node, blend);
            reflectionWriter.Set(blend);
        }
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
            const float fade = l == block.additionalLightCount - 1 ? block.lastAdditionalLightFade : 1.0f;
            batcher.InvalidatePass();
            SetupForwardAddLight(*light.light, passContext, light.hasCookie ? &light.cookieTexture : nullptr, arg.defaultSpot,
                                 arg.defaultPoint, fade);
            receivedShadow = FindReceivedShadow(shadows, node, &light);
            SetupLightShadowReceiving(receivedShadow, passContext);
            const bool local = light.light->m_Type != kLightDirectional;
            if (local)
                SetLightScissorRect(light.screenRects, false, arg.pixelRect, 0, device);
            DrawRecord(batcher, current, entry, node, *subShader, plan.subShader, passIndex, record.flags, nullptr);
            batcher.Flush();
            if (local)
                device.DisableScissor();
        }
        batcher.InvalidatePass();
    }
    batcher.Flush();
    if (drawCallbacks && scratch.lastJob)
    {
        if (DrawCallbackNodesUpTo(arg.drawContext, callbacks, scratch.queueUpper - 1, passContext) > 0)
            batcher.InvalidatePass();
    }
}
} // namespace

void RunForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectEntry>& entries,
                                const ForwardLoopOptions& options)
{
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    SharedRendererScene& scene = *context.scene;
    const RenderNodeQueue& queue = *context.visibleNodes;
    const RendererSnapshot* nodes = queue.GetNodes();
    const QualitySetting& quality = GetCurrentQualityLevel();
    const int pixelLightCount = options.vertexLit ? 0 : quality.pixelLightCount;
    const bool softVegetation = quality.softVegetation;

    // Probes light a renderer only when the scene has probe cells to interpolate; without them a
    // renderer that asks for probes takes the ambient.
    LightmapSettings* lightmapSettings = GetLightmapSettings();
    const int lightProbeMode = lightmapSettings != nullptr && lightmapSettings->HasLightProbeTetrahedra() ? 1 : 0;
    LightProbeContext probeContext;
    GetLightProbeContext(probeContext);
    scene.WaitForLightJobs();

    // 1. Per entry: the sub-shader, the light block and the passes that qualify.
    dynamic_array<EntryPlan> plans(MemoryLabel::TempJobAlloc);
    plans.resize_initialized(entries.size());
    dynamic_array<uint8_t> lightBlocks(MemoryLabel::TempJobAlloc);
    lightBlocks.reserve(entries.size() * (sizeof(ForwardLightsBlock) + kForwardLightsReservedPerEntry * sizeof(void*)));
    dynamic_array<ForwardPassRecord> passes(MemoryLabel::TempJobAlloc);
    passes.reserve(entries.size());
    const bool haveLightLists = scene.lightOffsets.size() > static_cast<size_t>(queue.GetNodeCount());
    // A grab pass reads what the passes before it drew: such a loop runs as one job.
    bool needsGrabState = false;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        RenderObjectEntry& entry = entries[i];
        const RendererSnapshot& node = nodes[entry.nodeIndex];
        if (node.singleDrawCallback == nullptr)
            continue;
        const bool lightmapped = node.lightmapIndex < kNoLightmapIndex - 1;
        uint8_t entryFlags = lightmapped ? kForwardLightsLightmapped : 0;
        if (RendererUsesLightProbes(node, lightProbeMode, 0))
            entryFlags |= kForwardLightsUseLightProbes;
        // A replacement entry names its sub-shader.
        const int subShaderIndex = entry.subShader >= 0 ? entry.subShader : ChooseSubShader(entry.shader, options.vertexLit, entryFlags);
        const ShadeForm::SubShader* subShader = FindSubShader(entry.shader, subShaderIndex);
        plans[i].subShader = subShaderIndex;
        if (subShader == nullptr)
            continue;
        if ((entryFlags & kForwardLightsVertexLitShader) == 0)
        {
            if (!subShader->m_HasForwardAddPass)
                entryFlags |= kForwardLightsNoAdditionalPass;
            if (subShader->m_OnlyDirectionalBasePass)
                entryFlags |= kForwardLightsOnlyMainLight;
        }

        ForwardLightsSettings lightSettings;
        lightSettings.flags = entryFlags;
        lightSettings.pixelLightCount = pixelLightCount;
        lightSettings.probeContext = &probeContext;
        LightProbeInterpolation interpolation = node.lightProbeInterpolation;
        if ((entryFlags & kForwardLightsUseLightProbes) != 0 && node.probeAnchorIndices[0] < 0 && node.renderer != nullptr &&
            (node.lightProbeUsage & kLightProbeUsageMask) == kLightProbeUsageBlendProbes)
        {
            // The walk starts where this renderer's last one ended.
            interpolation.tetrahedronIndex = node.renderer->GetLastLightProbeTetIndex();
            FindLightProbeTetrahedron(probeContext, node.probeBounds.m_Center, interpolation);
            node.renderer->SetLastLightProbeTetIndex(interpolation.tetrahedronIndex);
            lightSettings.probeInterpolation = &interpolation;
        }
        const ForwardLightEntry* lightList = nullptr;
        int lightCount = 0;
        bool dropOffScreen = false;
        if (haveLightLists)
        {
            const uint32_t start = scene.lightOffsets[entry.nodeIndex];
            const uint32_t end = scene.lightOffsets[entry.nodeIndex + 1] & kForwardLightsOffsetMask;
            const uint32_t first = start & kForwardLightsOffsetMask;
            dropOffScreen = (start & kForwardLightsOffScreenBit) != 0;
            if (end > first && end <= scene.lightEntries.size())
            {
                lightList = scene.lightEntries.data() + first;
                lightCount = static_cast<int>(end - first);
            }
        }
        plans[i].lightBlock = BuildForwardLightsBlock(lightBlocks, lightList, lightCount, scene.visibleLights, node,
                                                      dropOffScreen, lightSettings);
        const bool hasAdditional = GetForwardLightsBlock(lightBlocks, plans[i].lightBlock).additionalLightCount > 0;

        const bool vertexLitShader = (entryFlags & kForwardLightsVertexLitShader) != 0;
        int counted = 0;
        const size_t firstPass = passes.size();
        for (int p = 0; p < subShader->GetPassCount(); ++p)
        {
            const ShadeForm::Pass* pass = subShader->GetPass(p);
            needsGrabState = needsGrabState || pass->m_Kind == ShadeForm::kPassGrab;
            const ShaderPassLightMode mode = ParseLightMode(pass->m_Tags);
            if (!PassQualifies(mode.lightMode, static_cast<uint32_t>(pass->m_LightModeFlags), vertexLitShader, lightmapped,
                               hasAdditional, softVegetation))
                continue;
            ++counted;
            uint32_t word = static_cast<uint32_t>(p) | (static_cast<uint32_t>(mode.lightMode) << kForwardPassLightModeShift);
            if (passes.size() == firstPass)
                word |= kForwardPassFirst;
            if ((entryFlags & (kForwardLightsLightmapped | kForwardLightsUseLightProbes)) != 0)
                word |= kForwardPassLightmappedOrProbes;
            passes.push_back(ForwardPassRecord{static_cast<int32_t>(i), word});
        }
        if (counted > 1)
        {
            for (size_t k = firstPass; k < passes.size(); ++k)
                passes[k].flags |= kForwardPassMultiPass;
        }
    }

    // 2. The pass list in drawing order.
    RenderSortContext sortContext;
    sortContext.nodes = nodes;
    sortContext.entries = entries.data();
    sortContext.frontToBack = OpaqueSortIsFrontToBack(camera.GetOpaqueSortMode(), GetGraphicsCaps().hasHiddenSurfaceRemoval);
    const int budget = static_cast<int>(passes.size());
    if (options.opaque)
        IntroSort(passes.begin(), passes.end(), budget, ForwardOpaqueLess{sortContext});
    else
        IntroSort(passes.begin(), passes.end(), budget, ForwardTransparentLess{sortContext});

    // 3. The lightmaps' decode values, the camera's clear on this thread, then the passes as one
    // asynchronous device command. Shadows and command buffers join when they exist.
    ShaderPassContext& sharedContext = context.passContext;
    if (lightmapSettings != nullptr)
        SetLightmapDecodeValues(lightmapSettings->GetLightmapDecodeValues(), LightmapSettings::GetRealtimeLightmapDecodeValues(),
                                sharedContext);
    device.SetViewMatrix(context.worldToCamera);
    if (options.clearCamera)
    {
        ShaderPassContext clearContext;
        ShaderPassContext::CopyFrom(clearContext, sharedContext);
        camera.ClearCamera(clearContext, false);
    }

    ForwardLoopArg* arg = TAVIX_NEW(ForwardLoopArg, MemoryLabel::TempJobAlloc);
    context.Retain();
    arg->context = &context;
    arg->entries = entries.data();
    // Dynamic batching shares one geometry buffer: not after a deferred loop, nor with render jobs.
    const bool dynamicBatching =
        IsRenderLoopDynamicBatchingEnabled() && !options.afterDeferred && sharedContext.jobifiedRendering == 0;
    arg->drawContext = RenderNodeDrawContext{nodes, queue.GetNodeCount(), dynamicBatching};
    arg->plans = std::move(plans);
    arg->lightBlocks = std::move(lightBlocks);
    arg->passes = std::move(passes);
    arg->ambientSH = probeContext.ambientSH;
    arg->pixelRect = camera.GetPixelRect();
    arg->skipCallbackNodes = context.skipCallbackNodes;
    arg->TakeLightmaps(lightmapSettings);
    if (const RenderSettings* settings = GetRenderSettings())
    {
        if (Texture2D* cookie = settings->GetSpotCookie())
        {
            FillTextureBindingInfo(arg->spotCookie, cookie, false);
            arg->defaultSpot = &arg->spotCookie;
        }
    }
    if (Texture2D* attenuation = GetBuiltinAttenuationTexture())
    {
        FillTextureBindingInfo(arg->attenuation, attenuation, false);
        arg->defaultPoint = &arg->attenuation;
    }

    // Every grab the passes will meet is prepared here, on this thread, before the job runs.
    if (needsGrabState)
    {
        arg->grabPasses = TAVIX_NEW(GrabPassMap, MemoryLabel::TempJobAlloc, MemoryLabel::TempJobAlloc);
        for (const ForwardPassRecord& record : arg->passes)
        {
            const RenderObjectEntry& entry = entries[static_cast<size_t>(record.entryIndex)];
            const ShadeForm::SubShader* subShader = FindSubShader(entry.shader, arg->plans[static_cast<size_t>(record.entryIndex)].subShader);
            const ShadeForm::Pass* pass = subShader != nullptr ? subShader->GetPass(static_cast<int>(record.flags & kForwardPassIndexMask)) : nullptr;
            if (pass != nullptr && pass->m_Kind == ShadeForm::kPassGrab)
                PrepareGrabPass(*arg->grabPasses, *pass, &camera, sharedContext);
        }
    }
    const int jobCount = needsGrabState || sharedContext.jobifiedRendering == 0 ? 1 : std::max(1, GetJobWorkerCount());
    RenderLoopJobRange ranges[kMaxRenderLoopJobs];
    const int jobs = SplitRenderLoopJobs(static_cast<int>(arg->passes.size()), jobCount, ranges);
    int32_t callbackFirst = queue.GetNodeCount();
    for (int32_t n = 0; n < queue.GetNodeCount(); ++n)
    {
        if (nodes[n].nodeKind == kRenderNodeKindCallback)
        {
            callbackFirst = n;
            break;
        }
    }
    const int32_t startQueue = options.opaque ? 0 : kFirstTransparentRenderQueue;
    const int32_t endQueue = options.opaque ? kFirstTransparentRenderQueue : kLastRenderQueue;

    GfxDeviceAsyncCommandArg* scratches[kMaxRenderLoopJobs] = {};
    for (int j = 0; j < jobs; ++j)
    {
        auto* scratch = TAVIX_NEW(ForwardShaderRenderLoopScratch, MemoryLabel::TempJobAlloc);
        ShaderPassContext::CopyFrom(scratch->passContext, sharedContext);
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
    CallbackStartsJob startsJob{arg->drawContext, callbackFirst, startQueue - 1, arg->passes.data(), entries.data(),
                                ranges, jobs, scratches};
    JobTicket startsTicket;
    if (jobs > 1 && !arg->passes.empty() && callbackFirst < queue.GetNodeCount())
        ScheduleJob(startsTicket, &FindCallbackStartsJob, &startsJob);
    else
        FindCallbackStartsJob(&startsJob);
    device.ExecuteAsyncCommands(jobs, &ForwardLoopJob, scratches, arg, startsTicket);
    WaitForJobs(startsTicket);
    for (int j = 0; j < jobs; ++j)
        scratches[j]->Release();
    device.ReleaseAsyncCommandArg(arg);
    device.SetViewMatrix(context.worldToCamera);
}
