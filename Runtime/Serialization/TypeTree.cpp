/*
 * Keeps a tree of named, typed nodes as a flat array in depth-first order, where a node's depth
 * alone tells its parent, children and siblings. Builders append nodes and intern their names;
 * iterators, a tree and an index, find relatives by scanning depths, and the comparisons walk two
 * arrays in step. For repeated reading, a TypeTreePlan with links and sizes worked out is made on
 * first request. It points into the tree's strings, so changing nodes or names drops it. Threads
 * share the plan and add layout answers and read plans to it under one spin lock.
 */
#include "Runtime/Serialization/TypeTree.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

TypeTreeNode MakeDefaultTypeTreeNode(uint8_t depth)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Depth = depth;
    node.m_IsArray = 0;
    node.m_TypeNameOffset = 0;
    node.m_NameOffset = 0;
    // -1 means no fixed size; TypeTreePlan then works out a minimum from the children.
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlags = 0;
    return node;
}

// ---------------------------------------------------------------------------------------------
// TypeTree

TypeTree::TypeTree(MemoryLabel label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    // The root is there from the start, so the first AddChildNode has a parent.
    m_Nodes.push_back(MakeDefaultTypeTreeNode(0));
}

// A copy or a move makes its own plan when it is first read.
TypeTree::TypeTree(const TypeTree& other) : m_Nodes(other.m_Nodes), m_StringBuffer(other.m_StringBuffer), m_ByteOffsets(other.m_ByteOffsets)
{
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
    {
        // Dropped before the nodes are replaced: the plan is released with the label of m_Nodes,
        // the one GetPlan allocated it with.
        DropPlan();
        m_Nodes = other.m_Nodes;
        m_StringBuffer = other.m_StringBuffer;
        m_ByteOffsets = other.m_ByteOffsets;
    }
    return *this;
}

TypeTree::TypeTree(TypeTree&& other) noexcept
    : m_Nodes(static_cast<dynamic_array<TypeTreeNode>&&>(other.m_Nodes)),
      m_StringBuffer(static_cast<dynamic_array<char>&&>(other.m_StringBuffer)),
      m_ByteOffsets(static_cast<dynamic_array<int32_t>&&>(other.m_ByteOffsets))
{
    // The source's plan describes nodes and strings that have just been moved from.
    other.DropPlan();
}

TypeTree& TypeTree::operator=(TypeTree&& other) noexcept
{
    if (this != &other)
    {
        DropPlan();
        other.DropPlan();
        m_Nodes = static_cast<dynamic_array<TypeTreeNode>&&>(other.m_Nodes);
        m_StringBuffer = static_cast<dynamic_array<char>&&>(other.m_StringBuffer);
        m_ByteOffsets = static_cast<dynamic_array<int32_t>&&>(other.m_ByteOffsets);
    }
    return *this;
}

TypeTree::~TypeTree()
{
    DropPlan();
}

void TypeTree::DropPlan()
{
    // The exchange leaves null behind, so a plan is deleted once. References from GetPlan end
    // here, so no thread may still be reading the plan when the tree is changed.
    if (TypeTreePlan* plan = m_Plan.exchange(nullptr, std::memory_order_acq_rel))
        TAVIX_DELETE(plan, m_Nodes.get_label());
}

