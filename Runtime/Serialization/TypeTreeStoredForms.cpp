// The two stored forms of a type tree. Blob form (file format 10 and above 11): node count, string
// buffer size, the 24-byte node records as they lie in memory, the string buffer. Legacy form (the
// others): one recursive record per node - type name, field name, byte size, version-dependent
// integers, child count, the children.
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Serialization/SwapEndianBytes.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
constexpr int kMaxLegacyChildCount = 5000;
// The root is read at depth 0, so depths 0 to 49 are accepted.
constexpr int kMaxLegacyDepth = 50;
constexpr const char* kInvalidHeaderMessage = "Fatal error while reading file. Header is invalid!";

// Converts a record between byte orders in either direction, so reading and writing share it.
// Depth and array mark are single bytes and stay as they are.
void SwapNode(TypeTreeNode& node)
{
    uint16_t version = static_cast<uint16_t>(node.m_Version);
    SwapEndianBytes(version);
    node.m_Version = static_cast<int16_t>(version);
    SwapEndianBytes(node.m_TypeNameOffset);
    SwapEndianBytes(node.m_NameOffset);
    SwapEndianBytes(node.m_ByteSize);
    SwapEndianBytes(node.m_Index);
    SwapEndianBytes(node.m_MetaFlags);
}

// Reads integers and names from [cursor, end); every read checks the bytes left first.
class StoredBytes
{
public:
    StoredBytes(const uint8_t* cursor, const uint8_t* end, bool swap) : m_Cursor(cursor), m_End(end), m_Swap(swap) {}

    // Needs m_Cursor <= m_End, or the difference would wrap to a huge size; ReadTypeTree rejects
    // such input before it builds the reader.
    size_t Left() const { return static_cast<size_t>(m_End - m_Cursor); }
    const uint8_t* Cursor() const { return m_Cursor; }
    // Does no check of its own: the caller must have compared the size with Left() first.
    void Advance(size_t size) { m_Cursor += size; }

    bool ReadUInt32(uint32_t& value)
    {
        if (Left() < sizeof(value))
            return false;
        // Copied rather than dereferenced, because integers that follow strings of any length can
        // lie at unaligned addresses.
        std::memcpy(&value, m_Cursor, sizeof(value));
        m_Cursor += sizeof(value);
        if (m_Swap)
            SwapEndianBytes(value);
        return true;
    }
    bool ReadInt32(int32_t& value)
    {
        uint32_t raw = 0;
        if (!ReadUInt32(raw))
            return false;
        value = static_cast<int32_t>(raw);
        return true;
    }
    // A zero-terminated string; false when the data ends before the terminator.
    bool ReadString(const char*& text)
    {
        // With no bytes left memchr finds nothing, so empty input fails here as well. On success
        // the text points into the input itself and is valid only as long as that buffer is.
        const void* terminator = std::memchr(m_Cursor, 0, Left());
        if (terminator == nullptr)
            return false;
        text = reinterpret_cast<const char*>(m_Cursor);
        m_Cursor = static_cast<const uint8_t*>(terminator) + 1;
        return true;
    }

private:
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    bool m_Swap;
};

// ---------------------------------------------------------------------------------------------
// Blob form

bool IsValidNameOffset(uint32_t offset, size_t lastTerminator, bool hasTerminator)
{
    // With the flag removed, the low 31 bits must fall inside the common buffer.
    if ((offset & kTypeTreeCommonStringFlag) != 0)
        return (offset & ~kTypeTreeCommonStringFlag) < kCommonStringBufferSize;
    // A terminator at or after the offset guarantees that reading the name stops inside the
    // buffer. For the bytes 'a', 'b', 0, 'c' the last terminator is at 2: offset 2 is a valid
    // empty name, while offset 3 is refused.
    return hasTerminator && offset <= lastTerminator;
}

