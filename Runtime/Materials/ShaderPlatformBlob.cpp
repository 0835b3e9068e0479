/*
 * Chooses the chunk of a multi-platform shader blob that fits the running renderer, unpacks such a
 * chunk, and builds these blobs. For reading, a renderer kind is mapped to a compiler platform and
 * looked up in the blob's platform list; the index found selects the offset and lengths to pass to
 * DecompressPlatformBlob. For writing, CompressPlatformChunks fills the four parallel tables and
 * the blob together, so that entry i of each table describes the same chunk.
 */
#include "Runtime/Materials/ShaderPlatformBlob.h"

#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
constexpr int32_t kNullRenderer = 4;
constexpr uint32_t kNoCompilerPlatform = 19;
// Indexed by renderer kind: kind 11 gives platform 9, kind 16 gives 14, and kinds 2 and 18 share
// platform 4.
constexpr uint32_t kCompilerPlatformOfRenderer[22] = {19, 1,  4,  19, 19, 19, 19, 19, 5,  19, 19,
                                                      9,  10, 11, 12, 13, 14, 15, 4,  16, 17, 18};
// One LZ4 sequence turns at most one input byte into 255 output bytes; the block's last literals add
// a few more.
constexpr uint64_t kLz4MaxExpansion = 255;
constexpr uint64_t kLz4ExpansionSlack = 16;
} // namespace

uint32_t GetShaderCompilerPlatform(int32_t rendererKind)
{
    if (rendererKind < 0 || rendererKind >= static_cast<int32_t>(std::size(kCompilerPlatformOfRenderer)))
        return kNoCompilerPlatform;
    return kCompilerPlatformOfRenderer[rendererKind];
}

uint32_t GetBlobPlatformIndex(const dynamic_array<uint32_t>& platforms, int32_t rendererKind)
{
    // Handled before the lookup because the table maps this kind to 19, which would be searched
    // for and logged as missing.
    if (rendererKind == kNullRenderer)
        return 0;
    const uint32_t platform = GetShaderCompilerPlatform(rendererKind);
    for (size_t i = 0; i < platforms.size(); ++i)
    {
        if (platforms[i] == platform)
            return static_cast<uint32_t>(i);
    }
    ErrorString(Format("Desired shader compiler platform %u is not available in shader blob", platform));
    return 0;
}

uint32_t GetBlobPlatformIndex(const dynamic_array<uint32_t>& platforms)
{
    const int32_t renderer = IsGfxDevicePresent() ? GetRealGfxDeviceNoCheck().GetRenderer() : kNullRenderer;
    return GetBlobPlatformIndex(platforms, renderer);
}

PlatformBlobResult DecompressPlatformBlob(IDecompressor* decompressor, const dynamic_array<uint8_t>& blob,
                                          dynamic_array<uint8_t>& destination, uint32_t decompressedLength,
                                          uint32_t compressedLength, uint32_t offset)
{
    // The offset is tested before the subtraction, so blob.size() - offset cannot wrap. In a
    // 100-byte blob, offset 90 leaves room for 10 compressed bytes, and a length of 11 is skipped.
    if (compressedLength == 0 || decompressedLength == 0 || offset >= blob.size() ||
        compressedLength > blob.size() - offset)
        return kPlatformBlobSkipped;
    // The product is computed in 64 bits. Ten compressed bytes may state at most 10 * 255 + 16 =
    // 2566 decompressed bytes.
    if (decompressor == nullptr || decompressedLength > kMaxCodecBufferSize ||
        decompressedLength > compressedLength * kLz4MaxExpansion + kLz4ExpansionSlack)
    {
        destination.clear();
        return kPlatformBlobFailed;
    }
    destination.resize_uninitialized(decompressedLength, true);
    if (destination.size() != decompressedLength)
    {
        destination.clear(); // the memory manager reported the failed allocation
        return kPlatformBlobFailed;
    }
    size_t sourceSize = compressedLength;
    size_t producedSize = decompressedLength;
    const bool decoded = decompressor->Decompress(blob.data() + offset, &sourceSize, destination.data(), &producedSize);
    if (!decoded || producedSize != decompressedLength)
    {
        // Never hand a partly decoded chunk to the program parser.
        destination.clear();
        return kPlatformBlobFailed;
    }
    return kPlatformBlobDecompressed;
}

bool CompressPlatformChunks(const PlatformProgramChunk* chunks, size_t chunkCount, dynamic_array<uint32_t>& platforms,
                            dynamic_array<uint32_t>& offsets, dynamic_array<uint32_t>& compressedLengths,
                            dynamic_array<uint32_t>& decompressedLengths, dynamic_array<uint8_t>& compressedBlob)
{
    platforms.clear();
    offsets.clear();
    compressedLengths.clear();
    decompressedLengths.clear();
    compressedBlob.clear();
    ICompressor* compressor = CreateCompressor(kCompressionLz4, MemoryLabel::TempAlloc);
    if (compressor == nullptr)
        return false;
    bool ok = true;
    for (size_t i = 0; i < chunkCount && ok; ++i)
    {
        const dynamic_array<uint8_t>& source = chunks[i].programBlob;
        const int64_t bound = compressor->GetMaxCompressedSize(static_cast<int>(source.size()));
        const size_t at = compressedBlob.size();
        // Reserves the worst case at the end of the blob, then trims it to the bytes produced.
        // Chunks that compress to 30 and 50 bytes therefore get offsets 0 and 30.
        compressedBlob.resize_uninitialized(at + static_cast<size_t>(bound > 0 ? bound : 0));
        size_t produced = static_cast<size_t>(bound > 0 ? bound : 0);
        ok = bound > 0 && compressor->Compress(source.data(), source.size(), compressedBlob.data() + at, &produced, 0);
        // Leaves the loop instead of returning, so the compressor is still destroyed below. The
        // tables then lack this chunk while the blob keeps its reserved bytes, so the outputs are
        // usable only when the result is true.
        if (!ok)
            break;
        compressedBlob.resize_uninitialized(at + produced);
        platforms.push_back(chunks[i].platform);
        offsets.push_back(static_cast<uint32_t>(at));
        compressedLengths.push_back(static_cast<uint32_t>(produced));
        decompressedLengths.push_back(static_cast<uint32_t>(source.size()));
    }
    DestroyCompressor(compressor, MemoryLabel::TempAlloc);
    return ok;
}
