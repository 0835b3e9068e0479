/*
 * Records the layout a class's Transfer declares as nodes of a TypeTree, with m_Current as the
 * position. The first begin call fills the root the tree already has; a later one descends to a
 * new child, and the matching end call folds that child's size and alignment mark into the parent
 * and climbs back. Begin and end calls must therefore pair up, and SetByteSize, SetVersion and
 * Align work relative to the node open at that moment. The array, typeless and streaming-info
 * methods are fixed sequences of these steps.
 */
#include "Runtime/Serialization/TypeTreeBuilder.h"

TypeTreeBuilder::TypeTreeBuilder(TransferOptions flags, TypeTree& tree, const void* objectBase, int32_t objectSize)
    : m_Flags(flags), m_Tree(&tree), m_Base(static_cast<const uint8_t*>(objectBase)), m_Size(objectSize)
{
}

void TypeTreeBuilder::SetSecondRange(const void* base, int32_t size)
{
    m_SecondBase = static_cast<const uint8_t*>(base);
    m_SecondSize = size;
}

namespace
{
bool IsInRange(const uint8_t* address, const uint8_t* base, int32_t size)
{
    // The range is half-open, and an unset one (null base or size 0) matches nothing.
    return base != nullptr && size > 0 && address >= base && address < base + size;
}
} // namespace

void TypeTreeBuilder::BeginTransfer(const char* name, const char* typeName, const void* address, TransferMetaFlags metaFlags)
{
    if (m_Current.IsNull())
    {
        m_Current = m_Tree->Root();
    }
    else
    {
        // Copied by value, because AddChildNode may move the node array.
        const TransferMetaFlags inherited = m_Current.GetNode().m_MetaFlags;
        const TypeTreeIterator child = m_Tree->AddChildNode(m_Current);
        if (child.IsNull())
            return; // out of memory, reported by the memory manager; the tree stays consistent
        m_Current = child;
        metaFlags = (metaFlags | inherited) & ~kTransferMetaFlagAnyChildUsesAlignBytes;
    }

    m_Tree->SetName(m_Current, name);
    m_Tree->SetTypeName(m_Current, typeName);
    TypeTreeNode& node = m_Tree->GetMutableNode(m_Current);
    node.m_MetaFlags = metaFlags;
    node.m_ByteSize = 0;
    // Inherited flags count here too, so a flagged field's whole subtree gets -1 and uses up no
    // ordinal. Under a root with index 0, leaf fields A, B (flagged) and C get 1, -1 and 2.
    if ((metaFlags & kTransferMetaFlagNoFieldIndex) != 0 && (m_Flags & kTransferOmitFlaggedFieldIndices) != 0)
        node.m_Index = -1;
    else
        node.m_Index = m_NextIndex++;

    const uint8_t* field = static_cast<const uint8_t*>(address);
    if (field == nullptr || m_Base == nullptr)
        return;
    // An address outside both ranges, such as that of a temporary array element, records no
    // offset. Offset 16 in the second range is stored as 0x80000010.
    if (IsInRange(field, m_Base, m_Size))
        m_Tree->SetByteOffset(m_Current, static_cast<int32_t>(field - m_Base));
    else if (IsInRange(field, m_SecondBase, m_SecondSize))
        m_Tree->SetByteOffset(m_Current, static_cast<int32_t>(static_cast<uint32_t>(field - m_SecondBase) | 0x80000000u));
}

void TypeTreeBuilder::SetByteSize(int32_t byteSize)
{
    if (!m_Current.IsNull())
        m_Tree->GetMutableNode(m_Current).m_ByteSize = byteSize;
}

void TypeTreeBuilder::EndTransfer()
{
    if (m_Current.IsNull())
        return;
    const TypeTreeIterator parent = m_Current.Parent();
    if (parent.IsNull())
    {
        m_Current = TypeTreeIterator();
        return;
    }
    const TypeTreeNode& child = m_Current.GetNode();
    TypeTreeNode& node = m_Tree->GetMutableNode(parent);
    // Once -1, a size stays -1: children of 4 and 12 bytes sum to 16, but one variable child makes
    // the parent variable, and its ancestors in turn.
    if (node.m_ByteSize == -1 || child.m_ByteSize == -1)
        node.m_ByteSize = -1;
    else
        node.m_ByteSize += child.m_ByteSize;
    node.m_MetaFlags |= child.m_MetaFlags & kTransferMetaFlagAnyChildUsesAlignBytes;
    m_Current = parent;
}

void TypeTreeBuilder::BeginArrayTransfer(const char* name, const char* typeName, const void* countAddress, TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    if (m_Current.IsNull())
        return;
    m_Tree->GetMutableNode(m_Current).m_IsArray = 1;
    // Closed at once, so that the element declared next becomes the array node's second child,
    // which is where readers look for it.
    BeginTransfer("size", "int", countAddress, kNoTransferMetaFlags);
    SetByteSize(4);
    EndTransfer();
}

void TypeTreeBuilder::EndArrayTransfer()
{
    // Replaces the sum of the children (4 + 1 for chars) before EndTransfer passes the size up.
    SetByteSize(-1);
    EndTransfer();
}

void TypeTreeBuilder::SetVersion(int version)
{
    if (!m_Current.IsNull())
        m_Tree->GetMutableNode(m_Current).m_Version = static_cast<int16_t>(version);
}

void TypeTreeBuilder::Align()
{
    m_BytePosition = (m_BytePosition + 3u) & ~3u;
    if (m_Current.IsNull())
        return;
    const TypeTreeIterator firstChild = m_Current.FirstChild();
    if (firstChild.IsNull())
        return;
    // The field just closed is the last child of the node still open.
    m_Tree->GetMutableNode(firstChild.LastSibling()).m_MetaFlags |= kTransferMetaFlagAlignBytes;
    m_Tree->GetMutableNode(m_Current).m_MetaFlags |= kTransferMetaFlagAnyChildUsesAlignBytes;
}

void TypeTreeBuilder::TransferTypeless(uint32_t* byteCount, const char* name, TransferMetaFlags metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", byteCount, metaFlags);
    BeginTransfer("data", "UInt8", nullptr, metaFlags);
    SetByteSize(1);
    EndTransfer();
    EndArrayTransfer();
    Align();
}

void TypeTreeBuilder::TransferStreamingInfo(StreamingInfo& info, const char* name, TransferMetaFlags metaFlags)
{
    BeginTransfer(name, "StreamingInfo", &info, metaFlags);
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    BeginTransfer("path", "string", &info.path, kNoTransferMetaFlags);
    BeginArrayTransfer("Array", "Array", nullptr, 1);
    BeginTransfer("data", "char", nullptr, kNoTransferMetaFlags);
    SetByteSize(1);
    EndTransfer();
    EndArrayTransfer();
    // "path" is still open here, so the padding mark lands on its Array child.
    Align();
    EndTransfer();
    EndTransfer();
}
