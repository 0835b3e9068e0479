#include "Runtime/FileSystem/Compression/Lz4Codec.h"

#include <lz4.h>

int64_t Lz4Compressor::GetMaxCompressedSize(int srcSize) const
{
    // Negative sizes read as huge unsigned values and fall out of range.
    const uint32_t size = static_cast<uint32_t>(srcSize);
    if (size > 0x7E000000u)
        return 0;
    return static_cast<int64_t>(static_cast<int32_t>(size + size / 255 + 16));
}

bool Lz4Compressor::Compress(const void* src, size_t srcSize, void* dst, size_t* dstSize, int /*level*/) const
{
    if (srcSize > kMaxCodecBufferSize || *dstSize > kMaxCodecBufferSize)
        return false;
    const int written = LZ4_compress_default(static_cast<const char*>(src), static_cast<char*>(dst),
                                             static_cast<int>(srcSize), static_cast<int>(*dstSize));
    *dstSize = static_cast<size_t>(static_cast<int64_t>(written));
    return written > 0;
}

bool Lz4Decompressor::Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) const
{
    if (*srcSize > kMaxCodecBufferSize || *dstSize > kMaxCodecBufferSize)
        return false;
    const int produced = LZ4_decompress_safe(static_cast<const char*>(src), static_cast<char*>(dst),
                                             static_cast<int>(*srcSize), static_cast<int>(*dstSize));
    *dstSize = static_cast<size_t>(static_cast<int64_t>(produced));
    return produced > 0;
}
