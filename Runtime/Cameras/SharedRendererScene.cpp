/*
 * Freezes one cull's result into a scene that render code can share, and starts the jobs that
 * assign lights to its renderers. The first request for a cull output builds the scene and stores
 * it in the output; later ones get the same object back. The jobs work on the scene's own arrays,
 * so those arrays must stay unchanged until lightJobTicket has been waited on.
 */
#include "Runtime/Cameras/SharedRendererScene.h"

#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

SharedRendererScene::SharedRendererScene(MemoryLabel label)
    : ThreadSharedObject(label), visibleRenderers(label), commandBufferRenderers(label), lightEntries(label), lightOffsets(label),
      proxyVolumes(label)
{
}

SharedRendererScene::~SharedRendererScene()
{
    // The jobs were given the addresses of lightEntries and lightOffsets, so freeing these before
    // the wait could leave a running job writing to released memory.
    WaitForLightJobs();
    proxyVolumes.clear_dealloc();
    lightOffsets.clear_dealloc();
    lightEntries.clear_dealloc();
    visibleLights.Clear();
}

void SharedRendererScene::WaitForLightJobs()
{
    WaitForJobs(lightJobTicket);
}

void SharedRendererScene::StartLightAssignment(int renderingPath)
{
    // No baked probe data and no realtime GI probes exist yet: both probe flags stay false.
    ForwardLightListInput input;
    input.renderingPath = renderingPath;
    input.renderers = visibleRenderers.GetNodes();
    input.rendererCount = visibleRenderers.GetNodeCount();
    input.lights = &visibleLights;
    ScheduleForwardLightLists(input, ForwardLightListOutput{&lightEntries, &lightOffsets}, lightJobTicket);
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
    // The new elements hold no usable values until the loop below writes each of them.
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

    // Must follow the renderer and light copies: the node pointer and count are read during this
    // call, so a later rebuild of visibleRenderers would not reach the jobs.
    scene->StartLightAssignment(output.parameters.renderingPath);
    if (const ProbeProxyVolumeManager* volumes = GetProbeProxyVolumeManager(); volumes != nullptr && volumes->IsEnabled())
        scene->proxyVolumes.assign(volumes->GetRenderData().begin(), volumes->GetRenderData().end());
    // Without a manager only the default blend is reset; the other members keep their constructed
    // values.
    if (const ReflectionProbes* probes = GetReflectionProbes())
        scene->reflectionProbes = probes->GetSceneData();
    else
        scene->reflectionProbes.defaultBlend.Clear();
    return scene;
}
