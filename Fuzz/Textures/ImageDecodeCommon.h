#pragma once

// PNG and JPEG decoding from arbitrary bytes: the header is read, and images up to 4 M pixels are
// decoded into an exact-size malloc block (so the sanitizer sees any stray write) in each output
// format, flipped and not; the first input byte picks the row padding. Inputs small enough also go
// through LoadImageIntoTexture, which must always end with a texture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

// Engine start; with TAVIX_FUZZ_WRITE_SEEDS the seeds (small pictures from the engine's own encoders,
// each after a mode byte) are written and the process ends.
inline void InitializeImageFuzzer(bool png)
{
    FuzzEngineInitialize();
    const char* folder = FuzzSeedFolder();
    if (folder == nullptr)
        return;
    const TextureFormat formats[3] = {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatAlpha8};
    for (int i = 0; i < 3; ++i)
    {
        OwnedImage image(13 + i * 7, 9 + i, formats[i]);
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetRowBytes(); ++x)
                image.GetRowPtr(y)[x] = uint8_t(x * 7 + y * 31);
        dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
        bytes.push_back(uint8_t(i * 0x29));
        const bool ok = png ? EncodeImageToPNG(image, bytes) : EncodeImageToJPG(image, bytes, 40 + 25 * i);
        if (!ok)
            std::exit(1);
        char name[32];
        std::snprintf(name, sizeof(name), "seed-%d", i);
        WriteFuzzSeed(folder, name, bytes.data(), bytes.size());
    }
    std::exit(0);
}

template <class Decoder>
void FuzzImageDecoder(const uint8_t* data, size_t size, const TextureFormat* formats, int formatCount, int bytesPerPixel)
{
    if (size < 1)
        return;
    const int padding = data[0] & 7;
    const TextureFormat format = formats[(data[0] >> 3) % formatCount];
    const bool flip = (data[0] & 0x80) != 0;
    Decoder decoder;
    decoder.SetMemorySource(data + 1, size - 1);
    if (decoder.IsFailed())
        return;
    const int64_t pixels = int64_t(decoder.GetWidth()) * decoder.GetHeight();
    if (decoder.GetWidth() <= 0 || decoder.GetHeight() <= 0 || pixels > (4 << 20))
        return;
    const int rowBytes = decoder.GetWidth() * bytesPerPixel + padding;
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(rowBytes) * decoder.GetHeight()));
    decoder.Decode(buffer, rowBytes, flip, format);
    std::free(buffer);

    if (pixels <= (1 << 20))
    {
        Texture2D* texture = NewObject<Texture2D>();
        if (!LoadImageIntoTexture(*texture, data + 1, size - 1, false, false) || texture->GetCPUData() == nullptr)
            std::abort();
        DestroyAndFreeObject(texture);
    }
}
