#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialization/TypeTree.h"

// The fuzz input as a cursor: fixed-size values taken from the front.
struct FuzzInput
{
    const uint8_t* data;
    size_t size;

    bool Take(void* out, size_t count)
    {
        if (size < count)
            return false;
        std::memcpy(out, data, count);
        data += count;
        size -= count;
        return true;
    }
};

// Node edits taken from the input (a count, then node, field, value per edit), so that a reader meets
// stored trees that differ from the one it was written with: sizes, flags, array marks, versions,
// type names and field names borrowed from other nodes.
inline void FuzzEditTypeTree(TypeTree& tree, FuzzInput& input)
{
    uint8_t edits = 0;
    input.Take(&edits, 1);
    for (uint8_t i = 0; i < edits; ++i)
    {
        uint16_t node = 0;
        uint8_t field = 0;
        int32_t value = 0;
        if (!input.Take(&node, 2) || !input.Take(&field, 1) || !input.Take(&value, 4))
            return;
        TypeTreeNode& record = tree.GetMutableNode(TypeTreeIterator(&tree, node % tree.GetNodeCount()));
        const TypeTreeNode& other = tree.GetNode(static_cast<uint32_t>(value) % tree.GetNodeCount());
        switch (field % 6)
        {
            case 0: record.m_ByteSize = value; break;
            case 1: record.m_MetaFlags ^= static_cast<uint32_t>(value); break;
            case 2: record.m_IsArray = static_cast<uint8_t>(value); break;
            case 3: record.m_Version = static_cast<int16_t>(value); break;
            case 4: record.m_TypeNameOffset = other.m_TypeNameOffset; break;
            default: record.m_NameOffset = other.m_NameOffset; break;
        }
    }
}
