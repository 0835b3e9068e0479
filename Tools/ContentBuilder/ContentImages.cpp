/*
 * Turns a PNG file into a texture and fills in a sprite's missing texture rectangle. The file's
 * bytes are read whole, then pass a signature test, a header decode, the full decode and a
 * comparison of the two, and each step has its own message. The sprite helper is independent of
 * the loading.
 */
#include "Tools/ContentBuilder/ContentImages.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// What the codec decodes a PNG image into.
constexpr TextureFormat kDecodedPngFormat = kTexFormatARGB32;
} // namespace

bool LoadContentImage(const std::string& path, Texture2D& texture, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": the image cannot be read";
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is compared first because std::equal reads eight bytes from the buffer; an empty or
    // five-byte file ends here.
    if (bytes.size() < sizeof(kPngSignature) || !std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin()))
    {
        error = path + ": not a PNG image";
        return false;
    }
    // The texture loader answers undecodable data with its error picture: the header is read first
    // and the result checked, so that a broken file stops the build instead.
    PngDecoder header;
    header.SetMemorySource(bytes.data(), bytes.size());
    if (header.IsFailed() || header.GetWidth() <= 0 || header.GetHeight() <= 0)
    {
        error = path + ": the PNG header does not decode";
        return false;
    }
    if (!LoadImageIntoTextureAndApply(texture, bytes.data(), bytes.size(), false, false))
    {
        error = path + ": the texture cannot hold the image";
        return false;
    }
    // A header of 256 by 128 must give a 256 by 128 ARGB32 texture.
    if (texture.GetDataWidth() != header.GetWidth() || texture.GetDataHeight() != header.GetHeight() ||
        texture.GetTextureFormat() != kDecodedPngFormat)
    {
        error = path + ": the PNG pixels do not decode";
        return false;
    }
    return true;
}

void CompleteContentSprite(Sprite& sprite)
{
    SpriteRenderData& data = sprite.GetRenderData();
    // Both sides must be unset to count as left out: a rectangle of 0 by 16 is kept as given.
    if (data.textureRect.width <= 0.0f && data.textureRect.height <= 0.0f)
        data.textureRect = sprite.GetRect();
}
