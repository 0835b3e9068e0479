#pragma once

#include <cstdint>

// What the graphics device can do. The back-end fills it while it starts (on its thread, before any
// other thread reads it); FinishGraphicsCaps then derives the flags that depend on several fields.
// Only the fields the device layer reads exist so far; the back-ends add theirs.
struct GraphicsCaps
{
    int32_t shaderLevel = 0;
    int32_t activeShaderTier = 0;
    int32_t maxRenderBufferSize = 0;
    int32_t videoMemoryMB = 0;
    bool usesReverseZ = false;       // the depth buffer runs from 1 (near) to 0 (far)
    bool usesGLClipSpace = true;     // clip-space depth runs from -w to w; false: 0 to w
    bool hasInstancing = false;
    bool hasRequiredFeatures = false; // the features the engine's shaders rely on
    // Derived by FinishGraphicsCaps: shader level 30 or above with the required features, and at least
    // 450 MB of memory or a memory size that reads 0 (unknown).
    bool meetsGpuRequirements = false;
};

GraphicsCaps& GetGraphicsCaps();

// After device creation: derives the flags above and runs the caps-ready callback list of the engine
// callback table. Main thread.
void FinishGraphicsCaps(GraphicsCaps& caps);
// At device destruction: releases the state that was built from the caps (none is held by the
// engine yet, so there is nothing to release).
void ReleaseGraphicsCapsState();
