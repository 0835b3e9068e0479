#pragma once

#include <cstdint>

#include "Runtime/Serialization/TransferBackends.h"

// The stored form of an object reference, for every referenced class: the 4-byte file id, then the
// 8-byte path id. With kTransferFileRelativeReferences the pair is the object's place in a file;
// without it the file id holds the instance id itself and the path id is 0 (written) or dropped
// (read). Records stored beside objects (styles, curves' bindings) hold references as instance ids
// and transfer them here; the object model, which places ids in files, answers (PPtrTransfers.cpp).
void TransferPPtrInstanceID(int32_t& instanceID, StreamWriter& transfer);
void TransferPPtrInstanceID(int32_t& instanceID, StreamReader& transfer);
void TransferPPtrInstanceID(int32_t& instanceID, SwappingStreamReader& transfer);
// The type tree declares "m_FileID" ("int") and "m_PathID" ("SInt64"); the remapper passes the id
// to its functor.
void TransferPPtrInstanceID(int32_t& instanceID, TypeTreeBuilder& transfer);
void TransferPPtrInstanceID(int32_t& instanceID, PPtrRemapper& transfer);
// Finds "m_FileID" and "m_PathID" in the stored tree.
void TransferPPtrInstanceID(int32_t& instanceID, ConvertingBinaryReader& transfer);
