// Screen capture of a 1280x720 frame: what the frame pays (the capture call: read-back and hand-off to
// the writer, whose encoding is waited for outside the timing) against the device's read-back alone,
// and the writer's RGB conversion and PNG encoding against libpng called directly on the same pixels.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Runtime/GfxDevice/opengles/FramebufferStateGLES.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Player/ScreenCapture.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kColorFormatRGBA8 = 2;

// A 1280 x 720 colour target with a gradient drawn by clears of strips, current inside a frame.
RenderSurfaceHandle BindFrame(GfxDeviceGLES& device)
{
    RenderSurfaceHandle color = device.CreateRenderColorSurface(device.CreateTextureID(), kWidth, kHeight, 1, 1, kColorFormatRGBA8, 0, 0);
    device.BeginFrame();
    GfxRenderTargetSetup setup;
    InitRenderTargetSetupGLES(setup, color, nullptr);
    device.SetRenderTargets(setup);
    device.Clear(kGfxClearColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
    return color;
}

// A picture with some structure for the encoders: gradients and a little noise.
OwnedImage MakeCapturedImage()
{
    OwnedImage image(kWidth, kHeight, kTexFormatRGBA32);
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            noise = noise * 1664525u + 1013904223u;
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            p[0] = uint8_t(x / 5 + (noise >> 30));
            p[1] = uint8_t(y / 3);
            p[2] = uint8_t((x + y) / 8);
            p[3] = 255;
        }
    return image;
}

void BM_ScreenCaptureFrameCost(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    const bool ownsScreen = GetScreenManagerPtr() == nullptr;
    if (ownsScreen)
        InitScreenManager();
    ScreenManagerIPhone::SetScreenSize(kWidth, kHeight);
    RenderSurfaceHandle color = BindFrame(*scope.device);
    const char* path = "/tmp/tavix-bench-capture.png";
    for (auto _ : state)
    {
        RequestScreenshot(path, 1);
        CapturePendingScreenshot();
        state.PauseTiming();
        WaitForScreenshotWriter();
        state.ResumeTiming();
    }
    JoinScreenshotThread();
    std::remove(path);
    scope.device->EndFrame();
    scope.device->DestroyRenderSurface(color);
    if (ownsScreen)
        CleanupScreenManager();
}
BENCHMARK(BM_ScreenCaptureFrameCost)->Unit(benchmark::kMillisecond);

void BM_ScreenCaptureDeviceReadBack(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    RenderSurfaceHandle color = BindFrame(*scope.device);
    OwnedImage image(kWidth, kHeight, kTexFormatRGBA32);
    for (auto _ : state)
    {
        scope.device->CaptureScreenshot(0, 0, kWidth, kHeight, image.GetData());
        benchmark::DoNotOptimize(image.GetData());
    }
    scope.device->EndFrame();
    scope.device->DestroyRenderSurface(color);
}
BENCHMARK(BM_ScreenCaptureDeviceReadBack)->Unit(benchmark::kMillisecond);

void BM_ScreenCaptureEncode_Engine(benchmark::State& state)
{
    const OwnedImage image = MakeCapturedImage();
    for (auto _ : state)
    {
        dynamic_array<uint8_t> png(MemoryLabel::TempAlloc);
        benchmark::DoNotOptimize(EncodeCapturedImage(image, png));
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_ScreenCaptureEncode_Engine)->Unit(benchmark::kMillisecond);

void WriteToVector(png_structp png, png_bytep data, size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// libpng on the same RGBA rows at the same compression level, alpha stripped by the library, rows
// written top first.
void BM_ScreenCaptureEncode_Libpng(benchmark::State& state)
{
    const OwnedImage image = MakeCapturedImage();
    for (auto _ : state)
    {
        std::vector<uint8_t> out;
        out.reserve(4096);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_write_struct(&png, &info);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_write_fn(png, &out, WriteToVector, nullptr);
        png_set_compression_level(png, 1); // the engine's writer's level
        png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        for (int y = kHeight - 1; y >= 0; --y)
            png_write_row(png, image.GetRowPtr(y));
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ScreenCaptureEncode_Libpng)->Unit(benchmark::kMillisecond);
} // namespace
