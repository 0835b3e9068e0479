#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/Compression/Lz4Codec.h"
#include "Runtime/FileSystem/Compression/LzmaDecompressor.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"

ICompressor* CreateCompressor(int compressionType, MemoryLabel label)
{
    switch (compressionType)
    {
    case kCompressionNone:
        return nullptr;
    case kCompressionLz4:
        return TAVIX_NEW(Lz4Compressor, label);
    default:
        ErrorString(Format("Compressing this format (%d) is not supported on this platform.", compressionType));
        return nullptr;
    }
}

IDecompressor* CreateDecompressor(int compressionType, MemoryLabel label)
{
    switch (compressionType)
    {
    case kCompressionNone:
        return nullptr;
    case kCompressionLzma:
        return TAVIX_NEW(LzmaDecompressor, label);
    case kCompressionLz4:
    case kCompressionLz4Alt:
        return TAVIX_NEW(Lz4Decompressor, label);
    default:
        ErrorString(Format("Decompressing this format (%d) is not supported on this platform.", compressionType));
        return nullptr;
    }
}

void DestroyCompressor(ICompressor* compressor, MemoryLabel label)
{
    TAVIX_DELETE(compressor, label);
}

void DestroyDecompressor(IDecompressor* decompressor, MemoryLabel label)
{
    TAVIX_DELETE(decompressor, label);
}
