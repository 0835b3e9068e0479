#pragma once

#include "Runtime/FileSystem/Compression/Compression.h"

// LZ4 block compression (acceleration 1). Allocates nothing; no streaming.
class Lz4Compressor final : public ICompressor
{
public:
    int GetCompressionType() const override { return kCompressionLz4; }
    int64_t GetMaxCompressedSize(int srcSize) const override;
    bool Compress(const void* src, size_t srcSize, void* dst, size_t* dstSize, int level) const override;
    bool CreateStreamState(void**, int) const override { return false; }
    void DestroyStreamState(void*) const override {}
    bool CompressStream(void*, const void*, size_t*, void*, size_t*, bool) const override { return false; }
};

// LZ4 block decompression with the bounds-checked decoder; serves ids 2 and 3. No streaming.
class Lz4Decompressor final : public IDecompressor
{
public:
    int GetCompressionType() const override { return kCompressionLz4; }
    // *srcSize is left as given (the whole input counts as consumed). On a decode error *dstSize
    // holds the decoder's negative count.
    bool Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) const override;
    bool CreateStreamState(void**) const override { return false; }
    void DestroyStreamState(void*) const override {}
    bool DecompressStream(void*, const void*, size_t*, void*, size_t*, bool) const override { return false; }
};
