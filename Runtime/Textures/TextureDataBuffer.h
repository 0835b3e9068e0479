#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Meshes/TransferKinds.h"

// The pixel buffer a texture owns outright (2D arrays, volumes, cube-map arrays): label Texture,
// 32-byte aligned, freed with its holder. Not shared with the device: uploads pass it by pointer and
// the device copies what it needs before returning.
class TextureDataBuffer
{
public:
    TextureDataBuffer() = default;
    TextureDataBuffer(const TextureDataBuffer&) = delete;
    TextureDataBuffer& operator=(const TextureDataBuffer&) = delete;
    ~TextureDataBuffer() { Free(); }

    // Uninitialised memory of bytes (at least 1) under the buffer's label; null when it fails.
    static uint8_t* Allocate(size_t bytes);
    // Frees the held memory and holds data (allocated by Allocate) of size bytes instead.
    void Replace(uint8_t* data, uint32_t size);
    void Free() { Replace(nullptr, 0); }

    uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }
    bool HasData() const { return m_Data != nullptr; }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
};

// "image data" of the textures with their own buffer: byte count, bytes, padding to 4. A writer
// stores the buffer. A reader replaces the buffer by the stored bytes (in a buffer extraBytes
// larger) only when the stored count is expectedBytes, the size the fields read before imply;
// otherwise the bytes are skipped, the buffer stays empty and the corrupt-data error is logged.
template <class TransferFunction>
void TransferTextureData(TransferFunction& transfer, TextureDataBuffer& buffer, bool fieldsValid, size_t expectedBytes, size_t extraBytes,
                         int instanceID)
{
    constexpr uint32_t kHiddenMetaFlags = 0x1;
    if constexpr (kTransferReadsStream<TransferFunction>)
    {
        uint32_t byteCount = 0;
        transfer.TransferTypeless(&byteCount, "image data", kHiddenMetaFlags);
        buffer.Free();
        if (!fieldsValid || byteCount != expectedBytes)
        {
            ErrorStringObject("Texture data is corrupt: stored sizes do not match the image data", instanceID);
            transfer.TransferTypelessData(byteCount, nullptr);
            return;
        }
        uint8_t* data = byteCount != 0 ? TextureDataBuffer::Allocate(static_cast<size_t>(byteCount) + extraBytes) : nullptr;
        transfer.TransferTypelessData(byteCount, data);
        buffer.Replace(data, data != nullptr ? byteCount : 0);
    }
    else
    {
        uint32_t byteCount = buffer.GetSize();
        transfer.TransferTypeless(&byteCount, "image data", kHiddenMetaFlags);
        transfer.TransferTypelessData(byteCount, buffer.GetData());
    }
}
