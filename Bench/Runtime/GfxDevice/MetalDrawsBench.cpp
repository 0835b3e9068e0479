#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Bench/Runtime/GfxDevice/GLESDrawBenchScope.h"
#include "Bench/Runtime/GfxDevice/MetalBenchScope.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"
#include "Tests/Common/MetalChunkPrograms.h"

// 1,000 small draws, each with its pass set and a new colour written through the program's layout,
// on the Metal device over Mesa's software Vulkan device against the same frame on the GLES device
// over llvmpipe (both wait for the GPU once at the end; CPU time is compared). And the constant
// block's copy forward after a draw against a memcpy of the same bytes.
namespace
{
constexpr int kDraws = 1000;

struct MetalDrawBenchScope
{
    MetalBenchScope base;
    GfxDeviceMetal* device = nullptr;
    GpuProgram* vertex = nullptr;
    GpuProgram* fragment = nullptr;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    ChannelAssigns channels;
    GpuProgramParamLayout vertexLayout, fragmentLayout;
    ShaderPropertySheet sheet{MemoryLabel::Shader};
    ShaderPropertySheet global{MemoryLabel::Shader};
    dynamic_array<uint8_t> stream;
    VertexStreamSource streams{nullptr, 12};
    const DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 3, 1, 0};
    FastPropertyName colorName;

    bool Begin(benchmark::State& state)
    {
        if (!base.Begin(state))
            return false;
        device = base.device;
        CreateGpuProgramOutput output;
        const std::string vertexData = MetalProgramData("vertex", kMetalChunkPositionVertex), fragmentData = MetalProgramData("fragment", kMetalChunkColorFragment);
        vertex = device->CreateGpuProgram(kGpuProgramTypeMetalVertex, core::string(vertexData.data(), vertexData.size()), output);
        fragment = device->CreateGpuProgram(kGpuProgramTypeMetalFragment, core::string(fragmentData.data(), fragmentData.size()), output);
        const int cb = fragmentLayout.AddConstantBuffer("Globals", 16, 0, kCBWrittenWithLayout);
        fragmentLayout.AddVectorParam("_Color", 0, 0, 0, 4, cb, nullptr);
        colorName = ShaderPropertyID("_Color");
        declaration = UploadBenchTriangle(*device, vertices, indices);
        streams.buffer = vertices;
        channels.Bind(0);
        return vertex->IsSupported() && fragment->IsSupported();
    }
    ~MetalDrawBenchScope()
    {
        if (device == nullptr)
            return;
        device->DeleteBuffer(vertices);
        device->DeleteBuffer(indices);
        device->DestroyGpuProgram(vertex);
        device->DestroyGpuProgram(fragment);
    }
    void SetPass()
    {
        stream.clear();
        fragmentLayout.WriteValues(sheet, global, stream, nullptr);
        GpuProgram* programs[6] = {nullptr, vertex, fragment};
        const GpuProgramParamLayout* layouts[6] = {nullptr, &vertexLayout, &fragmentLayout};
        const uint8_t* streamsByStage[6] = {nullptr, nullptr, stream.data()};
        device->SetShadersOnRenderThread(programs, layouts, streamsByStage);
    }
};

void BM_MetalDeviceDrawsWithSetPassAndUniforms(benchmark::State& state)
{
    MetalDrawBenchScope scope;
    if (!scope.Begin(state))
        return;
    GfxDeviceMetal& device = *scope.device;
    GfxRenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = scope.base.colors[0];
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    for (auto _ : state)
    {
        device.BeginFrame();
        device.SetRenderTargets(setup);
        for (int i = 0; i < kDraws; ++i)
        {
            scope.sheet.SetVector(scope.colorName, Vector4f(BenchShade(i), 0.5f, 0.25f, 1.0f), 0);
            scope.SetPass();
            device.DrawBuffers(scope.indices, &scope.streams, 1, &scope.range, 1, scope.declaration, scope.channels);
        }
        device.SubmitAndWait();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MetalDeviceDrawsWithSetPassAndUniforms)->Unit(benchmark::kMillisecond);

void BM_GLESDeviceDrawsWithSetPassAndUniforms(benchmark::State& state)
{
    GLESDrawBenchScope scope;
    if (!scope.Begin(state))
        return;
    RunGLESColourDraws(state, scope, kDraws, [&scope] { scope.BindProgram(); });
}
BENCHMARK(BM_GLESDeviceDrawsWithSetPassAndUniforms)->Unit(benchmark::kMillisecond);

// The block of a draw with three constant buffers (a few hundred bytes), copied forward draw after
// draw through whole ring buffers.
constexpr int32_t kBlockSlots[3] = {64, 128, 96};

void BM_MetalConstantBlockCopyForward(benchmark::State& state)
{
    MTLRef<MTLDevice> gpu = MTLRef<MTLDevice>::adopt(MTLCreateSystemDefaultDevice());
    if (!gpu)
    {
        state.SkipWithError("no Vulkan device");
        return;
    }
    ConstantBufferRing ring(*gpu);
    int32_t frame = 1;
    ring.NewFrameConstantBuffers(frame, frame);
    ring.BeginConstantLayout();
    for (int i = 0; i < 3; ++i)
        ring.AddConstantBufferSlot(kMetalStageFragment, kBlockSlots[i], i);
    ring.FinishConstantLayout(frame, frame);
    for (auto _ : state)
    {
        ring.CopyBlockForward(frame, frame); // the GPU has caught up: buffers are reused, not grown
        benchmark::DoNotOptimize(ring.Contents());
    }
    state.SetBytesProcessed(state.iterations() * ring.BlockSize());
    ring.Reset();
}
BENCHMARK(BM_MetalConstantBlockCopyForward);

void BM_ConstantBlockPlainMemcpy(benchmark::State& state)
{
    // The same walk through as many buffers as the ring holds once grown, so both sides touch the
    // same amount of memory.
    constexpr int32_t kBlock = 64 + 128 + 128; // the same slots rounded to 64 bytes
    std::vector<std::vector<uint8_t>> buffers(ConstantBufferRing::kMaxBuffers, std::vector<uint8_t>(ConstantBufferRing::kBufferSize));
    size_t current = 0;
    int32_t start = 0;
    for (auto _ : state)
    {
        const uint8_t* old = buffers[current].data() + start;
        start += kBlock;
        if (start + kBlock > ConstantBufferRing::kBufferSize)
        {
            current = (current + 1) % buffers.size();
            start = 0;
        }
        std::memmove(buffers[current].data() + start, old, kBlock);
        benchmark::DoNotOptimize(buffers[current].data());
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_ConstantBlockPlainMemcpy);
} // namespace
