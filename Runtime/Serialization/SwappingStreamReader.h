#pragma once

#include "Runtime/Serialization/StreamReaderBase.h"
#include "Runtime/Serialization/SwapEndianBytes.h"

// Binary reader for data written in the other byte order: every value wider than a byte is reversed
// as it is read (a 64-bit value as a whole). Bytes and raw ReadDirect blocks are left as stored.
class SwappingStreamReader : public StreamReaderBase
{
public:
    SwappingStreamReader(TransferOptions flags, MemoryLabel label) : StreamReaderBase(flags, label) {}

    uint16_t ReadUInt16() { return ReadSwapped<uint16_t>(); }
    uint32_t ReadUInt32() { return ReadSwapped<uint32_t>(); }
    uint64_t ReadUInt64() { return ReadSwapped<uint64_t>(); }

private:
    template <class T>
    T ReadSwapped()
    {
        T value = ReadStored<T>();
        SwapEndianBytes(value);
        return value;
    }
};
