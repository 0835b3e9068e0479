/*
 * Runs the script field transfer through its different backends: stream writer, type tree builder,
 * converting reader, byte-swapping reader and PPtr remapper. Most tests fill an object, write it
 * to bytes, build the tree that describes those bytes and read them into a new object. Writing
 * that object again and comparing bytes then checks the whole set of stored fields at once. The
 * tree and the bytes must come from the same class, since the converting reader finds its way
 * through the data by the tree alone. The fixture registers the conversions and gives text assets
 * wrappers first, because the reference and changed-class tests depend on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Vortan/Serialization/ScriptFieldBackends.h"
#include "Runtime/Vortan/Serialization/ScriptFieldConversions.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStoredForms.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStream.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"
#include "Tests/Runtime/Serialization/StoredByteSwapper.h"
#include "Tests/Runtime/Vortan/Serialization/ScriptFieldTestClasses.h"
#include "Tests/Runtime/Vortan/Serialization/ScriptFieldTestValues.h"

using namespace FieldTests;

namespace
{
constexpr TransferMetaFlags kAlignFlag = 0x4000;

// Also serves as the equality check of these tests: two instances count as equal when they write
// the same bytes.
std::vector<uint8_t> WriteFields(System::Object* instance)
{
    return WriteWithOptions(0, [&](StreamWriter& writer) {
        TransferScriptFields(writer, instance, ScriptingObjectGetClass(instance), nullptr);
    });
}

// The stored tree of klass's fields under a "Base" root; from the class alone when instance is null.
TypeTree BuildTree(System::Object* instance, ScriptingClass* klass)
{
    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, nullptr, 0);
    // The root name and type must match the BeginTransfer call in ReadConvertedFields, or that
    // reader finds nothing to read.
    builder.BeginTransfer("Base", "Script", nullptr, 0);
    TransferScriptFields(builder, instance, klass, nullptr);
    builder.EndTransfer();
    return tree;
}

// Reads instance's fields from bytes stored with tree; answers whether the reader stayed in the data.
// ownLayoutReads false: field by field also where the stored layout is the class's own.
bool ReadConvertedFields(const TypeTree& tree, const std::vector<uint8_t>& bytes, System::Object* instance,
                         TransferOptions flags = 0, bool ownLayoutReads = true)
{
    dynamic_array<uint8_t> storage(MemoryLabel::Test);
    storage.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(storage);
    ConvertingBinaryReader reader;
    // The flags have to describe the bytes: swapped data needs kTransferSwapEndianess here,
    // because nothing in this helper detects the byte order.
    reader.Init(tree.Root(), 0, storage.size(), flags, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, storage.size());
    // Set before the first BeginTransfer, so the choice holds for the whole read.
    reader.SetOwnLayoutReads(ownLayoutReads);
    // When the root is not stored there is no open transfer to end, and the instance stays as it
    // was.
    if (reader.BeginTransfer("Base", "Script", nullptr, true) != ConvertingBinaryReader::kNotStored)
    {
        TransferScriptFields(reader, instance, ScriptingObjectGetClass(instance), nullptr);
        reader.EndTransfer();
    }
    const bool inBounds = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return inBounds;
}

class ScriptFieldBackends : public testing::Test
{
protected:
    // Text assets get wrappers, so the sample's reference fields hold real objects, never null.
    void SetUp() override
    {
        // AChangedClassReadsWhatStillMatches relies on these, for example to read an int into a
        // float field.
        RegisterDefaultConversions();
        // Without this mapping the two assets would have no wrapper class, and the asserts below
        // would stop the test.
        GetScriptingManager()->SetClassForNativeType(TypeOf<TextAsset>(), TavixEngine::Object::StaticClass());
        m_Asset = NewObject<TextAsset>();
        m_Other = NewObject<TextAsset>();
        ASSERT_NE(GetScriptingObjectForNative(m_Asset), nullptr);
        ASSERT_NE(GetScriptingObjectForNative(m_Other), nullptr);
    }
    void TearDown() override
    {
        DestroyAndFreeObject(m_Asset);
        DestroyAndFreeObject(m_Other);
        // Undoes the mapping in the shared manager, so that tests outside this fixture start
        // without it.
        GetScriptingManager()->SetClassForNativeType(TypeOf<TextAsset>(), nullptr);
    }

    TextAsset* m_Asset = nullptr;
    // A second object for the remapper test, which redirects references from m_Asset to this one.
    TextAsset* m_Other = nullptr;
};
} // namespace

TEST_F(ScriptFieldBackends, TheTreeDeclaresEachFieldKindsStoredForm)
{
    LogCapture log;
    const TypeTree tree = BuildTree(nullptr, Everything::StaticClass());
    const TypeTreeIterator root = tree.Root();
    struct Expected
    {
        // Steps are separated by dots and start below the root. "Array" and "data" are nodes of
        // their own, so an element's field reads like m_Leaves.Array.data.m_Label.
        const char* path;
        const char* type;
        // The stored size of the node, or -1 where it depends on the data, as for strings and
        // vectors. A struct of fixed-size parts has their sum: m_Bounds is 24, two Vector3f of 12
        // each. A struct that contains a string, such as Leaf, is -1 as well.
        int32_t byteSize;
        uint32_t metaFlags;
        // Tells apart stored forms that share a type name: m_Color and m_Color32 are both
        // ColorRGBA, but version 1 holds four floats in 16 bytes and version 2 one 4-byte number.
        int16_t version;
    };
    const Expected cases[] = {
        {"m_Bool", "UInt8", 1, 0x100 | kAlignFlag, 1},
        {"m_Char", "UInt16", 2, 0x2000000 | kAlignFlag, 1},
        {"m_SInt8", "SInt8", 1, kAlignFlag, 1},
        {"m_SInt32", "int", 4, 0, 1},
        {"m_UInt64", "UInt64", 8, 0, 1},
        {"m_Level", "int", 4, 0, 1},
        {"m_Tiny", "UInt8", 1, kAlignFlag, 1},
        {"m_String", "string", -1, 0, 1},
        {"m_String.Array", "Array", -1, 0x1 | kAlignFlag, 1},
        {"m_Vector2", "Vector2f", 8, 0x200000, 1},
        {"m_Quaternion.w", "float", 4, 0x200000, 1}, // children inherit the node's flags
        {"m_Rect", "Rectf", 16, 0, 2},
        {"m_Rect.height", "float", 4, 0, 1},
        {"m_Matrix.e01", "float", 4, 0, 1},
        {"m_Bounds", "AABB", 24, 0, 1},
        {"m_Bounds.m_Extent", "Vector3f", 12, 0x200000, 1},
        {"m_Color", "ColorRGBA", 16, 0x200000, 1},
        {"m_Color.a", "float", 4, 0x200001, 1},
        {"m_Color32", "ColorRGBA", 4, 0, 2},
        {"m_Color32.rgba", "unsigned int", 4, 0x1, 1},
        {"m_LayerMask.m_Bits", "unsigned int", 4, 0x400001, 1},
        {"m_Object", "PPtr<$Object>", 12, 0, 1},
        {"m_Probe.m_PathID", "SInt64", 8, 0x1, 1},
        {"m_Leaf", "Leaf", -1, 0, 1},
        {"m_Leaf.m_Spot.y", "int", 4, 0, 1},
        {"m_Spot", "Spot", 8, 0, 1},
        {"m_Bytes", "vector", -1, kAlignFlag, 1},
        {"m_Bytes.Array", "Array", -1, kAlignFlag, 1},
        {"m_Bytes.Array.data", "UInt8", 1, 0, 1},
        {"m_Bools", "vector", -1, 0x100 | kAlignFlag, 1},
        {"m_Bools.Array.data", "UInt8", 1, 0x100, 1},
        {"m_Ints", "vector", -1, 0, 1},
        {"m_Strings.Array.data", "string", -1, 0, 1},
        {"m_Matrices.Array.data", "Matrix4x4f", 64, 0, 1},
        {"m_Floats.Array.data", "float", 4, 0, 1},
        {"m_Leaves", "Leaf", -1, 0, 1},
        {"m_Leaves.Array.data", "Leaf", -1, 0, 1},
        {"m_Leaves.Array.data.m_Label", "string", -1, 0, 1},
        {"m_Spots.Array.data", "Spot", 8, 0, 1},
        {"m_Objects.Array.data", "PPtr<$Object>", 12, 0, 1},
        {"m_Wrapped.m_Curve", "AnimationCurve", -1, 0, 2},
        {"m_Wrapped.m_Curve.m_Curve.Array.data", "Keyframe", 16, 0x1, 2},
        {"m_Wrapped.m_Gradient.key7", "ColorRGBA", 4, 0x1, 2},
        {"m_Wrapped.m_Gradient.m_NumAlphaKeys", "UInt8", 1, kAlignFlag, 1},
        {"m_Wrapped.m_Offset.m_Bottom", "int", 4, 0, 1},
        {"m_Wrapped.m_Style.m_OnFocused.m_Background", "PPtr<Texture2D>", 12, 0, 1},
        {"m_Wrapped.m_Style.m_Font.m_FileID", "int", 4, 0x1, 1},
        {"m_Wrapped.m_Style.m_ContentOffset", "Vector2f", 8, 0x200000, 1},
        {"m_Wrapped.m_Offsets", "vector", -1, 0, 1},
        {"m_Wrapped.m_Styles.Array.data", "GUIStyle", -1, 0, 1},
    };
    for (const Expected& expected : cases)
    {
        SCOPED_TRACE(expected.path);
        const TypeTreeIterator node = root.FindChild(expected.path);
        // Ends the test at the first missing node, since the checks below would otherwise read
        // from an invalid iterator. The trace names the path.
        ASSERT_TRUE(node);
        EXPECT_STREQ(node.Type(), expected.type);
        EXPECT_EQ(node.GetNode().m_ByteSize, expected.byteSize);
        // The bit 0x8000 is masked out before comparing, so a node may carry it without a
        // mismatch. Any other unexpected flag fails.
        EXPECT_EQ(node.GetNode().m_MetaFlags & ~0x8000u, expected.metaFlags);
        EXPECT_EQ(node.GetNode().m_Version, expected.version);
    }
    // These two fields of the class must leave no node at all in the tree.
    EXPECT_FALSE(root.FindChild("m_Huge"));
    EXPECT_FALSE(root.FindChild("m_ReadOnly"));
    // The matrix is stored row by row: e01 (row 0, column 1) is its second float.
    EXPECT_STREQ(root.FindChild("m_Matrix").FirstChild().Next().Name(), "e01");
    // The states keep their order.
    const TypeTreeIterator normal = root.FindChild("m_Wrapped.m_Style.m_Normal");
    ASSERT_TRUE(normal);
    const char* const states[] = {"m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive",
                                  "m_OnFocused"};
    // Walks the siblings from m_Normal on, so a state that is moved, missing or has another node
    // in between fails by name. Nodes after m_OnFocused are not looked at.
    TypeTreeIterator state = normal;
    for (const char* name : states)
    {
        ASSERT_TRUE(state);
        EXPECT_STREQ(state.Name(), name);
        state = state.Next();
    }
}

TEST_F(ScriptFieldBackends, TheTreeOfAnInstanceMatchesTheTreeOfTheClass)
{
    LogCapture log;
    Everything* instance = MakeFilled(m_Asset);
    // Cleared after filling, so the builder meets a null nested object and still has to declare
    // the nodes of Leaf.
    instance->m_Leaf = nullptr;
    const TypeTree fromClass = BuildTree(nullptr, Everything::StaticClass());
    const TypeTree fromInstance = BuildTree(instance, Everything::StaticClass());
    // Must hold before the loop, which uses one index for both trees.
    ASSERT_EQ(fromClass.GetNodeCount(), fromInstance.GetNodeCount());
    for (size_t i = 0; i < fromClass.GetNodeCount(); ++i)
    {
        const TypeTreeIterator a(&fromClass, i);
        const TypeTreeIterator b(&fromInstance, i);
        EXPECT_STREQ(a.Name(), b.Name());
        EXPECT_STREQ(a.Type(), b.Type());
        EXPECT_EQ(a.GetNode().m_MetaFlags, b.GetNode().m_MetaFlags);
    }
    // A null nested class is made when its command runs, on an instance.
    EXPECT_NE(instance->m_Leaf, nullptr);
}

TEST_F(ScriptFieldBackends, WrittenFieldsReadBackThroughTheConvertingAndSwappedReaders)
{
    LogCapture log;
    Everything* source = MakeFilled(m_Asset);
    const std::vector<uint8_t> bytes = WriteFields(source);
    const TypeTree tree = BuildTree(nullptr, Everything::StaticClass());
    // Reverses the stored numbers in place as the tree describes them, which gives the same data
    // in the other byte order.
    const std::vector<uint8_t> swapped = StoredByteSwapper(bytes).Swap(tree.Root());
    // Guards the test itself: if swapping changed nothing, the swapped reads below would prove
    // nothing.
    ASSERT_NE(swapped, bytes);

    // As a plain stream of the class's own layout, and field by field; the second object of each
    // follows the lookups the first one made.
    for (bool ownLayoutReads : {true, false})
    {
        // Both rounds make new objects, so a value left over from the first cannot hide a failed
        // read in the second.
        for (int object = 0; object < 2; ++object)
        {
            SCOPED_TRACE(testing::Message() << "own layout " << ownLayoutReads << ", object " << object);
            Everything* converted = VortanNew<Everything>();
            ASSERT_TRUE(ReadConvertedFields(tree, bytes, converted, 0, ownLayoutReads));
            // Writing the result again must give the original bytes. The direct checks that follow
            // cover what equal bytes alone would not show, such as an error that reading and
            // writing have in common.
            EXPECT_EQ(WriteFields(converted), bytes);
            EXPECT_EQ(Utf8(converted->m_String), "grüße");
            EXPECT_EQ(converted->m_Object, source->m_Object);
            EXPECT_EQ(converted->m_Color32.r, 1);
            EXPECT_EQ(converted->m_Color32.a, 4);

            Everything* convertedSwapped = VortanNew<Everything>();
            ASSERT_TRUE(ReadConvertedFields(tree, swapped, convertedSwapped, kTransferSwapEndianess, ownLayoutReads));
            // Compared with the unswapped bytes, because WriteFields writes in native order
            // whatever order was read.
            EXPECT_EQ(WriteFields(convertedSwapped), bytes);
        }
    }

    Everything* streamSwapped = VortanNew<Everything>();
    // This reader gets no tree. It takes the fields in the class's own order, so it suits only
    // data written with the same layout.
    const size_t reached = ReadWithOptions<SwappingStreamReader>(swapped, 0, [&](SwappingStreamReader& reader) {
        TransferScriptFields(reader, streamSwapped, Everything::StaticClass());
    });
    EXPECT_EQ(reached, swapped.size());
    EXPECT_EQ(WriteFields(streamSwapped), bytes);
    // The color is stored as one 4-byte number, so its bytes are reversed as a group. Reading has
    // to reverse them again; otherwise r would receive the value of a.
    EXPECT_EQ(streamSwapped->m_Color32.r, 1);
    EXPECT_EQ(streamSwapped->m_Color32.g, 2);
    EXPECT_EQ(streamSwapped->m_Matrix.m01, source->m_Matrix.m01);
}

TEST_F(ScriptFieldBackends, AChangedClassReadsWhatStillMatches)
{
    Before* before = VortanNew<Before>();
    before->m_Speed = 12;
    before->m_Count = 7;
    before->m_Name = System::String::New("kept");
    before->m_Gone = 99;
    // Before stores 16-bit elements and After holds 32-bit ones, so the array is converted element
    // by element. The -2 checks the sign: widened without it, the value would arrive as 65534.
    before->m_Shorts = System::ArrayOf<int16_t>::New(3);
    before->m_Shorts->Data()[0] = -2;
    before->m_Shorts->Data()[1] = 300;
    before->m_Shorts->Data()[2] = 5;
    const std::vector<uint8_t> bytes = WriteFields(before);
    const TypeTree tree = BuildTree(before, Before::StaticClass());

    After* after = VortanNew<After>();
    System::String* unchanged = System::String::New("unchanged");
    // Set before reading, so the later "kept" proves that the stored name replaced an existing
    // string.
    after->m_Name = unchanged;
    ASSERT_TRUE(ReadConvertedFields(tree, bytes, after));
    EXPECT_EQ(after->m_Count, 7.0f); // int to float
    EXPECT_EQ(after->m_Pace, 12);    // read under its former name
    EXPECT_EQ(Utf8(after->m_Name), "kept");
    EXPECT_EQ(after->m_New, 42); // not stored: keeps its value
    ASSERT_NE(after->m_Shorts, nullptr);
    ASSERT_EQ(after->m_Shorts->Length(), 3);
    EXPECT_EQ(after->m_Shorts->Data()[0], -2);
    EXPECT_EQ(after->m_Shorts->Data()[1], 300);

    // The other way round: fields not in the data keep theirs, strings too.
    Before* back = VortanNew<Before>();
    back->m_Count = 8;
    back->m_Gone = 5;
    back->m_Name = unchanged;
    const TypeTree afterTree = BuildTree(nullptr, After::StaticClass());
    After* stored = VortanNew<After>();
    stored->m_Count = 3.0f;
    // A null string has no stored form of its own. It is written as an empty string, so back ends
    // up with "" and not with the earlier text.
    stored->m_Name = nullptr;
    stored->m_Shorts = System::ArrayOf<int32_t>::New(0);
    // A field that cannot be converted does not fail the read: the reader stays in bounds and goes
    // on with the fields after it.
    ASSERT_TRUE(ReadConvertedFields(afterTree, WriteFields(stored), back));
    EXPECT_EQ(back->m_Count, 8); // no conversion from float to int: kept
    EXPECT_EQ(back->m_Gone, 5);
    EXPECT_EQ(back->m_Speed, 0);
    EXPECT_EQ(Utf8(back->m_Name), ""); // stored as an empty string
}

TEST_F(ScriptFieldBackends, StoredCountsTheDataCannotHoldAreRefusedOnBothReaders)
{
    LogCapture log;
    const TypeTree tree = BuildTree(nullptr, Before::StaticClass());
    // One negative count, the largest int32, and a modest one: 1000 shorts would need 2000 bytes,
    // while the data ends right after the count.
    for (const int32_t count : {-1, 0x7fffffff, 1000})
    {
        SCOPED_TRACE(count);
        // m_Speed, m_Count, m_Name "", m_Gone, then the shorts' count with no elements after it.
        StoredBytes native;
        // The values must follow the declaration order of Before, because the bytes are built by
        // hand and matched to its tree.
        native.Add<int32_t>(1).Add<int32_t>(2).AddText("").Add<int32_t>(3).Add<int32_t>(count);
        Before* converted = VortanNew<Before>();
        EXPECT_FALSE(ReadConvertedFields(tree, native.Bytes(), converted));
        ASSERT_NE(converted->m_Shorts, nullptr);
        // A refused count leaves an empty array, not null and not one sized by the count.
        EXPECT_EQ(converted->m_Shorts->Length(), 0);

        StoredBytes reversed(true);
        reversed.Add<int32_t>(1).Add<int32_t>(2).AddText("").Add<int32_t>(3).Add<int32_t>(count);
        Before* swapped = VortanNew<Before>();
        // The reader is set up by hand here, since the out-of-bounds state has to be asked between
        // the read and End.
        BlockSplitBytes blocks(reversed.Bytes(), 256);
        SwappingStreamReader reader(0, MemoryLabel::Test);
        reader.GetCachedReader().InitRead(blocks.Source(), 0, reversed.Bytes().size());
        TransferScriptFields(reader, swapped, Before::StaticClass());
        EXPECT_TRUE(reader.GetCachedReader().IsOutOfBounds());
        reader.GetCachedReader().End();
        // Fields stored before the bad count, and so already read, keep their values.
        EXPECT_EQ(swapped->m_Speed, 1);
        EXPECT_EQ(swapped->m_Gone, 3);
        ASSERT_NE(swapped->m_Shorts, nullptr);
        EXPECT_EQ(swapped->m_Shorts->Length(), 0);
    }
}

TEST_F(ScriptFieldBackends, AReferenceOfAnotherClassReadsAsNull)
{
    LogCapture log;
    // An asset stored in the field of the Probe class, and in the one of Object.
    Everything* source = MakeFilled(m_Asset);
    // Starts from a null probe, so the first read yields a plain copy before the wrong reference
    // is put in.
    source->m_Probe = nullptr;
    std::vector<uint8_t> bytes = WriteFields(source);
    const TypeTree tree = BuildTree(nullptr, Everything::StaticClass());
    // Rewrite the stored m_Probe as the asset's reference, positioned by the converting reader's tree.
    Everything* withProbe = VortanNew<Everything>();
    ASSERT_TRUE(ReadConvertedFields(tree, bytes, withProbe));
    // The cast only plants the pointer; nothing may use it as a Probe. Writing stores the
    // reference as it is, and the check under test happens when it is read back.
    withProbe->m_Probe = reinterpret_cast<Probe*>(withProbe->m_Object); // the asset where a Probe belongs
    bytes = WriteFields(withProbe);

    for (const bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        Everything* target = VortanNew<Everything>();
        if (swap)
        {
            const std::vector<uint8_t> swapped = StoredByteSwapper(bytes).Swap(tree.Root());
            ReadWithOptions<SwappingStreamReader>(swapped, 0, [&](SwappingStreamReader& reader) {
                TransferScriptFields(reader, target, Everything::StaticClass());
            });
        }
        else
        {
            ASSERT_TRUE(ReadConvertedFields(tree, bytes, target));
        }
        EXPECT_EQ(target->m_Probe, nullptr);
        // The same asset is valid in a field of class Object, so only the field's class decides,
        // not the reference itself.
        EXPECT_EQ(target->m_Object, source->m_Object);
    }
}

TEST_F(ScriptFieldBackends, ReferenceTypeNamesGrowWithTheClassName)
{
    const TypeTree tree = BuildTree(nullptr, LongReferenceHolder::StaticClass());
    const TypeTreeIterator probe = tree.Root().FindChild("m_Probe");
    ASSERT_TRUE(probe);
    const std::string expected = std::string("PPtr<$") + ScriptingClassGetName(LongProbe::StaticClass()) + ">";
    // Makes sure the sample name really is long: with at most 128 characters the comparison below
    // would not show that the type name can grow past that length.
    EXPECT_GT(expected.size(), 128u);
    EXPECT_EQ(std::string(probe.Type()), expected);
}

namespace
{
// Maps one instance ID to another, recording the IDs it was asked for.
class SwapIDs : public GenerateIDFunctor
{
public:
    // With equal arguments, as in SwapIDs(0, 0), no ID changes and the functor only records.
    SwapIDs(int32_t from, int32_t to) : m_From(from), m_To(to) {}
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        ++calls;
        // Keeps the order of the visits and any repeats, so a test can compare the exact sequence.
        seen.push_back(instanceID);
        return instanceID == m_From ? m_To : instanceID;
    }
    int calls = 0;
    std::vector<int32_t> seen;

private:
    int32_t m_From;
    int32_t m_To;
};
} // namespace

TEST_F(ScriptFieldBackends, TheRemapperVisitsEveryReferenceAndWritesBackOnlyWhenAsked)
{
    LogCapture log;
    Everything* instance = MakeFilled(m_Asset);
    // Puts a fresh Leaf into the second slot, so the remapper walks an array element that is a
    // real object.
    instance->m_Leaves->Data()[1] = VortanNew<Leaf>();
    ScriptingObject* other = GetScriptingObjectForNative(m_Other);

    for (const int32_t writeBack : {0, 1})
    {
        SCOPED_TRACE(writeBack);
        // Set again on each pass, so both start with references to m_Asset whatever the pass
        // before did to them.
        instance->m_Object = static_cast<TavixEngine::Object*>(GetScriptingObjectForNative(m_Asset));
        instance->m_Objects->Data()[0] = instance->m_Object;
        // Maps m_Asset to m_Other and leaves other IDs alone, so any field that now holds m_Other
        // was written by the remapper.
        SwapIDs functor(m_Asset->GetInstanceID(), m_Other->GetInstanceID());
        PPtrRemapper remapper(0, writeBack);
        remapper.SetGenerateIDFunctor(&functor);
        TransferScriptFields(remapper, instance, Everything::StaticClass(), nullptr);
        // m_Object, m_Probe, the two of m_Objects, and the style of m_Wrapped (eight states and the font) when set.
        EXPECT_GE(functor.calls, 4);
        if (writeBack != 0)
        {
            EXPECT_EQ(reinterpret_cast<ScriptingObject*>(instance->m_Object), other);
            EXPECT_EQ(reinterpret_cast<ScriptingObject*>(instance->m_Objects->Data()[0]), other);
        }
        else
        {
            // Without write-back the functor is still asked and still answers with the other ID,
            // but the field must keep its reference.
            EXPECT_EQ(reinterpret_cast<ScriptingObject*>(instance->m_Object), GetScriptingObjectForNative(m_Asset));
        }
    }
}

TEST_F(ScriptFieldBackends, TheRemapperListHoldsOnlyWhatCanReferToObjects)
{
    // A style reports its eight state backgrounds, then its font.
    Wrapped* wrapped = VortanNew<Wrapped>();
    GUIStyle style;
    GUIStyleState* const states[] = {&style.m_Normal,   &style.m_Hover,    &style.m_Active,   &style.m_Focused,
                                     &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    // Each slot gets its own number, 100 to 107, so the recorded list shows the order as well as
    // the count. The IDs need not belong to real objects, because nothing is written back.
    for (int i = 0; i < 8; ++i)
        states[i]->m_Background = 100 + i;
    style.m_Font = 200;
    ScriptingObject* slot = nullptr;
    // Builds the managed style from the native one and returns it through slot, which was null
    // before.
    NativeToManaged(TavixEngine::GUIStyle::StaticClass(), style, slot);
    wrapped->m_Style = reinterpret_cast<TavixEngine::GUIStyle*>(slot);
    SwapIDs functor(0, 0);
    PPtrRemapper remapper(0, 0);
    remapper.SetGenerateIDFunctor(&functor);
    TransferScriptFields(remapper, wrapped, Wrapped::StaticClass(), nullptr);
    // Exact equality also rules out extra visits: no other field of Wrapped may report a reference
    // here.
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{100, 101, 102, 103, 104, 105, 106, 107, 200}));

    // Numbers and strings alone: nothing to visit, and the after-read callback runs only with write-back.
    for (const int32_t writeBack : {0, 1})
    {
        // A new object per pass, so the callback counters start afresh.
        Receiver* receiver = VortanNew<Receiver>();
        SwapIDs none(0, 0);
        PPtrRemapper visit(0, writeBack);
        visit.SetGenerateIDFunctor(&none);
        TransferScriptFields(visit, receiver, Receiver::StaticClass(), nullptr);
        EXPECT_EQ(none.calls, 0);
        // The callback before the transfer runs in both modes, even though there is no reference
        // to visit.
        EXPECT_EQ(receiver->m_BeforeCalls, 1);
        // writeBack doubles as the expected count: 0 calls without it, 1 call with it.
        EXPECT_EQ(receiver->m_AfterCalls, writeBack);
    }
}
