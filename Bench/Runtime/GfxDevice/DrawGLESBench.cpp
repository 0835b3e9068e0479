#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Bench/Runtime/GfxDevice/GLESDrawBenchScope.h"
#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/Materials/ShaderPlatformBlob.h"
#include "Platform/Shell/RenderingAPI.h"

// 1,000 small draws, each with a new colour, through the GLES device (property sheet applied through
// the program's layout and shadow copy, then DrawBuffers with its pre-draw step) against the raw loop
// of glUniform4fv and glDrawElements with everything else bound once; both end with glFinish. And one
// parameter block written by a layout against a memcpy of the same bytes.
namespace
{
constexpr int kDraws = 1000;


void BM_GLESDeviceDrawsWithChangingUniforms(benchmark::State& state)
{
    GLESDrawBenchScope scope;
    if (!scope.Begin(state))
        return;
    RunGLESColourDraws(state, scope, kDraws, [&scope] { scope.device->ApplyShaderProperties(scope.sheet); });
}
BENCHMARK(BM_GLESDeviceDrawsWithChangingUniforms)->Unit(benchmark::kMicrosecond);

void BM_GLESRawUniformAndDrawLoop(benchmark::State& state)
{
    GLESDrawBenchScope scope;
    if (!scope.Begin(state))
        return;
    GfxDeviceGLES& device = *scope.device;
    // One device draw leaves program, buffers, attributes and the MVP matrix bound for the raw loop.
    device.DrawBuffers(scope.indices, &scope.streams, 1, &scope.range, 1, scope.declaration, scope.channels);
    GLESApiLayer& api = device.GetApi();
    const GLuint gl = static_cast<GlslGpuProgramGLES*>(scope.program)->GetGLProgram();
    const GLint color = api.glGetUniformLocation(gl, "_Color");
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            const float value[4] = {BenchShade(i), 0.5f, 0.25f, 1.0f};
            api.glUniform4fv(color, 1, value);
            api.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
        }
        api.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_GLESRawUniformAndDrawLoop)->Unit(benchmark::kMicrosecond);

// A layout of what a lit material typically reads: two scalars, four vectors, two matrices.
struct ParamScope
{
    ParamScope() : local(MemoryLabel::Shader), global(MemoryLabel::Shader)
    {
        const char* scalars[2] = {"_BenchCutoff", "_BenchGloss"};
        const char* vectors[4] = {"_BenchColor", "_BenchTint", "_BenchST", "_BenchParams"};
        const char* matrices[2] = {"_BenchMatrixA", "_BenchMatrixB"};
        int index = 0;
        for (const char* name : scalars)
        {
            layout.AddVectorParam(name, index++, 0, kShaderParamFloat, 1, -1, nullptr);
            local.SetFloat(ShaderPropertyID(name), 0, 0.5f);
        }
        for (const char* name : vectors)
        {
            layout.AddVectorParam(name, index++, 0, kShaderParamFloat, 4, -1, nullptr);
            local.SetVector(ShaderPropertyID(name), Vector4f(1, 2, 3, 4), 0);
        }
        for (const char* name : matrices)
        {
            layout.AddMatrixParam(name, index++, 0, kShaderParamFloat, 4, 4, -1, nullptr);
            global.SetMatrix(ShaderPropertyID(name), Matrix4x4f::identity, 0);
        }
        layout.ComputeValueBufferSize();
        stream.reserve(4096);
        layout.WriteValues(local, global, stream, nullptr);
        reference.assign(stream.begin(), stream.end());
    }
    GpuProgramParamLayout layout;
    ShaderPropertySheet local, global;
    dynamic_array<uint8_t> stream;
    std::vector<uint8_t> reference;
};

void BM_ParameterBlockWrite(benchmark::State& state)
{
    ParamScope scope;
    for (auto _ : state)
    {
        scope.stream.clear();
        scope.layout.WriteValues(scope.local, scope.global, scope.stream, nullptr);
        benchmark::DoNotOptimize(scope.stream.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(scope.reference.size()));
}
BENCHMARK(BM_ParameterBlockWrite);

void BM_ParameterBlockMemcpy(benchmark::State& state)
{
    ParamScope scope;
    for (auto _ : state)
    {
        scope.stream.clear();
        scope.stream.resize_uninitialized(scope.reference.size());
        std::memcpy(scope.stream.data(), scope.reference.data(), scope.reference.size());
        benchmark::DoNotOptimize(scope.stream.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(scope.reference.size()));
}
BENCHMARK(BM_ParameterBlockMemcpy);
} // namespace
