#include "Runtime/Serialization/PPtrRemapper.h"

PPtrRemapper::PPtrRemapper(TransferOptions flags, int32_t writeBack)
    : m_Flags(flags), m_MetaFlags(MemoryLabel::TempAlloc), m_WriteBack(writeBack)
{
    m_MetaFlags.reserve(4);
    m_MetaFlags.push_back(kNoTransferMetaFlags);
}

void PPtrRemapper::PushMetaFlag(TransferMetaFlags flag)
{
    m_MetaFlags.push_back(flag | GetMetaFlags());
}

void PPtrRemapper::PopMetaFlag()
{
    // The bottom entry stays: pops never outnumber pushes in a transfer.
    if (m_MetaFlags.size() > 1)
        m_MetaFlags.pop_back();
}

void PPtrRemapper::RemapInstanceID(int32_t& instanceID)
{
    if (m_Functor == nullptr)
        return;
    const int32_t remapped = m_Functor->GenerateInstanceID(instanceID, GetMetaFlags());
    if (m_WriteBack != 0)
        instanceID = remapped;
}
