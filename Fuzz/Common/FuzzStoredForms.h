#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Fuzz/Common/FuzzObjectReads.h"
#include "Fuzz/Common/FuzzTypeTreeEdits.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// The object's stored bytes as the stream writer lays them out: a template's bytes, or the write-back
// that checks a read object.
inline dynamic_array<uint8_t> FuzzWriteStoredForm(Object& object)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    object.VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// The object's own type tree, as a stored file would carry it.
inline void FuzzBuildTypeTree(Object& object, TypeTree& tree)
{
    TypeTreeBuilder builder(0, tree, &object, 0);
    builder.BeginTransfer("Base", object.GetType()->className, &object, kNoTransferMetaFlags);
    object.VirtualTransfer(builder);
    builder.EndTransfer();
}

// The read of the stored-form targets. choice: 0 stream, 1 swapped stream, 2 the converting reader
// under the template's tree edited by the input, 3 the same swapped. With overlay the rest of the input
// is laid over the template's bytes (at most overlayBytes of it, so mutations start from a well-formed
// record); otherwise it is the stored bytes alone.
inline void FuzzReadStoredForm(Object& object, int choice, bool overlay, FuzzInput input, const TypeTree& templateTree,
                               const dynamic_array<uint8_t>& templateBytes, size_t overlayBytes)
{
    TypeTree tree(MemoryLabel::TempAlloc);
    if (choice >= 2)
    {
        tree = templateTree;
        FuzzEditTypeTree(tree, input);
    }
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    if (overlay)
    {
        bytes = templateBytes;
        std::memcpy(bytes.data(), input.data, std::min({input.size, overlayBytes, bytes.size()}));
    }
    else
        bytes.assign(input.data, input.data + input.size);

    if (choice == 0)
        FuzzReadStream<StreamReader>(object, bytes);
    else if (choice == 1)
        FuzzReadStream<SwappingStreamReader>(object, bytes);
    else
        FuzzReadConverting(object, tree, bytes, choice == 3);
}
