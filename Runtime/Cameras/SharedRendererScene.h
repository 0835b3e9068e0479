#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/RenderNodeQueue.h"

struct CameraCullOutput;

// One light that reaches one renderer: the light's index in the scene's visible lights.
struct RendererLightEntry
{
    uint32_t lightIndex;
};

// The per-renderer flag of the light offsets: the renderer has a light beyond the directional ones.
constexpr uint32_t kRendererHasLocalLights = 0x80000000u;
constexpr uint32_t kRendererLightOffsetMask = 0x7FFFFFFFu;
// The light assignment is split into pieces of about this many renderer-light pairs.
constexpr int kLightAssignmentPairsPerPiece = 500;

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
    dynamic_array<RendererLightEntry> lightEntries;
    // Renderer i's entries start at lightOffsets[i] & kRendererLightOffsetMask; one more element holds
    // the total.
    dynamic_array<uint32_t> lightOffsets;

private:
    friend SharedRendererScene* GetOrCreateSharedRendererScene(CameraCullOutput& output);
    void StartLightAssignment();
    struct LightAssignment* m_Assignment = nullptr;
};

// The output's scene, made and filled on the first call (main thread): the renderers' snapshots, a
// copy of the visible lights, and the light-assignment jobs when there are renderers and lights.
SharedRendererScene* GetOrCreateSharedRendererScene(CameraCullOutput& output);

// How many renderers each light-assignment job takes at least: max(1, renderers / pieces) with
// pieces = (renderers x lights + 499) / 500, computed without overflow.
int CalculateLightAssignmentMinimumRenderersPerJob(int rendererCount, int lightCount);
