#pragma once

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceMetal;

// What the shell keeps to copy the engine's rendered frame into the display's drawable: the built-in
// blit functions, a full-screen quad, and the pipeline for the pixel format it was last prepared for.
struct MetalFinalBlit
{
    MTLRef<MTLFunction> vertexFunction, fragmentFunction;
    MTLRef<MTLBuffer> vertexBuffer, indexBuffer;
    MTLRef<MTLRenderPipelineState> pipelineState;
    MTLVertexDescriptor vertexDescriptor;
    // The layer binds a sampler beside each texture: clamp to edge, linear.
    MTLRef<MTLSamplerState> sampler;
    RenderSurfaceHandle displaySurface = nullptr;
    MTLPixelFormat preparedFormat = MTLPixelFormatInvalid;
};

// Readies the blit for the display colour surface: the functions and the quad at the first call, a
// pipeline whenever the surface's pixel format differs from the last one's. False without the
// functions (the shader text did not compile).
bool PrepareFinalBlit(MetalFinalBlit& resources, GfxDeviceMetal& device, RenderSurfaceHandle displayColor);
// Ends the device's pass and draws the texture of the id over the whole prepared display surface,
// in its own pass of the frame's command buffer.
void DrawFinalBlit(MetalFinalBlit& resources, GfxDeviceMetal& device, TextureID source);
