/*
 * Moves a SerializedSample through whichever transfer back-end it is given, and registers both
 * test classes. One templated Transfer describes reading and writing alike, so the order of its
 * calls is the stored order. Base class data goes first, then the fields.
 */
#include "Tests/Runtime/Serialization/Objects/SerializationTestClasses.h"

#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(SerializedSample, kSerializedSampleClassID)

template <class TransferFunction>
void SerializedSample::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.Align();
    transfer.Transfer(m_Tiny, "m_Tiny");
    transfer.Transfer(m_Small, "m_Small");
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Big, "m_Big");
    transfer.Transfer(m_Ratio, "m_Ratio");
    transfer.Transfer(m_Span, "m_Span");
    transfer.Transfer(m_Label, "m_Label");
    transfer.Align();
    transfer.Transfer(m_Numbers, "m_Numbers");
    transfer.Transfer(m_Points, "m_Points");
    // On a write the count comes from the array. On a read TransferTypeless can replace it, so the
    // resize has to follow, and data() is taken last because resizing may move the storage.
    uint32_t blobSize = static_cast<uint32_t>(m_Blob.size());
    transfer.TransferTypeless(&blobSize, "m_Blob");
    m_Blob.resize_initialized(blobSize, 0, true);
    transfer.TransferTypelessData(blobSize, m_Blob.data());
    transfer.Transfer(m_StreamData, "m_StreamData");
    transfer.Transfer(m_Owned, "m_Owned", kTransferMetaFlagStrongReference);
    transfer.Transfer(m_Plain, "m_Plain");
    transfer.Transfer(m_Children, "m_Children", kTransferMetaFlagStrongReference);
}

TAVIX_IMPLEMENT_TRANSFER(SerializedSample)

TAVIX_IMPLEMENT_OBJECT(SerializedOther, kSerializedOtherClassID)

void RegisterSerializationTestClasses()
{
    RegisterClass_SerializedSample();
    RegisterClass_SerializedOther();
}
