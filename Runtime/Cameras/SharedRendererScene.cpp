#include "Runtime/Cameras/SharedRendererScene.h"

#include <algorithm>

#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/SharedLightData.h"

// The light-assignment jobs' record: each job writes the entries and per-renderer counts of its own
// range of renderers; the join concatenates them in job order.
struct LightAssignment
{
    SharedRendererScene* scene = nullptr;
    int32_t jobCount = 0;
    JobRange ranges[kMaxJobsPerSplit] = {};
    struct JobOutput
    {
        dynamic_array<RendererLightEntry> entries{MemoryLabel::TempJobAlloc};
        dynamic_array<uint32_t> counts{MemoryLabel::TempJobAlloc}; // with the flag bit
    } outputs[kMaxJobsPerSplit];
};

namespace
{
bool LightReachesRenderer(const ActiveLight& light, const RendererSnapshot& node)
{
    if ((light.cullingMask & (1u << (node.layer & 31u))) == 0)
        return false;
    return light.lightType == kLightDirectional || IntersectSphereAABB(node.worldAABB, light.boundingSphere);
}

void AssignLightsJob(void* userData, unsigned index)
{
    LightAssignment& assignment = *static_cast<LightAssignment*>(userData);
    const SharedRendererScene& scene = *assignment.scene;
    LightAssignment::JobOutput& out = assignment.outputs[index];
    const JobRange& range = assignment.ranges[index];
    const RendererSnapshot* nodes = scene.visibleRenderers.GetNodes();
    const size_t lightCount = scene.visibleLights.size();
    out.counts.resize_uninitialized(range.count);
    for (size_t i = 0; i < range.count; ++i)
    {
        const RendererSnapshot& node = nodes[range.start + i];
        uint32_t count = 0;
        uint32_t flag = 0;
        for (size_t l = 0; l < lightCount; ++l)
        {
            const ActiveLight& light = scene.visibleLights[l];
            if (!LightReachesRenderer(light, node))
                continue;
            out.entries.push_back({static_cast<uint32_t>(l)});
            ++count;
            if (light.lightType != kLightDirectional)
                flag = kRendererHasLocalLights;
        }
        out.counts[i] = count | flag;
    }
}

void JoinLightsJob(void* userData)
{
    LightAssignment& assignment = *static_cast<LightAssignment*>(userData);
    SharedRendererScene& scene = *assignment.scene;
    size_t total = 0;
    size_t renderers = 0;
    for (int j = 0; j < assignment.jobCount; ++j)
    {
        total += assignment.outputs[j].entries.size();
        renderers += assignment.outputs[j].counts.size();
    }
    scene.lightEntries.resize_uninitialized(total);
    scene.lightOffsets.resize_uninitialized(renderers + 1);
    size_t entry = 0;
    size_t renderer = 0;
    for (int j = 0; j < assignment.jobCount; ++j)
    {
        const LightAssignment::JobOutput& out = assignment.outputs[j];
        std::copy(out.entries.begin(), out.entries.end(), scene.lightEntries.begin() + entry);
        for (uint32_t countAndFlag : out.counts)
        {
            scene.lightOffsets[renderer++] = static_cast<uint32_t>(entry) | (countAndFlag & kRendererHasLocalLights);
            entry += countAndFlag & kRendererLightOffsetMask;
        }
    }
    scene.lightOffsets[renderer] = static_cast<uint32_t>(entry);
}
} // namespace

int CalculateLightAssignmentMinimumRenderersPerJob(int rendererCount, int lightCount)
{
    if (rendererCount <= 0 || lightCount <= 0)
        return 1;
    const int64_t pairs = static_cast<int64_t>(rendererCount) * static_cast<int64_t>(lightCount);
    const int64_t pieces = (pairs + kLightAssignmentPairsPerPiece - 1) / kLightAssignmentPairsPerPiece;
    return static_cast<int>(std::max<int64_t>(1, rendererCount / pieces));
}

SharedRendererScene::SharedRendererScene(MemoryLabel label)
    : ThreadSharedObject(label), visibleRenderers(label), commandBufferRenderers(label), lightEntries(label), lightOffsets(label)
{
}

SharedRendererScene::~SharedRendererScene()
{
    WaitForLightJobs();
    lightOffsets.clear_dealloc();
    lightEntries.clear_dealloc();
    visibleLights.Clear();
}

void SharedRendererScene::WaitForLightJobs()
{
    WaitForJobs(lightJobTicket);
    if (m_Assignment != nullptr)
    {
        TAVIX_DELETE(m_Assignment, MemoryLabel::TempJobAlloc);
        m_Assignment = nullptr;
    }
}

void SharedRendererScene::StartLightAssignment()
{
    const int renderers = visibleRenderers.GetNodeCount();
    const int lights = static_cast<int>(visibleLights.size());
    if (renderers <= 0 || lights <= 0)
        return;
    m_Assignment = TAVIX_NEW(LightAssignment, MemoryLabel::TempJobAlloc);
    m_Assignment->scene = this;
    m_Assignment->jobCount = SplitRangeForJobs(m_Assignment->ranges, renderers,
                                               CalculateLightAssignmentMinimumRenderersPerJob(renderers, lights));
    ScheduleParallelFor(lightJobTicket, &AssignLightsJob, m_Assignment, m_Assignment->jobCount, &JoinLightsJob);
}

SharedRendererScene* GetOrCreateSharedRendererScene(CameraCullOutput& output)
{
    if (output.sharedScene != nullptr)
        return output.sharedScene;
    SharedRendererScene* scene = TAVIX_NEW(SharedRendererScene, MemoryLabel::TempJobAlloc, MemoryLabel::TempJobAlloc);
    output.sharedScene = scene;

    RenderNodeQueueSource source{output.parameters.renderers, output.visible.visible, output.parameters.lodData,
                                 output.parameters.lodDataCount};
    BuildRenderNodeQueue(scene->visibleRenderers, source, kRenderNodeQueueCameraFlags);

    // The lights as the cull found them, each holding its own reference.
    const ActiveLights& lights = output.activeLights;
    scene->visibleLights.lights.resize_uninitialized(lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
    {
        scene->visibleLights.lights[i] = lights[i];
        lights[i].light->Retain();
    }
    scene->visibleLights.hasMainLight = lights.hasMainLight;
    scene->visibleLights.directionalCount = lights.directionalCount;
    scene->visibleLights.onScreenSpotCount = lights.onScreenSpotCount;
    scene->visibleLights.onScreenPointCount = lights.onScreenPointCount;
    scene->visibleLights.offScreenSpotCount = lights.offScreenSpotCount;
    scene->visibleLights.offScreenPointCount = lights.offScreenPointCount;
    scene->visibleLights.anyDirectionalCastsShadows = lights.anyDirectionalCastsShadows;

    scene->StartLightAssignment();
    return scene;
}
