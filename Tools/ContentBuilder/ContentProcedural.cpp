#include "Tools/ContentBuilder/ContentProcedural.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Runtime/Textures/ImageOperations.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/TextureSizes.h"

namespace
{
constexpr TextureFormat kBakedFormat = kTexFormatRGBA32;
constexpr int kBakedBytesPerPixel = 4;
} // namespace

bool BakeContentProceduralImage(const std::string& path, ProceduralTexture& texture, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": the image cannot be read";
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PngDecoder decoder;
    decoder.SetMemorySource(bytes.data(), bytes.size());
    if (decoder.IsFailed() || decoder.GetWidth() <= 0 || decoder.GetHeight() <= 0)
    {
        error = path + ": not a PNG image";
        return false;
    }
    const int width = decoder.GetWidth();
    const int height = decoder.GetHeight();
    const size_t chain = ComputeMipMapBufferSize(width, height, 1, kBakedFormat);
    if (chain == 0)
    {
        error = path + ": the image is too large to bake";
        return false;
    }
    std::vector<uint8_t> pixels(chain);
    // The device's first row is the image's bottom one, as for every uploaded 2D texture.
    if (!decoder.Decode(pixels.data(), width * kBakedBytesPerPixel, true, kBakedFormat))
    {
        error = path + ": the PNG pixels do not decode";
        return false;
    }
    CreateMipMaps(pixels.data(), width, height, 1, kBakedFormat);
    texture.SetBakedData(TextureParameters{width, height, ComputeMipmapCount(width, height, 1), kBakedFormat}, pixels.data(), pixels.size());
    return true;
}
