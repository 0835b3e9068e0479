#include "Runtime/FileSystem/Compression/LzmaDecompressor.h"

#include <cstring>

#include "LzmaDec.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
void* LzmaAlloc(void*, size_t size)
{
    // Quiet: a header that asks for more than can be had is a decode failure, not an incident.
    return MemAlloc(size, 16, MemoryLabel::File, kAllocateOptionQuiet, "", __LINE__);
}

void LzmaFree(void*, void* address)
{
    MemFree(address, MemoryLabel::File);
}

// One allocator record serves every decoder; the SDK takes it by non-const pointer.
ISzAlloc g_LzmaAllocator = {&LzmaAlloc, &LzmaFree};

struct LzmaStreamState
{
    CLzmaDec decoder;
    bool headerRead;
};

void FreeDecoderBuffers(LzmaStreamState* state)
{
    LzmaDec_Free(&state->decoder, &g_LzmaAllocator);
    LzmaDec_Construct(&state->decoder);
}
} // namespace

bool LzmaDecompressor::Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) const
{
    if (*srcSize < kLzmaPropertiesSize)
        return false;
    const Byte* bytes = static_cast<const Byte*>(src);
    SizeT inSize = *srcSize - kLzmaPropertiesSize;
    SizeT outSize = *dstSize;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    Byte noOutput = 0;
    Byte* output = dst != nullptr ? static_cast<Byte*>(dst) : &noOutput;
    if (dst == nullptr)
        outSize = 0;
    const SRes result = LzmaDecode(output, &outSize, bytes + kLzmaPropertiesSize, &inSize, bytes,
                                   kLzmaPropertiesSize, LZMA_FINISH_ANY, &status, &g_LzmaAllocator);
    if (result != SZ_OK)
        return false;
    *srcSize = inSize + kLzmaPropertiesSize;
    *dstSize = outSize;
    return true;
}

bool LzmaDecompressor::CreateStreamState(void** state) const
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(*state);
    if (stream == nullptr)
    {
        stream = static_cast<LzmaStreamState*>(MemAlloc(sizeof(LzmaStreamState), 16, MemoryLabel::File, kAllocateOptionNone, "", __LINE__));
        if (stream == nullptr)
            return false;
        std::memset(static_cast<void*>(stream), 0, sizeof(LzmaStreamState));
        *state = stream;
    }
    else if (stream->headerRead)
    {
        FreeDecoderBuffers(stream);
    }
    stream->headerRead = false;
    LzmaDec_Construct(&stream->decoder);
    return true;
}

void LzmaDecompressor::DestroyStreamState(void* state) const
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return;
    if (stream->headerRead)
        FreeDecoderBuffers(stream);
    MemFree(stream, MemoryLabel::File);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* src, size_t* srcSize, void* dst, size_t* dstSize, bool finish) const
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return false;

    // The SDK does pointer arithmetic on its input even when there is none.
    static const Byte kNoInput = 0;
    const Byte* input = src != nullptr ? static_cast<const Byte*>(src) : &kNoInput;
    if (src == nullptr)
        *srcSize = 0;
    size_t consumed = 0;
    if (!stream->headerRead)
    {
        if (*srcSize < kLzmaPropertiesSize)
            return false;
        Byte properties[kLzmaPropertiesSize];
        std::memcpy(properties, input, kLzmaPropertiesSize);
        // Little-endian dictionary size in bytes 1-4.
        const uint32_t dictionary = uint32_t(properties[1]) | uint32_t(properties[2]) << 8 | uint32_t(properties[3]) << 16 |
                                    uint32_t(properties[4]) << 24;
        if (dictionary > kLzmaMaxStreamDictionarySize)
        {
            const uint32_t capped = kLzmaMaxStreamDictionarySize;
            for (int i = 0; i < 4; ++i)
                properties[1 + i] = static_cast<Byte>(capped >> (8 * i));
        }
        if (LzmaDec_Allocate(&stream->decoder, properties, kLzmaPropertiesSize, &g_LzmaAllocator) != SZ_OK)
        {
            FreeDecoderBuffers(stream);
            return false;
        }
        LzmaDec_Init(&stream->decoder);
        stream->headerRead = true;
        consumed = kLzmaPropertiesSize;
    }

    Byte* output = static_cast<Byte*>(dst);
    size_t produced = 0;
    if (output == nullptr)
        *dstSize = 0;
    while (produced < *dstSize)
    {
        SizeT outChunk = *dstSize - produced;
        SizeT inChunk = *srcSize - consumed;
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        const SRes result = LzmaDec_DecodeToBuf(&stream->decoder, output + produced, &outChunk, input + consumed, &inChunk,
                                                finish ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (result != SZ_OK)
            return false;
        consumed += inChunk;
        produced += outChunk;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        // No progress with input and room left would loop forever.
        if (inChunk == 0 && outChunk == 0)
            break;
    }
    *srcSize = consumed;
    *dstSize = produced;
    return true;
}

void LimitLzmaDictionary(uint8_t* properties, uint64_t streamSize)
{
    constexpr uint64_t kMinimumDictionary = 4096;
    const uint32_t dictionary = uint32_t(properties[1]) | uint32_t(properties[2]) << 8 | uint32_t(properties[3]) << 16 |
                                uint32_t(properties[4]) << 24;
    const uint64_t needed = streamSize > kMinimumDictionary ? streamSize : kMinimumDictionary;
    if (dictionary <= needed)
        return;
    for (int i = 0; i < 4; ++i)
        properties[1 + i] = static_cast<uint8_t>(needed >> (8 * i));
}
