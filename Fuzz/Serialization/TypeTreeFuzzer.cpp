// Arbitrary bytes read as a stored type tree in either form and byte order. A tree that is accepted
// must be walkable from every node, and writing it back in the same form must read again to the
// same tree.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
// Legacy forms (2, 3, 9, 11) and blob forms (10, 17, 22).
constexpr int kVersions[] = {2, 3, 9, 11, 10, 17, 22};

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void Walk(const TypeTree& tree)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        Require(node.Name() != nullptr && node.Type() != nullptr);
        const TypeTreeIterator parent = node.Parent();
        Require(i == 0 ? parent.IsNull() : !parent.IsNull() && parent.GetNodeIndex() < i);
        const TypeTreeIterator child = node.FirstChild();
        Require(child.IsNull() || child.Parent() == node);
        if (!child.IsNull())
        {
            // FindChild takes a dotted path: a name with a '.' in it names a deeper node.
            if (std::strchr(child.Name(), '.') == nullptr)
                Require(node.FindChild(child.Name()).GetNodeIndex() <= child.LastSibling().GetNodeIndex());
            const TypeTreeIterator next = child.Next();
            Require(next.IsNull() || next.Parent() == node);
        }
        (void)node.ByteOffset();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int version = kVersions[(data[0] & 0x7F) % (sizeof(kVersions) / sizeof(kVersions[0]))];
    const bool swap = (data[0] & 0x80) != 0;
    const uint8_t* cursor = data + 1;
    const uint8_t* end = data + size;

    TypeTree tree;
    if (!ReadTypeTree(tree, cursor, end, version, swap))
    {
        Require(tree.GetNodeCount() == 1);
        return 0;
    }
    Require(cursor > data && cursor <= end);
    Walk(tree);

    dynamic_array<uint8_t> stored(MemoryLabel::TypeTree);
    WriteTypeTree(tree, stored, version, swap);
    TypeTree again;
    const uint8_t* storedCursor = stored.data();
    Require(ReadTypeTree(again, storedCursor, stored.data() + stored.size(), version, swap));
    Require(storedCursor == stored.data() + stored.size());
    Require(IsSameTypeTree(tree.Root(), again.Root()));
    return 0;
}
