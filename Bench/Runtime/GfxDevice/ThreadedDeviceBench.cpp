#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/ShadeFormProgram.h"
#include "Runtime/Materials/ShaderPlatformBlob.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Tests/Runtime/GfxDevice/opengles/ProgramTextsGLES.h"

// One frame of 1,000 draws, each a set pass with a new colour, a world matrix and DrawBuffers, on the
// GLES device directly and through the threaded client over it (compare main-thread CPU time and
// wall time, the frame ending when the render thread has finished it). And the stream itself: 100,000
// state commands written and read back against a memcpy of the same bytes. Then 10,000 transient
// chunks through each device, and a recorded list of 200 operations with 20 patches called against
// issuing them.
namespace
{
constexpr int kDraws = 1000;
constexpr int kChunks = 10000;
constexpr int kListOperations = 200;
constexpr int kListCallsPerFrame = 20;
constexpr int kListGroup = 10; // operations per set pass: 20 patches in a list of 200
constexpr float kTriangle[9] = {-1.0f, -1.0f, 0.0f, -1.0f, -0.95f, 0.0f, -0.95f, -0.95f, 0.0f};
constexpr uint16_t kTriangleIndices[3] = {0, 1, 2};

class ThreadedBenchScope
{
    BenchGLESDevice m_Gles; // destroys the current device, the client when there is one

public:
    explicit ThreadedBenchScope(bool threaded) : m_Gles(64), material(MemoryLabel::Shader), global(MemoryLabel::Shader)
    {
        GfxDevice* gles = m_Gles.device;
        if (gles == nullptr)
            return;
        if (threaded)
            SetGfxDevice(CreateClientOverGfxDevice(gles, true));
        device = &GetGfxDevice();
        dynamic_array<uint8_t> code(MemoryLabel::Shader);
        code.assign(reinterpret_cast<const uint8_t*>(kSolidColorProgram),
                    reinterpret_cast<const uint8_t*>(kSolidColorProgram) + std::strlen(kSolidColorProgram));
        program = new ShadeForm::SubProgram("Bench/Threaded", kShaderGpuProgramGLES3, code, nullptr, ShaderKeywordSet());
        program->CreateGpuProgram();
        vertices = device->CreateVertexBuffer();
        device->UpdateBuffer(vertices, 0, 0, sizeof(kTriangle), kTriangle, 0);
        indices = device->CreateIndexBuffer();
        device->UpdateBuffer(indices, 0, 0, sizeof(kTriangleIndices), kTriangleIndices, 0);
        VertexChannelLayout layout;
        std::memset(&layout, 0, sizeof(layout));
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        declaration = device->GetVertexDeclaration(layout);
        channels.channelMask = 1;
        colorName = ShaderPropertyID("_Color");
        device->SetViewMatrix(Matrix4x4f::identity);
        device->SetProjectionMatrix(Matrix4x4f::identity);
        device->SetViewport(RectInt{0, 0, 64, 64});
    }
    ~ThreadedBenchScope()
    {
        if (device != nullptr)
        {
            delete program;
            device->DeleteBuffer(vertices);
            device->DeleteBuffer(indices);
        }
    }

    // As pass application does it for either kind of device.
    void SetPass()
    {
        ShadeForm::SubProgram* stages[6] = {nullptr, program};
        if (device->IsThreadable())
        {
            values.clear();
            GpuProgram* programs[6] = {};
            const GpuProgramParamLayout* layouts[6] = {};
            const uint8_t* blocks[6] = {};
            PrepareStageParameters(values, programs, layouts, blocks, stages, material, global);
            static_cast<GfxThreadableDevice*>(device)->SetShadersOnRenderThread(programs, layouts, blocks);
        }
        else
        {
            device->SetShadersMainThread(stages, &material, &global);
        }
    }

    void Frame()
    {
        device->BeginFrame();
        device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        const VertexStreamSource stream{vertices, 12};
        const DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 3, 1, 0};
        Matrix4x4f world = Matrix4x4f::identity;
        for (int i = 0; i < kDraws; ++i)
        {
            material.SetVector(colorName, Vector4f(static_cast<float>(i % 256) / 255.0f, 0.5f, 0.25f, 1.0f), 0);
            SetPass();
            world[12] = static_cast<float>(i % 16) * 0.01f;
            device->SetWorldMatrix(world);
            device->DrawBuffers(indices, &stream, 1, &range, 1, declaration, channels);
        }
        device->EndFrame();
        device->Finish();
    }

    // 10,000 triangles, each its own chunk of the device's transient store.
    void ChunksFrame()
    {
        device->BeginFrame();
        SetPass();
        DynamicVBO& store = device->GetDynamicVBO();
        for (int i = 0; i < kChunks; ++i)
        {
            DynamicVBOChunkHandle handle;
            if (!store.GetChunk(12, 3, 3, kPrimitiveTriangles, &handle))
                continue;
            std::memcpy(handle.vertexData, kTriangle, sizeof(kTriangle));
            std::memcpy(handle.indexData, kTriangleIndices, sizeof(kTriangleIndices));
            store.ReleaseChunk(handle, 3, 3);
            store.DrawChunk(handle, channels, 1, declaration, nullptr, 0);
        }
        device->EndFrame();
        device->DynamicVBONewFrame(static_cast<int>(DynamicVBO::AdvanceFrame()));
        device->Finish();
    }

