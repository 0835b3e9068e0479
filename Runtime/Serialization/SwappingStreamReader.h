#pragma once

#include "Runtime/Serialization/ContainerTransfers.h"
#include "Runtime/Serialization/StreamReaderBase.h"
#include "Runtime/Serialization/SwapEndianBytes.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TransferTraits.h"

// Binary reader for data written in the other byte order: every value wider than a byte is reversed
// as it is read (a 64-bit value as a whole). Bytes and raw ReadDirect blocks are left as stored.
class SwappingStreamReader : public StreamReaderBase
{
public:
    SwappingStreamReader(TransferOptions flags, MemoryLabel label) : StreamReaderBase(flags, label) {}

    uint16_t ReadUInt16() { return ReadSwapped<uint16_t>(); }
    uint32_t ReadUInt32() { return ReadSwapped<uint32_t>(); }
    uint64_t ReadUInt64() { return ReadSwapped<uint64_t>(); }

    // Reads one field of a class's Transfer (see TransferTraits.h), basic values reversed. A stored
    // bool is true for any non-zero byte.
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        Transfer(data, name, metaFlags);
    }
    // The byte count of typeless data; 0 when the data cannot hold that many bytes.
    void TransferTypeless(uint32_t* byteCount, const char*, TransferMetaFlags = kNoTransferMetaFlags)
    {
        *byteCount = CheckTypelessByteCount(ReadUInt32());
    }

private:
    template <class T>
    T ReadSwapped()
    {
        T value = ReadStored<T>();
        SwapEndianBytes(value);
        return value;
    }
};

template <class T>
void SwappingStreamReader::Transfer(T& data, const char*, TransferMetaFlags)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        data = ReadUInt8() != 0;
    }
    else if constexpr (BasicTransferValue<T>)
    {
        T value = ReadStored<T>();
        ReverseTransferBytes(value);
        data = value;
    }
    else if constexpr (TransfersItself<T, SwappingStreamReader>)
    {
        data.Transfer(*this);
    }
    else if constexpr (requires { ReadPackedContainer(*this, data); })
    {
        ReadPackedContainer(*this, data);
    }
    else
    {
        TransferContainer(*this, data);
    }
}
