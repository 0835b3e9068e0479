// Image layer throughput. Format conversions of a 1024x1024 image are measured against memcpy of the
// source bytes (the floor any conversion pays); a filtered downscale against a direct call of the
// resize library with the same kernels; mip-map creation of a 2048x2048 image on its own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/FloatToHalfTruncated.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/ImageOperations.h"

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace
{
constexpr int kEdge = 1024;

// Image-like content: gradients with noise.
OwnedImage MakeImage(int width, int height, TextureFormat format)
{
    // The pattern is drawn once in a four-byte format and converted at the end, so the pixel loop
    // needs no case for each format.
    OwnedImage argb(width, height, kTexFormatARGB32);
    uint32_t random = 777;
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = argb.GetRowPtr(y);
        for (int x = 0; x < width; ++x)
        {
            // A linear congruential step that wraps at 32 bits. The fixed seed gives the same
            // picture on each run, and the noise comes from the top bits because the low bits of
            // such a generator repeat quickly.
            random = random * 1664525u + 1013904223u;
            // The top four bits take off 0 to 15, so this byte stays between 240 and 255. The next
            // three are gradients that wrap at 256: x = 300 with noise 3 gives 303, stored as 47.
            row[x * 4 + 0] = uint8_t(255 - (random >> 28));
            row[x * 4 + 1] = uint8_t(x + (random >> 29));
            row[x * 4 + 2] = uint8_t(y + (random >> 30));
            row[x * 4 + 3] = uint8_t((x ^ y) + (random >> 29));
        }
    }
    // Other formats take one Blit from the drawn picture; this one is returned as it is.
    if (format == kTexFormatARGB32)
        return argb;
    OwnedImage image(width, height, format);
    image.Blit(argb, kImageBlitCopy);
    return image;
}

