#pragma once

#include "Runtime/Cameras/DeferredShadingRenderLoop.h"

// Built-in target slots the legacy deferred lighting loop publishes in the camera's state.
constexpr int kBasePassDepthBuiltinTarget = 6;
constexpr int kNormalsSpecBuiltinTarget = 7;
constexpr int kLightBufferBuiltinTarget = 8;

// The legacy deferred lighting path for the opaque list: objects with a "PREPASSBASE" pass write their
// normals into "Deferred NormalsSpec" with their stencil marks, every visible light is accumulated into
// "Light Buffer" with the legacy lighting shader, then each object draws again with its "PREPASSFINAL"
// pass reading the light buffer. Objects without a base pass go to leftovers for the forward loop.
// Everything runs on the calling thread.
DeferredLoopOutputs RunLegacyDeferredLightingRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& opaque,
                                                        dynamic_array<RenderObjectEntry>& leftovers, CameraCullOutput& cull);
