#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

// Numeric codec ids, as archive block flags store them in their low six bits.
enum CompressionType : int32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4Alt = 3, // the same LZ4 block format as kCompressionLz4; decode only
    kCompressionTypeCount = 5, // ids the archive reader keeps a codec slot for (0-4)
};

// The codecs cap every size at one less than the largest signed 32-bit value.
constexpr uint64_t kMaxCodecBufferSize = 0x7FFFFFFE;

// Compresses whole buffers or streams. Implementations are stateless and may be shared between
// threads; per-stream state lives in the object that CreateStreamState hands out.
class ICompressor
{
public:
    virtual ~ICompressor() = default;
    virtual int GetCompressionType() const = 0;
    // Worst-case output size for srcSize input bytes; 0 when the size is out of range.
    virtual int64_t GetMaxCompressedSize(int srcSize) const = 0;
    // *dstSize: capacity on entry, compressed size on success.
    virtual bool Compress(const void* src, size_t srcSize, void* dst, size_t* dstSize, int level) const = 0;
    virtual bool CreateStreamState(void** state, int level) const = 0;
    virtual void DestroyStreamState(void* state) const = 0;
    // Sizes: available on entry, consumed and produced on return.
    virtual bool CompressStream(void* state, const void* src, size_t* srcSize, void* dst, size_t* dstSize, bool finish) const = 0;
};

// Decompresses whole units or streams. Implementations are stateless and may be shared between
// threads; a stream state is used by one thread at a time.
class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    virtual int GetCompressionType() const = 0;
    // *srcSize: input size; *dstSize: output capacity (the expected size). On return what was
    // consumed and produced, as each implementation states.
    virtual bool Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) const = 0;
    // Makes a state in *state, or resets the one *state already points to.
    virtual bool CreateStreamState(void** state) const = 0;
    // Null is ignored.
    virtual void DestroyStreamState(void* state) const = 0;
    // Consumes up to *srcSize and produces up to *dstSize bytes; on return the two hold what was
    // consumed and produced. finish: this input ends the stream and the output is to end here.
    virtual bool DecompressStream(void* state, const void* src, size_t* srcSize, void* dst, size_t* dstSize, bool finish) const = 0;
};

// Null for id 0 (stored data, silently) and for ids this platform cannot produce (logged). The
// object is allocated under label; destroy it with DestroyCompressor under the same label.
ICompressor* CreateCompressor(int compressionType, MemoryLabel label);
// Null for id 0 (silently) and for unknown ids (logged). Destroy with DestroyDecompressor.
IDecompressor* CreateDecompressor(int compressionType, MemoryLabel label);

void DestroyCompressor(ICompressor* compressor, MemoryLabel label);
void DestroyDecompressor(IDecompressor* decompressor, MemoryLabel label);
