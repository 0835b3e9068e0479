/*
 * Times engine texture operations, with bare GL loops of the same dimensions beside the uploads
 * and the read-back, so that the gap between two results shows what the engine's layer adds. Each
 * benchmark opens its own device scope, prepares its textures and pixels outside the timed loop
 * and then repeats one operation. The two read-back benchmarks share a helper that opens a frame
 * on a cleared target, and they close that frame themselves.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/FramebufferStateGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/Texture3D.h"

// Cube-map, volume and read-back paths of the texture classes on the OpenGL ES device against the raw
// GL calls they end in, on Mesa's llvmpipe, every iteration finished with glFinish: a 6 x 1024 x 1024
// RGBA32 cube map with mips (Cubemap::UploadTexture against six glTexImage2D per level), a 128^3
// RGBA32 volume (Texture3D::UploadTexture against glTexImage3D), ReadPixels of a 1024 x 1024 target
// into a texture (against glReadPixels into the same pixels), and the creation of the built-in
// textures (once per process, so one iteration).
namespace
{
using DeviceScope = BenchGLESDevice;

constexpr int kCubeSize = 1024;
constexpr int kVolumeSize = 128;
constexpr int kReadSize = 1024;

void BM_CubemapUploadTexture(benchmark::State& state)
{
    DeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    Cubemap* cube = NewObject<Cubemap>();
    cube->InitTexture(kCubeSize, kCubeSize, kTexFormatRGBA32, Texture2D::kMipmapMask);
    // This upload is outside the timed loop, so the iterations measure uploading again to a
    // texture that has been through its first upload.
    cube->UploadTexture();
    for (auto _ : state)
    {
        cube->UploadTexture();
        scope.device->Finish();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cube->GetCPUData()->GetDataSize()));
    // Locals die in reverse order, so the scope is still open here and the cube map is destroyed
    // while its device exists.
    DestroyAndFreeObject(cube);
}
BENCHMARK(BM_CubemapUploadTexture)->Unit(benchmark::kMillisecond);

void BM_RawCubeTexImage2D(benchmark::State& state)
{
    DeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GLESApiLayer& api = scope.device->GetApi();
    const int levels = ComputeMipmapCount(kCubeSize, kCubeSize, 1);
    const size_t faceSize = ComputeMipChainSize(kCubeSize, kCubeSize, kTexFormatRGBA32, levels);
    // One block holds the six faces back to back, each with its full mip chain. Face 2 starts at 2
    // * faceSize, and its mip 1 lies 1024 * 1024 * 4 = 4,194,304 bytes further on.
    const std::vector<uint8_t> pixels(faceSize * 6, 0x5A);
    GLuint texture = 0;
    api.glGenTextures(1, &texture);
    api.glActiveTexture(GL_TEXTURE0);
    api.glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (auto _ : state)
    {
        for (int face = 0; face < 6; ++face)
        {
            const uint8_t* level = pixels.data() + faceSize * face;
            for (int mip = 0; mip < levels; ++mip)
            {
                // The edge halves per level, 1024, 512, 256 and so on, and the lower bound of 1
                // keeps it from becoming 0. The source pointer then moves on by edge * edge * 4
                // bytes, as the levels are packed without gaps.
                const int edge = std::max(kCubeSize >> mip, 1);
                api.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, mip, GL_RGBA8, edge, edge, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
                level += static_cast<size_t>(edge) * edge * 4;
            }
        }
        api.glFinish();
    }
    api.glDeleteTextures(1, &texture);
    // The texture was bound through the API layer and not through the device, so what the device
    // remembers of the GL state is dropped before anything else relies on it.
    scope.device->InvalidateState();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_RawCubeTexImage2D)->Unit(benchmark::kMillisecond);

void BM_Texture3DUploadTexture(benchmark::State& state)
{
    DeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    Texture3D* volume = NewObject<Texture3D>();
    volume->InitTexture(kVolumeSize, kVolumeSize, kVolumeSize, kTexFormatRGBA32, false);
    volume->UploadTexture();
    for (auto _ : state)
    {
        volume->UploadTexture();
        scope.device->Finish();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(volume->GetDataSize()));
    DestroyAndFreeObject(volume);
}
BENCHMARK(BM_Texture3DUploadTexture)->Unit(benchmark::kMillisecond);

void BM_RawTexImage3D(benchmark::State& state)
{
    DeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GLESApiLayer& api = scope.device->GetApi();
    // The cast comes first so that the whole product is computed in size_t: 128 * 128 * 128 * 4 =
    // 8,388,608 bytes.
    const std::vector<uint8_t> pixels(static_cast<size_t>(kVolumeSize) * kVolumeSize * kVolumeSize * 4, 0xCD);
    GLuint texture = 0;
    api.glGenTextures(1, &texture);
    api.glActiveTexture(GL_TEXTURE0);
    api.glBindTexture(GL_TEXTURE_3D, texture);
    for (auto _ : state)
    {
        api.glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, kVolumeSize, kVolumeSize, kVolumeSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        api.glFinish();
    }
    api.glDeleteTextures(1, &texture);
    scope.device->InvalidateState();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_RawTexImage3D)->Unit(benchmark::kMillisecond);

// A 1024 x 1024 colour target made current inside a frame.
RenderSurfaceHandle BindReadTarget(GfxDeviceGLES& device)
{
    // The caller takes over an open frame and a surface: it calls EndFrame first and then
    // DestroyRenderSurface on the returned handle, as both read benchmarks do.
    RenderSurfaceHandle color = device.CreateRenderColorSurface(device.CreateTextureID(), kReadSize, kReadSize, 1, 1, 2, 0, 0);
    device.BeginFrame();
    GfxRenderTargetSetup setup;
    InitRenderTargetSetupGLES(setup, color, nullptr);
    device.SetRenderTargets(setup);
    device.Clear(kGfxClearColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
    return color;
}

void BM_Texture2DReadPixels(benchmark::State& state)
{
    DeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    RenderSurfaceHandle color = BindReadTarget(*scope.device);
    Texture2D* texture = NewObject<Texture2D>();
    texture->InitTexture(kReadSize, kReadSize, kTexFormatRGBA32, 0);
    for (auto _ : state)
    {
        texture->ReadPixels(0, 0, 0, kReadSize, kReadSize, 0, 0, 0);
        benchmark::DoNotOptimize(texture->GetCPUData()->GetData());
    }
    // The cast makes the product 64-bit. At 4,194,304 bytes an iteration, 512 iterations already
    // reach 2,147,483,648, one more than a 32-bit int can hold.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kReadSize * kReadSize * 4);
    DestroyAndFreeObject(texture);
    scope.device->EndFrame();
    scope.device->DestroyRenderSurface(color);
}
BENCHMARK(BM_Texture2DReadPixels)->Unit(benchmark::kMillisecond);

void BM_RawGLReadPixels(benchmark::State& state)
{
    DeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    RenderSurfaceHandle color = BindReadTarget(*scope.device);
    Texture2D* texture = NewObject<Texture2D>();
    texture->InitTexture(kReadSize, kReadSize, kTexFormatRGBA32, 0);
    // The pointer goes straight into the texture's own CPU pixels, so it must not be used once the
    // texture is destroyed below.
    uint8_t* pixels = const_cast<uint8_t*>(texture->GetCPUData()->GetData());
    // glReadPixels takes whatever framebuffer GL has bound, so a bind that is still pending is
    // carried out first. Only then is the bound framebuffer queried below.
    scope.device->GetContextRecord()->ApplyPendingBind();
    GLESApiLayer& api = scope.device->GetApi();
    // Read from the target the device draws into.
    api.BindFramebuffer(1, api.GetBoundFramebuffer(0));
    for (auto _ : state)
    {
        // Reading into client memory returns when the pixels have arrived, so the loop needs no
        // glFinish. A row is 1024 * 4 = 4,096 bytes, a multiple of every pack alignment GL allows,
        // so rows are written without padding.
        api.glReadPixels(0, 0, kReadSize, kReadSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        benchmark::DoNotOptimize(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kReadSize * kReadSize * 4);
    DestroyAndFreeObject(texture);
    scope.device->EndFrame();
    scope.device->DestroyRenderSurface(color);
}
BENCHMARK(BM_RawGLReadPixels)->Unit(benchmark::kMillisecond);

void BM_CreateBuiltinTextures(benchmark::State& state)
{
    DeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    for (auto _ : state)
    {
        CreateBuiltinTextures();
        scope.device->Finish();
    }
}
// With the count fixed, the library does not call the function again with more iterations to fill
// its minimum time.
BENCHMARK(BM_CreateBuiltinTextures)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
