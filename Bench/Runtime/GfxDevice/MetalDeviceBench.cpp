/*
 * Times the Metal device's own work beside a plainer equivalent, in two pairs of benchmarks. The
 * first pair switches between two colour targets 1,000 times per iteration, once through
 * GfxDeviceMetal and once with encoders made by hand on the same MTLDevice. The second pair looks
 * up one pipeline key, in the device's cache and in an unordered_map that hashes and compares the
 * key's raw bytes. Each benchmark builds its own MetalBenchScope, so nothing carries over between
 * them.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "Classes/MetalHelper.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Bench/Runtime/GfxDevice/MetalBenchScope.h"
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"

// The Metal device's bookkeeping against the layer it drives: 1,000 target and state changes, each
// with an empty pass, through the device against the same passes and encoder state issued on the
// layer directly (both committed and waited for once); and a pipeline-cache hit against a hash-map
// lookup of the same key.
namespace
{
constexpr int kChanges = 1000;
constexpr int kSide = kMetalBenchSide;

void BM_MetalDeviceStateChangesAndPasses(benchmark::State& state)
{
    MetalBenchScope scope;
    if (!scope.Begin(state))
        return;
    GfxDeviceMetal& device = *scope.device;
    // Targets, raster states and depth states come in pairs picked by i & 1. Each step therefore
    // differs from the one before, and since the last i is 999, the next frame's first step
    // differs as well.
    const GfxRenderTargetSetup setups[2] = {scope.Setup(0), scope.Setup(1)};
    const DeviceRasterState* rasters[2] = {device.CreateRasterState(GfxRasterState{kCullBack, 0, 0.0f}),
                                           device.CreateRasterState(GfxRasterState{kCullOff, 1, 0.0f})};
    const DeviceDepthState* depths[2] = {device.CreateDepthState(GfxDepthState{1, kFuncLEqual}), device.CreateDepthState(GfxDepthState{0, kFuncAlways})};
    for (auto _ : state)
    {
        device.BeginFrame();
        for (int i = 0; i < kChanges; ++i)
        {
            device.SetRenderTargets(setups[i & 1]);
            device.SetRasterState(rasters[i & 1]);
            device.SetDepthState(depths[i & 1]);
            device.SetViewport(RectInt{0, 0, kSide, kSide});
            // Nothing is drawn, so the pass has to be asked for explicitly; otherwise the loop
            // would only record state.
            device.EnsureRenderPass();
        }
        device.SubmitAndWait();
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}
// Wall time is used because the wait for the GPU takes little CPU time on this thread and would
// otherwise hardly show.
BENCHMARK(BM_MetalDeviceStateChangesAndPasses)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MetalLayerStateChangesAndPasses(benchmark::State& state)
{
    MetalBenchScope scope;
    if (!scope.Begin(state))
        return;
    MTLDevice& gpu = *scope.device->GetMetalDevice();
    MTLRef<MTLCommandQueue> queue = MTLRef<MTLCommandQueue>::adopt(gpu.newCommandQueue());
    // The two descriptors are built once, before timing, and reused by all iterations, so the loop
    // pays only for encoders and their state.
    MTLRef<MTLRenderPassDescriptor> passes[2];
    for (int i = 0; i < 2; ++i)
    {
        passes[i] = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
        passes[i]->colorAttachments[0].texture = MTLRef<MTLTexture>(static_cast<RenderColorSurfaceMetal*>(scope.colors[i])->texture);
        passes[i]->colorAttachments[0].storeAction = MTLStoreActionStore;
        MTLTexture* depth = static_cast<RenderDepthSurfaceMetal*>(scope.depth)->texture;
        passes[i]->depthAttachment.texture = MTLRef<MTLTexture>(depth);
        // Depth and stencil live in one texture, so both attachments point at it.
        passes[i]->stencilAttachment.texture = MTLRef<MTLTexture>(depth);
        passes[i]->depthAttachment.storeAction = passes[i]->stencilAttachment.storeAction = MTLStoreActionStore;
    }
    for (auto _ : state)
    {
        MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
        buffer->enqueue();
        for (int i = 0; i < kChanges; ++i)
        {
            MTLRef<MTLRenderCommandEncoder> encoder = MTLRef<MTLRenderCommandEncoder>::adopt(buffer->renderCommandEncoderWithDescriptor(passes[i & 1].get()));
            encoder->setViewport(MTLViewport{0, 0, kSide, kSide, 0, 1});
            encoder->setScissorRect(MTLScissorRect{0, 0, kSide, kSide});
            // A command buffer allows one open encoder at a time, so this one must end before the
            // next is made and before the commit.
            encoder->endEncoding();
        }
        buffer->commit();
        buffer->waitUntilCompleted();
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}
BENCHMARK(BM_MetalLayerStateChangesAndPasses)->Unit(benchmark::kMillisecond)->UseRealTime();

// The key is cleared with memset so that its padding bytes are zero too. KeyBytesHash and
// KeyBytesEqual read the whole object, and stray padding would make equal keys look different. The
// blend state is created by the given device, so the key is meaningful only while that device
// lives.
MetalPipelineKey BenchKey(const GfxDeviceMetal& device)
{
    MetalPipelineKey key;
    std::memset(&key, 0, sizeof(key));
    key.colorFormats[0] = MTLPixelFormatRGBA8Unorm;
    key.sampleCount = 1;
    key.channelMask = 1;
    key.blendState = static_cast<const DeviceBlendStateMetal*>(const_cast<GfxDeviceMetal&>(device).CreateBlendState(GfxBlendState{}));
    return key;
}

void BM_MetalPipelineCacheHit(benchmark::State& state)
{
    MetalBenchScope scope;
    if (!scope.Begin(state))
        return;
    const MetalPipelineKey key = BenchKey(*scope.device);
    scope.device->GetPipelineState(key); // the miss: made once (it fails without programs, and is cached so)
    for (auto _ : state)
        benchmark::DoNotOptimize(scope.device->GetPipelineState(key));
}
BENCHMARK(BM_MetalPipelineCacheHit);

// The view is given the key's full size, so zero bytes inside the key are hashed like the others
// and do not end it early.
struct KeyBytesHash
{
    size_t operator()(const MetalPipelineKey& key) const
    {
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(&key), sizeof(key)));
    }
};
// Compares the same bytes that KeyBytesHash reads, which keeps the map's rule that equal keys have
// equal hashes.
struct KeyBytesEqual
{
    bool operator()(const MetalPipelineKey& a, const MetalPipelineKey& b) const { return std::memcmp(&a, &b, sizeof(a)) == 0; }
};

// The map holds a single entry, so a find costs one hash of the key and at least one byte
// comparison, with hardly any collisions or cache misses. The device is needed only to build the
// same key as the cache benchmark uses.
void BM_HashMapPipelineKeyLookup(benchmark::State& state)
{
    MetalBenchScope scope;
    if (!scope.Begin(state))
        return;
    const MetalPipelineKey key = BenchKey(*scope.device);
    std::unordered_map<MetalPipelineKey, void*, KeyBytesHash, KeyBytesEqual> map;
    map.emplace(key, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(key));
}
BENCHMARK(BM_HashMapPipelineKeyLookup);
} // namespace
