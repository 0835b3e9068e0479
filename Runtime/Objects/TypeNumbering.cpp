#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/TypeRegistry.h"

// Numbering of the class tree (TypeRegistry::InitializeAllTypes):
// 1. Build a forest of every registered class, a base always before its derived classes; while a
//    record is in the forest its runtime index holds its node index.
// 2. Siblings are kept sorted by class name (byte order); records without base are roots.
// 3. Reset every runtime index, then number each root's subtree in pre-order: a class's subtree is
//    the index range [index, index + descendantCount).
// 4. Fill the runtime-index table and the dense ClassID tables.

namespace
{
struct TypeNode
{
    TypeRecord* record;
    int firstChild;
    int nextSibling;
};

const char* NameOf(const TypeRecord* record)
{
    return record->className != nullptr ? record->className : "";
}

bool IsInForest(const dynamic_array<TypeNode>& nodes, const TypeRecord* record)
{
    const int32_t index = record->runtimeTypeIndex;
    return index >= 0 && static_cast<size_t>(index) < nodes.size() && nodes[static_cast<size_t>(index)].record == record;
}

// Inserts child before the first sibling whose name is not below its own.
void LinkSorted(dynamic_array<TypeNode>& nodes, int parent, int child)
{
    const char* name = NameOf(nodes[static_cast<size_t>(child)].record);
    int previous = -1;
    int current = nodes[static_cast<size_t>(parent)].firstChild;
    while (current != -1 && std::strcmp(NameOf(nodes[static_cast<size_t>(current)].record), name) < 0)
    {
        previous = current;
        current = nodes[static_cast<size_t>(current)].nextSibling;
    }
    nodes[static_cast<size_t>(child)].nextSibling = current;
    if (previous == -1)
        nodes[static_cast<size_t>(parent)].firstChild = child;
    else
        nodes[static_cast<size_t>(previous)].nextSibling = child;
}

int AddToForest(dynamic_array<TypeNode>& nodes, TypeRecord* record)
{
    if (IsInForest(nodes, record))
        return record->runtimeTypeIndex;
    int parent = -1;
    if (record->base != nullptr)
    {
        TypeRecord* base = const_cast<TypeRecord*>(record->base);
        if (base->className == nullptr)
            ErrorString(Format("The base class of %s was never registered.", NameOf(record)));
        parent = AddToForest(nodes, base);
    }
    const int index = static_cast<int>(nodes.size());
    nodes.push_back(TypeNode{record, -1, -1});
    if (nodes.size() != static_cast<size_t>(index) + 1)
        return -1; // out of memory, reported by the allocator
    record->runtimeTypeIndex = index;
    if (parent != -1)
        LinkSorted(nodes, parent, index);
    return index;
}

int32_t NumberSubtree(dynamic_array<TypeNode>& nodes, int node, int32_t& counter)
{
    TypeRecord* record = nodes[static_cast<size_t>(node)].record;
    record->runtimeTypeIndex = counter++;
    int32_t count = 1;
    for (int child = nodes[static_cast<size_t>(node)].firstChild; child != -1; child = nodes[static_cast<size_t>(child)].nextSibling)
        count += NumberSubtree(nodes, child, counter);
    record->descendantCount = count;
    return count;
}
} // namespace

void TypeRegistry::InitializeAllTypes()
{
    dynamic_array<TypeNode> nodes(MemoryLabel::TempAlloc);
    nodes.reserve(m_ClassIDMap.size() + 1);

    // Forget any earlier numbering so that no stale index passes for a node index.
    for (auto& entry : m_ClassIDMap)
        entry.second->runtimeTypeIndex = kUndefinedRuntimeTypeIndex;

    const ClassIDMap::iterator root = m_ClassIDMap.find(0);
    if (root != m_ClassIDMap.end())
        AddToForest(nodes, root->second);
    for (auto& entry : m_ClassIDMap)
        AddToForest(nodes, entry.second);

    for (TypeNode& node : nodes)
        node.record->runtimeTypeIndex = kUndefinedRuntimeTypeIndex;
    int32_t counter = 0;
    for (size_t node = 0; node < nodes.size(); ++node)
    {
        if (nodes[node].record->runtimeTypeIndex == kUndefinedRuntimeTypeIndex)
            NumberSubtree(nodes, static_cast<int>(node), counter);
    }

    m_RuntimeIndexTable.resize_initialized(static_cast<size_t>(counter), nullptr, true);
    for (TypeNode& node : nodes)
    {
        const size_t index = static_cast<size_t>(node.record->runtimeTypeIndex);
        if (index < m_RuntimeIndexTable.size())
            m_RuntimeIndexTable[index] = node.record;
    }
    FillNumberingTables();
}

void TypeRegistry::FillNumberingTables()
{
    const NumberingEntry unnumbered = {kUndefinedRuntimeTypeIndex, 0};
    m_ClassIDTable.clear();
    m_ClassIDTable.resize_initialized(kClassIDTableSize, unnumbered, true);
    m_PseudoTypeTable.clear();
    m_PseudoTypeTable.resize_initialized(kPseudoTypeCount, unnumbered, true);
    for (const auto& entry : m_ClassIDMap)
    {
        const TypeRecord* record = entry.second;
        const NumberingEntry numbering = {record->runtimeTypeIndex, record->descendantCount};
        const int classID = record->classID;
        if (classID >= 0 && classID < kClassIDTableSize && m_ClassIDTable.size() == kClassIDTableSize)
            m_ClassIDTable[static_cast<size_t>(classID)] = numbering;
        else if (classID >= kFirstPseudoClassID && classID < kFirstPseudoClassID + kPseudoTypeCount &&
                 m_PseudoTypeTable.size() == kPseudoTypeCount)
            m_PseudoTypeTable[static_cast<size_t>(classID - kFirstPseudoClassID)] = numbering;
    }
}
