#include "Runtime/Serialization/TypeTree.h"

#include <cstring>

TypeTreeNode MakeDefaultTypeTreeNode(uint8_t depth)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Depth = depth;
    node.m_IsArray = 0;
    node.m_TypeNameOffset = 0;
    node.m_NameOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlags = 0;
    return node;
}

// ---------------------------------------------------------------------------------------------
// TypeTree

TypeTree::TypeTree(MemoryLabel label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    m_Nodes.push_back(MakeDefaultTypeTreeNode(0));
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    m_Nodes.push_back(MakeDefaultTypeTreeNode(0));
}

TypeTreeIterator TypeTree::AddChildNode(TypeTreeIterator parent)
{
    const uint8_t depth = static_cast<uint8_t>(m_Nodes[parent.GetNodeIndex()].m_Depth + 1);
    const size_t oldCount = m_Nodes.size();
    m_Nodes.push_back(MakeDefaultTypeTreeNode(depth));
    if (m_Nodes.size() == oldCount)
        return TypeTreeIterator(); // the memory manager reported the failed allocation
    return TypeTreeIterator(this, oldCount);
}

void TypeTree::SetTypeName(TypeTreeIterator node, const char* name)
{
    m_Nodes[node.GetNodeIndex()].m_TypeNameOffset = InternString(name);
}

void TypeTree::SetName(TypeTreeIterator node, const char* name)
{
    m_Nodes[node.GetNodeIndex()].m_NameOffset = InternString(name);
}

uint32_t TypeTree::InternString(const char* name)
{
    if (name == nullptr)
        name = "";
    if (const char* common = LookupCommonString(GetCommonStringIndex(), name))
        return GetCommonStringOffset(common) | kTypeTreeCommonStringFlag;

    const size_t length = std::strlen(name);
    const char* buffer = m_StringBuffer.data();
    const size_t size = m_StringBuffer.size();
    for (size_t start = 0; start < size;)
    {
        const char* text = buffer + start;
        const size_t textLength = strnlen(text, size - start);
        if (textLength == length && std::memcmp(text, name, length) == 0)
            return static_cast<uint32_t>(start);
        start += textLength + 1;
    }

    const uint32_t offset = static_cast<uint32_t>(size);
    m_StringBuffer.resize_uninitialized(size + length + 1);
    if (m_StringBuffer.size() != size + length + 1)
    {
        m_StringBuffer.resize_uninitialized(size);
        return kTypeTreeCommonStringFlag | kCommonStringEmptyOffset;
    }
    std::memcpy(m_StringBuffer.data() + offset, name, length + 1);
    return offset;
}

void TypeTree::SetByteOffset(TypeTreeIterator node, int32_t value)
{
    const size_t index = node.GetNodeIndex();
    while (m_ByteOffsets.size() <= index)
    {
        const size_t before = m_ByteOffsets.size();
        m_ByteOffsets.push_back(-1);
        if (m_ByteOffsets.size() == before)
            return;
    }
    m_ByteOffsets[index] = value;
}

const char* TypeTree::GetString(uint32_t nameOffset) const
{
    if ((nameOffset & kTypeTreeCommonStringFlag) != 0)
    {
        const uint32_t offset = nameOffset & ~kTypeTreeCommonStringFlag;
        return offset < kCommonStringBufferSize ? GetCommonStringBuffer() + offset : GetCommonEmptyString();
    }
    // The own buffer always ends with a terminator once it holds a name; a stored buffer is checked
    // when it is read.
    return nameOffset < m_StringBuffer.size() ? m_StringBuffer.data() + nameOffset : GetCommonEmptyString();
}

int32_t TypeTree::GetByteOffset(size_t nodeIndex) const
{
    return nodeIndex < m_ByteOffsets.size() ? m_ByteOffsets[nodeIndex] : -1;
}

// ---------------------------------------------------------------------------------------------
// TypeTreeIterator

const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->GetNode(m_NodeIndex);
}

const char* TypeTreeIterator::Name() const
{
    return m_Tree->GetString(GetNode().m_NameOffset);
}

const char* TypeTreeIterator::Type() const
{
    return m_Tree->GetString(GetNode().m_TypeNameOffset);
}

int32_t TypeTreeIterator::ByteOffset() const
{
    return m_Tree->GetByteOffset(m_NodeIndex);
}

TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const size_t next = m_NodeIndex + 1;
    if (next < m_Tree->GetNodeCount() && m_Tree->GetNode(next).m_Depth == GetNode().m_Depth + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const uint8_t depth = GetNode().m_Depth;
    for (size_t i = m_NodeIndex + 1; i < m_Tree->GetNodeCount(); ++i)
    {
        const uint8_t other = m_Tree->GetNode(i).m_Depth;
        if (other < depth)
            break;
        if (other == depth)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const uint8_t depth = GetNode().m_Depth;
    if (depth == 0)
        return TypeTreeIterator();
    for (size_t i = m_NodeIndex; i > 0; --i)
    {
        if (m_Tree->GetNode(i - 1).m_Depth == depth - 1)
            return TypeTreeIterator(m_Tree, i - 1);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::LastSibling() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

TypeTreeIterator TypeTreeIterator::FindChild(const char* path) const
{
    TypeTreeIterator current = *this;
    const char* component = path;
    while (!current.IsNull())
    {
        const char* dot = std::strchr(component, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - component) : std::strlen(component);
        TypeTreeIterator child = current.FirstChild();
        for (; !child.IsNull(); child = child.Next())
        {
            const char* name = child.Name();
            if (std::strncmp(name, component, length) == 0 && name[length] == '\0')
                break;
        }
        if (dot == nullptr || child.IsNull())
            return child;
        current = child;
        component = dot + 1;
    }
    return TypeTreeIterator();
}

// ---------------------------------------------------------------------------------------------
// Equality

namespace
{
bool SameNodeContents(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& left = a.GetNode();
    const TypeTreeNode& right = b.GetNode();
    return left.m_ByteSize == right.m_ByteSize && left.m_Version == right.m_Version &&
           ((left.m_MetaFlags ^ right.m_MetaFlags) & kTransferMetaFlagAlignBytes) == 0 &&
           std::strcmp(a.Name(), b.Name()) == 0 && std::strcmp(a.Type(), b.Type()) == 0;
}
} // namespace

// A subtree in depth-first order is its root followed by every later node deeper than the root; two
// subtrees have the same shape when their nodes pair up one to one at the same relative depths.
bool IsSameTypeTree(TypeTreeIterator a, TypeTreeIterator b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();

    const TypeTree& left = *a.GetTypeTree();
    const TypeTree& right = *b.GetTypeTree();
    const int leftBase = a.GetNode().m_Depth;
    const int rightBase = b.GetNode().m_Depth;
    size_t i = a.GetNodeIndex();
    size_t j = b.GetNodeIndex();
    for (bool first = true;; first = false)
    {
        const bool leftInside = i < left.GetNodeCount() && (first || left.GetNode(i).m_Depth > leftBase);
        const bool rightInside = j < right.GetNodeCount() && (first || right.GetNode(j).m_Depth > rightBase);
        if (!leftInside || !rightInside)
            return leftInside == rightInside;
        if (left.GetNode(i).m_Depth - leftBase != right.GetNode(j).m_Depth - rightBase)
            return false;
        if (!SameNodeContents(TypeTreeIterator(&left, i), TypeTreeIterator(&right, j)))
            return false;
        ++i;
        ++j;
    }
}
