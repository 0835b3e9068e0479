#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTree.h"

// An object read from fuzz bytes through one back-end, as a serialized file's reader would.

// Reader: StreamReader or SwappingStreamReader.
template <class Reader>
void FuzzReadStream(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    Reader reader(0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    object.VirtualTransfer(reader);
    reader.GetCachedReader().End();
}

// The converting reader under a stored type tree, in either byte order.
inline void FuzzReadConverting(Object& object, const TypeTree& tree, const dynamic_array<uint8_t>& bytes, bool swapped)
{
    MemoryCacheReader source(bytes);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, bytes.size(), swapped ? kTransferSwapEndianess : 0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    reader.TransferRoot(object, object.GetType()->className);
    reader.GetCachedReader().End();
}

// The reader a fuzz input's mode bits 0-1 choose: 0 the plain reader, 1 the swapping reader, 2 and 3
// the converting reader under tree (3 with the other byte order).
inline void FuzzReadByMode(Object& object, uint8_t mode, const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
{
    switch (mode & 3)
    {
    case 0: FuzzReadStream<StreamReader>(object, bytes); break;
    case 1: FuzzReadStream<SwappingStreamReader>(object, bytes); break;
    default: FuzzReadConverting(object, tree, bytes, (mode & 1) != 0); break;
    }
}
