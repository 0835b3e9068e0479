#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialization/CachedWriter.h"
#include "Runtime/Serialization/ContainerTransfers.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TransferOptions.h"
#include "Runtime/Serialization/TransferTraits.h"

// Binary writer: values in this machine's byte order, no padding except where Align is called.
// Start writing with GetCachedWriter().InitWrite and finish with CompleteWriting.
class StreamWriter
{
public:
    static constexpr int kTargetPlatformRunning = -2;

    explicit StreamWriter(TransferOptions flags, int targetPlatform = kTargetPlatformRunning)
        : m_Flags(flags), m_TargetPlatform(targetPlatform)
    {
    }

    TransferOptions GetFlags() const { return m_Flags; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    CachedWriter& GetCachedWriter() { return m_Cache; }

    void WriteDirect(const void* source, size_t size) { m_Cache.Write(source, size); }
    void WriteUInt8(uint8_t value) { m_Cache.WriteByteAtCursor(value); }
    void WriteUInt16(uint16_t value) { m_Cache.Write(&value, sizeof(value)); }
    void WriteUInt32(uint32_t value) { m_Cache.Write(&value, sizeof(value)); }
    void WriteUInt64(uint64_t value) { m_Cache.Write(&value, sizeof(value)); }
    // Zero bytes up to the next multiple of 4.
    void Align() { m_Cache.Align(); }

    // Writes one field of a class's Transfer (see TransferTraits.h). This writer keeps no names.
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        Transfer(data, name, metaFlags);
    }
    void SetVersion(int) {}

    // Typeless data: the byte count, then the bytes and padding to 4 (none for 0 bytes, as the
    // readers expect).
    void TransferTypeless(uint32_t* byteCount, const char*, TransferMetaFlags = kNoTransferMetaFlags) { WriteUInt32(*byteCount); }
    void TransferTypelessData(uint32_t byteCount, const void* source, TransferMetaFlags = kNoTransferMetaFlags)
    {
        if (byteCount == 0)
            return;
        WriteDirect(source, byteCount);
        Align();
    }

private:
    TransferOptions m_Flags;
    CachedWriter m_Cache;
    int m_TargetPlatform;
};

template <class T>
void StreamWriter::Transfer(T& data, const char*, TransferMetaFlags)
{
    if constexpr (BasicTransferValue<T>)
        WriteDirect(&data, sizeof(T));
    else if constexpr (TransfersItself<T, StreamWriter>)
        data.Transfer(*this);
    else
        TransferContainer(*this, data);
}
