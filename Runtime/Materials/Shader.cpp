#include "Runtime/Materials/Shader.h"

#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(Shader, 48)

Shader::Shader(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_ParsedForm(std::make_unique<SerializedShader>())
{
}

Shader::~Shader() = default;

void Shader::LoadPlatformProgramBlob(const dynamic_array<uint32_t>& platforms, const dynamic_array<uint32_t>& offsets,
                                     const dynamic_array<uint32_t>& compressedLengths,
                                     const dynamic_array<uint32_t>& decompressedLengths,
                                     const dynamic_array<uint8_t>& compressedBlob)
{
    if (platforms.empty())
        return;
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4Alt, MemoryLabel::TempAlloc);
    const uint32_t index = GetBlobPlatformIndex(platforms);
    if (index < decompressedLengths.size() && index < offsets.size() && index < compressedLengths.size())
    {
        const PlatformBlobResult result = DecompressPlatformBlob(decompressor, compressedBlob, m_ProgramBlob,
                                                                 decompressedLengths[index], compressedLengths[index],
                                                                 offsets[index]);
        if (result == kPlatformBlobFailed)
            ErrorStringObject(Format("Shader '%s': program chunk %u does not decompress to its %u bytes; the shader has no programs",
                                     GetName(), index, decompressedLengths[index]),
                              GetInstanceID());
    }
    if (decompressor != nullptr)
        DestroyDecompressor(decompressor, MemoryLabel::TempAlloc);
}

template <class TransferFunction>
void Shader::TransferProgramBlobTable(TransferFunction& transfer)
{
    dynamic_array<uint32_t> platforms(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> offsets(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> compressedLengths(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> decompressedLengths(MemoryLabel::TempAlloc);
    dynamic_array<uint8_t> compressedBlob(MemoryLabel::TempAlloc);
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        if (!m_BuilderProgramChunks.empty() &&
            !CompressPlatformChunks(m_BuilderProgramChunks.data(), m_BuilderProgramChunks.size(), platforms, offsets,
                                    compressedLengths, decompressedLengths, compressedBlob))
        {
            ErrorStringObject(Format("Shader '%s': its program chunks could not be compressed", GetName()), GetInstanceID());
            platforms.clear();
            offsets.clear();
            compressedLengths.clear();
            decompressedLengths.clear();
            compressedBlob.clear();
        }
    }
    transfer.Transfer(platforms, "platforms");
    transfer.Transfer(offsets, "offsets");
    transfer.Transfer(compressedLengths, "compressedLengths");
    transfer.Transfer(decompressedLengths, "decompressedLengths");
    transfer.Transfer(compressedBlob, "compressedBlob");
    transfer.Align();
    if constexpr (kIsReadTransfer<TransferFunction>)
        LoadPlatformProgramBlob(platforms, offsets, compressedLengths, decompressedLengths, compressedBlob);
}

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        // The parsed form holds no references.
        TransferRecordArray(transfer, m_Dependencies, "m_Dependencies");
        return;
    }
    else
    {
        if (m_ParsedForm == nullptr)
            m_ParsedForm = std::make_unique<SerializedShader>();
        transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
        TransferProgramBlobTable(transfer);
        TransferRecordArray(transfer, m_Dependencies, "m_Dependencies");
        if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
        {
            bool baked = true; // a written shader is always a baked one
            transfer.Transfer(baked, "m_ShaderIsBaked");
        }
        else
        {
            transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        }
        transfer.Align();
    }
}

TAVIX_IMPLEMENT_TRANSFER(Shader)
