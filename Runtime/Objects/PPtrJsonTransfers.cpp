#include "Runtime/Objects/PPtr.h"

#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"

// An object reference is {"m_FileID": int, "m_PathID": SInt64}. With kTransferFileRelativeReferences
// the pair is the object's place in a file, resolved through the persistence layer; without it
// "m_FileID" is the instance id itself and "m_PathID" is 0 (written) or ignored (read).

namespace
{
constexpr TransferMetaFlags kReferenceMemberMetaFlags = 0x1; // no meaning in JSON
}

void TransferPPtrInstanceID(int32_t& instanceID, JsonTransferReader& transfer)
{
    if ((transfer.GetFlags() & kTransferFileRelativeReferences) != 0)
    {
        FileAndPathID identifier;
        transfer.Transfer(identifier.fileID, "m_FileID", kReferenceMemberMetaFlags);
        transfer.Transfer(identifier.pathID, "m_PathID", kReferenceMemberMetaFlags);
        InstanceIDForFileAndPathID(identifier, instanceID);
    }
    else
        transfer.Transfer(instanceID, "m_FileID", kReferenceMemberMetaFlags);
}

void TransferPPtrInstanceID(int32_t& instanceID, JsonTransferWriter& transfer)
{
    FileAndPathID identifier;
    if ((transfer.GetFlags() & kTransferFileRelativeReferences) != 0)
        FileAndPathIDForInstanceID(instanceID, identifier);
    else
        identifier.fileID = instanceID;
    transfer.Transfer(identifier.fileID, "m_FileID", kReferenceMemberMetaFlags);
    transfer.Transfer(identifier.pathID, "m_PathID", kReferenceMemberMetaFlags);
}
