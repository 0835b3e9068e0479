/*
 * Reads typeless data in two steps: the stored count is refused when the data cannot hold it, then
 * the bytes are copied or skipped.
 */
#include "Runtime/Serialization/StreamReaderBase.h"

void StreamReaderBase::TransferTypelessData(uint32_t byteCount, void* destination, TransferMetaFlags)
{
    if (byteCount == 0)
        return;
    if (destination != nullptr)
        m_Cache.Read(destination, byteCount);
    else
        m_Cache.Skip(byteCount);
    m_Cache.Align();
}

uint32_t StreamReaderBase::CheckTypelessByteCount(uint32_t byteCount)
{
    return m_Cache.ValidateReadSize(byteCount) ? byteCount : 0;
}
