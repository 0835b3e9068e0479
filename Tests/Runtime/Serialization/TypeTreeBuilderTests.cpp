/*
 * Checks the type trees that TypeTreeBuilder makes from an object's own Transfer method. The
 * sample structs stand in for serialized objects; BuildTree runs one through the builder and Dump
 * turns the result into text, so that a whole tree is compared at once. Nodes are listed in
 * storage order, parents before their children. Versions and byte offsets are not part of the text
 * and are checked separately through FindChild.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// One line per node: indentation by depth, type, name, byte size, flags in hex, index, "[]" for arrays.
std::string Dump(const TypeTree& tree)
{
    std::string text;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        const TypeTreeNode& record = node.GetNode();
        char line[256];
        // The width given to the empty string makes the indentation, two spaces per depth, and
        // none for the root.
        std::snprintf(line, sizeof(line), "%*s%s %s %d 0x%x #%d%s\n", record.m_Depth * 2, "", node.Type(), node.Name(),
                      record.m_ByteSize, record.m_MetaFlags, record.m_Index, record.m_IsArray != 0 ? " []" : "");
        text += line;
    }
    return text;
}

// Builds the tree for one object. Fields are added to the node that is open, so the root has to be
// opened before data.Transfer runs and closed after it; a current node left at the end would mean
// an unbalanced begin and end. The object's address and size form the range from which byte
// offsets are taken.
template <class T>
TypeTree BuildTree(T& data, TransferOptions flags = 0)
{
    TypeTree tree;
    TypeTreeBuilder builder(flags, tree, &data, static_cast<int32_t>(sizeof(T)));
    builder.BeginTransfer("Base", "Sample", &data, kNoTransferMetaFlags);
    data.Transfer(builder);
    builder.EndTransfer();
    EXPECT_TRUE(builder.GetCurrentNode().IsNull());
    return tree;
}

struct SingleBool
{
    bool flag = false;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "m_Flag");
        transfer.Align();
    }
};

struct Inner
{
    int16_t a = 0;
    uint8_t b = 0;
    // Supplies the type name that the tree shows for a field of this struct.
    static const char* GetTypeString() { return "Inner"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Applies to the node open at this point, which is the Inner field itself and not one of
        // its members.
        transfer.SetVersion(3);
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Align();
    }
};

struct Mixed
{
    int64_t big = 0;
    Inner inner;
    core::string name;
    dynamic_array<Vector3f> points;
    double ratio = 0;
    uint32_t hidden = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(big, "m_Big");
        // The 0x1 is passed for this field alone, yet it shows up on a and b as well, since
        // children take over their parent's flags.
        transfer.Transfer(inner, "m_Inner", 0x1);
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(points, "m_Points");
        transfer.Transfer(ratio, "m_Ratio");
        transfer.Transfer(hidden, "m_Hidden", kTransferMetaFlagNoFieldIndex);
    }
};

struct TypelessHolder
{
    uint32_t byteCount = 0;
    StreamingInfo info;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferTypeless(&byteCount, "m_Image", 0x1);
        // No bytes are needed to describe the shape, so the count is 0 and the pointer null.
        transfer.TransferTypelessData(byteCount, nullptr);
        transfer.Transfer(info, "m_StreamData");
    }
};
} // namespace

TEST(TypeTreeBuilder, AlignMarksTheFieldJustClosedAndItsParent)
{
    SingleBool data;
    const TypeTree tree = BuildTree(data);
    // Align runs after m_Flag has been closed, so 0x4000 goes to that field and the root gets
    // 0x8000. The root's size stays 1 because padding is not counted.
    EXPECT_EQ(Dump(tree), "Sample Base 1 0x8000 #0\n"
                          "  bool m_Flag 1 0x4000 #1\n");
}

TEST(TypeTreeBuilder, FieldsNestWithSizesFlagsAndIndices)
{
    Mixed data;
    const TypeTree tree = BuildTree(data);
    // Children inherit their parent's flags (but never 0x8000); arrays and strings have no fixed size.
    EXPECT_EQ(Dump(tree), "Sample Base -1 0x8000 #0\n"
                          "  SInt64 m_Big 8 0x0 #1\n"
                          "  Inner m_Inner 3 0x8001 #2\n"
                          "    SInt16 a 2 0x1 #3\n"
                          "    UInt8 b 1 0x4001 #4\n"
                          "  string m_Name -1 0x4000 #5\n"
                          "    Array Array -1 0x0 #6 []\n"
                          "      int size 4 0x0 #7\n"
                          "      char data 1 0x0 #8\n"
                          "  vector m_Points -1 0x0 #9\n"
                          "    Array Array -1 0x0 #10 []\n"
                          "      int size 4 0x0 #11\n"
                          "      Vector3f data 12 0x0 #12\n"
                          "        float x 4 0x0 #13\n"
                          "        float y 4 0x0 #14\n"
                          "        float z 4 0x0 #15\n"
                          "  double m_Ratio 8 0x0 #16\n"
                          "  unsigned int m_Hidden 4 0x1000 #17\n");
    EXPECT_EQ(tree.Root().FindChild("m_Inner").GetNode().m_Version, 3);
    // A field whose type sets no version gets 1.
    EXPECT_EQ(tree.Root().FindChild("m_Big").GetNode().m_Version, 1);

    // With the option, flagged fields get no index and the ordinal is not consumed.
    const TypeTree omitted = BuildTree(data, kTransferOmitFlaggedFieldIndices);
    EXPECT_EQ(omitted.Root().FindChild("m_Hidden").GetNode().m_Index, -1);
    EXPECT_EQ(omitted.Root().FindChild("m_Ratio").GetNode().m_Index, 16);
}

TEST(TypeTreeBuilder, ByteOffsetsOnlyForFieldsInsideTheRanges)
{
    struct Script
    {
        float speed = 0;
        int32_t count = 0;
    } script;
    float outside = 0;
    Mixed object;

    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &object, static_cast<int32_t>(sizeof(object)));
    // Gives the builder a second block of memory to recognise fields in, before any field is
    // transferred.
    builder.SetSecondRange(&script, static_cast<int32_t>(sizeof(script)));
    builder.BeginTransfer("Base", "Sample", &object, kNoTransferMetaFlags);
    builder.Transfer(object.ratio, "m_Ratio");
    builder.Transfer(script.count, "count");
    // This local lies in neither range, so its node is expected to have the unset offset -1.
    builder.Transfer(outside, "outside");
    builder.Transfer(object.inner, "m_Inner");
    builder.EndTransfer();

    // Taken from the real addresses, so the expected value follows the actual layout of Mixed.
    const int32_t ratioOffset = static_cast<int32_t>(reinterpret_cast<uint8_t*>(&object.ratio) - reinterpret_cast<uint8_t*>(&object));
    EXPECT_EQ(tree.Root().ByteOffset(), 0);
    EXPECT_EQ(tree.Root().FindChild("m_Ratio").ByteOffset(), ratioOffset);
    // The top bit tells the second range from the first; the rest is the offset within it, here 4,
    // because count follows a 4-byte float.
    EXPECT_EQ(static_cast<uint32_t>(tree.Root().FindChild("count").ByteOffset()), 0x80000000u | 4u);
    EXPECT_EQ(tree.Root().FindChild("outside").ByteOffset(), -1);
    const int32_t innerOffset = static_cast<int32_t>(reinterpret_cast<uint8_t*>(&object.inner) - reinterpret_cast<uint8_t*>(&object));
    // The 2 is the size of the int16_t that precedes b. Offsets of nested fields count from the
    // start of the whole object.
    EXPECT_EQ(tree.Root().FindChild("m_Inner.b").ByteOffset(), innerOffset + 2);
}

TEST(TypeTreeBuilder, TypelessDataAndStreamingInfoHaveTheirFixedShapes)
{
    TypelessHolder holder;
    const TypeTree tree = BuildTree(holder);
    // The typeless node carries the array mark itself and has size and data as direct children,
    // whereas a vector or string has an Array node in between. The 0x1 given to m_Image reaches
    // both children, but the 0x4000 for the padding after the data does not.
    EXPECT_EQ(Dump(tree), "Sample Base -1 0x8000 #0\n"
                          "  TypelessData m_Image -1 0x4001 #1 []\n"
                          "    int size 4 0x1 #2\n"
                          "    UInt8 data 1 0x1 #3\n"
                          "  StreamingInfo m_StreamData -1 0x8000 #4\n"
                          "    unsigned int offset 4 0x0 #5\n"
                          "    unsigned int size 4 0x0 #6\n"
                          "    string path -1 0x8000 #7\n"
                          "      Array Array -1 0x4001 #8 []\n"
                          "        int size 4 0x1 #9\n"
                          "        char data 1 0x1 #10\n");
}
