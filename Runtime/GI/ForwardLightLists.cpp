/*
 * Builds, for each renderer, a list of the lights that reach it, strongest first, using parallel
 * jobs. ScheduleForwardLightLists marks the renderers that need lights, splits the renderers into
 * ranges and starts one ForwardLightListJob per range. Each job tests its renderers against all
 * lights and writes to its own entry array and its own slice of the shared offsets, so no lock is
 * needed. CombineForwardLightLists then joins the arrays in job order, turns local offsets into
 * global ones and deletes the record.
 */
#include "Runtime/GI/ForwardLightLists.h"

#include <algorithm>

#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/ForwardLights.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/RendererLightingSetup.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/Shader.h"

// The record of one schedule: one bit per renderer that needs lights, the inputs, the ranges, and
// per job its own entries and its slice of the offsets. Lives in TempJobAlloc until the combine step.
struct ForwardLightListJobData
{
    ForwardLightListInput input;
    // Holds pointers to the caller's arrays, which must stay alive until the combine step has
    // filled them.
    ForwardLightListOutput output{};
    dynamic_array<uint32_t> needsLights{MemoryLabel::TempJobAlloc};
    dynamic_array<uint32_t> offsets{MemoryLabel::TempJobAlloc}; // one per renderer, sliced by the jobs
    int32_t jobCount = 0;
    JobRange ranges[kMaxJobsPerSplit] = {};
    dynamic_array<ForwardLightEntry> entries[kMaxJobsPerSplit];
};

namespace
{
// A lightmap index at or above this names none.
constexpr uint16_t kFirstNoLightmapIndex = 0xFFFE;
// Render queues above this draw in the forward path whatever the rendering path.
constexpr int32_t kLastDeferredRenderQueue = 2500;
// Directional lights that cast shadows count this many times.
constexpr float kShadowedDirectionalFactor = 16.0f;
// Near plane of a spot's touch frustum: range x this, at least kSpotMinimumNear.
constexpr float kSpotNearFraction = 1e-5f;
// Takes over for ranges below 10: a range of 5 would give 5e-5 and is raised to 1e-4, while a
// range of 50 gives 5e-4.
constexpr float kSpotMinimumNear = 1e-4f;
// The render paths of a shader's light modes (PREPASSBASE/FINAL and DEFERRED).
constexpr int kShaderPathLegacyDeferred = 3;
constexpr int kShaderPathDeferred = 4;
// lightmapBakeType of baked lights that also light in real time.
constexpr int32_t kBakedAndRealtimeLight = 1;

bool IsLightmapped(const RendererSnapshot& renderer)
{
    return renderer.lightmapIndex < kFirstNoLightmapIndex;
}

float LightRange(const SharedLightData& light)
{
    return light.m_Type == kLightArea ? light.m_AreaRange : light.m_Range;
}

bool SpotTouchesRenderer(const ActiveLight& light, const RendererSnapshot& renderer)
{
    // A cheap test that turns away most distant renderers before the matrices and planes are
    // built.
    if (!IntersectAABBAABB(renderer.worldAABB, light.bounds))
        return false;
    const SharedLightData& data = *light.light;
    const float range = LightRange(data);
    Matrix4x4f projection;
    projection.SetPerspectiveFromCotangent(data.m_SpotCotangent, std::max(range * kSpotNearFraction, kSpotMinimumNear), range);
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // Planes in the renderer's local space: its local bounds are tested as they are.
    const Matrix4x4f localToClip = projection * flipZ * data.m_WorldToLocal * renderer.worldMatrix;
    Plane planes[6];
    ExtractProjectionPlanes(localToClip, planes);
    return IntersectAABBPlanes(renderer.localAABB, planes, 6);
}

bool PointTouchesRenderer(const ActiveLight& light, const RendererSnapshot& renderer)
{
    const Sphere sphere{light.position, light.range};
    if (!IntersectSphereAABB(renderer.worldAABB, sphere))
        return false;
    // The world box around a rotated renderer is larger than the renderer's own box, so a sphere
    // may touch only an empty corner of it. This second test uses the local box with its
    // transform.
    return IntersectSphereTransformedAABB(renderer.localAABB, renderer.worldMatrix,
                                          static_cast<int>(renderer.transformType & (kUniformScaleTransform | kNonUniformScaleTransform)),
                                          sphere);
}

void BuildNeedsLightsBits(ForwardLightListJobData& data)
{
    const int32_t count = data.input.rendererCount;
    // One bit per renderer, rounded up to whole words: 33 renderers take 2 words, and renderer 40
    // is bit 8 of word 1. The words start at 0 because the loop only sets bits.
    data.needsLights.resize_initialized((static_cast<size_t>(count) + 31) / 32, 0u);
    const bool deferred = data.input.renderingPath == 2 || data.input.renderingPath == 3;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!deferred || RendererNeedsForwardLights(data.input.renderers[i], data.input.renderingPath))
            data.needsLights[static_cast<size_t>(i) >> 5] |= 1u << (i & 31);
    }
}

