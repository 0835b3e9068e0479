/*
 * Compares the cost of replacing a whole RGBA32 texture through GfxDeviceGLES with the cost of the
 * bare GL call on the same kind of context. Each benchmark creates its own TextureDeviceScope,
 * prepares the texture before the timed loop, then uploads and finishes once per iteration. Both
 * report bytes, so the gap between them is the device's overhead at that size.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Textures/Formats/TextureFormat.h"

// Texture uploads through the OpenGL ES device (checks, record, binding, the layer's upload) against
// the raw glTexSubImage2D they end in, on Mesa's llvmpipe: the same RGBA32 image into the same
// immutable texture, each iteration finished with glFinish. Sizes 64, 256 and 1024 texels square.
namespace
{
class TextureDeviceScope
{
public:
    TextureDeviceScope()
    {
        // The last argument 0 keeps a value the caller has already set. The environment has to be
        // ready before InitializeGfxDevice brings up GL.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        char cwd[4096];
        if (getenv("MESA_SHADER_CACHE_DIR") == nullptr && getcwd(cwd, sizeof(cwd)) != nullptr)
            setenv("MESA_SHADER_CACHE_DIR", (std::string(cwd) + "/mesa_shader_cache").c_str(), 1);
        // The factory and the API choice must both be in place before InitializeGfxDevice, which
        // relies on them to make the device.
        InstallGfxDeviceGLESFactory();
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        device = static_cast<GfxDeviceGLES*>(InitializeGfxDevice(0));
    }
    ~TextureDeviceScope()
    {
        DestroyGfxDevice();
        SetGfxDeviceFactory(kGfxBackEndGLES, nullptr);
        SetSelectedRenderingAPI(kRenderingAPINone);
    }
    GfxDeviceGLES* device = nullptr;
};

void BM_GLESDeviceTextureUpload(benchmark::State& state)
{
    TextureDeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GfxDeviceGLES& device = *scope.device;
    const int size = static_cast<int>(state.range(0));
    // The cast comes first so that the product is computed in size_t; 64 texels square gives 64 *
    // 64 * 4 = 16384 bytes.
    const std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4, 0x5A);
    const TextureID id = device.CreateTextureID();
    // This first upload is left out of the timing, so one-time work for a new texture does not
    // count.
    device.UploadTexture2D(id, 2, pixels.data(), pixels.size(), size, size, kTexFormatRGBA32, 1, 0, 0, 0);
    for (auto _ : state)
    {
        device.UploadTexture2D(id, 2, pixels.data(), pixels.size(), size, size, kTexFormatRGBA32, 1, 0, 0, 0);
        device.Finish();
    }
    device.DeleteTexture(id);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_GLESDeviceTextureUpload)->Arg(64)->Arg(256)->Arg(1024);

void BM_GLESRawTexSubImage2D(benchmark::State& state)
{
    TextureDeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GLESApiLayer& api = scope.device->GetApi();
    const int size = static_cast<int>(state.range(0));
    const std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4, 0x5A);
    GLuint texture = 0;
    api.glGenTextures(1, &texture);
    api.glActiveTexture(GL_TEXTURE0);
    api.glBindTexture(GL_TEXTURE_2D, texture);
    // Storage for one level is fixed here, so the loop only replaces texels and never allocates.
    // The texture stays bound to unit 0 throughout, which glTexSubImage2D depends on.
    api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size, size);
    for (auto _ : state)
    {
        api.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        api.glFinish();
    }
    api.glDeleteTextures(1, &texture);
    // The raw calls changed the active unit and the binding without the device knowing. Its
    // remembered state is dropped here, before the scope's destructor uses the device again.
    scope.device->InvalidateState();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_GLESRawTexSubImage2D)->Arg(64)->Arg(256)->Arg(1024);
} // namespace
