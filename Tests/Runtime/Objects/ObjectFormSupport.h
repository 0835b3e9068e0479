#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/TreeByteSwapper.h"

// One object's stored form through its own transfer slots: written, read by a stream reader, its type
// tree, and the bytes in the other order as the tree describes them.

inline std::vector<uint8_t> WriteObjectForm(Object& object)
{
    return WriteWithOptions(0, [&](StreamWriter& writer) { object.VirtualTransfer(writer); });
}

// Reads all of bytes; answers whether the reader stayed within them.
template <class Reader>
bool ReadObjectForm(Object& object, const std::vector<uint8_t>& bytes, TransferOptions options = 0)
{
    bool inBounds = false;
    ReadWithOptions<Reader>(bytes, options, [&](Reader& reader) {
        object.VirtualTransfer(reader);
        inBounds = !reader.GetCachedReader().IsOutOfBounds();
    });
    return inBounds;
}

inline TypeTree ObjectTypeTree(Object& object)
{
    TypeTree tree(MemoryLabel::Test);
    GenerateTypeTree(object, tree, 0);
    return tree;
}

inline std::vector<uint8_t> SwappedByTree(const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> data(MemoryLabel::Test);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    TreeByteSwapper swapper(data);
    std::vector<uint8_t> swapped;
    EXPECT_TRUE(swapper.Swap(tree.Root(), swapped));
    EXPECT_EQ(swapper.Position(), bytes.size()) << "the tree describes the stream exactly";
    return swapped;
}