bool NeedsLights(const ForwardLightListJobData& data, size_t renderer)
{
    return (data.needsLights[renderer >> 5] >> (renderer & 31) & 1u) != 0;
}
} // namespace

// Spreads the renderer-light pairs over jobs. If the pairs fill 4 units, 100 renderers give at
// least 25 per job. With more units than renderers the division gives 0, which is raised to 1.
int CalculateLightAssignmentMinimumRenderersPerJob(int rendererCount, int lightCount)
{
    if (rendererCount <= 0 || lightCount <= 0)
        return 1;
    // Multiplied in 64 bits, since large counts could overflow an int.
    const int64_t pairs = static_cast<int64_t>(rendererCount) * static_cast<int64_t>(lightCount);
    const int64_t units = (pairs + kForwardLightPairsPerJobUnit - 1) / kForwardLightPairsPerJobUnit;
    return static_cast<int>(std::max<int64_t>(1, rendererCount / units));
}

// One material that the deferred path cannot draw is enough for true. A renderer without materials
// gives false and ends up with an empty list.
bool RendererNeedsForwardLights(const RendererSnapshot& renderer, int renderingPath)
{
    if (renderer.materials == nullptr)
        return false;
    // A shader's sub-shaders are indexed by its own path numbers: legacy deferred (camera path 2) is
    // its path 3, deferred shading (camera path 3) its path 4.
    const int shaderPath = renderingPath == 2 ? kShaderPathLegacyDeferred : kShaderPathDeferred;
    for (int32_t m = 0; m < renderer.materialCount; ++m)
    {
        const RendererSnapshotMaterial& material = renderer.materials[m];
        const Shader* shader = material.sharedMaterialData != nullptr ? material.sharedMaterialData->shader : nullptr;
        const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
        // A custom queue of 0 or more overrides the shader's own; without either, the geometry
        // queue counts. A custom queue of 3000 therefore needs forward lights even if the shader
        // has a deferred sub-shader.
        const int32_t queue = material.customRenderQueue >= 0 ? material.customRenderQueue
                              : form != nullptr                ? form->m_Queue
                                                               : kGeometryRenderQueue;
        if (queue > kLastDeferredRenderQueue || form == nullptr || form->GetPathSubShader(shaderPath) == nullptr)
            return true;
    }
    return false;
}

bool ForwardLightTouchesRenderer(const ActiveLight& light, const RendererSnapshot& renderer)
{
    switch (light.lightType)
    {
    case kLightDirectional:
        return true;
    case kLightSpot:
        return SpotTouchesRenderer(light, renderer);
    case kLightPoint:
        return PointTouchesRenderer(light, renderer);
    // Other light types never enter a list.
    default:
        return false;
    }
}

// The sort key of the lists. A directional light of importance 0.5 that casts shadows scores 0.5 x
// 16 = 8 before the bias.
float ForwardLightWeight(const ActiveLight& light, const RendererSnapshot& renderer)
{
    const SharedLightData& data = *light.light;
    float weight = light.importance;
    if (light.lightType == kLightDirectional)
    {
        if (data.m_Shadows.m_Type != kLightShadowsNone)
            weight *= kShadowedDirectionalFactor;
    }
    else
    {
        const float range = LightRange(data);
        // Measured to the center of the renderer's world bounds, and kept squared to match the
        // squared range.
        const float squaredDistance = SqrMagnitude(data.GetWorldPosition() - renderer.worldAABB.m_Center);
        weight *= LightAttenuationFactor(range * range, squaredDistance);
    }
    // Added after the scaling, so distance does not weaken the effect of the render mode.
    return weight + RenderModeImportanceBias(light.renderMode);
}

