#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"

struct ActiveLight;
struct ActiveLights;
struct RendererSnapshot;

// One light that reaches one renderer: its index in the camera's ActiveLights and its importance.
struct ForwardLightEntry
{
    int32_t lightIndex;
    float weight;
};

// Renderer i's entries run from offsets[i] to offsets[i + 1] (both masked); the bit is set when the
// renderer received at least one off-screen light. The last offset holds the total entry count.
constexpr uint32_t kForwardLightsOffScreenBit = 0x80000000u;
constexpr uint32_t kForwardLightsOffsetMask = 0x7FFFFFFFu;
// The jobs are sized by renderer-light pairs: about this many pairs per job unit.
constexpr int kForwardLightPairsPerJobUnit = 500;
// Each job reserves this many entries per renderer of its range up front.
constexpr int kForwardLightEntriesReservedPerRenderer = 5;

// What the list jobs read: the camera's renderer snapshots and visible lights, its rendering path
// (0 vertex lit, 1 forward, 2 legacy deferred, 3 deferred) and the two lightmap-settings flags.
// Everything must stay untouched until the ticket completes.
struct ForwardLightListInput
{
    int32_t renderingPath = 1;
    const RendererSnapshot* renderers = nullptr;
    int32_t rendererCount = 0;
    const ActiveLights* lights = nullptr;
    bool lightProbesWithData = false;
    bool realtimeProbes = false;
};

// Where the completion step writes; only it writes them, after every job.
struct ForwardLightListOutput
{
    dynamic_array<ForwardLightEntry>* entries;
    dynamic_array<uint32_t>* offsets;
};

// Does nothing (the ticket stays clear) without renderers or lights; otherwise schedules one
// parallel-for with CombineForwardLightLists as its completion. Wait on the ticket before reading.
void ScheduleForwardLightLists(const ForwardLightListInput& input, const ForwardLightListOutput& output, JobTicket& ticket);

// The job record (TempJobAlloc): the completion step frees it.
struct ForwardLightListJobData;
void ForwardLightListJob(void* record, unsigned jobIndex);
void CombineForwardLightLists(void* record);

// max(1, renderers / units) with units = (renderers x lights + 499) / 500, computed in 64 bits.
int CalculateLightAssignmentMinimumRenderersPerJob(int rendererCount, int lightCount);

// The tests one job runs per renderer and light, for loops that want the same answers.
// Whether the light touches the renderer (type test only; the culling mask is the caller's).
bool ForwardLightTouchesRenderer(const ActiveLight& light, const RendererSnapshot& renderer);
// importance, x16 for a shadowed directional light, else attenuated by distance to the bounds
// centre; plus the render mode's bias.
float ForwardLightWeight(const ActiveLight& light, const RendererSnapshot& renderer);
// Whether any material of the renderer draws in the forward path under a deferred rendering path.
bool RendererNeedsForwardLights(const RendererSnapshot& renderer, int renderingPath);
