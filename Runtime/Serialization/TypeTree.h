#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Objects/CommonStrings.h"
#include "Runtime/Serialization/TransferBackends.h"

class TypeTree;

// One field of a serialized layout. The in-memory record and the stored blob record are the same
// 24 bytes, so the blob form is copied as it stands.
struct TypeTreeNode
{
    int16_t m_Version;         // version of the field's type
    uint8_t m_Depth;           // root 0, a child its parent + 1
    uint8_t m_IsArray;         // non-zero for an array node
    uint32_t m_TypeNameOffset; // name offset (kTypeTreeCommonStringFlag selects the common buffer)
    uint32_t m_NameOffset;
    int32_t m_ByteSize;        // -1: variable
    int32_t m_Index;           // the builder's field ordinal, -1 when none
    uint32_t m_MetaFlags;      // TransferMetaFlags of the field
};
static_assert(sizeof(TypeTreeNode) == 24, "TypeTreeNode is a stored record");

// A name offset with this bit set indexes the common string buffer (CommonStrings.h) with its low
// 31 bits; without it, the tree's own string buffer.
constexpr uint32_t kTypeTreeCommonStringFlag = kCommonStringOffsetFlag;

// A position in a tree: (tree, node index). The tree must outlive the iterator, and adding nodes
// keeps iterators valid (they hold an index, not a pointer). A null iterator has no tree; every
// step that walks off the tree gives a null iterator.
class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, size_t nodeIndex) : m_Tree(tree), m_NodeIndex(nodeIndex) {}

    bool IsNull() const { return m_Tree == nullptr; }
    explicit operator bool() const { return m_Tree != nullptr; }
    const TypeTree* GetTypeTree() const { return m_Tree; }
    size_t GetNodeIndex() const { return m_NodeIndex; }

    // The iterator must not be null.
    const TypeTreeNode& GetNode() const;
    // Field name and type name; "" for an offset outside the buffers.
    const char* Name() const;
    const char* Type() const;
    // The builder's byte offset of the field; -1 when none was recorded.
    int32_t ByteOffset() const;

    TypeTreeIterator FirstChild() const;
    // The next sibling; null when the parent's subtree ends first.
    TypeTreeIterator Next() const;
    TypeTreeIterator Parent() const;
    // The last node reachable by Next; the iterator itself when it has no next sibling.
    TypeTreeIterator LastSibling() const;
    // Dot-separated field names, each matched exactly against the children of the node reached so
    // far; only the first child of a name is tried. Null when a component has no match.
    TypeTreeIterator FindChild(const char* path) const;

    bool operator==(const TypeTreeIterator& other) const { return m_Tree == other.m_Tree && (m_Tree == nullptr || m_NodeIndex == other.m_NodeIndex); }

private:
    const TypeTree* m_Tree = nullptr;
    size_t m_NodeIndex = 0;
};

// The serialized layout of one type: nodes in depth-first order (node 0 the root), the names that
// are not common strings (each stored once), and per-node byte offsets inside the live object. A new
// tree holds exactly the root: version 1, depth 0, names at offset 0, byte size -1, index -1, no
// flags. All storage is under the label given at construction. One thread at a time.
class TypeTree
{
public:
    explicit TypeTree(MemoryLabel label = MemoryLabel::TypeTree);
    TypeTree(const TypeTree& other) = default;
    TypeTree& operator=(const TypeTree& other) = default;
    TypeTree(TypeTree&& other) noexcept = default;
    TypeTree& operator=(TypeTree&& other) noexcept = default;

    // Back to a new tree (one root, empty buffers); storage is kept.
    void Reset();

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    MemoryLabel GetMemoryLabel() const { return m_Nodes.get_label(); }

    // Appends a child with default values at the end of the node array, so children must be added
    // in depth-first order. The parent must belong to this tree.
    TypeTreeIterator AddChildNode(TypeTreeIterator parent);
    void SetTypeName(TypeTreeIterator node, const char* name);
    void SetName(TypeTreeIterator node, const char* name);
    // A common string's offset with kTypeTreeCommonStringFlag, else the offset of the name in the own
    // buffer (appended when it is not there yet).
    uint32_t InternString(const char* name);
    void SetByteOffset(TypeTreeIterator node, int32_t value);

    // The text of a name offset; "" for an offset outside its buffer.
    const char* GetString(uint32_t nameOffset) const;
    int32_t GetByteOffset(size_t nodeIndex) const;

    size_t GetNodeCount() const { return m_Nodes.size(); }
    const TypeTreeNode& GetNode(size_t nodeIndex) const { return m_Nodes[nodeIndex]; }
    // For the builder and the readers, which fill in node fields directly.
    TypeTreeNode& GetMutableNode(TypeTreeIterator node) { return m_Nodes[node.GetNodeIndex()]; }

    const dynamic_array<TypeTreeNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<char>& GetStringBuffer() const { return m_StringBuffer; }
    const dynamic_array<int32_t>& GetByteOffsets() const { return m_ByteOffsets; }

private:
    friend bool ReadTypeTree(TypeTree&, const uint8_t*&, const uint8_t*, int, bool);

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
};

// The default record of a new node at the given depth.
TypeTreeNode MakeDefaultTypeTreeNode(uint8_t depth);

// Whether the subtrees at a and b describe the same stored layout: per node the byte size, version,
// field name, type name and the align-after flag (kTransferMetaFlagAlignBytes) agree, and the
// children agree pairwise in order. Depth, array mark, index and other flags do not count. Null
// iterators are equal only to each other.
bool IsSameTypeTree(TypeTreeIterator a, TypeTreeIterator b);

// Reads one stored tree into `tree` and advances `cursor` past it. File format versions 10 and above
// 11 store the blob form, the others the legacy recursive form. swap: the stored integers are in the
// other byte order. On failure the tree is a new tree again, the cursor is unspecified, and the
// legacy form's limit breaches are logged ("Fatal error while reading file. Header is invalid!");
// a short or inconsistent blob fails silently for the caller to report.
bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileFormatVersion, bool swap);

// Appends the stored form of the tree for the file format version (the inverse of ReadTypeTree);
// swap writes the integers in the other byte order.
void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& output, int fileFormatVersion, bool swap);

// Whether a file format version stores its type trees in the blob form.
constexpr bool IsBlobTypeTreeFormat(int fileFormatVersion)
{
    return fileFormatVersion == 10 || fileFormatVersion > 11;
}
