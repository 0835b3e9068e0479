#include "Runtime/Objects/PPtr.h"

#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/SwappingStreamReader.h"

namespace
{
template <class Reader>
void ReadReference(int32_t& instanceID, Reader& transfer)
{
    FileAndPathID stored;
    stored.fileID = static_cast<int32_t>(transfer.ReadUInt32());
    stored.pathID = static_cast<int64_t>(transfer.ReadUInt64());
    if ((transfer.GetFlags() & kTransferFileRelativeReferences) != 0)
        InstanceIDForFileAndPathID(stored, instanceID);
    else
        instanceID = stored.fileID;
}

Object* ResolveStoredReference(int32_t instanceID, TransferOptions options)
{
    constexpr TransferOptions kThreadSafeFileReference = kTransferFileRelativeReferences | kTransferThreadSafeReferenceResolve;
    if ((options & kThreadSafeFileReference) != kThreadSafeFileReference)
        return InstanceIDToObject(instanceID);
    if (instanceID == 0)
        return nullptr;
    PersistentManager* persistence = GetPersistentManagerPtr();
    return persistence != nullptr ? persistence->FindOrLoadObjectThreadSafe(instanceID)
                                  : InstanceIDToObjectThreadSafe(instanceID, true);
}

template <class Reader>
void ReadResolvedReference(Object*& object, Reader& transfer)
{
    int32_t instanceID = 0;
    ReadReference(instanceID, transfer);
    object = ResolveStoredReference(instanceID, transfer.GetFlags());
}
} // namespace

void FileAndPathIDForInstanceID(int32_t instanceID, FileAndPathID& identifier)
{
    identifier = FileAndPathID();
    PersistentManager* persistence = GetPersistentManagerPtr();
    if (instanceID != 0 && persistence != nullptr)
        persistence->FileAndPathIDForInstanceID(instanceID, identifier);
}

void InstanceIDForFileAndPathID(const FileAndPathID& identifier, int32_t& instanceID)
{
    instanceID = 0;
    PersistentManager* persistence = GetPersistentManagerPtr();
    if (identifier.pathID != 0 && persistence != nullptr)
        persistence->InstanceIDForFileAndPathID(identifier, instanceID);
}

void TransferPPtrInstanceID(int32_t& instanceID, StreamWriter& transfer)
{
    FileAndPathID stored;
    if ((transfer.GetFlags() & kTransferFileRelativeReferences) != 0)
        FileAndPathIDForInstanceID(instanceID, stored);
    else
        stored.fileID = instanceID;
    transfer.WriteUInt32(static_cast<uint32_t>(stored.fileID));
    transfer.WriteUInt64(static_cast<uint64_t>(stored.pathID));
}

void TransferPPtrInstanceID(int32_t& instanceID, StreamReader& transfer)
{
    ReadReference(instanceID, transfer);
}

void TransferPPtrInstanceID(int32_t& instanceID, SwappingStreamReader& transfer)
{
    ReadReference(instanceID, transfer);
}

void TransferResolvedPPtr(Object*& object, StreamWriter& transfer)
{
    int32_t instanceID = object != nullptr ? object->GetInstanceID() : 0;
    TransferPPtrInstanceID(instanceID, transfer);
}

void TransferResolvedPPtr(Object*& object, StreamReader& transfer)
{
    ReadResolvedReference(object, transfer);
}

void TransferResolvedPPtr(Object*& object, SwappingStreamReader& transfer)
{
    ReadResolvedReference(object, transfer);
}
