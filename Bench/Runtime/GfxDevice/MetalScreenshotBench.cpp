#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Runtime/GfxDevice/MetalBenchScope.h"
#include "Platform/Metal/MetalCommands.h"
#include "Runtime/Textures/TextureDataHooksInstall.h"

// A screenshot of a phone-sized frame on the Metal device against the layer's plain texture read of
// the same image: each side clears the anti-aliased frame (4 samples, as the shipped quality makes
// it) in a pass that resolves it, waits for the GPU and reads the 640 x 1136 resolved pixels back (the
// device's rows then turned to RGBA32 and bottom first).
namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr uint64_t kSamples = 4;
// The clear colour (0.2, 0.4, 0.6) in 8-bit steps: what both sides must read back.
constexpr uint8_t kRed = 51, kGreen = 102, kBlue = 153;
constexpr int kRounding = 1;

bool Near(uint8_t value, uint8_t expected)
{
    return value + kRounding >= expected && value <= expected + kRounding;
}

// The back buffer the device takes from the shell each frame: a frame-sized multisampled BGRA texture
// resolving into a plain one.
RenderColorSurfaceMetal g_Frame{};
RenderSurfaceHandle FrameSurface()
{
    return &g_Frame;
}
// Its depth, multisampled alike: a pass takes attachments of one sample count.
RenderSurfaceHandle g_FrameDepth = nullptr;
RenderSurfaceHandle FrameDepthSurface()
{
    return g_FrameDepth;
}
constexpr int kTexDim2D = 2;
constexpr int kDepthWithStencil = 2;

struct FrameScope : MetalBenchScope
{
    bool Begin(benchmark::State& state)
    {
        InstallTextureDataHooks(); // the rows' turn to RGBA32
        MTLDevice* gpu = ShellGetMetalDevice();
        if (gpu == nullptr)
        {
            state.SkipWithError("no Vulkan device");
            return false;
        }
        MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatBGRA8Unorm, kWidth, kHeight, false);
        descriptor.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead;
        texture = MTLRef<MTLTexture>::adopt(gpu->newTextureWithDescriptor(descriptor));
        descriptor.textureType = MTLTextureType2DMultisample;
        descriptor.sampleCount = kSamples;
        multisampled = MTLRef<MTLTexture>::adopt(gpu->newTextureWithDescriptor(descriptor));
        g_Frame.width = kWidth;
        g_Frame.height = kHeight;
        g_Frame.depth = 1;
        g_Frame.samples = static_cast<int>(kSamples);
        g_Frame.dim = 2;
        g_Frame.colorSurface = g_Frame.backBuffer = 1;
        MetalAssignTexture(g_Frame.texture, multisampled.get());
        MetalAssignTexture(g_Frame.resolveTexture, texture.get());
        if (!MetalBenchScope::Begin(state))
            return false;
        MetalShellHooks hooks = GetMetalShellHooks();
        hooks.startFrameRendering = nullptr;
        hooks.getMainColorSurface = &FrameSurface;
        g_FrameDepth = device->CreateRenderDepthSurface(0, kWidth, kHeight, static_cast<int>(kSamples), kTexDim2D, kDepthWithStencil, 0);
        hooks.getMainDepthSurface = &FrameDepthSurface;
        SetMetalShellHooks(hooks);
        return true;
    }
    ~FrameScope()
    {
        if (device != nullptr && g_FrameDepth != nullptr)
            device->DestroyRenderSurface(g_FrameDepth);
        g_FrameDepth = nullptr;
        MetalAssignTexture(g_Frame.texture, nullptr);
        MetalAssignTexture(g_Frame.resolveTexture, nullptr);
    }
    MTLRef<MTLTexture> texture, multisampled;
};

void BM_MetalCaptureScreenshot(benchmark::State& state)
{
    FrameScope scope;
    if (!scope.Begin(state))
        return;
    GfxDeviceMetal& device = *scope.device;
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        device.BeginFrame();
        device.Clear(kGfxClearColor, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0);
        if (!device.CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()))
        {
            state.SkipWithError("the screenshot read nothing");
            break;
        }
        device.EndFrame();
        benchmark::DoNotOptimize(pixels.data());
    }
    device.SubmitAndWait();
    if (!Near(pixels[0], kRed) || !Near(pixels[1], kGreen) || !Near(pixels[2], kBlue))
        state.SkipWithError("the screenshot is not the resolved clear colour");
}
BENCHMARK(BM_MetalCaptureScreenshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MetalLayerTextureRead(benchmark::State& state)
{
    FrameScope scope;
    if (!scope.Begin(state))
        return;
    MTLRef<MTLCommandQueue> queue = MTLRef<MTLCommandQueue>::adopt(ShellGetMetalDevice()->newCommandQueue());
    MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
    pass->colorAttachments[0].texture = scope.multisampled;
    pass->colorAttachments[0].resolveTexture = scope.texture;
    pass->colorAttachments[0].loadAction = MTLLoadActionClear;
    pass->colorAttachments[0].clearColor = {0.2, 0.4, 0.6, 1.0};
    pass->colorAttachments[0].storeAction = MTLStoreActionMultisampleResolve;
    // The device's pass carries the frame's depth as well, cleared at the frame's start, not kept.
    pass->depthAttachment.texture = MTLRef<MTLTexture>(static_cast<RenderDepthSurfaceMetal*>(g_FrameDepth)->texture);
    pass->depthAttachment.loadAction = MTLLoadActionClear;
    pass->depthAttachment.storeAction = MTLStoreActionDontCare;
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
        buffer->enqueue();
        MTLRef<MTLRenderCommandEncoder> encoder = MTLRef<MTLRenderCommandEncoder>::adopt(buffer->renderCommandEncoderWithDescriptor(pass.get()));
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
        if (!scope.texture->getBytes(pixels.data(), kWidth * 4, MTLRegionMake2D(0, 0, kWidth, kHeight), 0, 0))
        {
            state.SkipWithError("the layer read nothing");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    if (!Near(pixels[2], kRed) || !Near(pixels[1], kGreen) || !Near(pixels[0], kBlue))
        state.SkipWithError("the read is not the resolved clear colour");
}
BENCHMARK(BM_MetalLayerTextureRead)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
