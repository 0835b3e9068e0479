/*
 * Turns stored data into the opposite byte order while walking its type tree depth first. Swap
 * visits the root's children, Node chooses how to treat one field, and Reverse flips bytes and
 * moves the shared m_Position on. The input must be in the host's byte order and fit the tree
 * exactly, since positions come from the tree alone.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Serialization/TypeTree.h"

// The same stored data in the other byte order, guided by its tree: every leaf wider than a byte
// reversed, array counts too, a packed colour's bytes kept.
class StoredByteSwapper
{
public:
    explicit StoredByteSwapper(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}

    // m_Position is not reset here, so one object serves one call.
    std::vector<uint8_t> Swap(TypeTreeIterator root)
    {
        for (TypeTreeIterator child = root.FirstChild(); child; child = child.Next())
            Node(child);
        return m_Bytes;
    }

private:
    void Node(TypeTreeIterator node)
    {
        const TypeTreeNode& record = node.GetNode();
        if (record.m_IsArray != 0)
        {
            // The count is read before its bytes are reversed, because the loop below needs it in
            // host order.
            int32_t count = 0;
            std::memcpy(&count, &m_Bytes[m_Position], 4);
            Reverse(4);
            // An array's first child describes the count, handled above; the second describes one
            // element.
            const TypeTreeIterator element = node.FirstChild().Next();
            for (int32_t i = 0; i < count; ++i)
                Node(element);
        }
        else if (!node.FirstChild())
        {
            const bool packed = std::strcmp(node.Name(), "rgba") == 0;
            if (packed)
                m_Position += 4;
            else
                Reverse(static_cast<size_t>(record.m_ByteSize));
        }
        else
        {
            for (TypeTreeIterator child = node.FirstChild(); child; child = child.Next())
                Node(child);
        }
        // Padding is stepped over unchanged: position 5 moves to 8, and 8 stays.
        if ((record.m_MetaFlags & 0x4000u) != 0)
            m_Position = (m_Position + 3) & ~size_t(3);
    }
    void Reverse(size_t size)
    {
        std::reverse(m_Bytes.begin() + static_cast<std::ptrdiff_t>(m_Position),
                     m_Bytes.begin() + static_cast<std::ptrdiff_t>(m_Position + size));
        m_Position += size;
    }

    std::vector<uint8_t> m_Bytes;
    size_t m_Position = 0;
};