void ForwardLightListJob(void* record, unsigned jobIndex)
{
    ForwardLightListJobData& data = *static_cast<ForwardLightListJobData*>(record);
    const ForwardLightListInput& input = data.input;
    const JobRange& range = data.ranges[jobIndex];
    dynamic_array<ForwardLightEntry>& entries = data.entries[jobIndex];
    const ActiveLights& lights = *input.lights;
    const size_t lightCount = lights.size();
    // Relies on the light order: directional, on-screen spots, on-screen points, then the
    // off-screen ones. With counts 1, 2 and 3, indices from 6 on are off screen.
    const size_t offScreenStart = static_cast<size_t>(lights.directionalCount + lights.onScreenSpotCount + lights.onScreenPointCount);
    entries.reserve(range.count * kForwardLightEntriesReservedPerRenderer);

    for (size_t r = range.start; r < range.start + range.count; ++r)
    {
        const uint32_t first = static_cast<uint32_t>(entries.size());
        if (!NeedsLights(data, r))
        {
            // The offset must be written even for a skipped renderer, because the array starts
            // uninitialized. It equals the next renderer's offset, which makes this list empty.
            data.offsets[r] = first;
            continue;
        }
        const RendererSnapshot& renderer = input.renderers[r];
        const uint32_t layerBit = 1u << (renderer.layer & 31u);
        const bool skipBakedRealtime =
            IsLightmapped(renderer) ||
            (input.renderingPath != 0 && RendererUsesLightProbes(renderer, input.lightProbesWithData ? 1 : 0,
                                                                 input.realtimeProbes ? 1u : 0u));
        bool offScreen = false;
        for (size_t l = 0; l < lightCount; ++l)
        {
            const ActiveLight& light = lights[l];
            if ((light.cullingMask & layerBit) == 0)
                continue;
            if (skipBakedRealtime && light.lightmapBakeType == kBakedAndRealtimeLight)
                continue;
            if (!ForwardLightTouchesRenderer(light, renderer))
                continue;
            entries.push_back({static_cast<int32_t>(l), ForwardLightWeight(light, renderer)});
            offScreen = offScreen || l >= offScreenStart;
        }
        // Sorts only this renderer's tail of the array; earlier lists stay untouched. Lights of
        // equal weight may come out in either order.
        std::sort(entries.begin() + first, entries.end(),
                  [](const ForwardLightEntry& a, const ForwardLightEntry& b) { return a.weight > b.weight; });
        // The flag shares the word with the offset, so readers must apply kForwardLightsOffsetMask
        // before using it as an index.
        data.offsets[r] = first | (offScreen ? kForwardLightsOffScreenBit : 0u);
    }
}

void CombineForwardLightLists(void* record)
{
    ForwardLightListJobData* data = static_cast<ForwardLightListJobData*>(record);
    dynamic_array<ForwardLightEntry>& entries = *data->output.entries;
    dynamic_array<uint32_t>& offsets = *data->output.offsets;
    size_t total = 0;
    for (int32_t j = 0; j < data->jobCount; ++j)
        total += data->entries[j].size();
    entries.clear();
    entries.reserve(total);
    // One extra element, so that the list of renderer r runs from offsets[r] to offsets[r + 1],
    // the last renderer included.
    offsets.resize_uninitialized(static_cast<size_t>(data->input.rendererCount) + 1);
    for (int32_t j = 0; j < data->jobCount; ++j)
    {
        const JobRange& range = data->ranges[j];
        // Example: if job 0 produced 5 entries, base is 5 for job 1 and its local offset 3 becomes
        // 8. Ranges and entries must be joined in the same order for this to hold.
        const uint32_t base = static_cast<uint32_t>(entries.size());
        for (size_t r = range.start; r < range.start + range.count; ++r)
        {
            const uint32_t local = data->offsets[r];
            // The flag is taken off before the addition and put back after it, so base is added to
            // the offset alone.
            offsets[r] = ((local & kForwardLightsOffsetMask) + base) | (local & kForwardLightsOffScreenBit);
        }
        const dynamic_array<ForwardLightEntry>& jobEntries = data->entries[j];
        entries.resize_uninitialized(base + jobEntries.size());
        std::copy(jobEntries.begin(), jobEntries.end(), entries.begin() + base);
    }
    offsets[static_cast<size_t>(data->input.rendererCount)] = static_cast<uint32_t>(entries.size());
    // Ends the record's life, so nothing may use it after the combine step.
    TAVIX_DELETE(data, MemoryLabel::TempJobAlloc);
}

void ScheduleForwardLightLists(const ForwardLightListInput& input, const ForwardLightListOutput& output, JobTicket& ticket)
{
    // With no renderers or no lights, nothing is scheduled, and the output arrays and the ticket
    // stay as they were.
    if (input.rendererCount <= 0 || input.lights == nullptr || input.lights->size() == 0)
        return;
    ForwardLightListJobData* data = TAVIX_NEW(ForwardLightListJobData, MemoryLabel::TempJobAlloc);
    data->input = input;
    data->output = output;
    // The array elements are built without a label, so each gets one here, before a job adds
    // entries.
    for (dynamic_array<ForwardLightEntry>& jobEntries : data->entries)
        jobEntries.set_label(MemoryLabel::TempJobAlloc);
    // Reads data->input, so it must follow the copy above. It finishes before scheduling, and the
    // jobs only read the bits.
    BuildNeedsLightsBits(*data);
    data->offsets.resize_uninitialized(static_cast<size_t>(input.rendererCount));
    const int lightCount = static_cast<int>(input.lights->size());
    data->jobCount = SplitRangeForJobs(data->ranges, input.rendererCount,
                                       CalculateLightAssignmentMinimumRenderersPerJob(input.rendererCount, lightCount));
    // From here on the record belongs to the jobs; the combine step may already have deleted it
    // when this call returns.
    ScheduleParallelFor(ticket, &ForwardLightListJob, data, data->jobCount, &CombineForwardLightLists);
}
