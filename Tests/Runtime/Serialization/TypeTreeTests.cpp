/*
 * Checks the type tree itself: building, name storage, walking, path lookup, equality and the
 * stored forms. A tree is one array of nodes in depth-first order, where depth alone tells
 * children from siblings, plus a buffer for names that the common buffer lacks. Most tests start
 * from MakeSampleTree and change or store a copy of it. The stored-form tests go through Stored
 * and Read, then check that a refused read leaves the tree as new.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Common/LogCapture.h"

namespace
{
constexpr const char* kHeaderInvalid = "Fatal error while reading file. Header is invalid!";

// Adds one node below parent and returns it, so that callers can hang children on it. The tests
// here add nodes depth first, finishing one branch before they start the next.
TypeTreeIterator AddNode(TypeTree& tree, TypeTreeIterator parent, const char* type, const char* name, int32_t byteSize)
{
    TypeTreeIterator node = tree.AddChildNode(parent);
    tree.SetTypeName(node, type);
    tree.SetName(node, name);
    tree.GetMutableNode(node).m_ByteSize = byteSize;
    return node;
}

// Base (Lamp)
//   m_Position (Vector3f): x, y, z
//   m_Names (vector): Array (Array): size, data (string)
//   m_Intensity (float)
TypeTree MakeSampleTree()
{
    TypeTree tree;
    tree.SetTypeName(tree.Root(), "Lamp");
    tree.SetName(tree.Root(), "Base");
    TypeTreeIterator position = AddNode(tree, tree.Root(), "Vector3f", "m_Position", 12);
    for (const char* axis : {"x", "y", "z"})
        AddNode(tree, position, "float", axis, 4);
    TypeTreeIterator names = AddNode(tree, tree.Root(), "vector", "m_Names", -1);
    TypeTreeIterator array = AddNode(tree, names, "Array", "Array", -1);
    // Adding a node does not mark it as an array, whatever its type name says, so the mark is set
    // by hand.
    tree.GetMutableNode(array).m_IsArray = 1;
    AddNode(tree, array, "int", "size", 4);
    AddNode(tree, array, "string", "data", -1);
    TypeTreeIterator intensity = AddNode(tree, tree.Root(), "float", "m_Intensity", 4);
    // Index, flags and version all differ from their defaults here, so the round-trip test can
    // tell a value that was stored from one that was lost.
    tree.GetMutableNode(intensity).m_Index = 7;
    tree.GetMutableNode(intensity).m_MetaFlags = kTransferMetaFlagAlignBytes | 0x1;
    tree.GetMutableNode(intensity).m_Version = 3;
    return tree;
}

std::vector<uint8_t> Stored(const TypeTree& tree, int version, bool swap)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    WriteTypeTree(tree, bytes, version, swap);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads a tree from the start of bytes. ReadTypeTree moves the cursor, and its distance from the
// start is reported as consumed, whether or not the read succeeded.
bool Read(TypeTree& tree, const std::vector<uint8_t>& bytes, int version, bool swap, size_t* consumed = nullptr)
{
    const uint8_t* cursor = bytes.data();
    const bool ok = ReadTypeTree(tree, cursor, bytes.data() + bytes.size(), version, swap);
    if (consumed != nullptr)
        *consumed = static_cast<size_t>(cursor - bytes.data());
    return ok;
}

// Also used after failed reads, to show that nothing of the damaged data stays in the tree. A
// failing ASSERT leaves only this helper; the calling test runs on.
void ExpectNewTree(const TypeTree& tree)
{
    ASSERT_EQ(tree.GetNodeCount(), 1u);
    const TypeTreeNode& root = tree.GetNode(0);
    EXPECT_EQ(root.m_Version, 1);
    EXPECT_EQ(root.m_Depth, 0);
    EXPECT_EQ(root.m_IsArray, 0);
    EXPECT_EQ(root.m_TypeNameOffset, 0u);
    EXPECT_EQ(root.m_NameOffset, 0u);
    EXPECT_EQ(root.m_ByteSize, -1);
    EXPECT_EQ(root.m_Index, -1);
    EXPECT_EQ(root.m_MetaFlags, 0u);
    EXPECT_TRUE(tree.GetStringBuffer().empty());
    EXPECT_TRUE(tree.GetByteOffsets().empty());
    // Offset 0 points into an empty buffer here, and that must read as the empty name.
    EXPECT_STREQ(tree.Root().Name(), "");
}

template <class T>
void PutValue(std::vector<uint8_t>& bytes, T value, bool swap = false)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes.push_back(raw[swap ? sizeof(T) - 1 - i : i]);
}

void PutString(std::vector<uint8_t>& bytes, const char* text)
{
    // The extra 1 copies the terminator, which is the only thing that ends a stored name.
    bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
}

// One legacy record of file format 9 with the given child count; the children follow separately.
void PutLegacyRecord(std::vector<uint8_t>& bytes, const char* type, const char* name, int32_t childCount)
{
    // The order of these writes is the stored order: two names of any length, then six 32-bit
    // values. A record therefore takes 24 bytes plus both names with their terminators.
    PutString(bytes, type);
    PutString(bytes, name);
    PutValue<int32_t>(bytes, 4);  // byte size
    PutValue<int32_t>(bytes, 0);  // index
    PutValue<int32_t>(bytes, 0);  // isArray
    PutValue<int32_t>(bytes, 1);  // version
    PutValue<uint32_t>(bytes, 0); // meta flags
    PutValue<int32_t>(bytes, childCount);
}
} // namespace

TEST(TypeTree, NewTreeHoldsOnlyTheDefaultRootAndResetRestoresIt)
{
    TypeTree tree;
    ExpectNewTree(tree);
    EXPECT_EQ(tree.GetMemoryLabel(), MemoryLabel::TypeTree);

    TypeTree sample = MakeSampleTree();
    sample.SetByteOffset(sample.Root(), 0);
    // Copied before the reset below, so its 10 nodes must be its own and outlive those of sample.
    TypeTree copy = sample;
    EXPECT_EQ(copy.GetNodeCount(), sample.GetNodeCount());
    EXPECT_TRUE(IsSameTypeTree(copy.Root(), sample.Root()));
    EXPECT_EQ(copy.Root().ByteOffset(), 0);
    sample.Reset();
    ExpectNewTree(sample);
    EXPECT_EQ(copy.GetNodeCount(), 10u);
}

TEST(TypeTree, InternStringUsesTheCommonBufferOrStoresEachNameOnce)
{
    TypeTree tree;
    // A name found in the common buffer gives its offset there with the flag added, and leaves the
    // tree's own buffer empty.
    EXPECT_EQ(tree.InternString("int"), 222u | kTypeTreeCommonStringFlag);
    EXPECT_EQ(tree.InternString("m_Name"), 431u | kTypeTreeCommonStringFlag);
    EXPECT_EQ(tree.InternString("Gradient"), 1050u | kTypeTreeCommonStringFlag);
    EXPECT_TRUE(tree.GetStringBuffer().empty());

    // Own names are stored one after another with their terminators: m_Intensity takes 11 + 1
    // bytes, so m_Range starts at 12, and its 7 + 1 bytes put the next name at 20. Asking again
    // returns the first offset.
    EXPECT_EQ(tree.InternString("m_Intensity"), 0u);
    EXPECT_EQ(tree.InternString("m_Range"), 12u);
    EXPECT_EQ(tree.InternString("m_Intensity"), 0u);
    EXPECT_EQ(tree.InternString("m_Range"), 12u);
    // A name that is a prefix of a stored one is a name of its own.
    EXPECT_EQ(tree.InternString("m_Int"), 20u);
    // The last name, m_Int, adds 5 + 1 bytes to the 20 before it.
    EXPECT_EQ(tree.GetStringBuffer().size(), 26u);
    EXPECT_STREQ(tree.GetString(12u), "m_Range");
    EXPECT_STREQ(tree.GetString(222u | kTypeTreeCommonStringFlag), "int");
    // Offsets outside either buffer read as the empty name instead of stray memory.
    EXPECT_STREQ(tree.GetString(5000u), "");
    EXPECT_STREQ(tree.GetString(5000u | kTypeTreeCommonStringFlag), "");
}

TEST(TypeTree, IteratorWalksChildrenSiblingsAndParents)
{
    const TypeTree tree = MakeSampleTree();
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "Lamp");
    EXPECT_TRUE(root.Parent().IsNull());
    EXPECT_TRUE(root.Next().IsNull());

    const TypeTreeIterator position = root.FirstChild();
    EXPECT_STREQ(position.Name(), "m_Position");
    EXPECT_EQ(position.Parent(), root);
    // Starts at x and must stop at z, the last node with the same parent.
    const TypeTreeIterator z = position.FirstChild().LastSibling();
    EXPECT_STREQ(z.Name(), "z");
    // The last child of a node has no next sibling although m_Names follows in the array.
    EXPECT_TRUE(z.Next().IsNull());
    EXPECT_TRUE(z.FirstChild().IsNull());
    EXPECT_EQ(z.Parent(), position);
    EXPECT_EQ(z.LastSibling(), z);

    const TypeTreeIterator names = position.Next();
    EXPECT_STREQ(names.Name(), "m_Names");
    EXPECT_STREQ(names.Next().Name(), "m_Intensity");
    EXPECT_EQ(position.LastSibling(), names.Next());
    // Goes from m_Names to Array, to size, on to data and back up, so a second child must find the
    // same parent as the first.
    EXPECT_EQ(names.FirstChild().FirstChild().Next().Parent(), names.FirstChild());

    // Walking off a null iterator stays null.
    const TypeTreeIterator none;
    EXPECT_TRUE(none.FirstChild().IsNull());
    EXPECT_TRUE(none.Next().IsNull());
    EXPECT_TRUE(none.Parent().IsNull());
    EXPECT_TRUE(none.FindChild("x").IsNull());
}

TEST(TypeTree, FindChildMatchesWholeNamesAlongADottedPath)
{
    const TypeTree tree = MakeSampleTree();
    struct Case
    {
        const char* path;
        const char* expected; // null: no match
    };
    // A trailing dot leaves an empty last name, which no child here has, and m_Intensity has no
    // children to search.
    const Case cases[] = {
        {"m_Position", "m_Position"},
        {"m_Position.y", "y"},
        {"m_Names.Array.data", "data"},
        {"m_Pos", nullptr},         // a proper prefix of a name
        {"m_Position.yy", nullptr}, // longer than the name
        {"x", nullptr},             // grandchildren are not children
        {"m_Position.", nullptr},
        {"m_Intensity.x", nullptr},
    };
    for (const Case& c : cases)
    {
        const TypeTreeIterator found = tree.Root().FindChild(c.path);
        // A missing match is compared as the text <null>, so the case fails with its path instead
        // of asking a null iterator for its name.
        if (c.expected == nullptr)
            EXPECT_TRUE(found.IsNull()) << c.path;
        else
            EXPECT_STREQ(found.IsNull() ? "<null>" : found.Name(), c.expected) << c.path;
    }
}

TEST(TypeTree, FindChildTakesOnlyTheFirstChildOfAName)
{
    TypeTree tree;
    // This first pair stays without children. The lookup of pair.x must stop here and not go on to
    // the second pair, which does have an x.
    AddNode(tree, tree.Root(), "Vector3f", "pair", 0);
    TypeTreeIterator second = AddNode(tree, tree.Root(), "Vector3f", "pair", 4);
    AddNode(tree, second, "float", "x", 4);
    EXPECT_EQ(tree.Root().FindChild("pair").GetNodeIndex(), 1u);
    EXPECT_TRUE(tree.Root().FindChild("pair.x").IsNull());
}

TEST(TypeTree, ByteOffsetsGrowWithUnsetEntries)
{
    TypeTree tree = MakeSampleTree();
    const TypeTreeIterator y = tree.Root().FindChild("m_Position.y");
    tree.SetByteOffset(y, 12);
    // Entries are made only up to the node that is set: y is node 3, so there are 4, and the three
    // before it hold -1. Nodes beyond the end, such as m_Intensity, read as -1 too.
    ASSERT_EQ(tree.GetByteOffsets().size(), y.GetNodeIndex() + 1);
    EXPECT_EQ(y.ByteOffset(), 12);
    EXPECT_EQ(tree.Root().ByteOffset(), -1);
    EXPECT_EQ(tree.Root().FindChild("m_Intensity").ByteOffset(), -1);
    tree.SetByteOffset(tree.Root(), 0);
    EXPECT_EQ(tree.Root().ByteOffset(), 0);
    EXPECT_EQ(y.ByteOffset(), 12);
}

TEST(TypeTree, EqualityComparesLayoutNotBookkeeping)
{
    struct Case
    {
        const char* change;
        std::function<void(TypeTree&)> apply;
        bool same;
    };
    // Equality depends on what decides how data is laid out: names, types, sizes, versions, the
    // align-after flag and the nesting. Index, array mark and the other flags may differ. In the
    // last case the nodes and their order stay the same, and only the depth of z moves it from
    // m_Position up to the root.
    const Case cases[] = {
        {"nothing", [](TypeTree&) {}, true},
        {"index", [](TypeTree& t) { t.GetMutableNode(t.Root().FindChild("m_Intensity")).m_Index = 99; }, true},
        {"flag 0x8000", [](TypeTree& t) { t.GetMutableNode(t.Root()).m_MetaFlags |= kTransferMetaFlagAnyChildUsesAlignBytes; }, true},
        {"other flags", [](TypeTree& t) { t.GetMutableNode(t.Root().FindChild("m_Position.x")).m_MetaFlags |= 0x41; }, true},
        {"array mark", [](TypeTree& t) { t.GetMutableNode(t.Root().FindChild("m_Names.Array")).m_IsArray = 0; }, true},
        {"flag 0x4000", [](TypeTree& t) { t.GetMutableNode(t.Root().FindChild("m_Intensity")).m_MetaFlags &= ~kTransferMetaFlagAlignBytes; }, false},
        {"byte size", [](TypeTree& t) { t.GetMutableNode(t.Root().FindChild("m_Position.z")).m_ByteSize = 8; }, false},
        {"version", [](TypeTree& t) { t.GetMutableNode(t.Root().FindChild("m_Position")).m_Version = 2; }, false},
        {"field name", [](TypeTree& t) { t.SetName(t.Root().FindChild("m_Position.z"), "w"); }, false},
        {"type name", [](TypeTree& t) { t.SetTypeName(t.Root().FindChild("m_Intensity"), "double"); }, false},
        {"extra last child", [](TypeTree& t) { AddNode(t, t.Root().FindChild("m_Intensity"), "float", "x", 4); }, false},
        {"extra root field", [](TypeTree& t) { AddNode(t, t.Root(), "float", "m_Extra", 4); }, false},
        {"child becomes sibling", [](TypeTree& t) { t.GetMutableNode(t.Root().FindChild("m_Position.z")).m_Depth = 1; }, false},
    };
    const TypeTree reference = MakeSampleTree();
    for (const Case& c : cases)
    {
        // Each change starts from a fresh tree, so the cases do not add up.
        TypeTree changed = MakeSampleTree();
        c.apply(changed);
        // Compared in both directions, because an extra node must be noticed whether it is in the
        // first tree or in the second.
        EXPECT_EQ(IsSameTypeTree(reference.Root(), changed.Root()), c.same) << c.change;
        EXPECT_EQ(IsSameTypeTree(changed.Root(), reference.Root()), c.same) << c.change;
    }
}

TEST(TypeTree, EqualityOfSubtreesAndOfNamesFromEitherBuffer)
{
    const TypeTree tree = MakeSampleTree();
    // Two subtrees of one tree: m_Position's children are floats like m_Intensity, but x differs by name.
    EXPECT_TRUE(IsSameTypeTree(tree.Root().FindChild("m_Position"), tree.Root().FindChild("m_Position")));
    EXPECT_FALSE(IsSameTypeTree(tree.Root().FindChild("m_Position.x"), tree.Root().FindChild("m_Position.y")));
    // A subtree ends at its last descendant even when more nodes follow.
    TypeTree single;
    single.SetTypeName(single.Root(), "float");
    single.SetName(single.Root(), "z");
    single.GetMutableNode(single.Root()).m_ByteSize = 4;
    // The z of the sample lies at depth 2 and this root at depth 0, so depths must be compared
    // relative to where each subtree starts.
    EXPECT_TRUE(IsSameTypeTree(tree.Root().FindChild("m_Position.z"), single.Root()));
    EXPECT_FALSE(IsSameTypeTree(tree.Root().FindChild("m_Position.z"), TypeTreeIterator()));
    // Two null iterators count as the same, one null and one real node do not.
    EXPECT_TRUE(IsSameTypeTree(TypeTreeIterator(), TypeTreeIterator()));

    // "int" from the common buffer against "int" written into an own buffer.
    std::vector<uint8_t> bytes;
    // A blob written by hand: one node, then 8 bytes of names, "int" and "abc" with their
    // terminators. SetTypeName would not do, because "int" would then get its offset in the common
    // buffer.
    PutValue<uint32_t>(bytes, 1);
    PutValue<uint32_t>(bytes, 8);
    TypeTreeNode node = MakeDefaultTypeTreeNode(0);
    // Without the common flag these offsets point into the blob's own names: "int" at 0 and "abc"
    // at 4.
    node.m_TypeNameOffset = 0;
    node.m_NameOffset = 4;
    node.m_ByteSize = 4;
    bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&node), reinterpret_cast<uint8_t*>(&node) + sizeof(node));
    for (const char* text : {"int", "abc"})
        PutString(bytes, text);
    TypeTree own;
    ASSERT_TRUE(Read(own, bytes, 17, false));
    TypeTree common;
    common.SetTypeName(common.Root(), "int");
    common.SetName(common.Root(), "abc");
    common.GetMutableNode(common.Root()).m_ByteSize = 4;
    // The offsets differ although the text is the same, so equality has to compare the names
    // themselves.
    EXPECT_NE(common.GetNode(0).m_TypeNameOffset, own.GetNode(0).m_TypeNameOffset);
    EXPECT_TRUE(IsSameTypeTree(own.Root(), common.Root()));
}

TEST(TypeTreeStoredForms, BothFormsRoundTripInBothByteOrders)
{
    const TypeTree tree = MakeSampleTree();
    for (int version : {2, 3, 9, 10, 11, 12, 17, 22})
    {
        for (bool swap : {false, true})
        {
            std::vector<uint8_t> bytes = Stored(tree, version, swap);
            bytes.push_back(0xAB); // data after the tree stays unread
            TypeTree read;
            size_t consumed = 0;
            ASSERT_TRUE(Read(read, bytes, version, swap, &consumed)) << version << " " << swap;
            // The reader must stop right after the tree, leaving only the added byte.
            EXPECT_EQ(consumed, bytes.size() - 1) << version;
            // Format 3 stores no flags, so the align-after mark is lost.
            EXPECT_EQ(IsSameTypeTree(read.Root(), tree.Root()), version != 3) << version << " " << swap;
            const TypeTreeNode& intensity = read.Root().FindChild("m_Intensity").GetNode();
            EXPECT_EQ(intensity.m_Version, 3);
            EXPECT_EQ(read.Root().FindChild("m_Names.Array").GetNode().m_IsArray, 1);
            // Format 3 stores no index and no flags.
            EXPECT_EQ(intensity.m_Index, version == 3 ? -1 : 7) << version;
            EXPECT_EQ(intensity.m_MetaFlags, version == 3 ? 0u : (kTransferMetaFlagAlignBytes | 0x1)) << version;
        }
    }
}

TEST(TypeTreeStoredForms, BlobFormIsTheNodeRecordsAndTheStringBuffer)
{
    const TypeTree tree = MakeSampleTree();
    const std::vector<uint8_t> bytes = Stored(tree, 17, false);
    // The blob has an 8-byte header with the node count and the string size, then 24 bytes per
    // node, then the names. The 10 nodes of the sample put the names at 8 + 240 = 248.
    ASSERT_EQ(bytes.size(), 8 + 24 * tree.GetNodeCount() + tree.GetStringBuffer().size());
    EXPECT_EQ(std::memcmp(bytes.data() + 8, tree.GetNodes().data(), 24 * tree.GetNodeCount()), 0);

    // Swapped: the 16-bit version and the five 32-bit fields reversed, depth and isArray kept.
    const std::vector<uint8_t> swapped = Stored(tree, 17, true);
    ASSERT_EQ(swapped.size(), bytes.size());
    const uint8_t* plainNode = bytes.data() + 8 + 24 * 9; // m_Intensity
    const uint8_t* swappedNode = swapped.data() + 8 + 24 * 9;
    // Bytes 0 and 1 of a record hold the version, byte 2 the depth and byte 3 the array mark; the
    // five 32-bit fields start at 4, 8, 12, 16 and 20.
    EXPECT_EQ(swappedNode[0], plainNode[1]);
    EXPECT_EQ(swappedNode[2], plainNode[2]);
    EXPECT_EQ(swappedNode[3], plainNode[3]);
    for (size_t field = 4; field < 24; field += 4)
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(swappedNode[field + i], plainNode[field + 3 - i]) << field;
}

TEST(TypeTreeStoredForms, LegacyFormRenamesCommonSizedIntegerTypes)
{
    std::vector<uint8_t> bytes;
    // The count of 3 makes the next three records children of this one, since the records follow
    // each other depth first.
    PutLegacyRecord(bytes, "Base", "Sample", 3);
    PutLegacyRecord(bytes, "SInt32", "a", 0);
    PutLegacyRecord(bytes, "UInt32", "b", 0);
    PutLegacyRecord(bytes, "SInt16", "c", 0);
    TypeTree tree;
    ASSERT_TRUE(Read(tree, bytes, 9, false));
    EXPECT_STREQ(tree.Root().FindChild("a").Type(), "int");
    EXPECT_STREQ(tree.Root().FindChild("b").Type(), "unsigned int");
    EXPECT_STREQ(tree.Root().FindChild("c").Type(), "SInt16");
    // The new name is a common one, so it takes the same offset that InternString gives for "int".
    EXPECT_EQ(tree.Root().FindChild("a").GetNode().m_TypeNameOffset, 222u | kTypeTreeCommonStringFlag);
}

TEST(TypeTreeStoredForms, LegacyFormLimitsChildCountAndDepth)
{
    struct Case
    {
        int children;
        int depth; // levels of single children below the root
        bool accepted;
    };
    // Each limit is tested from both sides: 5000 children pass and 5001 do not, 49 levels below
    // the root pass and 50 do not. A case uses one of the two dimensions and leaves the other at
    // 0.
    const Case cases[] = {{5000, 0, true}, {5001, 0, false}, {0, 49, true}, {0, 50, false}};
    for (const Case& c : cases)
    {
        TypeTree built;
        for (int i = 0; i < c.children; ++i)
            AddNode(built, built.Root(), "int", "v", 4);
        // Each new node becomes the parent of the next, which gives a single chain.
        TypeTreeIterator last = built.Root();
        for (int i = 0; i < c.depth; ++i)
            last = AddNode(built, last, "Generic Type", "nested", -1);
        const std::vector<uint8_t> bytes = Stored(built, 9, false);

        // Created after the tree has been written, so only messages from reading are counted: one
        // error for a refused tree, none for an accepted one.
        LogCapture log;
        TypeTree read;
        EXPECT_EQ(Read(read, bytes, 9, false), c.accepted) << c.children << " " << c.depth;
        EXPECT_EQ(log.CountContaining(kHeaderInvalid, kLogTypeError), c.accepted ? 0u : 1u) << c.children << " " << c.depth;
        if (c.accepted)
            EXPECT_EQ(read.GetNodeCount(), built.GetNodeCount());
        else
            ExpectNewTree(read);
    }
}

TEST(TypeTreeStoredForms, DamagedLegacyDataFailsWithoutReadingPastTheEnd)
{
    // The root record takes 5 + 7 + 24 = 36 bytes and the child 4 + 6 + 24 = 34. A cut at 36 thus
    // keeps a complete root and must still fail, because the root promises a child.
    std::vector<uint8_t> whole;
    PutLegacyRecord(whole, "Base", "Sample", 1);
    PutLegacyRecord(whole, "int", "value", 0);

    // Every truncation fails (names without terminator, missing integers, missing children).
    for (size_t length = 0; length < whole.size(); ++length)
    {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length));
        TypeTree tree;
        LogCapture log;
        EXPECT_FALSE(Read(tree, cut, 9, false)) << length;
        ExpectNewTree(tree);
    }

    // Child counts the remaining bytes cannot hold, or negative ones, fail before any child is added.
    for (int32_t count : {-1, 4000, 2})
    {
        // One child record of 34 bytes follows the root in each case. A count of 2 needs at least
        // 2 * 26 = 52 bytes even with empty names, and 4000 is below the limit on children, so it
        // can only fail for lack of bytes.
        std::vector<uint8_t> bytes;
        PutLegacyRecord(bytes, "Base", "Sample", count);
        PutLegacyRecord(bytes, "int", "value", 0);
        TypeTree tree;
        LogCapture log;
        EXPECT_FALSE(Read(tree, bytes, 9, false)) << count;
        ExpectNewTree(tree);
    }
}

TEST(TypeTreeStoredForms, DamagedBlobsAreRefusedAndCopyNothing)
{
    const TypeTree tree = MakeSampleTree();
    const std::vector<uint8_t> good = Stored(tree, 17, false);
    const size_t nodeCount = tree.GetNodeCount();
    const size_t stringsAt = 8 + 24 * nodeCount;

    struct Case
    {
        const char* damage;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    auto setU32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); };
    // Node 1 starts after the header and the root at 8 + 24 = 32; its type offset lies 4 bytes
    // into the record and its name offset 8.
    const size_t typeOffsetOfNode1 = 8 + 24 + 4;
    const size_t nameOffsetOfNode1 = 8 + 24 + 8;
    // The first six cases damage the header or the length; the two huge values would wrap in
    // 32-bit size arithmetic. An own name offset equal to the string buffer's size is the first
    // one outside it. For the missing terminator, the last byte is overwritten and a name is
    // pointed at it, so no zero follows. The last three write the depth byte, at 2 within a
    // record: the root must have depth 0, a node may lie at most one level below the one before
    // it, and no later node may return to 0.
    const Case cases[] = {
        {"header cut", [](std::vector<uint8_t>& b) { b.resize(7); }},
        {"string size past the end", [&](std::vector<uint8_t>& b) { setU32(b, 4, static_cast<uint32_t>(b.size())); }},
        {"string buffer cut", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"huge node count", [&](std::vector<uint8_t>& b) { setU32(b, 0, 0xFFFFFFFFu); }},
        {"huge string size", [&](std::vector<uint8_t>& b) { setU32(b, 4, 0xFFFFFFFFu); }},
        {"no nodes", [&](std::vector<uint8_t>& b) { setU32(b, 0, 0); }},
        {"own name past the buffer", [&](std::vector<uint8_t>& b) { setU32(b, nameOffsetOfNode1, static_cast<uint32_t>(b.size() - stringsAt)); }},
        {"common name past the buffer", [&](std::vector<uint8_t>& b) { setU32(b, typeOffsetOfNode1, 0x80000000u | 1060u); }},
        {"own name without terminator", [&](std::vector<uint8_t>& b) { b.back() = 'x'; setU32(b, nameOffsetOfNode1, static_cast<uint32_t>(b.size() - stringsAt - 1)); }},
        {"root below depth 0", [](std::vector<uint8_t>& b) { b[8 + 2] = 1; }},
        {"depth jumps two levels", [](std::vector<uint8_t>& b) { b[8 + 24 + 2] = 2; }},
        {"second root", [](std::vector<uint8_t>& b) { b[8 + 24 * 5 + 2] = 0; }},
    };
    for (const Case& c : cases)
    {
        // Every case damages its own copy, so just one thing is wrong at a time.
        std::vector<uint8_t> bytes = good;
        c.apply(bytes);
        TypeTree read;
        LogCapture log;
        EXPECT_FALSE(Read(read, bytes, 17, false)) << c.damage;
        ExpectNewTree(read);
        // A refused blob is reported only by the return value, unlike the legacy limits above,
        // which log an error.
        EXPECT_EQ(log.Count(), 0u) << c.damage;
    }

    TypeTree read;
    // The undamaged bytes still read, so the refusals above come from the damage and not from the
    // blob they started with.
    EXPECT_TRUE(Read(read, good, 17, false));
}
