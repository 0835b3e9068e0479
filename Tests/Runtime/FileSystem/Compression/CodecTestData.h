#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <lz4.h>

#include "LzmaEnc.h"

// Encoders and sample data for codec and archive tests. The engine only decodes LZMA, so tests
// encode with the SDK's encoder here.
namespace CodecTestData
{
inline void* TestAlloc(void*, size_t size) { return std::malloc(size); }
inline void TestFree(void*, void* address) { std::free(address); }

// The 5 properties bytes followed by the compressed data, as the engine's LZMA decoder reads it.
inline std::vector<uint8_t> EncodeLzma(const std::vector<uint8_t>& input, bool endMark = false, uint32_t dictionarySize = 1u << 16)
{
    ISzAlloc alloc = {&TestAlloc, &TestFree};
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = dictionarySize;
    props.numThreads = 1;
    std::vector<uint8_t> out(input.size() + input.size() / 2 + 1024 + LZMA_PROPS_SIZE);
    SizeT outSize = out.size() - LZMA_PROPS_SIZE;
    SizeT propsSize = LZMA_PROPS_SIZE;
    const SRes result = LzmaEncode(out.data() + LZMA_PROPS_SIZE, &outSize, input.data(), input.size(), &props, out.data(), &propsSize,
                                   endMark ? 1 : 0, nullptr, &alloc, &alloc);
    if (result != SZ_OK)
        return {};
    out.resize(outSize + LZMA_PROPS_SIZE);
    return out;
}

inline std::vector<uint8_t> EncodeLz4(const std::vector<uint8_t>& input)
{
    std::vector<uint8_t> out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(input.size()))));
    const int size = LZ4_compress_default(reinterpret_cast<const char*>(input.data()), reinterpret_cast<char*>(out.data()),
                                          static_cast<int>(input.size()), static_cast<int>(out.size()));
    out.resize(size > 0 ? static_cast<size_t>(size) : 0);
    return out;
}

// Compressible but not trivial: repeating text with a counter mixed in.
// Noise no codec can shrink.
inline std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

inline std::vector<uint8_t> SampleBytes(size_t size, uint32_t seed = 1)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        bytes[i] = (i % 7 == 0) ? static_cast<uint8_t>(state >> 24) : static_cast<uint8_t>("archive-data"[i % 12]);
    }
    return bytes;
}
} // namespace CodecTestData
