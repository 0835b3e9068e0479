/*
 * Compares device calls with raw GL calls in two pairs, one for clearing a frame and one for
 * filling buffers. Each benchmark holds a DeviceScope on its stack, gives up if the device is
 * null, and keeps set-up and teardown outside the timed loop. The raw variants take their entry
 * points from the same device, so both sides of a pair run on the same kind of context. The clear
 * pair waits for completion in each iteration, the buffer pair only once after the loop.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Platform/Shell/RenderingAPI.h"

// The OpenGL ES device on Mesa's llvmpipe against the GL calls it stands for: a frame that only clears
// (begin, clear, end, finish) against glClear and glFinish on the same window; and buffers from the
// pool (acquire, upload, release) against creating, filling and deleting a GL buffer each time. Each
// benchmark run builds the device through its factory and destroys it afterwards.
namespace
{
constexpr int kWindowSize = 256;
constexpr int kBuffersPerIteration = 16;
constexpr uint32_t kBufferSize = 4096;

// Owns the process-wide device for one benchmark run. Two scopes must not overlap, because they
// would share the global device, factory and context settings.
class DeviceScope
{
public:
    DeviceScope()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        char cwd[4096];
        if (getenv("MESA_SHADER_CACHE_DIR") == nullptr && getcwd(cwd, sizeof(cwd)) != nullptr)
            setenv("MESA_SHADER_CACHE_DIR", (std::string(cwd) + "/mesa_shader_cache").c_str(), 1);
        // Window size, factory and selected API are all in place before InitializeGfxDevice
        // creates the device. The cast relies on the GLES API having been selected; a null result
        // stays null and is left to the caller to check.
        GLContextDesc desc;
        desc.width = desc.height = kWindowSize;
        SetGLContextDefaults(desc);
        InstallGfxDeviceGLESFactory();
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        device = static_cast<GfxDeviceGLES*>(InitializeGfxDevice(0));
    }
    // Destroys the device first, then clears the settings it was built from, so the next scope
    // starts from the same state. This also runs when no device was created. The environment
    // variables stay set.
    ~DeviceScope()
    {
        DestroyGfxDevice();
        SetGfxDeviceFactory(kGfxBackEndGLES, nullptr);
        SetSelectedRenderingAPI(kRenderingAPINone);
        SetGLContextDefaults(GLContextDesc{});
    }
    GfxDeviceGLES* device = nullptr;
};

void BM_GLESDeviceClearFrame(benchmark::State& state)
{
    DeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GfxDeviceGLES& device = *scope.device;
    const ColorRGBAf color(0.2f, 0.4f, 0.6f, 1.0f);
    for (auto _ : state)
    {
        device.BeginFrame();
        device.Clear(kGfxClearAll, color, 1.0f, 0);
        device.EndFrame();
        device.Finish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GLESDeviceClearFrame);

void BM_GLESRawClearFrame(benchmark::State& state)
{
    DeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GLESApiLayer& api = scope.device->GetApi();
    api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // glClear honours the depth mask, so depth writes have to be on for the depth buffer to be
    // cleared.
    api.glDepthMask(GL_TRUE);
    for (auto _ : state)
    {
        api.glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        api.glClearDepthf(1.0f);
        api.glClearStencil(0);
        api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        api.glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GLESRawClearFrame);

void BM_GLESBufferPoolReuse(benchmark::State& state)
{
    DeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    const std::vector<uint8_t> data(kBufferSize, 0x5A);
    BufferManagerGLES& pool = GetBufferManager();
    DataBufferGLES* buffers[kBuffersPerIteration] = {};
    for (auto _ : state)
    {
        // All 16 buffers are held before the first is released, so a buffer can only be reused
        // from an earlier iteration. Iterating by reference stores the pointers in the array for
        // the release loop. One iteration uploads 16 * 4096 = 65536 bytes.
        for (DataBufferGLES*& buffer : buffers)
        {
            buffer = pool.Acquire(kBufferSize, kBufferUsageDynamicVertex, false);
            buffer->Upload(0, kBufferSize, data.data());
        }
        for (DataBufferGLES* buffer : buffers)
            buffer->Release();
    }
    // Waits for the remaining uploads after timing has stopped and before the scope destroys the
    // device.
    scope.device->Finish();
    state.SetItemsProcessed(state.iterations() * kBuffersPerIteration);
}
BENCHMARK(BM_GLESBufferPoolReuse);

void BM_GLESBufferRawChurn(benchmark::State& state)
{
    DeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GLESApiLayer& api = scope.device->GetApi();
    const std::vector<uint8_t> data(kBufferSize, 0x5A);
    GLuint buffers[kBuffersPerIteration] = {};
    for (auto _ : state)
    {
        for (GLuint& buffer : buffers)
        {
            // Each pass generates a name, creates the object with the bind, then allocates and
            // fills its storage. glBufferData copies from data before it returns, so one source
            // array serves all buffers.
            api.glGenBuffers(1, &buffer);
            api.glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
            api.glBufferData(GL_COPY_WRITE_BUFFER, kBufferSize, data.data(), GL_DYNAMIC_DRAW);
        }
        // Deletes the 16 buffers together, so as many are alive at once as in the pool benchmark.
        // Deleting the one still bound resets that binding to zero.
        api.glDeleteBuffers(kBuffersPerIteration, buffers);
    }
    api.glFinish();
    state.SetItemsProcessed(state.iterations() * kBuffersPerIteration);
}
BENCHMARK(BM_GLESBufferRawChurn);
} // namespace
