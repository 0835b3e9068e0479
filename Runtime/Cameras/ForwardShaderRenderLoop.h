#pragma once

#include <cstdint>

#include "Runtime/Cameras/RenderLoopRecords.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class RenderLoopContext;

// How the dispatcher calls the forward loop: the opaque list (with the camera's clear inside the
// loop) or the transparent list; vertex-lit forces the vertex-lit sub-shaders and no pixel lights.
struct ForwardLoopOptions
{
    bool opaque = false;
    bool afterDeferred = false;
    bool clearCamera = false;
    bool vertexLit = false;
};

// Bits of a forward pass record's flags beyond the pass index (RenderLoopRecords.h).
constexpr uint32_t kForwardPassLightModeShift = 8;
constexpr uint32_t kForwardPassLightModeMask = 0xFF00;
constexpr uint32_t kForwardPassMultiPass = 1u << 25;
constexpr uint32_t kForwardPassLightmappedOrProbes = 1u << 27;

// Room reserved per entry in the light-block buffer: a header and three lights. A selection that
// writes more grows the buffer; blocks are addressed by offset so a move never leaves one stale.
constexpr int kForwardLightsReservedPerEntry = 3;

// Draws the entries with their shaders' forward passes: sub-shader and pass selection, the light
// block of each entry, the sorted pass list, then the passes as one asynchronous device command whose
// jobs hand runs of nodes with the same pass and state to their batch functions (FORWARDADD once per
// additional light under its scissor). A pass receives the shadow map its light has in the camera's
// shadow-map cache when its renderer receives shadows.
void RunForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectEntry>& entries,
                                const ForwardLoopOptions& options);
