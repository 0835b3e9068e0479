#pragma once

#include "Runtime/Serialization/ContainerTransfers.h"
#include "Runtime/Serialization/StreamReaderBase.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TransferTraits.h"

// Binary reader for data written in this machine's byte order.
class StreamReader : public StreamReaderBase
{
public:
    StreamReader(TransferOptions flags, MemoryLabel label) : StreamReaderBase(flags, label) {}

    uint16_t ReadUInt16() { return ReadStored<uint16_t>(); }
    uint32_t ReadUInt32() { return ReadStored<uint32_t>(); }
    uint64_t ReadUInt64() { return ReadStored<uint64_t>(); }

    // Reads one field of a class's Transfer (see TransferTraits.h). A stored bool is true for any
    // non-zero byte.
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
};

template <class T>
void StreamReader::Transfer(T& data, const char*, TransferMetaFlags)
{
    if constexpr (std::is_same_v<T, bool>)
        data = ReadUInt8() != 0;
    else if constexpr (BasicTransferValue<T>)
        data = ReadStored<T>();
    else if constexpr (TransfersItself<T, StreamReader>)
        data.Transfer(*this);
    else if constexpr (requires { ReadPackedContainer(*this, data); })
        ReadPackedContainer(*this, data);
    else
        TransferContainer(*this, data);
}
