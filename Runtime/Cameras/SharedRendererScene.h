#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/GI/ForwardLightLists.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/ProbeProxyVolumeManager.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/RenderNodeQueue.h"

struct CameraCullOutput;

// The frozen, thread-shared copy of what one camera's render needs from the scene: the snapshots of
// the renderers it draws, the lights it sees and the per-renderer light lists. Made once per cull
// output (GetOrCreateSharedRendererScene), alive while anyone holds a reference. Everyone who reads
// the light arrays waits on lightJobTicket first; so does the destructor.
class SharedRendererScene : public ThreadSharedObject
{
public:
    explicit SharedRendererScene(MemoryLabel label);
    ~SharedRendererScene() override;

    // Waits for the light-assignment jobs (a clear ticket returns at once).
    void WaitForLightJobs();

    RenderNodeQueue visibleRenderers;
    RenderNodeQueue commandBufferRenderers; // filled while command buffers at camera events run
    ActiveLights visibleLights;             // one reference on each light's shared data
    JobTicket lightJobTicket;
    // The per-renderer forward light lists (ForwardLightLists.h): renderer i's entries start at
    // lightOffsets[i] & kForwardLightsOffsetMask, sorted by weight; one more element holds the total.
    dynamic_array<ForwardLightEntry> lightEntries;
    dynamic_array<uint32_t> lightOffsets;
    // The probe proxy volumes' render data, indexed by a snapshot's proxy index; empty while the
    // manager gives no volumes.
    dynamic_array<ProbeProxyVolumeRenderData> proxyVolumes;
    // The reflection probes' boxes, data and default blend as the manager had them at the cull.
    ReflectionProbeSceneData reflectionProbes;

private:
    friend SharedRendererScene* GetOrCreateSharedRendererScene(CameraCullOutput& output);
    void StartLightAssignment(int renderingPath);
};

// The output's scene, made and filled on the first call (main thread): the renderers' snapshots, a
// copy of the visible lights, and the forward light-list jobs when there are renderers and lights.
SharedRendererScene* GetOrCreateSharedRendererScene(CameraCullOutput& output);
