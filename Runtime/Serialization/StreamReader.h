#pragma once

#include "Runtime/Serialization/StreamReaderBase.h"

// Binary reader for data written in this machine's byte order.
class StreamReader : public StreamReaderBase
{
public:
    StreamReader(TransferOptions flags, MemoryLabel label) : StreamReaderBase(flags, label) {}

    uint16_t ReadUInt16() { return ReadStored<uint16_t>(); }
    uint32_t ReadUInt32() { return ReadStored<uint32_t>(); }
    uint64_t ReadUInt64() { return ReadStored<uint64_t>(); }
};
