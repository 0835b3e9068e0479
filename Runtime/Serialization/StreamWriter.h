#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialization/CachedWriter.h"
#include "Runtime/Serialization/TransferOptions.h"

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

private:
    TransferOptions m_Flags;
    CachedWriter m_Cache;
    int m_TargetPlatform;
};
