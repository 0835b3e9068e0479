#pragma once

#include "Runtime/Cameras/RenderLoopRecords.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class RenderLoopContext;
class RenderTexture;
struct CameraCullOutput;

// Built-in target slots the deferred shading loop publishes in the camera's state.
constexpr int kGBufferFirstBuiltinTarget = 10;
constexpr int kDeferredDepthNormalsBuiltinTarget = 4;

// What the forward stages after the loop read.
struct DeferredLoopOutputs
{
    // False when the loop drew nothing and the camera's opaque list must go to the forward loop
    // whole: no deferred shader, or a G-buffer target that could not be made.
    bool drew = false;
    RenderTexture* depthTexture = nullptr;
    bool depthResolved = false;
};

// The deferred shading path for the opaque list: the objects with a "DEFERRED" pass are written into
// a G-buffer of four targets with their stencil marks, every visible light is accumulated over them
// with the deferred shading shader, then (a low-dynamic-range camera) the final pass decodes the
// light into the camera target. Entries without a deferred pass go to leftovers for the forward
// loop. A camera that wants a depth-normals texture gets one combined from the
// G-buffer's normals and the depth ("Camera DepthNormals"). Runs on the calling
// thread.
DeferredLoopOutputs RunDeferredShadingRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& opaque,
                                                 dynamic_array<RenderObjectEntry>& leftovers, CameraCullOutput& cull);

