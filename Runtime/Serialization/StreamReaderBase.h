#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TransferOptions.h"

// What the plain and the swapping binary readers share: the options word, the label for storage
// allocated while reading, and the cursor. Multi-byte values are read by the two readers themselves
// (in stored order or reversed), so this part has no such reads. Start reading with
// GetCachedReader().InitRead and finish with End.
class StreamReaderBase
{
public:
    TransferOptions GetFlags() const { return m_Flags; }
    // The label containers that have no storage yet take before they are filled.
    MemoryLabel GetMemoryLabel() const { return m_MemLabel; }
    CachedReader& GetCachedReader() { return m_Cache; }
    // For a reader kept to read several objects: the options and label of the next one.
    void SetFlagsAndLabel(TransferOptions flags, MemoryLabel label)
    {
        m_Flags = flags;
        m_MemLabel = label;
    }

    void ReadDirect(void* destination, size_t size) { m_Cache.Read(destination, size); }
    uint8_t ReadUInt8() { return m_Cache.ReadByteAtCursor(); }
    // Skips to the next multiple of 4.
    void Align() { m_Cache.Align(); }
    // Versions live in type trees only.
    void SetVersion(int) {}

    // The bytes announced by TransferTypeless, then padding to 4; a null destination skips them.
    // A count of 0 reads nothing and does not align.
    void TransferTypelessData(uint32_t byteCount, void* destination, TransferMetaFlags = kNoTransferMetaFlags);

protected:
    StreamReaderBase(TransferOptions flags, MemoryLabel label) : m_Flags(flags), m_MemLabel(label) {}
    ~StreamReaderBase() = default;

    // The stored byte count of typeless data, refused (0, reported as corrupt data) when the data
    // cannot hold that many bytes, so that the caller never allocates for it.
    uint32_t CheckTypelessByteCount(uint32_t byteCount);

    template <class T>
    T ReadStored()
    {
        return m_Cache.ReadValue<T>();
    }

private:
    TransferOptions m_Flags;
    MemoryLabel m_MemLabel;
    CachedReader m_Cache;
};