    // 200 operations in groups of ten: a set pass whose colour comes from the context sheet (a patch
    // in a recorded list), then world matrices and draws in turn.
    void StateAndDraws()
    {
        const VertexStreamSource stream{vertices, 12};
        const DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 3, 1, 0};
        Matrix4x4f world = Matrix4x4f::identity;
        for (int i = 0; i < kListOperations; ++i)
        {
            if (i % kListGroup == 0)
            {
                SetPass();
            }
            else if (i % 2 == 1)
            {
                world[12] = static_cast<float>(i % 16) * 0.01f;
                device->SetWorldMatrix(world);
            }
            else
            {
                device->DrawBuffers(indices, &stream, 1, &range, 1, declaration, channels);
            }
        }
    }

    GfxDevice* device = nullptr;
    ShadeForm::SubProgram* program = nullptr;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    ChannelAssigns channels;
    FastPropertyName colorName;
    ShaderPropertySheet material;
    ShaderPropertySheet global;
    dynamic_array<uint8_t> values{MemoryLabel::TempAlloc};
};

// frame: one frame of the scope's work, items of it processed.
void RunFrames(benchmark::State& state, bool threaded, void (ThreadedBenchScope::*frame)(), int items)
{
    ThreadedBenchScope scope(threaded);
    if (scope.device == nullptr || scope.program->GetGpuProgram() == nullptr)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    for (auto _ : state)
        (scope.*frame)();
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_ThreadedClientFrame1000Draws(benchmark::State& state)
{
    RunFrames(state, true, &ThreadedBenchScope::Frame, kDraws);
}
BENCHMARK(BM_ThreadedClientFrame1000Draws)->Unit(benchmark::kMillisecond);

void BM_DirectGLESFrame1000Draws(benchmark::State& state)
{
    RunFrames(state, false, &ThreadedBenchScope::Frame, kDraws);
}
BENCHMARK(BM_DirectGLESFrame1000Draws)->Unit(benchmark::kMillisecond);

void BM_ThreadedClientDynamicChunks(benchmark::State& state)
{
    RunFrames(state, true, &ThreadedBenchScope::ChunksFrame, kChunks);
}
BENCHMARK(BM_ThreadedClientDynamicChunks)->Unit(benchmark::kMillisecond);

void BM_DirectGLESDynamicChunks(benchmark::State& state)
{
    RunFrames(state, false, &ThreadedBenchScope::ChunksFrame, kChunks);
}
BENCHMARK(BM_DirectGLESDynamicChunks)->Unit(benchmark::kMillisecond);

// A recorded list of 200 operations called against the same operations issued through the client.
void RunListOperations(benchmark::State& state, bool recorded)
{
    ThreadedBenchScope scope(true);
    if (scope.device == nullptr || scope.program->GetGpuProgram() == nullptr)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    auto& client = static_cast<GfxDeviceClient&>(*scope.device);
    scope.global.SetVector(scope.colorName, Vector4f(0.25f, 0.5f, 0.75f, 1.0f), 0);
    ThreadedDisplayList* list = nullptr;
    client.BeginFrame();
    scope.SetPass();
    client.BeginRecording();
    scope.StateAndDraws();
    client.EndRecording(&list, nullptr);
    client.EndFrame();
    client.Finish();
    // A frame of 20 calls, ended when the render thread has played it, so the worker never falls
    // more than a frame behind.
    for (auto _ : state)
    {
        client.BeginFrame();
        for (int call = 0; call < kListCallsPerFrame; ++call)
        {
            if (recorded && list != nullptr)
                list->Call(client, &scope.global);
            else
                scope.StateAndDraws();
        }
        client.EndFrame();
        client.Finish();
    }
    if (list != nullptr)
        list->Release();
    state.SetItemsProcessed(state.iterations() * kListOperations * kListCallsPerFrame);
}

void BM_ThreadedClientCallRecordedList(benchmark::State& state)
{
    RunListOperations(state, true);
}
BENCHMARK(BM_ThreadedClientCallRecordedList)->Unit(benchmark::kMicrosecond);

void BM_ThreadedClientSameOperations(benchmark::State& state)
{
    RunListOperations(state, false);
}
BENCHMARK(BM_ThreadedClientSameOperations)->Unit(benchmark::kMicrosecond);

constexpr int kStateCommands = 100000;

void BM_CommandStreamStateCommands(benchmark::State& state)
{
    ProducerConsumerBuffer stream;
    stream.Create(ProducerConsumerBuffer::kModeGrowable, 0);
    GfxCommandWriter writer(stream);
    GfxCommandReader reader(stream);
    int64_t checksum = 0;
    for (auto _ : state)
    {
        reader.Detach();
        writer.Stream().ResetPositions();
        // As the client writes commands and the worker reads them.
        for (int i = 0; i < kStateCommands; ++i)
        {
            CmdRect c{RectInt{i, 0, 64, 64}};
            writer.Command<kGfxCmdSetViewport>(c);
        }
        writer.Publish();
        for (int i = 0; i < kStateCommands; ++i)
        {
            checksum += reader.Id();
            CmdRect c;
            reader.Read<kGfxCmdSetViewport>(c);
            checksum += c.rect.x;
        }
        benchmark::DoNotOptimize(checksum);
    }
    state.SetBytesProcessed(state.iterations() * kStateCommands * 20);
}
BENCHMARK(BM_CommandStreamStateCommands)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfStateCommandBytes(benchmark::State& state)
{
    std::vector<uint8_t> source(static_cast<size_t>(kStateCommands) * 20, 1);
    std::vector<uint8_t> target(source.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kStateCommands * 20);
}
BENCHMARK(BM_MemcpyOfStateCommandBytes)->Unit(benchmark::kMicrosecond);
} // namespace