// The nodes must form one tree in depth-first order and name only strings that exist.
bool AreBlobNodesValid(const dynamic_array<TypeTreeNode>& nodes, const dynamic_array<char>& strings)
{
    // Searched once from the back, so that each name offset below needs only a comparison instead
    // of its own scan.
    size_t lastTerminator = 0;
    bool hasTerminator = false;
    for (size_t i = strings.size(); i > 0; --i)
    {
        if (strings[i - 1] == '\0')
        {
            lastTerminator = i - 1;
            hasTerminator = true;
            break;
        }
    }
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const TypeTreeNode& node = nodes[i];
        // Node 0 alone may have depth 0, and a later node may go at most one level below the node
        // before it. Depths 0, 1, 2, 1 pass; 0, 2 skips a level and 0, 1, 0 would start a second
        // root. The addition is done in int, so a depth of 255 does not wrap.
        if (i == 0 ? node.m_Depth != 0 : (node.m_Depth == 0 || node.m_Depth > nodes[i - 1].m_Depth + 1))
            return false;
        if (!IsValidNameOffset(node.m_TypeNameOffset, lastTerminator, hasTerminator) ||
            !IsValidNameOffset(node.m_NameOffset, lastTerminator, hasTerminator))
            return false;
    }
    return true;
}

// Copies the records and the string buffer as stored. The nodes are still in the file's byte order
// and unchecked afterwards; ReadTypeTree swaps and then validates them.
bool ReadBlobTypeTree(StoredBytes& bytes, dynamic_array<TypeTreeNode>& nodes, dynamic_array<char>& strings)
{
    uint32_t nodeCount = 0;
    uint32_t stringSize = 0;
    if (!bytes.ReadUInt32(nodeCount) || !bytes.ReadUInt32(stringSize))
        return false;
    // 64-bit arithmetic: neither product nor sum can wrap.
    const uint64_t nodeBytes = static_cast<uint64_t>(nodeCount) * sizeof(TypeTreeNode);
    // Checked before anything is allocated, so a large count cannot request more memory than the
    // input could fill. Two nodes and 10 string bytes need 2 * 24 + 10 = 58 bytes left. A tree has
    // at least its root, hence no zero count.
    if (nodeCount == 0 || nodeBytes + stringSize > bytes.Left())
        return false;

    nodes.resize_uninitialized(nodeCount, true);
    strings.resize_uninitialized(stringSize, true);
    // A resize that did not reach the requested size must end the read before the copies below.
    if (nodes.size() != nodeCount || strings.size() != stringSize)
        return false;
    std::memcpy(nodes.data(), bytes.Cursor(), static_cast<size_t>(nodeBytes));
    bytes.Advance(static_cast<size_t>(nodeBytes));
    if (stringSize != 0)
        std::memcpy(strings.data(), bytes.Cursor(), stringSize);
    bytes.Advance(stringSize);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Legacy form

// The smallest record: two empty names, the byte size, isArray, version and child count, plus the
// version-dependent integers.
size_t MinLegacyRecordSize(int version)
{
    // The 2 is the terminators of the two empty names. The result is 18 for version 3, 30 for
    // version 2 and 26 for the other legacy versions.
    size_t size = 2 + 4 * sizeof(int32_t);
    if (version == 2)
        size += sizeof(int32_t);
    if (version != 3)
        size += 2 * sizeof(int32_t);
    return size;
}

uint32_t InternLegacyTypeName(TypeTree& tree, const char* name)
{
    // Stores the type names "SInt32" and "UInt32" as "int" and "unsigned int", so that they
    // compare equal to nodes declared under those names, such as the builder's array "size". The
    // comparison is made only for names found in the common buffer. Writing the tree again gives
    // the replaced names.
    uint32_t offset = tree.InternString(name);
    if ((offset & kTypeTreeCommonStringFlag) != 0)
    {
        const char* common = tree.GetString(offset);
        if (std::strcmp(common, "SInt32") == 0)
            offset = tree.InternString("int");
        else if (std::strcmp(common, "UInt32") == 0)
            offset = tree.InternString("unsigned int");
    }
    return offset;
}

// Reads the record of `node` (already in the tree) and its children. depth counts levels below the
// root for this read alone.
bool ReadLegacyNode(TypeTree& tree, TypeTreeIterator node, StoredBytes& bytes, int version, int depth)
{
    // Tested before any byte of the record is read, which bounds the recursion for nested input.
    if (depth >= kMaxLegacyDepth)
    {
        ErrorString(kInvalidHeaderMessage);
        return false;
    }

    const char* typeName = nullptr;
    const char* name = nullptr;
    if (!bytes.ReadString(typeName) || !bytes.ReadString(name))
        return false;
    const uint32_t typeOffset = InternLegacyTypeName(tree, typeName);
    const uint32_t nameOffset = tree.InternString(name);

    // These defaults stay for what a version does not store: version 3 has neither index nor
    // flags, so its nodes keep -1 and 0.
    int32_t byteSize = 0, index = -1, isArray = 0, typeVersion = 1, childCount = 0;
    uint32_t metaFlags = 0;
    int32_t skipped = 0;
    if (!bytes.ReadInt32(byteSize))
        return false;
    // Version 2 has one more integer here, which is read only to step over it.
    if (version == 2 && !bytes.ReadInt32(skipped))
        return false;
    if (version != 3 && !bytes.ReadInt32(index))
        return false;
    if (!bytes.ReadInt32(isArray) || !bytes.ReadInt32(typeVersion))
        return false;
    if (version != 3 && !bytes.ReadUInt32(metaFlags))
        return false;
    if (!bytes.ReadInt32(childCount))
        return false;

    // All fields are filled in before the first AddChildNode below, because adding a node may move
    // the array and leave this reference dangling.
    TypeTreeNode& record = tree.GetMutableNode(node);
    record.m_TypeNameOffset = typeOffset;
    record.m_NameOffset = nameOffset;
    record.m_ByteSize = byteSize;
    record.m_Index = index;
    record.m_IsArray = static_cast<uint8_t>(isArray);
    record.m_Version = static_cast<int16_t>(typeVersion);
    record.m_MetaFlags = metaFlags;

    if (childCount < 0 || childCount > kMaxLegacyChildCount)
    {
        ErrorString(kInvalidHeaderMessage);
        return false;
    }
    // Refuse counts the data cannot hold before any node is added for them.
    if (static_cast<uint64_t>(childCount) * MinLegacyRecordSize(version) > bytes.Left())
        return false;
    // Each child is read with its whole subtree before the next one is added, which gives the
    // depth-first order AddChildNode requires. A failure part way leaves the nodes added so far
    // for ReadTypeTree to discard.
    for (int32_t i = 0; i < childCount; ++i)
    {
        const TypeTreeIterator child = tree.AddChildNode(node);
        if (child.IsNull() || !ReadLegacyNode(tree, child, bytes, version, depth + 1))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

template <class T>
void AppendValue(dynamic_array<uint8_t>& output, T value, bool swap)
{
    // Swaps the by-value parameter, so the caller's value is unchanged.
    if (swap)
        SwapEndianBytes(value);
    const size_t size = output.size();
    output.resize_uninitialized(size + sizeof(T));
    if (output.size() == size + sizeof(T))
        std::memcpy(output.data() + size, &value, sizeof(T));
}

void AppendBytes(dynamic_array<uint8_t>& output, const void* data, size_t count)
{
    const size_t size = output.size();
    output.resize_uninitialized(size + count);
    // Nothing is copied for an empty range, whose data pointer may be null, or when the array did
    // not grow.
    if (count != 0 && output.size() == size + count)
        std::memcpy(output.data() + size, data, count);
}

void AppendString(dynamic_array<uint8_t>& output, const char* text)
{
    // The terminator is written too, since ReadString finds the end of a name by it.
    AppendBytes(output, text, std::strlen(text) + 1);
}

void WriteLegacyNode(TypeTreeIterator node, dynamic_array<uint8_t>& output, int version, bool swap)
{
    // The order and the version conditions must match ReadLegacyNode step by step, because the
    // record has no tags or lengths to recover by.
    const TypeTreeNode& record = node.GetNode();
    AppendString(output, node.Type());
    AppendString(output, node.Name());
    AppendValue(output, static_cast<uint32_t>(record.m_ByteSize), swap);
    // Fills the place of the integer that the reader skips.
    if (version == 2)
        AppendValue(output, uint32_t(0), swap);
    if (version != 3)
        AppendValue(output, static_cast<uint32_t>(record.m_Index), swap);
    AppendValue(output, static_cast<uint32_t>(record.m_IsArray), swap);
    // Widened through int32_t to keep the sign: version -1 is written as 0xFFFFFFFF and narrows
    // back to -1 when read.
    AppendValue(output, static_cast<uint32_t>(static_cast<int32_t>(record.m_Version)), swap);
    if (version != 3)
        AppendValue(output, record.m_MetaFlags, swap);
    // The count is stored ahead of the children, so they are walked once to count them and again
    // to write them.
    uint32_t childCount = 0;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        ++childCount;
    AppendValue(output, childCount, swap);
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        WriteLegacyNode(child, output, version, swap);
}
} // namespace

bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileFormatVersion, bool swap)
{
    // Every failure return before the tree is filled relies on this to leave a new tree behind.
    tree.Reset();
    if (cursor == nullptr || end < cursor)
        return false;
    StoredBytes bytes(cursor, end, swap);

    if (IsBlobTypeTreeFormat(fileFormatVersion))
    {
        // Read aside so that a failing read copies nothing into the tree.
        dynamic_array<TypeTreeNode> nodes(tree.GetMemoryLabel());
        dynamic_array<char> strings(tree.GetMemoryLabel());
        if (!ReadBlobTypeTree(bytes, nodes, strings))
            return false;
        if (swap)
        {
            // Must come before the validation, which reads the name offsets as native integers.
            for (TypeTreeNode& node : nodes)
                SwapNode(node);
        }
        if (!AreBlobNodesValid(nodes, strings))
            return false;
        // The checked arrays are moved in together, since the offsets in the nodes only make sense
        // with this string buffer.
        tree.m_Nodes = static_cast<dynamic_array<TypeTreeNode>&&>(nodes);
        tree.m_StringBuffer = static_cast<dynamic_array<char>&&>(strings);
        cursor = bytes.Cursor();
        return true;
    }

    // Reset left one root, so the first record fills that node and only its descendants are added.
    if (!ReadLegacyNode(tree, tree.Root(), bytes, fileFormatVersion, 0))
    {
        // Drops the nodes and names that a partly read tree has already collected.
        tree.Reset();
        return false;
    }
    cursor = bytes.Cursor();
    return true;
}

void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& output, int fileFormatVersion, bool swap)
{
    if (!IsBlobTypeTreeFormat(fileFormatVersion))
    {
        WriteLegacyNode(tree.Root(), output, fileFormatVersion, swap);
        return;
    }
    const dynamic_array<TypeTreeNode>& nodes = tree.GetNodes();
    const dynamic_array<char>& strings = tree.GetStringBuffer();
    // Node count first, then string size, as ReadBlobTypeTree expects them. The byte offsets
    // inside the live object are not part of either stored form.
    AppendValue(output, static_cast<uint32_t>(nodes.size()), swap);
    AppendValue(output, static_cast<uint32_t>(strings.size()), swap);
    for (const TypeTreeNode& stored : nodes)
    {
        // Swapped in a copy, because the tree is const and must keep its native byte order.
        TypeTreeNode node = stored;
        if (swap)
            SwapNode(node);
        AppendBytes(output, &node, sizeof(node));
    }
    // Single characters have no byte order, so the buffer is written unchanged.
    AppendBytes(output, strings.data(), strings.size());
}
