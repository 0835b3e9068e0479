/*
 * Turns block-compressed texture data into uncompressed pixels on the CPU and reports when a
 * device makes that necessary. DecompressNativeTextureFormat checks its arguments and picks a
 * decoder by format number. ASTC goes through DecompressASTCImage, which borrows a lazily made
 * context from a table shared by all threads and holds a mutex while using it. The contexts live
 * until static destruction.
 */
#include "Runtime/Textures/Formats/TextureDecompression.h"

#include <astcenc.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Textures/Formats/DXTDecoder.h"
#include "Runtime/Textures/Formats/ETCDecoder.h"
#include "Runtime/Textures/Formats/PVRTCDecoder.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/Formats/TextureSizes.h"

bool IsUnsupportedCompressedFormat(TextureFormat format)
{
    if (!IsCompressedTextureFormat(format))
        return false;
    // With no bridge there is no device to ask, so the format is not reported as unsupported.
    const TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    return bridge != nullptr && !bridge->IsFormatSupported(format);
}

void PrintTextureDecompressionWarning(TextureFormat format)
{
    const char* family = nullptr;
    if (format >= 10 && format <= 12)
        family = "DXT";
    else if (format >= 30 && format <= 33)
        family = "PVRTC";
    else if (format == 34)
        family = "ETC";
    else if (format == 35 || format == 36)
        family = "ATC";
    else if (format >= 41 && format <= 44)
        family = "EAC";
    else if (format >= 45 && format <= 47)
        family = "ETC2";
    else if (format >= 48 && format <= 59)
        family = "ASTC";
    else if (format == 24 || format == 25)
        family = "BC6H/BC7";
    else if (format == 26 || format == 27)
        family = "BC4/BC5";
    else if (format == 28 || format == 29)
        family = "Crunch";
    // Formats outside the ranges above leave family null and are reported by number instead.
    if (family != nullptr)
        ConsolePrintf("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        ConsolePrintf("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}

namespace
{
// One decompress-only context per ASTC block size, made on first use. A context decodes on one
// thread at a time, so decoding holds the mutex.
std::mutex g_ASTCMutex;
// Guarded by g_ASTCMutex; a null entry means that the context has not been made yet.
astcenc_context* g_ASTCContexts[6] = {};
// The order matters: an edge's position is both its slot in g_ASTCContexts and the remainder
// computed from the format number, so the two arrays must keep the same length.
const int kASTCEdges[6] = {4, 5, 6, 8, 10, 12};

// The caller must hold g_ASTCMutex, because the slot is tested and filled without further locking.
// On failure the slot stays null, so the next call tries again.
astcenc_context* GetASTCContext(int slot)
{
    if (g_ASTCContexts[slot] == nullptr)
    {
        astcenc_config config;
        const unsigned edge = static_cast<unsigned>(kASTCEdges[slot]);
        if (astcenc_config_init(ASTCENC_PRF_LDR, edge, edge, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS)
            return nullptr;
        astcenc_context* context = nullptr;
        // The context is allocated for one thread, which is why callers have to take turns.
        if (astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
        {
            ConsolePrintf("ASTCenc: Internal error: File=%s Line=%d\n", __FILE__, __LINE__);
            return nullptr;
        }
        g_ASTCContexts[slot] = context;
    }
    return g_ASTCContexts[slot];
}

// The single global instance exists for its destructor, which frees whichever contexts were made
// when the program's static objects are destroyed.
struct ASTCContextRelease
{
    ~ASTCContextRelease()
    {
        for (astcenc_context*& context : g_ASTCContexts)
        {
            if (context != nullptr)
                astcenc_context_free(context);
            context = nullptr;
        }
    }
} g_ASTCContextRelease;
} // namespace

bool DecompressASTCImage(const uint8_t* source, size_t sourceSize, int width, int height, int destinationWidth, int destinationHeight,
                         uint8_t* destination, int blockWidth, int blockHeight)
{
    if (width <= 0 || height <= 0 || blockWidth != blockHeight || destinationWidth < width || destinationHeight <= 0)
        return false;
    const int* slot = std::find(kASTCEdges, kASTCEdges + 6, blockWidth);
    if (slot == kASTCEdges + 6)
        return false;
    // Partial blocks at the right and bottom edges count as whole ones: 100x50 pixels with 8x8
    // blocks need 13 x 7 = 91 blocks, or 1456 bytes.
    const size_t blocks = static_cast<size_t>((width + blockWidth - 1) / blockWidth) * static_cast<size_t>((height + blockHeight - 1) / blockHeight);
    if (sourceSize < blocks * 16)
        return false;

    // The decoder writes rows packed to the image width, while the destination may be wider, so
    // the image is decoded here first. A failed decode therefore leaves the destination untouched.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    void* slices[1] = {pixels.data()};
    astcenc_image image{static_cast<unsigned>(width), static_cast<unsigned>(height), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    {
        std::lock_guard<std::mutex> lock(g_ASTCMutex);
        astcenc_context* context = GetASTCContext(static_cast<int>(slot - kASTCEdges));
        if (context == nullptr)
            return false;
        const astcenc_error error = astcenc_decompress_image(context, source, blocks * 16, &image, &swizzle, 0);
        // The context is shared, so it is reset for the next image before the error is examined; a
        // failed decode must not skip this.
        astcenc_decompress_reset(context);
        if (error != ASTCENC_SUCCESS)
        {
            ConsolePrintf("ASTCenc: Internal error: File=%s Line=%d\n", __FILE__, __LINE__);
            return false;
        }
    }
    // Rows are spaced by destinationWidth, but only width pixels of each are written. Columns to
    // the right and rows below the image keep their old contents, and a shorter destination drops
    // the last rows.
    const int rows = std::min(destinationHeight, height);
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + static_cast<size_t>(y) * destinationWidth * 4, pixels.data() + static_cast<size_t>(y) * width * 4,
                    static_cast<size_t>(width) * 4);
    return true;
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceSize,
                                   int destinationWidth, int destinationHeight, uint8_t* destination)
{
    if (width <= 0 || height <= 0 || source == nullptr || destination == nullptr || destinationWidth < width || destinationHeight <= 0)
        return false;
    // PVRTC leaves before the general size check below, so sourceSize is passed on to its decoder.
    if (format >= 30 && format <= 33)
        return DecodePVRTC(source, sourceSize, width, height, format <= 31, destinationWidth, destinationHeight, destination);
    const size_t needed = ComputeTextureSize(width, height, format);
    if (needed == 0 || sourceSize < needed)
        return false;
    switch (format)
    {
        case 10:
            DecodeDXT1(destination, source, width, height, destinationWidth, destinationHeight);
            return true;
        case 11:
            DecodeDXT3(destination, source, width, height, destinationWidth, destinationHeight);
            return true;
        case 12:
            DecodeDXT5(destination, source, width, height, destinationWidth, destinationHeight);
            return true;
        // ETC2 RGB decoding also reads ETC1 blocks, so format 34 shares the decoder of 45.
        case 34:
        case 45:
            DecodeETC2RGB(destination, source, width, height, destinationWidth, destinationHeight);
            return true;
        case 46:
            DecodeETC2RGBA1(destination, source, width, height, destinationWidth, destinationHeight);
            return true;
        case 47:
            DecodeETC2RGBA8(destination, source, width, height, destinationWidth, destinationHeight);
            return true;
        // Compressed formats without a case here, such as 24 to 29, end in the false at the bottom
        // with the destination unwritten.
        default:
            break;
    }
    if (format >= 48 && format <= 59)
    {
        // Formats 48-53 and 54-59 run through the same six block sizes. Format 57 gives 9 % 6 = 3,
        // an edge of 8.
        const int edge = kASTCEdges[(format - 48) % 6];
        return DecompressASTCImage(source, sourceSize, width, height, destinationWidth, destinationHeight, destination, edge, edge);
    }
    return false;
}