void SetBytes(benchmark::State& state, size_t bytes)
{
    // Both factors are widened before the product: at 4 MiB a pass, 1,024 passes already reach
    // 2^32 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_Convert(benchmark::State& state)
{
    // Comes before MakeImage, whose Blit to the source format may already be a conversion.
    BuildFloatToHalfTables();
    const TextureFormat from = static_cast<TextureFormat>(state.range(0));
    const TextureFormat to = static_cast<TextureFormat>(state.range(1));
    OwnedImage source = MakeImage(kEdge, kEdge, from);
    OwnedImage destination(kEdge, kEdge, to);
    for (auto _ : state)
    {
        destination.Blit(source, kImageBlitCopy);
        benchmark::DoNotOptimize(destination.GetData());
        benchmark::ClobberMemory();
    }
    // Counts source bytes and not destination bytes, so that the rate can be set beside
    // BM_MemcpyFloor for the same source format, even when the conversion widens or narrows.
    SetBytes(state, size_t(source.GetRowBytes()) * kEdge);
}

// memcpy of the source bytes of the conversion with the same source format.
void BM_MemcpyFloor(benchmark::State& state)
{
    // A format of four bytes per pixel gives 4 x 1024 x 1024 = 4,194,304 bytes.
    const size_t bytes = size_t(GetBytesPerPixel(static_cast<TextureFormat>(state.range(0)))) * kEdge * kEdge;
    // Both vectors are written when constructed, so their memory has been touched before timing
    // starts.
    std::vector<uint8_t> source(bytes, 1), destination(bytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, bytes);
}

// source format, destination format: the hub reorders, a widening, a narrowing, a two-step pair and
// the float paths.
#define CONVERSION_ARGS                                                                                 \
    Args({4, 5})->Args({14, 1000})->Args({3, 5})->Args({5, 7})->Args({7, 13})->Args({20, 5})->Args({5, 17})
// The macro starts with a bare Args call, so it has to follow an arrow. The two numbers of each
// pair arrive as range(0) and range(1) and are cast to formats unchecked.
BENCHMARK(BM_Convert)->CONVERSION_ARGS->Unit(benchmark::kMicrosecond);
// One floor for each distinct source format: six serve the seven conversions, because format 5 is
// the source of two.
BENCHMARK(BM_MemcpyFloor)->Arg(4)->Arg(14)->Arg(3)->Arg(5)->Arg(7)->Arg(20)->Unit(benchmark::kMicrosecond);

// Both axes shrink, by different ratios: 640 / 1024 = 0.625 and 360 / 1024 = about 0.35.
constexpr int kDownWidth = 640, kDownHeight = 360;

void BM_Downscale(benchmark::State& state)
{
    OwnedImage source = MakeImage(kEdge, kEdge, kTexFormatRGBA32);
    OwnedImage destination(kDownWidth, kDownHeight, kTexFormatRGBA32);
    for (auto _ : state)
    {
        // The sizes differ here, so the Blit is asked to resample, where the conversions above ask
        // for a plain copy between equal sizes.
        destination.Blit(source, kImageBlitResample);
        benchmark::DoNotOptimize(destination.GetData());
    }
}

// The same resize through the library directly: Mitchell on both shrinking axes, premultiplied, linear.
void BM_DownscaleLibraryDirect(benchmark::State& state)
{
    OwnedImage source = MakeImage(kEdge, kEdge, kTexFormatRGBA32);
    OwnedImage destination(kDownWidth, kDownHeight, kTexFormatRGBA32);
    for (auto _ : state)
    {
        // Four channels with alpha at index 3. The premultiplied flag tells the library that
        // colour is already multiplied by alpha, so it skips that weighting. The strides come from
        // the images, so both benchmarks work on the same memory layout.
        stbir_resize(source.GetData(), kEdge, kEdge, source.GetRowBytes(), destination.GetData(), kDownWidth, kDownHeight,
                     destination.GetRowBytes(), STBIR_TYPE_UINT8, 4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                     STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(destination.GetData());
    }
}

// The high-dynamic-range shrink through our own resampler, for scale.
void BM_DownscaleFloat(benchmark::State& state)
{
    // Sizes and blit mode match BM_Downscale; the pixel format is the one difference, at 16 bytes
    // per pixel instead of 4.
    OwnedImage source = MakeImage(kEdge, kEdge, kTexFormatRGBAFloat);
    OwnedImage destination(kDownWidth, kDownHeight, kTexFormatRGBAFloat);
    for (auto _ : state)
    {
        destination.Blit(source, kImageBlitResample);
        benchmark::DoNotOptimize(destination.GetData());
    }
}
BENCHMARK(BM_Downscale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownscaleLibraryDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownscaleFloat)->Unit(benchmark::kMillisecond);

void BM_CreateMipMaps2048(benchmark::State& state)
{
    // The half-float run already converts to its format inside MakeImage, so the tables have to be
    // built before that call.
    BuildFloatToHalfTables();
    const TextureFormat format = static_cast<TextureFormat>(state.range(0));
    constexpr int kMipEdge = 2048;
    // One buffer holds the whole chain. For RGBA32, level zero takes 2048 x 2048 x 4 = 16 MiB and
    // the smaller levels add about a third.
    std::vector<uint8_t> chain(ComputeMipMapBufferSize(kMipEdge, kMipEdge, 1, format));
    OwnedImage level0 = MakeImage(kMipEdge, kMipEdge, format);
    std::memcpy(chain.data(), level0.GetData(), size_t(level0.GetRowBytes()) * kMipEdge);
    for (auto _ : state)
    {
        // Each pass rebuilds the smaller levels in place from the same buffer; level zero is
        // copied in once, before timing.
        CreateMipMaps(chain.data(), kMipEdge, kMipEdge, 1, format);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_CreateMipMaps2048)->Arg(kTexFormatRGBA32)->Arg(kTexFormatRGB24)->Arg(kTexFormatRGBAHalf)->Unit(benchmark::kMillisecond);
} // namespace
