#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferOptions.h"

class Object;
class TypeTree;

// Running one object through a transfer back-end outside of any serialized file. Main thread, like
// the objects themselves.

using InstanceIDSet = std::set<int32_t, std::less<int32_t>, LabelAllocator<int32_t>>;

// Fills tree (reset first) with the object's serialized layout and the byte offset of every field
// that lies inside the object.
void GenerateTypeTree(Object& object, TypeTree& tree, TransferOptions flags);

// Replaces the buffer's contents with the object's data. Logs "Error while writing serialized data."
// when the writer fails; the buffer keeps what was written.
void WriteObjectToBuffer(Object& object, dynamic_array<uint8_t>& buffer, TransferOptions flags);

// Reads the object's data from the buffer; reading less than the whole buffer is fine. Logs "Error
// while reading serialized data." when the object asks for more than the buffer holds.
void ReadObjectFromBuffer(Object& object, const dynamic_array<uint8_t>& buffer, TransferOptions flags);

// Copies the serialized state of source into destination (same class; script instances also the
// same layout, else "Source and Destination Types do not match" and nothing changes), then runs
// the destination's consistency check and after-load step (mode 0). The destination keeps its id.
void CopySerialized(Object& source, Object& destination);

// Adds the object and everything reachable from it through references flagged
// kTransferMetaFlagStrongReference to ids; each object is visited once.
void CollectReferencedIDs(Object& object, InstanceIDSet& ids);

// The functor behind CollectReferencedIDs: follows strong references, never changes one.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(InstanceIDSet& ids) : m_IDs(&ids) {}
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override;

private:
    InstanceIDSet* m_IDs;
};
