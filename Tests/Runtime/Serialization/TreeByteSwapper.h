#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TypeTree.h"

// Rewrites data described by a type tree in the other byte order: every leaf wider than a byte and
// every array count reversed, padding kept where a node carries the align-after flag. Answers false
// when the tree does not fit the bytes, so it also checks that a tree describes its data exactly.
class TreeByteSwapper
{
public:
    explicit TreeByteSwapper(const dynamic_array<uint8_t>& data) : m_Data(data) {}

    bool Swap(TypeTreeIterator node, std::vector<uint8_t>& out)
    {
        const TypeTreeNode& record = node.GetNode();
        if (record.m_IsArray != 0)
        {
            uint32_t count = 0;
            if (!Take(4, out, &count))
                return false;
            const TypeTreeIterator element = node.FirstChild().Next();
            if (element.IsNull())
                return false;
            for (uint32_t i = 0; i < count; ++i)
            {
                if (!Swap(element, out))
                    return false;
            }
        }
        else if (!node.FirstChild().IsNull())
        {
            for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
            {
                if (!Swap(child, out))
                    return false;
            }
        }
        else if (record.m_ByteSize < 0 || !Take(static_cast<size_t>(record.m_ByteSize), out, nullptr))
        {
            return false;
        }
        if ((record.m_MetaFlags & kTransferMetaFlagAlignBytes) != 0)
        {
            while (m_Position % 4 != 0 && m_Position < m_Data.size())
                out.push_back(m_Data[m_Position++]);
        }
        return true;
    }
    size_t Position() const { return m_Position; }

private:
    bool Take(size_t size, std::vector<uint8_t>& out, uint32_t* value)
    {
        if (size > m_Data.size() - m_Position)
            return false;
        if (value != nullptr)
            std::memcpy(value, m_Data.data() + m_Position, sizeof(*value));
        for (size_t i = size; i > 0; --i)
            out.push_back(m_Data[m_Position + i - 1]);
        m_Position += size;
        return true;
    }

    const dynamic_array<uint8_t>& m_Data;
    size_t m_Position = 0;
};
