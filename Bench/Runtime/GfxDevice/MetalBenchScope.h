/*
 * Sets up and tears down a Metal device for the length of one benchmark. Begin installs the shell
 * hooks, creates the device, makes it the current one and then creates the surfaces; the
 * destructor undoes this in reverse. Callers must return at once when Begin gives false, as the
 * benchmark is then already marked as skipped.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>

#include "Classes/MetalHelper.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"

// The Metal device with the shell's least form of the Metal display, two colour targets and a depth
// target of kMetalBenchSide pixels a side, for one benchmark.
inline constexpr int kMetalBenchSide = 16;

struct MetalBenchScope
{
    GfxDeviceMetal* device = nullptr;
    RenderSurfaceHandle colors[2] = {};
    RenderSurfaceHandle depth = nullptr;

    bool Begin(benchmark::State& state)
    {
        InstallMetalShellHooks();
        device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(kGfxRendererMetal));
        if (device == nullptr)
        {
            state.SkipWithError("no Vulkan device");
            return false;
        }
        SetGfxDevice(device);
        for (RenderSurfaceHandle& color : colors)
            color = device->CreateRenderColorSurface(0, kMetalBenchSide, kMetalBenchSide, 1, 1, 2, 0, 0);
        depth = device->CreateRenderDepthSurface(0, kMetalBenchSide, kMetalBenchSide, 1, 2, 2, 0);
        return true;
    }
    ~MetalBenchScope()
    {
        // Without a device no surfaces were created either, so there is nothing to release.
        if (device == nullptr)
            return;
        for (RenderSurfaceHandle& color : colors)
            device->DestroyRenderSurface(color);
        device->DestroyRenderSurface(depth);
        // The current-device pointer is cleared before the delete, so it never points at a
        // destroyed device.
        SetGfxDevice(nullptr);
        TAVIX_DELETE(device, MemoryLabel::GfxDevice);
        ShellDestroyMetal();
    }
    // Index must be 0 or 1. Both setups share the depth surface, so switching between them changes
    // the colour target alone.
    GfxRenderTargetSetup Setup(int index) const
    {
        GfxRenderTargetSetup setup;
        std::memset(&setup, 0, sizeof(setup));
        setup.color[0] = colors[index];
        setup.depth = depth;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        return setup;
    }
};

