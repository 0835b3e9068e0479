#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Serialization/RecordTransfers.h"

// Where a clip's encoded audio lies: a byte range of a data file. An empty source means the clip
// has no file data. Stored as "m_Source", "m_Offset", "m_Size".
struct StreamedResource
{
    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }

    bool operator==(const StreamedResource& other) const
    {
        return m_Offset == other.m_Offset && m_Size == other.m_Size && m_Source == other.m_Source;
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source");
        TransferAlign(transfer);
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }
};
