#pragma once

#include "Runtime/FileSystem/Compression/Compression.h"

// LZMA decoding over the SDK decoder. A stream starts with the 5 properties bytes; no size field
// is read, the caller's output capacity is the expected size. Stateless; stream state apart.
class LzmaDecompressor final : public IDecompressor
{
public:
    int GetCompressionType() const override { return kCompressionLzma; }
    // Stops when the output is full or the stream's end marker comes. On success *srcSize is the
    // bytes consumed (header included) and *dstSize the bytes produced; on failure both are kept.
    bool Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) const override;
    bool CreateStreamState(void** state) const override;
    void DestroyStreamState(void* state) const override;
    // The first call of a stream must offer the whole 5-byte header. The decoder keeps its
    // dictionary between calls, so input and output may come in pieces of any size.
    bool DecompressStream(void* state, const void* src, size_t* srcSize, void* dst, size_t* dstSize, bool finish) const override;
};

// Properties header size of an LZMA stream.
constexpr size_t kLzmaPropertiesSize = 5;
// The streaming decoder's dictionary is capped here: a header may ask for up to 4 GiB, and a
// smaller dictionary only refuses (as a data error) matches that reach further back than it.
constexpr uint32_t kLzmaMaxStreamDictionarySize = 1u << 27;

// Lowers the dictionary size in a stream's 5 properties bytes to what a stream of streamSize
// decoded bytes can use (at least the decoder's 4 KiB minimum). Matches never reach further back
// than the bytes produced so far, so the stream decodes the same with less memory.
void LimitLzmaDictionary(uint8_t* properties, uint64_t streamSize);
