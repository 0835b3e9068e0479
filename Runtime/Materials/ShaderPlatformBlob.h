#pragma once

// The per-platform program chunks of a stored shader: "compressedBlob" holds one LZ4 block per
// shader compiler platform; "platforms", "offsets", "compressedLengths" and "decompressedLengths"
// describe chunk i. Only the running renderer's chunk is ever decompressed.

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class IDecompressor;

// Shader compiler platform numbers of the renderers this program runs.
enum ShaderCompilerPlatform : uint32_t
{
    kShaderCompilerPlatformGLES20 = 5,
    kShaderCompilerPlatformGLES3x = 9,
    kShaderCompilerPlatformMetal = 14,
    kShaderCompilerPlatformOpenGLCore = 15,
};

// The GPU program type of GLSL ES 3.00 code.
constexpr int32_t kShaderGpuProgramGLES3 = 4;

// The compiler platform whose programs a renderer kind (0-21) runs; 19 (none) outside the table.
uint32_t GetShaderCompilerPlatform(int32_t rendererKind);
// The chunk for the renderer kind: the first listing its platform; the null renderer (4) takes
// chunk 0 silently, an unlisted platform logs "Desired shader compiler platform %u is not available
// in shader blob" and takes chunk 0.
uint32_t GetBlobPlatformIndex(const dynamic_array<uint32_t>& platforms, int32_t rendererKind);
// The same for the current device's renderer (the null renderer while there is no device).
uint32_t GetBlobPlatformIndex(const dynamic_array<uint32_t>& platforms);

enum PlatformBlobResult
{
    kPlatformBlobSkipped,      // a zero length or a chunk outside the blob: destination unchanged
    kPlatformBlobDecompressed, // destination holds the chunk's decompressedLength bytes
    kPlatformBlobFailed,       // the chunk did not decompress to its stated size: destination emptied
};

// Decompresses the chunk at offset into destination (grown once, before decompressing). A chunk
// whose stated size LZ4 cannot produce from its compressed length is refused before allocating.
PlatformBlobResult DecompressPlatformBlob(IDecompressor* decompressor, const dynamic_array<uint8_t>& blob,
                                          dynamic_array<uint8_t>& destination, uint32_t decompressedLength,
                                          uint32_t compressedLength, uint32_t offset);

// One chunk per platform, for writers: the platform number and the uncompressed program blob.
struct PlatformProgramChunk
{
    uint32_t platform = 0;
    dynamic_array<uint8_t> programBlob{MemoryLabel::Shader};
};

// Compresses the chunks in order into the blob table; false when a chunk does not compress.
bool CompressPlatformChunks(const PlatformProgramChunk* chunks, size_t chunkCount, dynamic_array<uint32_t>& platforms,
                            dynamic_array<uint32_t>& offsets, dynamic_array<uint32_t>& compressedLengths,
                            dynamic_array<uint32_t>& decompressedLengths, dynamic_array<uint8_t>& compressedBlob);
