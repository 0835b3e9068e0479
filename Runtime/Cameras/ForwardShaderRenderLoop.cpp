#include "Runtime/Cameras/ForwardShaderRenderLoop.h"

#include <algorithm>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/NodeLightingWriters.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoopSort.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/GI/ForwardLightLists.h"
#include "Runtime/GI/ForwardLights.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Meshes/QualitySettings.h"

namespace
{
constexpr int kVertexLitPath = 0;
constexpr int kOpaqueSortModeNoDistance = 2;
constexpr int kOpaqueSortModeDistance = 1;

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

// The pass applied last. A draw of the same material pass needs no second application while no
// light or SH value changed in between and neither node carries its own property sheet (the node's
// draw applies it, and it would stay for the next node).
struct AppliedPass
{
    const SharedMaterialData* data = nullptr;
    const Shader* shader = nullptr;
    int passIndex = -1;
    uint32_t channels = 0;
    bool nodeSheet = false;

    void Invalidate() { data = nullptr; }
};

void DrawPass(const RenderObjectEntry& entry, const RendererSnapshot& node, const ShadeForm::SubShader& subShader,
              int passIndex, ShaderPassContext& passContext, const RenderNodeDrawContext& drawContext, GfxDevice& device,
              AppliedPass& applied)
{
    SharedMaterialData* data = node.materials[entry.materialSlot].sharedMaterialData;
    device.SetWorldMatrix(node.worldMatrix);
    const bool nodeSheet = node.customProperties != nullptr;
    if (applied.data != data || applied.shader != entry.shader || applied.passIndex != passIndex || applied.nodeSheet ||
        nodeSheet)
    {
        const int32_t* channels =
            SharedMaterialData::ApplyPass(data, passContext, entry.shader, subShader.GetPass(passIndex), passIndex, nullptr, nullptr);
        if (channels == nullptr)
        {
            applied.Invalidate();
            return;
        }
        applied.data = data;
        applied.shader = entry.shader;
        applied.passIndex = passIndex;
        applied.channels = static_cast<uint32_t>(*channels);
    }
    applied.nodeSheet = nodeSheet;
    ShaderPassDrawInfo info;
    info.channels.channelMask = applied.channels;
    node.singleDrawCallback(drawContext, entry.nodeIndex, info, entry.subset);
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

    LightProbeContext probeContext;
    if (const RenderSettings* settings = GetRenderSettings())
        probeContext.ambientSH = settings->GetRenderingAmbientProbe();
    scene.WaitForLightJobs();

    // 1. Per entry: the sub-shader, the light block and the passes that qualify.
    dynamic_array<EntryPlan> plans(MemoryLabel::TempJobAlloc);
    plans.resize_initialized(entries.size());
    dynamic_array<uint8_t> lightBlocks(MemoryLabel::TempJobAlloc);
    lightBlocks.reserve(entries.size() * (sizeof(ForwardLightsBlock) + kForwardLightsReservedPerEntry * sizeof(void*)));
    dynamic_array<ForwardPassRecord> passes(MemoryLabel::TempJobAlloc);
    passes.reserve(entries.size());
    const bool haveLightLists = scene.lightOffsets.size() > static_cast<size_t>(queue.GetNodeCount());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        RenderObjectEntry& entry = entries[i];
        const RendererSnapshot& node = nodes[entry.nodeIndex];
        if (node.singleDrawCallback == nullptr)
            continue;
        const bool lightmapped = node.lightmapIndex < kNoLightmapIndex - 1;
        uint8_t entryFlags = lightmapped ? kForwardLightsLightmapped : 0;
        if (!lightmapped && (node.lightProbeUsage & kLightProbeUsageMask) != 0)
            entryFlags |= kForwardLightsUseLightProbes;
        const int subShaderIndex = ChooseSubShader(entry.shader, options.vertexLit, entryFlags);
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
    const int opaqueSortMode = camera.GetOpaqueSortMode();
    sortContext.frontToBack = opaqueSortMode == kOpaqueSortModeDistance ||
                              (opaqueSortMode != kOpaqueSortModeNoDistance && !GetGraphicsCaps().hasHiddenSurfaceRemoval);
    const int budget = static_cast<int>(passes.size());
    if (options.opaque)
        IntroSort(passes.begin(), passes.end(), budget, ForwardOpaqueLess{sortContext});
    else
        IntroSort(passes.begin(), passes.end(), budget, ForwardTransparentLess{sortContext});

    // 3. Execution. Shadows, lightmap decode values and command buffers join when they exist.
    ShaderPassContext passContext;
    ShaderPassContext::CopyFrom(passContext, *g_SharedPassContext);
    device.SetViewMatrix(context.worldToCamera);
    if (options.clearCamera)
        camera.ClearCamera(passContext, false);

    const RenderNodeDrawContext drawContext{nodes, queue.GetNodeCount(), false};
    const Rectf pixelRect = camera.GetPixelRect();
    // The base lights and the SH are written again only when they change from the previous draw.
    const ForwardLightsBlock* baseLightsSet = nullptr;
    const SphericalHarmonicsL2* shWritten = nullptr;
    AppliedPass applied;
    for (const ForwardPassRecord& record : passes)
    {
        const RenderObjectEntry& entry = entries[record.entryIndex];
        const RendererSnapshot& node = nodes[entry.nodeIndex];
        const EntryPlan& plan = plans[record.entryIndex];
        const ShadeForm::SubShader* subShader = FindSubShader(entry.shader, plan.subShader);
        const int passIndex = static_cast<int>(record.flags & kForwardPassIndexMask);
        const int lightMode = static_cast<int>((record.flags & kForwardPassLightModeMask) >> kForwardPassLightModeShift);
        const ForwardLightsBlock& block = GetForwardLightsBlock(lightBlocks, plan.lightBlock);
        const SphericalHarmonicsL2* sh = lightMode == kShaderLightModeForwardBase ? &block.sh : &probeContext.ambientSH;
        if (sh != shWritten)
        {
            ApplySHToDevice(device, *sh);
            shWritten = sh;
            applied.Invalidate();
        }
        switch (lightMode)
        {
        case kShaderLightModeForwardBase:
            if (ForwardLightSetDiffers(baseLightsSet, &block))
            {
                SetupForwardBaseLights(block, passContext, nullptr, nullptr);
                applied.Invalidate();
            }
            baseLightsSet = &block;
            break;
        case kShaderLightModeVertex:
        case kShaderLightModeVertexLM:
            SetupVertexLitLights(block.vertexLightCount, block.GetVertexLights(), passContext);
            baseLightsSet = nullptr;
            applied.Invalidate();
            break;
        case kShaderLightModeForwardAdd:
            baseLightsSet = nullptr;
            break;
        default:
            break;
        }
        if (lightMode != kShaderLightModeForwardAdd)
        {
            DrawPass(entry, node, *subShader, passIndex, passContext, drawContext, device, applied);
            continue;
        }
        // One draw per additional light, the last one faded; local lights under their scissor.
        const ActiveLight* const* lights = block.GetLights();
        for (int l = 0; l < block.additionalLightCount; ++l)
        {
            const ActiveLight& light = *lights[l];
            const float fade = l == block.additionalLightCount - 1 ? block.lastAdditionalLightFade : 1.0f;
            SetupForwardAddLight(*light.light, passContext, light.hasCookie ? &light.cookieTexture : nullptr, nullptr,
                                 nullptr, fade);
            applied.Invalidate();
            const bool local = light.light->m_Type != kLightDirectional;
            if (local)
                SetLightScissorRect(light.screenRects, false, pixelRect, 0, device);
            DrawPass(entry, node, *subShader, passIndex, passContext, drawContext, device, applied);
            if (local)
                device.DisableScissor();
        }
    }
    device.SetViewMatrix(context.worldToCamera);
}
