// PNG and JPEG decoding of a 1024x1024 picture through the engine's decoders against the same
// libraries called directly with the same output layout (RGBA32 rows for PNG, RGB24 for JPEG), and
// ETC2 software decoding of a 1024x1024 image.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <vector>

#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Runtime/Textures/Formats/ETCDecoder.h"
#include "Runtime/Textures/Formats/ImageView.h"

namespace
{
constexpr int kEdge = 1024;

// Encodes the picture on the first request for each codec and hands out the same bytes afterwards.
// The arrays are static, so the returned reference stays valid between benchmarks.
const dynamic_array<uint8_t>& EncodedImage(bool png)
{
    static dynamic_array<uint8_t> encoded[2] = {dynamic_array<uint8_t>(MemoryLabel::TempAlloc), dynamic_array<uint8_t>(MemoryLabel::TempAlloc)};
    dynamic_array<uint8_t>& out = encoded[png ? 1 : 0];
    // An empty array means not encoded yet, so the work is done once per codec, outside the timed
    // loops.
    if (out.empty())
    {
        OwnedImage image(kEdge, kEdge, kTexFormatRGB24);
        uint32_t noise = 12345;
        for (int y = 0; y < kEdge; ++y)
            for (int x = 0; x < kEdge; ++x)
            {
                noise = noise * 1664525u + 1013904223u;
                uint8_t* p = image.GetRowPtr(y) + x * 3;
                // Red gets noise of 0 to 7, green none and blue 0 to 3. The sums wrap near the far
                // edge: x = 1023 with noise 7 gives 255 + 7 = 262, stored as 6.
                p[0] = uint8_t(x / 4 + (noise >> 29));
                p[1] = uint8_t(y / 4);
                p[2] = uint8_t((x + y) / 8 + (noise >> 30));
            }
        if (png)
            EncodeImageToPNG(image, out);
        else
            EncodeImageToJPG(image, out, 90);
    }
    return out;
}

void BM_PngDecode_Engine(benchmark::State& state)
{
    const dynamic_array<uint8_t>& png = EncodedImage(true);
    std::vector<uint8_t> pixels(kEdge * kEdge * 4);
    for (auto _ : state)
    {
        // A new decoder for each pass puts its construction and destruction in the measured time,
        // as the direct version does with its read struct.
        PngDecoder decoder;
        decoder.SetMemorySource(png.data(), png.size());
        benchmark::DoNotOptimize(decoder.Decode(pixels.data(), kEdge * 4, true, kTexFormatRGBA32));
    }
}

// A read cursor over bytes owned elsewhere: data points at the next unread byte and size counts
// what is left, so the two have to move together.
struct PngMemory
{
    const uint8_t* data;
    size_t size;
};

void PngReadDirect(png_structp png, png_bytep out, size_t count)
{
    auto* memory = static_cast<PngMemory*>(png_get_io_ptr(png));
    // png_error does not return; it jumps back to the setjmp point, so the copy below never runs
    // past the end of the data.
    if (count > memory->size)
        png_error(png, "short");
    std::memcpy(out, memory->data, count);
    memory->data += count;
    memory->size -= count;
}

void BM_PngDecode_Libpng(benchmark::State& state)
{
    const dynamic_array<uint8_t>& png = EncodedImage(true);
    std::vector<uint8_t> pixels(kEdge * kEdge * 4);
    for (auto _ : state)
    {
        // Reading uses the cursor up, so each pass starts with a new one.
        PngMemory memory{png.data(), png.size()};
        png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(read);
        // The first return is zero and decoding goes on. A libpng error comes back here with a
        // nonzero value, and the structs are freed before the loop is left. The jump target has to
        // be set before the reading calls that can fail.
        if (setjmp(png_jmpbuf(read)))
        {
            png_destroy_read_struct(&read, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(read, &memory, PngReadDirect);
        png_read_info(read, info);
        // The picture is stored as RGB, so a 0xFF byte is added after each blue to make four-byte
        // pixels. The request has to come before png_read_update_info, which works the
        // transformations into the row layout.
        png_set_filler(read, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(read, info);
        const uint32_t height = png_get_image_height(read, info);
        // Rows arrive from the top and are stored from the bottom: row 0 goes to offset 1023 x
        // 4096 = 4,190,208 and row 1023 to offset 0.
        for (uint32_t y = 0; y < height; ++y)
            png_read_row(read, pixels.data() + size_t(height - 1 - y) * kEdge * 4, nullptr);
        png_read_end(read, nullptr);
        png_destroy_read_struct(&read, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_JpegDecode_Engine(benchmark::State& state)
{
    const dynamic_array<uint8_t>& jpg = EncodedImage(false);
    std::vector<uint8_t> pixels(kEdge * kEdge * 3);
    for (auto _ : state)
    {
        JpegDecoder decoder;
        decoder.SetMemorySource(jpg.data(), jpg.size());
        benchmark::DoNotOptimize(decoder.Decode(pixels.data(), kEdge * 3, true, kTexFormatRGB24));
    }
}

void BM_JpegDecode_Libjpeg(benchmark::State& state)
{
    const dynamic_array<uint8_t>& jpg = EncodedImage(false);
    std::vector<uint8_t> pixels(kEdge * kEdge * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // The error handler is attached before the decompressor is created, because creation can
        // already report an error through it.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpg.data(), static_cast<unsigned long>(jpg.size()));
        jpeg_read_header(&info, TRUE);
        // jpeg_read_header sets a default output colour space, so the choice is made after it and
        // before jpeg_start_decompress, which acts on it.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            // The library advances output_scanline as it reads, so the target is worked out anew
            // for each row. The first goes to offset 1023 x 3072 and the last to 0, which flips
            // the picture.
            JSAMPROW row = pixels.data() + size_t(info.output_height - 1 - info.output_scanline) * kEdge * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_ETC2Decode_1024(benchmark::State& state)
{
    // Each 4 x 4 pixel block takes 8 bytes, so 256 x 256 blocks make 524,288 bytes.
    std::vector<uint8_t> blocks(size_t(kEdge / 4) * (kEdge / 4) * 8);
    uint32_t noise = 777;
    for (uint8_t& byte : blocks)
    {
        // Pseudo-random bytes vary the blocks, so the decoder does not meet one repeated case; the
        // fixed seed keeps the input the same between runs.
        noise = noise * 1664525u + 1013904223u;
        byte = uint8_t(noise >> 24);
    }
    std::vector<uint8_t> pixels(kEdge * kEdge * 4);
    for (auto _ : state)
    {
        DecodeETC2RGB(pixels.data(), blocks.data(), kEdge, kEdge, kEdge, kEdge);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Items are pixels. The 64-bit iteration count comes first, so the whole product is computed
    // in 64 bits.
    state.SetItemsProcessed(state.iterations() * kEdge * kEdge);
}
} // namespace

BENCHMARK(BM_PngDecode_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ETC2Decode_1024)->Unit(benchmark::kMillisecond);
