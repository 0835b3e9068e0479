#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class MTLDevice;
class MTLCommandQueue;
struct TavixFrameStats;

// What the Metal device asks of the application shell. The shell installs the table before the
// graphics start (Classes/MetalHelper); a missing entry answers null or does nothing.
struct MetalShellHooks
{
    void (*initMainScreenRenderingForAPI)(int api) = nullptr;
    void (*getScreenSize)(int* width, int* height) = nullptr;
    MTLDevice* (*getMetalDevice)() = nullptr;             // not retained for the caller
    MTLCommandQueue* (*getMetalCommandQueue)() = nullptr; // not retained for the caller
    void (*startFrameRendering)() = nullptr;
    void (*endFrameRendering)() = nullptr;
    RenderSurfaceHandle (*getMainColorSurface)() = nullptr;
    RenderSurfaceHandle (*getMainDepthSurface)() = nullptr;
    void (*notifyPresent)(const TavixFrameStats& stats) = nullptr;
};
void SetMetalShellHooks(const MetalShellHooks& hooks);
const MetalShellHooks& GetMetalShellHooks();

// The record handed to the shell at present. The shell does not read the figures.
struct TavixFrameStats
{
    uint64_t times[9];
    int32_t drawCalls, batches;
    uint64_t triangles;
    int32_t vertices, setPassCalls, renderTargetChanges;
    uint64_t usedTextureBytes;
    int32_t counts[8];
};