// Makes the plan without a lock: threads that find none may each build one, and the
// compare-exchange lets a single one be published. The reference holds until the tree is next
// edited, assigned to or destroyed.
const TypeTreePlan& TypeTree::GetPlan() const
{
    if (const TypeTreePlan* plan = m_Plan.load(std::memory_order_acquire))
        return *plan;
    TypeTreePlan* made = TAVIX_NEW(TypeTreePlan, m_Nodes.get_label(), *this);
    TypeTreePlan* expected = nullptr;
    if (m_Plan.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        return *made;
    TAVIX_DELETE(made, m_Nodes.get_label()); // another thread published its plan first
    // The failed exchange has loaded the published plan into expected.
    return *expected;
}

void TypeTree::Reset()
{
    DropPlan();
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    m_Nodes.push_back(MakeDefaultTypeTreeNode(0));
}

// The node goes at the end of the array, so parent must lie on the path from the root to the last
// node. With depths 0, 1, 1, a child added to node 1 would get depth 2 at index 3 and count as a
// child of node 2. Iterators hold indices, so they survive the array's growth.
TypeTreeIterator TypeTree::AddChildNode(TypeTreeIterator parent)
{
    DropPlan();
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

// Returns an offset into the common strings, marked by kTypeTreeCommonStringFlag, or into the
// tree's own buffer, where texts lie end to end with their terminators. With "foo" and "bar"
// stored (8 bytes), "bar" returns 4, while a new "ab" returns 8 and grows the buffer to 11. Null
// counts as the empty string.
uint32_t TypeTree::InternString(const char* name)
{
    DropPlan(); // the buffer may move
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
        // The bound keeps the scan inside the buffer even when the last text has no terminator.
        const size_t textLength = strnlen(text, size - start);
        if (textLength == length && std::memcmp(text, name, length) == 0)
            return static_cast<uint32_t>(start);
        start += textLength + 1;
    }

    const uint32_t offset = static_cast<uint32_t>(size);
    m_StringBuffer.resize_uninitialized(size + length + 1);
    if (m_StringBuffer.size() != size + length + 1)
    {
        // Without memory the buffer keeps its old size and the node gets the common empty string.
        m_StringBuffer.resize_uninitialized(size);
        return kTypeTreeCommonStringFlag | kCommonStringEmptyOffset;
    }
    std::memcpy(m_StringBuffer.data() + offset, name, length + 1);
    return offset;
}

// Offsets lie beside the nodes and the array grows only as far as needed, filled with -1 for
// unknown: from size 1, setting node 3 appends three entries, then overwrites the last. The plan
// holds no byte offsets, so it stays.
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

// An offset outside the buffer that its flag selects gives the empty string.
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
    // In depth-first order a first child can only be the very next node, one level deeper.
    if (next < m_Tree->GetNodeCount() && m_Tree->GetNode(next).m_Depth == GetNode().m_Depth + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const uint8_t depth = GetNode().m_Depth;
    // Deeper nodes belong to this node's own subtree and are passed over; a shallower one ends the
    // parent's subtree. With depths 0, 1, 2, 1, the sibling of node 1 is node 3.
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
    // The nearest earlier node one level up is the parent, since any other node at that level
    // closed its subtree before this one began.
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

// Follows a dotted path one level per component, as in "a.b" for child b of child a. The first
// child with a matching name is taken at each level, without going back to try a later one of the
// same name.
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
            // The terminator test refuses longer names that merely begin with the component, such
            // as "sizes" for "size".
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
// field: array marks count as well, and the root's name, type and padding do not.
bool SameNodeContents(const TypeTreeIterator& a, const TypeTreeIterator& b, bool field, bool root)
{
    const TypeTreeNode& left = a.GetNode();
    const TypeTreeNode& right = b.GetNode();
    if (left.m_ByteSize != right.m_ByteSize || left.m_Version != right.m_Version)
        return false;
    if (field && (left.m_IsArray != 0) != (right.m_IsArray != 0))
        return false;
    if (field && root)
        return true;
    // Only the padding flag is compared: 0x4040 and 0x4000 differ by 0x40, which the mask removes,
    // so they match.
    return ((left.m_MetaFlags ^ right.m_MetaFlags) & kTransferMetaFlagAlignBytes) == 0 && std::strcmp(a.Name(), b.Name()) == 0 &&
           std::strcmp(a.Type(), b.Type()) == 0;
}

// A subtree in depth-first order is its root followed by every later node deeper than the root; two
// subtrees have the same shape when their nodes pair up one to one at the same relative depths.
bool SameSubtrees(TypeTreeIterator a, TypeTreeIterator b, bool field)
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
        // The root is not deeper than itself, so the first round lets it in without the depth
        // test.
        const bool leftInside = i < left.GetNodeCount() && (first || left.GetNode(i).m_Depth > leftBase);
        const bool rightInside = j < right.GetNodeCount() && (first || right.GetNode(j).m_Depth > rightBase);
        // The subtrees match only if both end at the same node pair; one ending earlier means a
        // different shape.
        if (!leftInside || !rightInside)
            return leftInside == rightInside;
        if (left.GetNode(i).m_Depth - leftBase != right.GetNode(j).m_Depth - rightBase)
            return false;
        if (!SameNodeContents(TypeTreeIterator(&left, i), TypeTreeIterator(&right, j), field, first))
            return false;
        ++i;
        ++j;
    }
}
} // namespace

