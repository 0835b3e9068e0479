/*
 * Times GPU skinning by transform feedback against the CPU kernel, and compute dispatches through
 * the device against direct GL calls. A DeviceScope installs a factory for an ES 3.1 device and
 * puts the global graphics state back when it ends. SkinData gives both skinning benchmarks the
 * same input. PrepareDispatch builds the kernel and binds its buffer for both dispatch benchmarks,
 * so their timed loops differ just in who issues the calls.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Simd/SkinningKernels.h"
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Platform/Shell/RenderingAPI.h"

// Skinning 10,000 vertices with 4 bones through the device's transform feedback against the CPU
// skinning kernel (on llvmpipe both run on the CPU); 1,000 dispatches with a changing uniform through
// the device against the same GL calls made directly. Every iteration ends with glFinish.
namespace
{
constexpr int kSkinVertices = 10000;
constexpr int kBones = 32;
constexpr int kDispatches = 1000;

// One invocation per group and one group per dispatch keep the shader work tiny, so the cost of
// the calls dominates. PrepareDispatch relies on binding 0 for the buffer and on step being the
// one uniform.
constexpr const char* kCountKernel = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer sums { uint total[]; };
uniform uint step;
void main() { total[0] += step; }
)";

// Asks for an ES 3.1 context whatever renderer is passed in, because compute shaders need that
// level. If Init fails, the device is deleted and null is returned, which the benchmarks report as
// a skip.
GfxDevice* CreateES31(GfxDeviceRenderer)
{
    GfxDeviceGLES* device = TAVIX_NEW(GfxDeviceGLES, MemoryLabel::GfxDevice);
    if (device->Init(kGLESContextES31))
        return device;
    TAVIX_DELETE(device, MemoryLabel::GfxDevice);
    return nullptr;
}

// Holds the global device for one benchmark run. The device may be null, so callers check it
// before use. Declare the scope before anything that uses the device, so that it is destroyed
// last.
class DeviceScope
{
public:
    DeviceScope()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        char cwd[4096];
        if (getenv("MESA_SHADER_CACHE_DIR") == nullptr && getcwd(cwd, sizeof(cwd)) != nullptr)
            setenv("MESA_SHADER_CACHE_DIR", (std::string(cwd) + "/mesa_shader_cache").c_str(), 1);
        // The factory has to be installed before InitializeGfxDevice, which calls it to make the
        // device.
        SetGfxDeviceFactory(kGfxBackEndGLES, &CreateES31);
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        device = static_cast<GfxDeviceGLES*>(InitializeGfxDevice(0));
    }
    ~DeviceScope()
    {
        DestroyGfxDevice();
        SetGfxDeviceFactory(kGfxBackEndGLES, nullptr);
        SetSelectedRenderingAPI(kRenderingAPINone);
        // The capabilities are global, and the skinning benchmark changes a flag in them by hand.
        // Resetting them keeps that change from reaching later benchmarks.
        GetGraphicsCaps() = GraphicsCaps{};
    }
    GfxDeviceGLES* device = nullptr;
};

struct SkinData
{
    std::vector<float> vertices; // position, normal, tangent: 40 bytes each
    std::vector<BoneInfluence4> influences;
    std::vector<Matrix4x4f> bones;
    SkinData()
    {
        for (int v = 0; v < kSkinVertices; ++v)
        {
            for (int i = 0; i < 10; ++i)
                vertices.push_back(static_cast<float>((v * 31 + i * 7) % 97) / 97.0f);
            const uint32_t b = static_cast<uint32_t>(v % kBones);
            // The weights add up to 1. The modulo keeps bone indices inside the palette: vertex 31
            // uses bones 31, 0, 4 and 8.
            influences.push_back({{0.4f, 0.3f, 0.2f, 0.1f}, {b, (b + 1) % kBones, (b + 5) % kBones, (b + 9) % kBones}});
        }
        bones.resize(kBones);
        for (int i = 0; i < kBones; ++i)
            bones[static_cast<size_t>(i)].SetTranslate(Vector3f(static_cast<float>(i), 0.5f, -1.0f));
    }
};

void BM_SkinOnGPUTransformFeedback(benchmark::State& state)
{
    DeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    // Forces the transform feedback path on for this run; the scope's destructor clears the flag
    // again.
    GetGraphicsCaps().hasTransformFeedbackSkinning = true;
    GfxDeviceGLES& device = *scope.device;
    const SkinData data;
    GfxBuffer* source = device.CreateVertexBuffer();
    device.UpdateBuffer(source, 0, 0, data.vertices.size() * 4, data.vertices.data(), 0);
    GfxBuffer* boneStream = device.CreateVertexBuffer();
    device.UpdateBuffer(boneStream, 0, 0, data.influences.size() * sizeof(BoneInfluence4), data.influences.data(), 0);
    GfxBuffer* destination = device.CreateVertexBuffer();
    // The output has the same size as the input, 10,000 * 40 = 400,000 bytes, and is given no
    // initial data.
    device.UpdateBuffer(destination, 1, 0, data.vertices.size() * 4, nullptr, 0);
    GPUSkinPoseBuffer* pose = device.CreateGPUSkinPoseBuffer();
    GPUSkinningInfo info;
    info.sourceBuffer = source;
    // Must match the ten floats per vertex that SkinData writes, just as four bones per vertex
    // must match BoneInfluence4.
    info.sourceStride = 40;
    info.boneBuffer = boneStream;
    info.destinationBuffer = destination;
    info.vertexCount = kSkinVertices;
    info.bonesPerVertex = 4;
    info.channelMask = kGPUSkinPosition | kGPUSkinNormal | kGPUSkinTangent;
    for (auto _ : state)
    {
        // The pose upload is inside the loop, so its cost counts, as it would for a mesh animated
        // each frame.
        device.UpdateSkinPoseBuffer(pose, data.bones.data(), kBones);
        device.SkinOnGPU(info, pose);
        device.Finish();
    }
    // The buffers are deleted here by hand, while the scope still keeps the device alive.
    device.DeleteGPUSkinPoseBuffer(pose);
    for (GfxBuffer* buffer : {source, boneStream, destination})
        device.DeleteBuffer(buffer);
}
BENCHMARK(BM_SkinOnGPUTransformFeedback)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SkinOnCPUKernel(benchmark::State& state)
{
    const SkinData data;
    std::vector<float> out(data.vertices.size());
    // Four bones with both flags on select the counterpart of the GPU run, which skins position,
    // normal and tangent.
    const SkinningKernel kernel = GetSkinningKernel(4, true, true);
    const auto* source = reinterpret_cast<const uint8_t*>(data.vertices.data());
    for (auto _ : state)
    {
        // The second source pointer is the end of the vertex data, 400,000 bytes after the start,
        // and so tells the kernel where to stop.
        kernel(data.bones.data(), source, source + data.vertices.size() * 4, data.influences.data(),
               reinterpret_cast<uint8_t*>(out.data()));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SkinOnCPUKernel)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Plain handles without a destructor; each benchmark destroys the buffer and the kernel itself
// before its scope ends.
struct DispatchSetup
{
    ComputeProgram* kernel = nullptr;
    ComputeUniformDesc step;
    ComputeBufferID sums = 0;
};

bool PrepareDispatch(GfxDeviceGLES& device, DispatchSetup& setup)
{
    setup.kernel = device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kCountKernel), std::strlen(kCountKernel));
    if (setup.kernel == nullptr)
        return false;
    ComputeKernelResources resources;
    ComputeConstantBufferList constantBuffers;
    ComputeUniformList uniforms;
    device.ResolveComputeProgramResources(setup.kernel, resources, constantBuffers, uniforms, false);
    // The benchmarks set a single uniform, so any other count means the kernel was not reflected
    // as expected, and the set-up fails.
    if (uniforms.uniforms.size() != 1)
        return false;
    setup.step = uniforms.uniforms[0];
    setup.sums = device.CreateComputeBufferID();
    // Four bytes hold the one uint that the kernel adds to.
    device.CreateComputeBuffer(setup.sums, 4, 4, 0);
    const ComputeRandomWriteBinding target{0, setup.sums};
    ComputeResourceBindings bindings;
    bindings.randomWrites = &target;
    bindings.randomWriteCount = 1;
    device.UpdateComputeResources(bindings);
    return true;
}

void BM_DispatchThroughDevice(benchmark::State& state)
{
    DeviceScope scope;
    DispatchSetup setup;
    // The device check comes first, so PrepareDispatch is not reached with a null device.
    if (scope.device == nullptr || !PrepareDispatch(*scope.device, setup))
    {
        state.SkipWithError("no compute");
        return;
    }
    GfxDeviceGLES& device = *scope.device;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kDispatches; ++i)
        {
            // The value differs from the previous one on every call, also between iterations,
            // where 0 follows 999, so no uniform update is redundant.
            device.SetComputeUniform(setup.kernel, setup.step, 4, &i);
            device.DispatchComputeProgram(setup.kernel, 1, 1, 1);
        }
        device.Finish();
    }
    device.DestroyComputeBuffer(setup.sums);
    device.DestroyComputeProgram(setup.kernel);
}
BENCHMARK(BM_DispatchThroughDevice)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DispatchRawGL(benchmark::State& state)
{
    DeviceScope scope;
    DispatchSetup setup;
    if (scope.device == nullptr || !PrepareDispatch(*scope.device, setup))
    {
        state.SkipWithError("no compute");
        return;
    }
    GfxDeviceGLES& device = *scope.device;
    GLESApiLayer& api = device.GetApi();
    // Bound once for the whole run, since no other program is used in the loop. The buffer binding
    // made by PrepareDispatch also stays in place.
    api.glUseProgram(setup.kernel->nativeName);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kDispatches; ++i)
        {
            // Uses the location that the device resolved, so both benchmarks write the same
            // uniform.
            api.glProgramUniform1uiv(setup.kernel->nativeName, setup.step.location, 1, &i);
            api.glDispatchCompute(1, 1, 1);
        }
        api.glFinish();
    }
    device.DestroyComputeBuffer(setup.sums);
    device.DestroyComputeProgram(setup.kernel);
}
BENCHMARK(BM_DispatchRawGL)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
