// Texture formats and sizes as stored files hold them, through the checks and lookups a device upload
// makes before it allocates anything: the upload check, the image sizes, the GL format table and
// target lookups, the block-limited mip count, and (for data the input really holds) the CPU decoder
// of compressed formats. The input starts with eight little-endian 32-bit values: format, width,
// height, depth, mip count, elements, element stride and the claimed data size; the rest is the data.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Formats/TextureDecompression.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/Formats/TextureUploadCheck.h"

namespace
{
GLEnumTranslator& Translator()
{
    static GLEnumTranslator translator = [] {
        GLEnumTranslator t{};
        GraphicsCaps caps;
        caps.glesContextLevel = 2;
        caps.gles.hasTextureStorage = true;
        caps.gles.textureSwizzleMode = 2;
        caps.has3DTextures = caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
        t.Build(caps);
        return t;
    }();
    return translator;
}

int32_t Read32(const uint8_t* data)
{
    uint32_t value = 0;
    std::memcpy(&value, data, 4);
    return static_cast<int32_t>(value);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 32;
    if (size < kHeader)
        return 0;
    TextureUploadRequest request;
    request.format = Read32(data);
    request.width = Read32(data + 4);
    request.height = Read32(data + 8);
    request.depth = Read32(data + 12);
    request.mipCount = Read32(data + 16);
    request.elements = Read32(data + 20);
    request.elementStride = static_cast<uint32_t>(Read32(data + 24));
    request.dataSize = static_cast<uint32_t>(Read32(data + 28));
    const uint8_t* pixels = data + kHeader;
    const size_t held = size - kHeader;

    // Lookups never leave their tables.
    const GLEnumTranslator& translator = Translator();
    for (bool sRGB : {false, true})
    {
        const uint32_t row = translator.GetTextureFormatRow(request.format, sRGB);
        if (row >= static_cast<uint32_t>(kGLFormatRowCount))
            __builtin_trap();
        (void)translator.GetTextureFormatDesc(request.format, sRGB).blockSize;
        if (translator.GetRenderTextureFormatRow(request.format, sRGB) >= static_cast<uint32_t>(kGLFormatRowCount))
            __builtin_trap();
        const int inUse = ComputeMipsInUse(row, request.depth, request.mipCount);
        if (request.mipCount >= 2 && (inUse < 1 || inUse > request.mipCount))
            __builtin_trap();
    }
    (void)translator.GetDepthFormatRow(request.format);
    (void)translator.GetTextureTarget(request.depth);
    (void)ComputeTextureSize(request.width, request.height, request.format);

    // An accepted upload describes at most the data it claims, level by level.
    size_t chain = 0;
    if (CheckTextureUpload(request, &chain) != kTextureUploadOK)
        return 0;
    if (chain == 0 || chain > request.dataSize)
        __builtin_trap();
    if (request.depth == 1 && chain != ComputeMipChainSize(request.width, request.height, request.format, request.mipCount))
        __builtin_trap();

    // Decode the first level of a compressed format when the input holds it.
    const size_t level = ComputeTextureSize(request.width, request.height, request.format);
    if (IsCompressedTextureFormat(request.format) && level <= held && request.width <= 256 && request.height <= 256)
    {
        std::vector<uint8_t> out(static_cast<size_t>(request.width) * request.height * 4);
        DecompressNativeTextureFormat(request.format, request.width, request.height, pixels, level, request.width,
                                      request.height, out.data());
    }
    return 0;
}
