#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/TypeTree.h"

// One node of a stored tree, in depth-first order.
struct StoredNode
{
    int depth;
    const char* type;
    const char* name;
    int32_t byteSize;
    uint32_t metaFlags = 0;
    bool isArray = false;
    int16_t version = 1;
};

// A stored tree written out node by node (the first node is the root).
template <class Nodes>
TypeTree MakeStoredTreeFrom(const Nodes& nodes)
{
    TypeTree tree(MemoryLabel::Test);
    std::vector<TypeTreeIterator> parents;
    for (const StoredNode& node : nodes)
    {
        TypeTreeIterator at = tree.Root();
        if (node.depth > 0)
        {
            parents.resize(static_cast<size_t>(node.depth));
            at = tree.AddChildNode(parents.back());
        }
        tree.SetTypeName(at, node.type);
        tree.SetName(at, node.name);
        TypeTreeNode& record = tree.GetMutableNode(at);
        record.m_ByteSize = node.byteSize;
        record.m_MetaFlags = node.metaFlags;
        record.m_IsArray = node.isArray ? 1 : 0;
        record.m_Version = node.version;
        parents.resize(static_cast<size_t>(node.depth) + 1);
        parents.back() = at;
    }
    return tree;
}
inline TypeTree MakeStoredTree(std::initializer_list<StoredNode> nodes)
{
    return MakeStoredTreeFrom(nodes);
}

// Stored bytes built value by value, in this machine's order or reversed.
class StoredBytes
{
public:
    explicit StoredBytes(bool reversed = false) : m_Reversed(reversed) {}

    template <class T>
    StoredBytes& Add(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            m_Bytes.push_back(m_Reversed ? bytes[sizeof(T) - 1 - i] : bytes[i]);
        return *this;
    }
    StoredBytes& AddText(const char* text)
    {
        const size_t length = std::strlen(text);
        Add<int32_t>(static_cast<int32_t>(length));
        m_Bytes.insert(m_Bytes.end(), text, text + length);
        return *this;
    }
    StoredBytes& AlignTo4()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    bool m_Reversed;
    std::vector<uint8_t> m_Bytes;
};

// Reads `data` as the root of the stored tree from all of `bytes`; answers whether the reader stayed
// within the data. ownLayoutReads false: every field through the tree, also where the stored layout
// is the type's own.
template <class T>
bool ReadConverted(const TypeTree& tree, const std::vector<uint8_t>& bytes, T& data, const char* typeName,
                   TransferOptions flags = 0, const FieldRenameTable* renames = nullptr, bool ownLayoutReads = true)
{
    dynamic_array<uint8_t> storage(MemoryLabel::Test);
    storage.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(storage);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, storage.size(), flags, MemoryLabel::Test);
    reader.SetFieldRenameTable(renames);
    reader.SetOwnLayoutReads(ownLayoutReads);
    reader.GetCachedReader().InitRead(source, 0, storage.size());
    reader.TransferRoot(data, typeName);
    const bool inBounds = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return inBounds;
}
