#pragma once

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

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
#include "Tests/Runtime/GfxDevice/opengles/ProgramTextsGLES.h"

// A headless GLES device (64 x 64) with the solid-colour program bound, a position-only vertex
// declaration and a triangle of a few pixels in a vertex and an index buffer: the set-up of the draw
// benchmarks, where the GPU side stays small next to the per-draw CPU work measured.
inline constexpr float kBenchTriangle[9] = {-1.0f, -1.0f, 0.0f, -1.0f, -0.95f, 0.0f, -0.95f, -0.95f, 0.0f};
inline constexpr uint16_t kBenchTriangleIndices[3] = {0, 1, 2};

// The triangle's vertex and index buffers on a device, and its position-only declaration.
inline VertexDeclaration* UploadBenchTriangle(GfxDevice& device, GfxBuffer*& vertices, GfxBuffer*& indices)
{
    vertices = device.CreateVertexBuffer();
    device.UpdateBuffer(vertices, 0, 0, sizeof(kBenchTriangle), kBenchTriangle, 0);
    indices = device.CreateIndexBuffer();
    device.UpdateBuffer(indices, 0, 0, sizeof(kBenchTriangleIndices), kBenchTriangleIndices, 0);
    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    return device.GetVertexDeclaration(layout);
}

class GLESDrawBenchScope
{
public:
    GLESDrawBenchScope() : sheet(MemoryLabel::Shader)
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        char cwd[4096];
        if (getenv("MESA_SHADER_CACHE_DIR") == nullptr && getcwd(cwd, sizeof(cwd)) != nullptr)
            setenv("MESA_SHADER_CACHE_DIR", (std::string(cwd) + "/mesa_shader_cache").c_str(), 1);
        GLContextDesc desc;
        desc.width = desc.height = 64;
        SetGLContextDefaults(desc);
        InstallGfxDeviceGLESFactory();
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        device = static_cast<GfxDeviceGLES*>(InitializeGfxDevice(0));
        if (device == nullptr)
            return;
        program = device->CreateGpuProgram(kShaderGpuProgramGLES3, kSolidColorProgram, output);
        if (program == nullptr || !program->IsSupported())
            return;
        declaration = UploadBenchTriangle(*device, vertices, indices);
        streams.buffer = vertices;
        channels.channelMask = *output.GetChannelMask();
        colorName = ShaderPropertyID("_Color");
        device->SetViewport(RectInt{0, 0, 64, 64});
        device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        ready = true;
    }
    ~GLESDrawBenchScope()
    {
        if (device != nullptr)
        {
            device->DestroyGpuProgram(program);
            device->DeleteBuffer(vertices);
            device->DeleteBuffer(indices);
        }
        DestroyGfxDevice();
        SetGfxDeviceFactory(kGfxBackEndGLES, nullptr);
        SetSelectedRenderingAPI(kRenderingAPINone);
        SetGLContextDefaults(GLContextDesc{});
    }

    // Skips the benchmark without a device; else binds the program with a black colour.
    bool Begin(benchmark::State& state)
    {
        if (!ready)
        {
            state.SkipWithError("no OpenGL ES device");
            return false;
        }
        sheet.SetVector(colorName, Vector4f(0, 0, 0, 1), 0);
        BindProgram();
        return true;
    }

    void BindProgram()
    {
        ShaderPropertySheet global(MemoryLabel::Shader);
        stream.clear();
        output.GetParams()->WriteValues(sheet, global, stream, nullptr);
        GpuProgram* programs[6] = {nullptr, program};
        const GpuProgramParamLayout* layouts[6] = {nullptr, output.GetParams()};
        const uint8_t* streams[6] = {nullptr, stream.data()};
        device->SetShadersOnRenderThread(programs, layouts, streams);
    }

    GfxDeviceGLES* device = nullptr;
    CreateGpuProgramOutput output;
    GpuProgram* program = nullptr;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    ChannelAssigns channels;
    FastPropertyName colorName;
    ShaderPropertySheet sheet;
    dynamic_array<uint8_t> stream;
    VertexStreamSource streams{nullptr, 12};
    const DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 3, 1, 0};
    bool ready = false;
};

// The colour of draw i in the draw benchmarks.
inline float BenchShade(int i)
{
    return static_cast<float>(i % 256) / 255.0f;
}

// Frames of draws with a new colour each on the GLES device, the colour reaching the program through
// applyColour (the pass set again, or the sheet applied); each frame ends with glFinish.
template <class ApplyColor>
void RunGLESColourDraws(benchmark::State& state, GLESDrawBenchScope& scope, int draws, ApplyColor applyColour)
{
    GfxDeviceGLES& device = *scope.device;
    for (auto _ : state)
    {
        for (int i = 0; i < draws; ++i)
        {
            scope.sheet.SetVector(scope.colorName, Vector4f(BenchShade(i), 0.5f, 0.25f, 1.0f), 0);
            applyColour();
            device.DrawBuffers(scope.indices, &scope.streams, 1, &scope.range, 1, scope.declaration, scope.channels);
        }
        device.GetApi().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * draws);
}