bool IsSameTypeTree(TypeTreeIterator a, TypeTreeIterator b)
{
    return SameSubtrees(a, b, false);
}

bool IsSameFieldLayout(TypeTreeIterator stored, TypeTreeIterator own)
{
    return SameSubtrees(stored, own, true);
}

// Compares first, its later siblings and all their subtrees with everything below ownRoot, whose
// own contents are not looked at. An ownRoot without children gives false, since first is at least
// one node.
bool IsSameFieldSequence(TypeTreeIterator first, TypeTreeIterator ownRoot)
{
    if (first.IsNull() || ownRoot.IsNull())
        return false;
    const TypeTree& left = *first.GetTypeTree();
    const TypeTree& right = *ownRoot.GetTypeTree();
    const int leftBase = first.GetNode().m_Depth;
    const int rightBase = ownRoot.GetNode().m_Depth + 1;
    for (size_t i = first.GetNodeIndex(), j = ownRoot.GetNodeIndex() + 1;; ++i, ++j)
    {
        // Nodes at the base depth are the siblings themselves, hence >= here where SameSubtrees
        // has >.
        const bool leftInside = i < left.GetNodeCount() && left.GetNode(i).m_Depth >= leftBase;
        const bool rightInside = j < right.GetNodeCount() && right.GetNode(j).m_Depth >= rightBase;
        if (!leftInside || !rightInside)
            return leftInside == rightInside;
        if (left.GetNode(i).m_Depth - leftBase != right.GetNode(j).m_Depth - rightBase ||
            !SameNodeContents(TypeTreeIterator(&left, i), TypeTreeIterator(&right, j), true, false))
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// TypeTreePlan

TypeTreePlan::TypeTreePlan(const TypeTree& tree)
    : m_Nodes(tree.GetMemoryLabel()), m_Answers(tree.GetMemoryLabel()), m_ReadPlans(tree.GetMemoryLabel())
{
    const size_t count = tree.GetNodeCount();
    m_Nodes.resize_uninitialized(count);
    if (m_Nodes.size() != count)
    {
        m_Nodes.clear(); // the memory manager reported the failed allocation; readers find no nodes
        return;
    }
    m_ReadPlans.resize_initialized(count, nullptr); // none kept when this fails
    // The last node seen at each depth whose subtree is still open: the next node at that depth is
    // its sibling, and a shallower node closes it.
    uint32_t open[256];
    int deepestOpen = -1;
    for (size_t i = 0; i < count; ++i)
    {
        const TypeTreeNode& stored = tree.GetNode(i);
        TypeTreePlanNode& node = m_Nodes[i];
        node.name = tree.GetString(stored.m_NameOffset);
        node.typeName = tree.GetString(stored.m_TypeNameOffset);
        node.byteSize = stored.m_ByteSize;
        node.metaFlags = stored.m_MetaFlags;
        node.isArray = stored.m_IsArray != 0 ? 1 : 0;
        // Padding inside a node makes its length depend on where it starts. The node's own align
        // flag does not count here, only that of descendants.
        node.fixedLength = stored.m_ByteSize != -1 && (stored.m_MetaFlags & kTransferMetaFlagAnyChildUsesAlignBytes) == 0 ? 1 : 0;
        node.firstChild = i + 1 < count && tree.GetNode(i + 1).m_Depth == stored.m_Depth + 1 ? static_cast<uint32_t>(i + 1) : kTypeTreeNoNode;
        node.nextSibling = kTypeTreeNoNode;
        node.arrayElement = kTypeTreeNoNode;
        node.minimumSize = 0;
        const int depth = stored.m_Depth;
        // With depths 0, 1, 2, 1, node 3 finds node 1 open at depth 1 and becomes its next
        // sibling. deepestOpen then falls to 1, so the entry for depth 2 no longer counts.
        if (depth <= deepestOpen && open[depth] != kTypeTreeNoNode)
            m_Nodes[open[depth]].nextSibling = static_cast<uint32_t>(i);
        // Levels jumped over have no open node; marking them keeps a later node from linking to a
        // stale entry.
        for (int d = deepestOpen + 1; d < depth; ++d)
            open[d] = kTypeTreeNoNode;
        open[depth] = static_cast<uint32_t>(i);
        deepestOpen = depth;
    }
    // Children come after their parent: sizes from the last node back.
    for (size_t i = count; i-- > 0;)
    {
        TypeTreePlanNode& node = m_Nodes[i];
        // The element is the array's second child; with a single child it stays kTypeTreeNoNode.
        if (node.isArray != 0 && node.firstChild != kTypeTreeNoNode)
            node.arrayElement = m_Nodes[node.firstChild].nextSibling;
        if (node.fixedLength != 0)
            node.minimumSize = node.byteSize > 0 ? node.byteSize : 0;
        else if (node.isArray != 0)
            node.minimumSize = 4;
        else
        {
            int64_t size = 0;
            // Running backwards, the children's minimums are already final. An int of 4 bytes
            // beside a string, whose inner array counts 4, gives 8; a childless node of unknown
            // size gives 0.
            for (uint32_t child = node.firstChild; child != kTypeTreeNoNode; child = m_Nodes[child].nextSibling)
                size += m_Nodes[child].minimumSize;
            node.minimumSize = size;
        }
    }
}



TypeTreePlan::~TypeTreePlan()
{
    const MemoryLabel label = m_ReadPlans.get_label();
    for (const ConvertingReadPlan* head : m_ReadPlans)
    {
        while (head != nullptr)
        {
            // The link lies in the block about to be freed, so it is read first.
            const ConvertingReadPlan* next = head->next;
            MemFree(const_cast<ConvertingReadPlan*>(head), label);
            head = next;
        }
    }
}

// Takes ownership of plan, which must be allocated with the label of m_ReadPlans. Callers go on
// with the returned pointer only: it may be an equal plan added earlier, or null when the node has
// no slot, and in both cases the one passed in has been freed.
const ConvertingReadPlan* TypeTreePlan::AddReadPlan(size_t node, ConvertingReadPlan* plan) const
{
    if (node >= m_ReadPlans.size())
    {
        MemFree(plan, m_ReadPlans.get_label());
        return nullptr;
    }
    LockAnswers();
    const ConvertingReadPlan* kept = LoadReadPlans(node);
    // The search is repeated under the lock because another thread may have added the same key
    // while this plan was being built.
    for (const ConvertingReadPlan* known = kept; known != nullptr; known = known->next)
    {
        if (known->HasKey(plan->typeName, plan->renameTable, plan->generation, plan->Options()))
        {
            UnlockAnswers();
            MemFree(plan, m_ReadPlans.get_label());
            return known;
        }
    }
    // The link is set before the release store, so a thread that acquires the new head sees a
    // finished plan and the rest of the list. Plans stay listed until the destructor, which keeps
    // returned pointers valid.
    plan->next = kept;
    std::atomic_ref<const ConvertingReadPlan*>(m_ReadPlans[node]).store(plan, std::memory_order_release);
    UnlockAnswers();
    return plan;
}

// The exchange takes the lock; the inner loop only reads until it looks free, which spares the
// other threads' cache line. It is not recursive, and guards both the layout answers and additions
// to the read plans.
void TypeTreePlan::LockAnswers() const
{
    while (m_AnswersLocked.exchange(true, std::memory_order_acquire))
    {
        while (m_AnswersLocked.load(std::memory_order_relaxed))
        {
        }
    }
}

// Returns 1 for same, 0 for different and -1 when the question has not been answered yet. The scan
// holds the lock because a push_back in another thread may move the array.
int TypeTreePlan::FindLayoutAnswer(size_t node, const void* token, uint32_t options, bool sequence) const
{
    int answer = -1;
    LockAnswers();
    for (const LayoutAnswer& known : m_Answers)
    {
        if (known.node == node && known.token == token && known.options == options && known.sequence == sequence)
        {
            answer = known.same ? 1 : 0;
            break;
        }
    }
    UnlockAnswers();
    return answer;
}

// Two threads that both missed may add the same answer twice; FindLayoutAnswer takes the first.
void TypeTreePlan::AddLayoutAnswer(size_t node, const void* token, uint32_t options, bool sequence, bool same) const
{
    LockAnswers();
    m_Answers.push_back(LayoutAnswer{token, static_cast<uint32_t>(node), options, sequence, same});
    UnlockAnswers();
}
