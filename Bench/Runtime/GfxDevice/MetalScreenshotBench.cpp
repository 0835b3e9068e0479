#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Runtime/GfxDevice/MetalBenchScope.h"
#include "Platform/Metal/MetalCommands.h"
#include "Runtime/Textures/TextureDataHooksInstall.h"

// A screenshot of a phone-sized frame on the Metal device against the layer's plain texture read of
// the same image: each side clears the frame in a pass, waits for the GPU and reads the 640 x 1136
// pixels back (the device's rows then turned to RGBA32 and bottom first).
namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 1136;

// The back buffer the device takes from the shell each frame: one frame-sized BGRA texture.
RenderColorSurfaceMetal g_Frame{};
RenderSurfaceHandle FrameSurface()
{
    return &g_Frame;
}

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
        g_Frame.width = kWidth;
        g_Frame.height = kHeight;
        g_Frame.depth = g_Frame.samples = 1;
        g_Frame.dim = 2;
        g_Frame.colorSurface = g_Frame.backBuffer = 1;
        MetalAssignTexture(g_Frame.texture, texture.get());
        if (!MetalBenchScope::Begin(state))
            return false;
        MetalShellHooks hooks = GetMetalShellHooks();
        hooks.startFrameRendering = nullptr;
        hooks.getMainColorSurface = &FrameSurface;
        SetMetalShellHooks(hooks);
        return true;
    }
    ~FrameScope() { MetalAssignTexture(g_Frame.texture, nullptr); }
    MTLRef<MTLTexture> texture;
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
}
BENCHMARK(BM_MetalCaptureScreenshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MetalLayerTextureRead(benchmark::State& state)
{
    FrameScope scope;
    if (!scope.Begin(state))
        return;
    MTLRef<MTLCommandQueue> queue = MTLRef<MTLCommandQueue>::adopt(ShellGetMetalDevice()->newCommandQueue());
    MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
    pass->colorAttachments[0].texture = scope.texture;
    pass->colorAttachments[0].loadAction = MTLLoadActionClear;
    pass->colorAttachments[0].clearColor = {0.2, 0.4, 0.6, 1.0};
    pass->colorAttachments[0].storeAction = MTLStoreActionStore;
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
}
BENCHMARK(BM_MetalLayerTextureRead)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
