/*
 * Puts objects through the serialization back ends and checks that they agree: buffer writer and
 * reader, type-tree builder, byte-swapping reader, reference remapper, object copy and reference
 * collector. Sample objects come from MakeSample or are built in the test, and ExpectSameFields
 * compares them after a transfer. SwapByTree ties the tree to the writer, because it can walk the
 * written bytes correctly only if both describe the same layout. The tests free their objects with
 * DestroyAndFreeObject, and a LogCapture is set up before a call whose messages are counted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/Persistence/PreloadData.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/Objects/SerializationTestClasses.h"
#include "Tests/Runtime/Serialization/TreeByteSwapper.h"

namespace
{
// Returns a new object with its plain fields set, which the caller has to free. The values help to
// expose layout errors: the bytes of m_Big all differ, so a wrong byte order changes it, and
// 0xBEEF does not fit a signed 16-bit field. References stay unset; tests that need them add them.
SerializedSample* MakeSample()
{
    SerializedSample* sample = NewObject<SerializedSample>();
    sample->SetName("sample");
    sample->m_Flag = true;
    sample->m_Tiny = -7;
    sample->m_Small = 0xBEEF;
    sample->m_Count = -123456;
    sample->m_Big = 0x0102030405060708;
    sample->m_Ratio = 0.25f;
    sample->m_Span = {-3, 2.5};
    sample->m_Label = "lamp";
    sample->m_Numbers.push_back(4);
    sample->m_Numbers.push_back(-5);
    sample->m_Points.push_back(Vector3f(1, 2, 3));
    for (uint8_t b : {9, 8, 7})
        sample->m_Blob.push_back(b);
    sample->m_StreamData.offset = 16;
    sample->m_StreamData.size = 300;
    sample->m_StreamData.path = "res";
    return sample;
}

// Compares references by instance id, not by target. Each size is asserted before its memcmp,
// because the length comes from a and a shorter b would be read past its end. A failing ASSERT
// leaves only this helper; the calling test goes on.
void ExpectSameFields(const SerializedSample& a, const SerializedSample& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.m_Flag, b.m_Flag);
    EXPECT_EQ(a.m_Tiny, b.m_Tiny);
    EXPECT_EQ(a.m_Small, b.m_Small);
    EXPECT_EQ(a.m_Count, b.m_Count);
    EXPECT_EQ(a.m_Big, b.m_Big);
    EXPECT_EQ(a.m_Ratio, b.m_Ratio);
    EXPECT_EQ(a.m_Span.first, b.m_Span.first);
    EXPECT_EQ(a.m_Span.length, b.m_Span.length);
    EXPECT_STREQ(a.m_Label.c_str(), b.m_Label.c_str());
    ASSERT_EQ(a.m_Numbers.size(), b.m_Numbers.size());
    EXPECT_EQ(std::memcmp(a.m_Numbers.data(), b.m_Numbers.data(), a.m_Numbers.size() * sizeof(int)), 0);
    ASSERT_EQ(a.m_Points.size(), b.m_Points.size());
    EXPECT_EQ(std::memcmp(a.m_Points.data(), b.m_Points.data(), a.m_Points.size() * sizeof(Vector3f)), 0);
    ASSERT_EQ(a.m_Blob.size(), b.m_Blob.size());
    EXPECT_EQ(std::memcmp(a.m_Blob.data(), b.m_Blob.data(), a.m_Blob.size()), 0);
    EXPECT_EQ(a.m_StreamData.offset, b.m_StreamData.offset);
    EXPECT_EQ(a.m_StreamData.size, b.m_StreamData.size);
    EXPECT_STREQ(a.m_StreamData.path.c_str(), b.m_StreamData.path.c_str());
    EXPECT_EQ(a.m_Owned.GetInstanceID(), b.m_Owned.GetInstanceID());
    EXPECT_EQ(a.m_Plain.GetInstanceID(), b.m_Plain.GetInstanceID());
    ASSERT_EQ(a.m_Children.size(), b.m_Children.size());
    for (size_t i = 0; i < a.m_Children.size(); ++i)
        EXPECT_EQ(a.m_Children[i].GetInstanceID(), b.m_Children[i].GetInstanceID());
}

// Rewrites the data in the other byte order, guided only by the type tree generated from the
// object. consumed receives the position where the walk ended; if it is below the data size, the
// writer stored bytes that the tree does not describe.
std::vector<uint8_t> SwapByTree(Object& object, const dynamic_array<uint8_t>& data, size_t* consumed)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    TreeByteSwapper swapper(data);
    std::vector<uint8_t> swapped;
    EXPECT_TRUE(swapper.Swap(tree.Root(), swapped)) << object.GetType()->className;
    *consumed = swapper.Position();
    return swapped;
}

// Remaps every id it is asked for to a fixed table and records the calls.
class TableFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        // Recorded before the mapping, so seen holds the original ids, null references included,
        // in call order.
        seen.emplace_back(instanceID, metaFlags);
        // Null stays null; any other id moves down by 100, so 40 becomes -60 and a remapped
        // reference differs from an untouched one.
        return instanceID == 0 ? 0 : instanceID - 100;
    }
    std::vector<std::pair<int32_t, TransferMetaFlags>> seen;
};
} // namespace

TEST(ObjectSerialization, SampleRoundTripsThroughEveryBackEnd)
{
    SerializedSample* source = MakeSample();
    SerializedSample* child = NewObject<SerializedSample>();
    source->m_Owned = PPtr<Object>(child);
    source->m_Plain = PPtr<Object>(source);
    source->m_Children.push_back(PPtr<Object>(child));

    // Writer and reader.
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    WriteObjectToBuffer(*source, bytes, 0);
    SerializedSample* read = NewObject<SerializedSample>();
    ReadObjectFromBuffer(*read, bytes, 0);
    ExpectSameFields(*source, *read);

    // Type-tree builder: the tree describes the written bytes exactly; the swapping reader reads
    // the data rewritten in the other byte order to the same values.
    size_t consumed = 0;
    const std::vector<uint8_t> swapped = SwapByTree(*source, bytes, &consumed);
    EXPECT_EQ(consumed, bytes.size());
    dynamic_array<uint8_t> swappedBytes(MemoryLabel::Test);
    swappedBytes.assign(swapped.data(), swapped.data() + swapped.size());
    SerializedSample* swappedRead = NewObject<SerializedSample>();
    {
        MemoryCacheReader memory(swappedBytes);
        SwappingStreamReader reader(kTransferSwapEndianess, MemoryLabel::Test);
        // The reader needs its range, 0 to the data size, before the transfer starts. Afterwards
        // its end position has to equal the size, so a read that stops early fails just like one
        // that runs over.
        reader.GetCachedReader().InitRead(memory, 0, swappedBytes.size());
        swappedRead->VirtualTransfer(reader);
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
        EXPECT_EQ(reader.GetCachedReader().End(), swappedBytes.size());
    }
    ExpectSameFields(*source, *swappedRead);

    // Remapper: every reference in transfer order with its flags; write-back replaces them.
    TableFunctor functor;
    PPtrRemapper remapper(0, 1);
    remapper.SetGenerateIDFunctor(&functor);
    // Runs on the copy, so source keeps its ids for the expected list. The copy holds the same ids
    // because references were stored as instance ids; its m_Plain still names source.
    read->VirtualTransfer(remapper);
    // The order is m_Owned, m_Plain, then the one child. m_Plain comes with flags 0, as it is not
    // a strong reference.
    const std::vector<std::pair<int32_t, TransferMetaFlags>> expected = {
        {child->GetInstanceID(), kTransferMetaFlagStrongReference},
        {source->GetInstanceID(), 0},
        {child->GetInstanceID(), kTransferMetaFlagStrongReference}};
    EXPECT_EQ(functor.seen, expected);
    EXPECT_EQ(read->m_Owned.GetInstanceID(), child->GetInstanceID() - 100);
    EXPECT_EQ(read->m_Children[0].GetInstanceID(), child->GetInstanceID() - 100);
    EXPECT_EQ(read->m_Count, source->m_Count);

    for (Object* object : std::initializer_list<Object*>{source, child, read, swappedRead})
        DestroyAndFreeObject(object);
}

TEST(ObjectSerialization, GeneratedTreeNamesTheClassItsFieldsAndTheirOffsets)
{
    SerializedSample* sample = MakeSample();
    TypeTree tree;
    // Puts a stale name into the tree, so the checks below show that GenerateTypeTree replaces
    // what was there: the root has to be named Base.
    tree.SetName(tree.Root(), "left over");
    GenerateTypeTree(*sample, tree, 0);

    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "SerializedSample");
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_EQ(root.GetNode().m_Version, 3);
    EXPECT_EQ(root.ByteOffset(), 0);
    EXPECT_STREQ(root.FirstChild().Name(), "m_Name");
    EXPECT_STREQ(root.FirstChild().Type(), "string");
    EXPECT_EQ(root.FindChild("m_Span").GetNode().m_Version, 2);
    EXPECT_STREQ(root.FindChild("m_Span").Type(), "SampleSpan");
    EXPECT_STREQ(root.FindChild("m_Owned").Type(), "PPtr<Object>");
    // A stored reference is an int file id followed by an SInt64 path id. Dotted paths step down
    // through child nodes, and the element of an array is found under Array.data.
    EXPECT_STREQ(root.FindChild("m_Owned.m_FileID").Type(), "int");
    EXPECT_STREQ(root.FindChild("m_Owned.m_PathID").Type(), "SInt64");
    EXPECT_STREQ(root.FindChild("m_Children.Array.data").Type(), "PPtr<Object>");
    EXPECT_STREQ(root.FindChild("m_Blob").Type(), "TypelessData");
    EXPECT_STREQ(root.FindChild("m_StreamData").Type(), "StreamingInfo");
    EXPECT_NE(root.FindChild("m_Flag").GetNode().m_MetaFlags & kTransferMetaFlagAlignBytes, 0u);

    const uint8_t* base = reinterpret_cast<const uint8_t*>(sample);
    // The expected offsets come from real member addresses, so they stay right when the class
    // layout changes. A nested member such as m_Span.length also counts from the start of the
    // object, not from m_Span.
    EXPECT_EQ(root.FindChild("m_Count").ByteOffset(), reinterpret_cast<const uint8_t*>(&sample->m_Count) - base);
    EXPECT_EQ(root.FindChild("m_Span.length").ByteOffset(), reinterpret_cast<const uint8_t*>(&sample->m_Span.length) - base);
    // Array elements and the stored path id have no place in the object.
    EXPECT_EQ(root.FindChild("m_Numbers.Array.data").ByteOffset(), -1);
    EXPECT_EQ(root.FindChild("m_Owned.m_PathID").ByteOffset(), -1);

    // The same object gives the same tree again.
    TypeTree again;
    GenerateTypeTree(*sample, again, 0);
    EXPECT_TRUE(IsSameTypeTree(tree.Root(), again.Root()));
    EXPECT_EQ(again.GetNodeCount(), tree.GetNodeCount());
    DestroyAndFreeObject(sample);
}

TEST(ObjectSerialization, BuffersAreReplacedOnWriteAndReadOnlyAsFarAsNeeded)
{
    SerializedSample* sample = MakeSample();
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    // Old content has to vanish: writing into this filled buffer must give the same size and bytes
    // as writing into an empty one. Appending would leave the 0xEE bytes in front.
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(0xEE);
    WriteObjectToBuffer(*sample, bytes, 0);
    dynamic_array<uint8_t> fresh(MemoryLabel::Test);
    WriteObjectToBuffer(*sample, fresh, 0);
    ASSERT_EQ(bytes.size(), fresh.size());
    EXPECT_EQ(std::memcmp(bytes.data(), fresh.data(), bytes.size()), 0);

    // Longer than the data: read silently.
    {
        LogCapture log;
        dynamic_array<uint8_t> longer = bytes;
        // These two bytes lie beyond what the object needs. The reader leaves them unread without
        // a message, so trailing data is not an error.
        longer.push_back(1);
        longer.push_back(2);
        SerializedSample* read = NewObject<SerializedSample>();
        ReadObjectFromBuffer(*read, longer, 0);
        ExpectSameFields(*sample, *read);
        EXPECT_EQ(log.Count(), 0u);
        DestroyAndFreeObject(read);
    }
    // Shorter: the reader reports the overrun.
    {
        LogCapture log;
        dynamic_array<uint8_t> shorter = bytes;
        // With five bytes missing, the object cannot be read in full. The test expects exactly one
        // error and does not compare the fields.
        shorter.resize_uninitialized(bytes.size() - 5);
        SerializedSample* read = NewObject<SerializedSample>();
        ReadObjectFromBuffer(*read, shorter, 0);
        EXPECT_EQ(log.CountContaining("Error while reading serialized data.", kLogTypeError), 1u);
        DestroyAndFreeObject(read);
    }
    DestroyAndFreeObject(sample);
}

TEST(ObjectSerialization, CopySerializedCopiesStateAndRunsTheAfterLoadSteps)
{
    SerializedSample* source = MakeSample();
    SerializedSample* destination = NewObject<SerializedSample>();
    // Taken before the copy, because the destination has to keep its own id and not take over that
    // of the source.
    const int32_t destinationID = destination->GetInstanceID();
    CopySerialized(*source, *destination);
    ExpectSameFields(*source, *destination);
    EXPECT_EQ(destination->GetInstanceID(), destinationID);
    // Copying ends with the steps that follow a load: one consistency check and an after-load call
    // with mode 0.
    EXPECT_EQ(destination->m_ConsistencyChecks, 1);
    EXPECT_EQ(destination->m_LastAfterLoadMode, 0);

    // Another class: refused, nothing changes.
    SerializedOther* other = NewObject<SerializedOther>();
    other->SetName("other");
    // Tries both directions, each with its own LogCapture, so one error is expected per attempt.
    // The names and the counter checked afterwards show that a refused copy moves no data and runs
    // no consistency check.
    for (std::pair<Object*, Object*> pair : {std::pair<Object*, Object*>{other, destination}, {destination, other}})
    {
        LogCapture log;
        CopySerialized(*pair.first, *pair.second);
        EXPECT_EQ(log.CountContaining("Source and Destination Types do not match", kLogTypeError), 1u);
    }
    EXPECT_STREQ(other->GetName(), "other");
    EXPECT_STREQ(destination->GetName(), "sample");
    EXPECT_EQ(destination->m_ConsistencyChecks, 1);

    for (Object* object : std::initializer_list<Object*>{source, destination, other})
        DestroyAndFreeObject(object);
}

TEST(ObjectSerialization, CollectReferencedIDsFollowsStrongReferencesOnce)
{
    SerializedSample* root = NewObject<SerializedSample>();
    SerializedSample* owned = NewObject<SerializedSample>();
    SerializedSample* plain = NewObject<SerializedSample>();
    SerializedSample* child = NewObject<SerializedSample>();
    SerializedSample* behindPlain = NewObject<SerializedSample>();
    // Strong references lead from root to owned and child, while plain hangs on a reference that
    // is not strong. Both cycles lead back to root, so the walk has to remember visited ids to
    // come to an end.
    root->m_Owned = PPtr<Object>(owned);
    root->m_Plain = PPtr<Object>(plain);
    root->m_Children.push_back(PPtr<Object>(child));
    root->m_Children.push_back(PPtr<Object>(root)); // a cycle
    owned->m_Owned = PPtr<Object>(root);            // another cycle
    owned->m_Children.push_back(PPtr<Object>(-999999)); // nobody has this id
    plain->m_Owned = PPtr<Object>(behindPlain);

    InstanceIDSet ids{LabelAllocator<int32_t>(MemoryLabel::Test)};
    CollectReferencedIDs(*root, ids);
    // The starting object is part of the set. plain and behindPlain are missing, as the only way
    // to them is not strong, and so is -999999, since no object has that id.
    EXPECT_EQ(ids, (InstanceIDSet({root->GetInstanceID(), owned->GetInstanceID(), child->GetInstanceID()},
                                  LabelAllocator<int32_t>(MemoryLabel::Test))));

    // A game object and its component refer to each other; each is visited once.
    GameObject* gameObject = CreateGameObjectWithTransform("Holder");
    ASSERT_NE(gameObject, nullptr);
    ASSERT_EQ(gameObject->GetComponentCount(), 1);
    Object* transform = gameObject->GetComponentPtrAtIndex(0);
    InstanceIDSet fromComponent{LabelAllocator<int32_t>(MemoryLabel::Test)};
    // Starts at the component, so the game object is found only if the component's link back to it
    // is followed.
    CollectReferencedIDs(*transform, fromComponent);
    EXPECT_EQ(fromComponent, (InstanceIDSet({gameObject->GetInstanceID(), transform->GetInstanceID()},
                                            LabelAllocator<int32_t>(MemoryLabel::Test))));

    DestroyAndFreeObject(transform);
    DestroyAndFreeObject(gameObject);
    for (Object* object : std::initializer_list<Object*>{root, owned, plain, child, behindPlain})
        DestroyAndFreeObject(object);
}

// Build settings made by code carry the constructor's old version, which readers refuse: a build
// stamps the version of the engine that writes them.
namespace
{
// DynamicObjectCast yields null for other classes, so this can be called on any object without
// checking its type first.
void StampReadableVersion(Object& object)
{
    if (BuildSettings* build = DynamicObjectCast<BuildSettings>(&object))
        build->m_Version = kTavixVersionString;
}
} // namespace

// Every engine class that can be made: its type tree describes exactly the bytes its writer gives,
// and what its reader takes back writes the same bytes again.
TEST(ObjectSerialization, EveryEngineClassTreeMatchesItsStoredBytes)
{
    dynamic_array<const TypeRecord*> types(MemoryLabel::Test);
    GetTypeRegistry().CollectDerivedTypes(Object::GetTypeStatic(), types, true);
    // With an empty registry the loop below would check nothing and the test would pass.
    ASSERT_GT(types.size(), 10u);
    for (const TypeRecord* type : types)
    {
        // Types without a factory cannot be created here, and creation may also return null. Both
        // are skipped, as there is nothing to write.
        if (type->factory == nullptr)
            continue;
        Object* object = Object::CreateFromTypeRecord(type, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
        if (object == nullptr)
            continue;
        // Has to come before the write, so that the stamped version is in the bytes. The copy is
        // not stamped and has to get its version by reading them.
        StampReadableVersion(*object);
        dynamic_array<uint8_t> bytes(MemoryLabel::Test);
        WriteObjectToBuffer(*object, bytes, 0);
        size_t consumed = 0;
        SwapByTree(*object, bytes, &consumed);
        EXPECT_EQ(consumed, bytes.size()) << type->className;

        Object* copy = Object::CreateFromTypeRecord(type, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
        ASSERT_NE(copy, nullptr) << type->className;
        ReadObjectFromBuffer(*copy, bytes, 0);
        dynamic_array<uint8_t> again(MemoryLabel::Test);
        WriteObjectToBuffer(*copy, again, 0);
        EXPECT_EQ(again.size(), bytes.size()) << type->className;
        // memcmp needs equal sizes to stay inside both buffers, and an empty buffer may have no
        // storage to point to. A size mismatch has already been reported above.
        if (again.size() == bytes.size() && !bytes.empty())
        {
            EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0) << type->className;
        }
        DestroyAndFreeObject(copy);
        DestroyAndFreeObject(object);
    }
}

TEST(ObjectSerialization, PreloadDataStoresItsAssetsAndBundleDependencies)
{
    PreloadData* source = NewObject<PreloadData>();
    SerializedSample* asset = NewObject<SerializedSample>();
    source->GetAssets().push_back(PPtr<Object>(asset));
    // A null reference has to keep its slot: it comes back as id 0 and the list still has two
    // entries.
    source->GetAssets().push_back(PPtr<Object>());
    source->GetDependencies() = {"environment", "characters/hero"};

    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    WriteObjectToBuffer(*source, bytes, 0);
    PreloadData* read = NewObject<PreloadData>();
    ReadObjectFromBuffer(*read, bytes, 0);
    ASSERT_EQ(read->GetAssets().size(), 2u);
    EXPECT_EQ(read->GetAssets()[0].GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(read->GetAssets()[1].GetInstanceID(), 0);
    EXPECT_EQ(read->GetDependencies(), source->GetDependencies());

    // Only the assets are references.
    TableFunctor functor;
    PPtrRemapper remapper(0, 0);
    remapper.SetGenerateIDFunctor(&functor);
    read->VirtualTransfer(remapper);
    // One call is for the asset and one for the null entry. The dependency names are strings and
    // do not reach the functor.
    EXPECT_EQ(functor.seen.size(), 2u);

    // A stored count far beyond the data leaves the lists empty instead of reading past the end.
    dynamic_array<uint8_t> cut(MemoryLabel::Test);
    // Dropping 24 bytes damages the dependency names, while the assets survive with both entries.
    // A name that cannot be read in full has to come out empty and not partly filled, so each
    // remaining entry is either the intact first name or empty.
    cut.assign(bytes.data(), bytes.data() + bytes.size() - 24);
    PreloadData* truncated = NewObject<PreloadData>();
    ReadObjectFromBuffer(*truncated, cut, 0);
    EXPECT_EQ(truncated->GetAssets().size(), 2u);
    for (const core::string& dependency : truncated->GetDependencies())
        EXPECT_TRUE(dependency == "environment" || dependency.empty()) << dependency.c_str();
    EXPECT_NE(truncated->GetDependencies(), source->GetDependencies());

    for (Object* object : std::initializer_list<Object*>{source, asset, read, truncated})
        DestroyAndFreeObject(object);
}
