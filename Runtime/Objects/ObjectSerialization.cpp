/*
 * Runs a single object through VirtualTransfer with different back-ends: a tree builder for its
 * layout, a stream writer and reader for a memory buffer, and a remapper for walking its
 * references. A copy writes the source to a temporary buffer and reads it into the destination, so
 * both passes must use the same flags. Collecting references is a recursion: a transfer reports
 * ids to the functor, which starts the transfer of the next object.
 */
#include "Runtime/Objects/ObjectSerialization.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// What CopySerialized passes: an in-memory copy leaves the owner links (component <-> game object)
// of the destination alone.
constexpr TransferOptions kCopySerializedFlags = 0x4000;
constexpr const char* kTypesDoNotMatch = "Source and Destination Types do not match";
} // namespace

void GenerateTypeTree(Object& object, TypeTree& tree, TransferOptions flags)
{
    tree = TypeTree(MemoryLabel::TypeTree);
    const TypeRecord* type = object.GetType();
    // The object's address and size tell the builder which field addresses lie inside the object;
    // without a type record the size is 0.
    TypeTreeBuilder builder(flags, tree, &object, type != nullptr ? type->size : 0);
    // The root is the object itself; its fields nest under it.
    builder.BeginTransfer("Base", type != nullptr ? type->className : "", &object, kNoTransferMetaFlags);
    object.VirtualTransfer(builder);
    builder.EndTransfer();
}

void WriteObjectToBuffer(Object& object, dynamic_array<uint8_t>& buffer, TransferOptions flags)
{
    buffer.clear_dealloc();
    MemoryCacheWriter sink(buffer);
    StreamWriter writer(flags, StreamWriter::kTargetPlatformRunning);
    writer.GetCachedWriter().InitWrite(sink);
    object.VirtualTransfer(writer);
    // The position is taken before completion and compared with the buffer's size after it, so
    // CompleteWriting has to stay on the left of the ||. If 20 bytes were written and the buffer
    // holds 16, the error is logged.
    const size_t written = writer.GetCachedWriter().GetPosition();
    if (!writer.GetCachedWriter().CompleteWriting() || written != buffer.size())
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromBuffer(Object& object, const dynamic_array<uint8_t>& buffer, TransferOptions flags)
{
    MemoryCacheReader source(buffer);
    StreamReader reader(flags, object.GetMemoryLabel());
    reader.GetCachedReader().InitRead(source, 0, buffer.size());
    object.VirtualTransfer(reader);
    // A read past the end is stopped at the end (and flagged), so the flag tells it too.
    const bool overran = reader.GetCachedReader().IsOutOfBounds();
    // With a 16-byte buffer, ending at 12 logs nothing. Fields read before an overrun keep their
    // new values.
    const size_t end = reader.GetCachedReader().End();
    if (overran || end > buffer.size())
        ErrorString("Error while reading serialized data.");
}

void CopySerialized(Object& source, Object& destination)
{
    if (source.GetRuntimeTypeIndex() != destination.GetRuntimeTypeIndex())
    {
        ErrorString(kTypesDoNotMatch);
        return;
    }
    // For script instances an equal runtime type index does not settle that the fields match, so
    // the layouts are compared before the destination is touched.
    if (source.IsScriptInstance())
    {
        TypeTree sourceTree;
        TypeTree destinationTree;
        GenerateTypeTree(source, sourceTree, kCopySerializedFlags);
        GenerateTypeTree(destination, destinationTree, kCopySerializedFlags);
        if (!IsSameTypeTree(sourceTree.Root(), destinationTree.Root()))
        {
            ErrorString(kTypesDoNotMatch);
            return;
        }
    }

    dynamic_array<uint8_t> buffer(MemoryLabel::TempAlloc);
    WriteObjectToBuffer(source, buffer, kCopySerializedFlags);
    ReadObjectFromBuffer(destination, buffer, kCopySerializedFlags);
    destination.CheckConsistency();
    destination.OnAfterLoad(kAfterLoadFromCopy);
}

// The walk starts by treating the object's own id as a strong reference, so an object with id 0,
// or one its id does not resolve to, adds nothing for itself.
void CollectReferencedIDs(Object& object, InstanceIDSet& ids)
{
    IDCollectorFunctor collector(ids);
    collector.GenerateInstanceID(object.GetInstanceID(), kTransferMetaFlagStrongReference);
}

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kTransferMetaFlagStrongReference) == 0 || instanceID == 0)
        return instanceID;
    Object* object = InstanceIDToObject(instanceID);
    if (object == nullptr)
        return instanceID;
    // The id goes in before the object's references are followed. If 5 refers to 9 and 9 back to
    // 5, the second insert of 5 fails and the walk ends. Ids already in the caller's set count as
    // visited too.
    if (!m_IDs->insert(instanceID).second)
        return instanceID; // visited already: cycles end here

    // Each object gets its own remapper but shares this functor and its set; the call depth grows
    // with the length of the reference chain.
    PPtrRemapper remapper(0, 0);
    remapper.SetGenerateIDFunctor(this);
    object->VirtualTransfer(remapper);
    return instanceID;
}
