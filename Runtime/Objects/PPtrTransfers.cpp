/*
 * Moves object references through the binary back-ends in their stored form, a 32-bit file id
 * followed by a 64-bit path id. The writer, the positional readers and the declared type tree must
 * agree on this order and these sizes. With file-relative references the pair is translated by the
 * thread's installed writer or the persistence layer; otherwise the file id carries the instance
 * id itself. Resolved references share the same id step and convert between id and object pointer
 * around it.
 */
#include "Runtime/Objects/PPtr.h"

#include <cstdio>

#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// One per thread, so threads writing different files at once do not place references through each
// other's writer.
thread_local StoredReferenceWriter* t_StoredReferenceWriter = nullptr;

// Both parts are read in either mode, so the stream advances by 12 bytes even when the path id
// goes unused. The casts keep the bits: id -2 is stored as 4294967294 and comes back as -2.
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

// The converting reader finds the pair by name in the stored tree; a part it does not find is 0.
void ReadReference(int32_t& instanceID, ConvertingBinaryReader& transfer)
{
    FileAndPathID stored;
    transfer.Transfer(stored.fileID, "m_FileID");
    transfer.Transfer(stored.pathID, "m_PathID");
    if ((transfer.GetFlags() & kTransferFileRelativeReferences) != 0)
        InstanceIDForFileAndPathID(stored, instanceID);
    else
        instanceID = stored.fileID;
}

template <class Reader>
void ReadResolvedReference(Object*& object, Reader& transfer)
{
    int32_t instanceID = 0;
    // For the converting reader this picks the non-template overload that reads by name, which
    // must stay declared ahead of this template.
    ReadReference(instanceID, transfer);
    object = ResolveStoredReference(instanceID, transfer.GetFlags());
}

// The stored pair, with no memory behind the path id.
void DeclareReference(int32_t& instanceID, TypeTreeBuilder& transfer)
{
    constexpr TransferMetaFlags kReferenceFieldFlags = 0x1;
    transfer.Transfer(instanceID, "m_FileID", kReferenceFieldFlags);
    // Only the 32-bit id exists in memory, so the path id gets a null address and its size is set
    // by hand to the 8 bytes the writer emits.
    transfer.BeginTransfer("m_PathID", "SInt64", nullptr, kReferenceFieldFlags);
    transfer.SetByteSize(8);
    transfer.EndTransfer();
}
} // namespace

Object* ResolveStoredReference(int32_t instanceID, TransferOptions options)
{
    constexpr TransferOptions kThreadSafeFileReference = kTransferFileRelativeReferences | kTransferThreadSafeReferenceResolve;
    // Both bits are required: options of 0x1 alone take the ordinary lookup, while 0x800001 goes
    // on to the thread-safe one.
    if ((options & kThreadSafeFileReference) != kThreadSafeFileReference)
        return InstanceIDToObject(instanceID);
    if (instanceID == 0)
        return nullptr;
    PersistentManager* persistence = GetPersistentManagerPtr();
    // Without a persistence layer only objects already in memory can be found.
    return persistence != nullptr ? persistence->FindOrLoadObjectThreadSafe(instanceID)
                                  : InstanceIDToObjectThreadSafe(instanceID, true);
}

void FormatPPtrTypeString(char* buffer, size_t size, const TypeRecord* type)
{
    const char* className = type != nullptr && type->className != nullptr ? type->className : "";
    // snprintf cuts off a name that does not fit and still terminates it; the 96-byte buffer in
    // PPtrTypeString holds class names of up to 89 characters.
    std::snprintf(buffer, size, "PPtr<%s>", className);
}

// The caller keeps the returned writer and puts it back afterwards, so that a write nested in
// another does not lose the outer one.
StoredReferenceWriter* SetStoredReferenceWriter(StoredReferenceWriter* writer)
{
    StoredReferenceWriter* previous = t_StoredReferenceWriter;
    t_StoredReferenceWriter = writer;
    return previous;
}

void FileAndPathIDForInstanceID(int32_t instanceID, FileAndPathID& identifier)
{
    // Resetting first keeps a caller's earlier value from surviving the paths that find nothing.
    identifier = FileAndPathID();
    if (instanceID == 0)
        return;
    // An installed writer's answer is final; the persistence layer is not asked even if that
    // answer is (0, 0).
    if (t_StoredReferenceWriter != nullptr)
    {
        identifier = t_StoredReferenceWriter->StoredReferenceFor(instanceID);
        return;
    }
    PersistentManager* persistence = GetPersistentManagerPtr();
    if (persistence != nullptr)
        persistence->FileAndPathIDForInstanceID(instanceID, identifier);
}

void InstanceIDForFileAndPathID(const FileAndPathID& identifier, int32_t& instanceID)
{
    instanceID = 0;
    PersistentManager* persistence = GetPersistentManagerPtr();
    // A path id of 0 names no object, so a pair such as (3, 0) gives id 0 without asking the
    // persistence layer.
    if (identifier.pathID != 0 && persistence != nullptr)
        persistence->InstanceIDForFileAndPathID(identifier, instanceID);
}

void TransferPPtrInstanceID(int32_t& instanceID, StreamWriter& transfer)
{
    // Without file-relative references the path id keeps its default, so id 1234 is written as
    // (1234, 0).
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

void TransferPPtrInstanceID(int32_t& instanceID, TypeTreeBuilder& transfer)
{
    DeclareReference(instanceID, transfer);
}

void TransferPPtrInstanceID(int32_t& instanceID, PPtrRemapper& transfer)
{
    // No data is stored or read here; this is how the functor of CollectReferencedIDs gets to see
    // a reference.
    transfer.RemapInstanceID(instanceID);
}

void TransferResolvedPPtr(Object*&, TypeTreeBuilder& transfer)
{
    // Only the layout matters, so a local stands in for the id; the object pointer is neither read
    // nor changed.
    int32_t instanceID = 0;
    DeclareReference(instanceID, transfer);
}

void TransferResolvedPPtr(Object*& object, PPtrRemapper& transfer)
{
    int32_t instanceID = object != nullptr ? object->GetInstanceID() : 0;
    transfer.RemapInstanceID(instanceID);
    // Without write-back the pointer stays as it was, whatever id the functor answered.
    if (transfer.IsWritingBack())
        object = InstanceIDToObject(instanceID);
}

void TransferPPtrInstanceID(int32_t& instanceID, ConvertingBinaryReader& transfer)
{
    ReadReference(instanceID, transfer);
}

void TransferResolvedPPtr(Object*& object, ConvertingBinaryReader& transfer)
{
    ReadResolvedReference(object, transfer);
}
