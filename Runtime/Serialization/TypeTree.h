#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Serialization/CommonStrings.h"
#include "Runtime/Serialization/ConvertingReadPlan.h"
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

constexpr uint32_t kTypeTreeNoNode = ~uint32_t(0);

// What a reader looks up about a node on every field, worked out once per tree: the names resolved,
// the sibling links and the least stored size.
struct TypeTreePlanNode
{
    const char* name;
    const char* typeName;
    int64_t minimumSize;   // the least number of bytes the node's data can take (padding counts as nothing)
    int32_t byteSize;
    uint32_t metaFlags;
    uint32_t firstChild;   // kTypeTreeNoNode when none
    uint32_t nextSibling;  // kTypeTreeNoNode when the parent's subtree ends first
    uint32_t arrayElement; // an array node's element (its second child); kTypeTreeNoNode otherwise
    uint8_t isArray;
    uint8_t fixedLength;   // the stored length is byteSize (then the padding after it)
};

// The per-node plan of a tree (one record per node), the answers to whether a node's subtree has
// the own layout of a requested type, and the converting readers' recorded field lookups per node.
class TypeTreePlan
{
public:
    explicit TypeTreePlan(const class TypeTree& tree);
    ~TypeTreePlan();
    TypeTreePlan(const TypeTreePlan&) = delete;
    TypeTreePlan& operator=(const TypeTreePlan&) = delete;
    const TypeTreePlanNode* Nodes() const { return m_Nodes.data(); }
    size_t NodeCount() const { return m_Nodes.size(); }

    // token: the requested type's identity (an address that lives as long as the program); options:
    // the transfer options its layout was built with; sequence: the question is about node and its
    // later siblings rather than node's subtree. 1 same, 0 different, -1 not asked yet. Any thread.
    int FindLayoutAnswer(size_t node, const void* token, uint32_t options, bool sequence) const;
    void AddLayoutAnswer(size_t node, const void* token, uint32_t options, bool sequence, bool same) const;

    // The recorded lookups below node for the key (see ConvertingReadPlan::HasKey), or null. Any thread.
    const ConvertingReadPlan* FindReadPlan(size_t node, const char* typeName, const void* renameTable, uint32_t generation,
                                           uint64_t options) const
    {
        const ConvertingReadPlan* plan = node < m_ReadPlans.size() ? LoadReadPlans(node) : nullptr;
        while (plan != nullptr && !plan->HasKey(typeName, renameTable, generation, options))
            plan = plan->next;
        return plan;
    }
    // Keeps plan (allocated with MemAlloc under the tree's label) for node; when one of the same
    // key is already kept, plan is freed and that one answered. Any thread.
    const ConvertingReadPlan* AddReadPlan(size_t node, ConvertingReadPlan* plan) const;

private:
    const ConvertingReadPlan* LoadReadPlans(size_t node) const
    {
        return std::atomic_ref<const ConvertingReadPlan*>(const_cast<const ConvertingReadPlan*&>(m_ReadPlans[node])).load(std::memory_order_acquire);
    }

    struct LayoutAnswer
    {
        const void* token;
        uint32_t node;
        uint32_t options;
        bool sequence;
        bool same;
    };
    void LockAnswers() const;
    void UnlockAnswers() const { m_AnswersLocked.store(false, std::memory_order_release); }

    dynamic_array<TypeTreePlanNode> m_Nodes;
    mutable std::atomic<bool> m_AnswersLocked{false};
    mutable dynamic_array<LayoutAnswer> m_Answers;
    // Heads of the per-node lists; written under the answers' lock, read without it.
    mutable dynamic_array<const ConvertingReadPlan*> m_ReadPlans;
};

// The serialized layout of one type: nodes in depth-first order (node 0 the root), the names that
// are not common strings (each stored once), and per-node byte offsets inside the live object. A new
// tree holds exactly the root: version 1, depth 0, names at offset 0, byte size -1, index -1, no
// flags. All storage is under the label given at construction. One thread at a time.
class TypeTree
{
public:
    explicit TypeTree(MemoryLabel label = MemoryLabel::TypeTree);
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);
    TypeTree(TypeTree&& other) noexcept;
    TypeTree& operator=(TypeTree&& other) noexcept;
    ~TypeTree();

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
    TypeTreeNode& GetMutableNode(TypeTreeIterator node)
    {
        DropPlan();
        return m_Nodes[node.GetNodeIndex()];
    }

    // The reading plan, made on first use (any thread) and dropped by every change to the tree.
    const TypeTreePlan& GetPlan() const;

    const dynamic_array<TypeTreeNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<char>& GetStringBuffer() const { return m_StringBuffer; }
    const dynamic_array<int32_t>& GetByteOffsets() const { return m_ByteOffsets; }

private:
    friend bool ReadTypeTree(TypeTree&, const uint8_t*&, const uint8_t*, int, bool);

    void DropPlan();

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
    mutable std::atomic<TypeTreePlan*> m_Plan{nullptr};
};



// The default record of a new node at the given depth.
TypeTreeNode MakeDefaultTypeTreeNode(uint8_t depth);

// Whether the subtrees at a and b describe the same stored layout: per node the byte size, version,
// field name, type name and the align-after flag (kTransferMetaFlagAlignBytes) agree, and the
// children agree pairwise in order. Depth, array mark, index and other flags do not count. Null
// iterators are equal only to each other.
bool IsSameTypeTree(TypeTreeIterator a, TypeTreeIterator b);
// The same without the roots' names, type names and align-after flags: whether the bytes of a field
// stored under `stored` are laid out as a transfer that built `own` would read them.
bool IsSameFieldLayout(TypeTreeIterator stored, TypeTreeIterator own);
// Whether the stored fields from `first` to its parent's last child are laid out as the children of
// ownRoot, in order.
bool IsSameFieldSequence(TypeTreeIterator first, TypeTreeIterator ownRoot);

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
