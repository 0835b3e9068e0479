/*
 * Checks the stored form of game objects and of the owner link in components. A known object is
 * written or its bytes are laid out by hand, then read into a second object through the plain, the
 * swapping or the converting reader, and the two are compared. Other cases cover the option that
 * leaves out owner links, references to ids nobody has, component counts larger than the data, and
 * when a loaded active flag takes effect.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/ObjectSerialization.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
class GameObjectTransfer : public GameObjectTest
{
protected:
    // "Lamp": a transform and a probe, layer 9, tag 3, own flag set.
    GameObject* MakeSource()
    {
        // The order of these two lines fixes the component list: the transform is entry 0 and the
        // probe entry 1, as ExpectedBytes writes them.
        GameObject* source = MakeGameObjectWithTransform("Lamp");
        m_Probe = Add<WakeProbe>(source);
        source->SetLayer(9);
        source->SetTag(3);
        source->SetActive(true);
        return source;
    }

    // The stored form of MakeSource's object, in this machine's byte order or reversed.
    std::vector<uint8_t> ExpectedBytes(const GameObject& source, bool reversed) const
    {
        // The layout is a 4-byte count, two references of 12 bytes, the layer (4), the name's
        // length (4) and characters (4), the tag (2) and the active flag (1), 43 bytes in all.
        // Characters and the flag are single bytes, so they bypass append and are the same in both
        // byte orders.
        std::vector<uint8_t> bytes;
        auto append = [&](auto value) {
            if (reversed)
                AppendReversedBytes(bytes, value);
            else
                AppendBytes(bytes, value);
        };
        append(uint32_t(2));
        for (int i = 0; i < 2; ++i)
        {
            // A reference is stored as a 4-byte instance id followed by an 8-byte value, which is
            // 0 here.
            append(source.GetComponentPtrAtIndex(i)->GetInstanceID());
            append(int64_t(0));
        }
        append(uint32_t(9));
        append(uint32_t(4));
        for (char c : {'L', 'a', 'm', 'p'})
            bytes.push_back(static_cast<uint8_t>(c));
        append(uint16_t(3));
        bytes.push_back(1);
        return bytes;
    }

    void ExpectReadAsSource(const GameObject& target, const GameObject& source) const
    {
        // A failed ASSERT_EQ leaves this helper, so the loop never indexes a shorter list; the
        // calling test continues.
        ASSERT_EQ(target.GetComponentCount(), 2);
        for (int i = 0; i < 2; ++i)
        {
            // The pointers are the same because ids resolve to the living objects. Reading does
            // not make copies of the components.
            EXPECT_EQ(target.GetComponentPtrAtIndex(i), source.GetComponentPtrAtIndex(i));
            EXPECT_EQ(target.GetComponentTypeIndexAtIndex(i), source.GetComponentTypeIndexAtIndex(i));
        }
        EXPECT_EQ(target.GetLayer(), 9u);
        EXPECT_STREQ(target.GetName(), "Lamp");
        EXPECT_EQ(target.GetTag(), 3);
        EXPECT_TRUE(target.IsActive());
    }

    WakeProbe* m_Probe = nullptr;
};
} // namespace

TEST_F(GameObjectTransfer, FieldsRoundTripThroughStreamWriterAndReader)
{
    GameObject* source = MakeSource();
    Object& sourceObject = *source;
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { sourceObject.VirtualTransfer(writer); });
    EXPECT_EQ(bytes, ExpectedBytes(*source, false));

    // The empty name makes sure that "Lamp" can only come from the data.
    GameObject* target = MakeGameObject("");
    Object& targetObject = *target;
    const size_t end = ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { targetObject.VirtualTransfer(reader); });
    // The reader must use up the data exactly; a field read too wide or left out would shift the
    // end.
    EXPECT_EQ(end, bytes.size());
    ExpectReadAsSource(*target, *source);
}

TEST_F(GameObjectTransfer, SwappingReaderReadsTheOtherByteOrder)
{
    GameObject* source = MakeSource();
    GameObject* target = MakeGameObject("");
    Object& targetObject = *target;
    // The input is laid out by hand in reversed order, so this test does not depend on a writer.
    ReadWithOptions<SwappingStreamReader>(ExpectedBytes(*source, true), 0,
                                          [&](SwappingStreamReader& reader) { targetObject.VirtualTransfer(reader); });
    ExpectReadAsSource(*target, *source);
}

TEST_F(GameObjectTransfer, OwnerLinksAreLeftOutWithOptionBit14)
{
    GameObject* source = MakeSource();
    Object& sourceObject = *source;
    Object& probeObject = *m_Probe;
    constexpr TransferOptions kSkip = kTransferSkipOwnerLinks;

    const std::vector<uint8_t> gameObjectBytes =
        WriteWithOptions(kSkip, [&](StreamWriter& writer) { sourceObject.VirtualTransfer(writer); });
    const std::vector<uint8_t> full = ExpectedBytes(*source, false);
    // The option drops the count and both references, 4 + 2 * 12 = 28 bytes, and the remaining 15
    // start with the layer. For the probe the owner link is all it stores, so nothing is left.
    EXPECT_EQ(gameObjectBytes, std::vector<uint8_t>(full.begin() + 4 + 2 * 12, full.end()));
    EXPECT_TRUE(WriteWithOptions(kSkip, [&](StreamWriter& writer) { probeObject.VirtualTransfer(writer); }).empty());

    GameObject* target = MakeGameObjectWithTransform("Keeps its list");
    Object& targetObject = *target;
    // Reading needs the same option as writing. Without it the layer, 9, would be taken for the
    // component count.
    ReadWithOptions<StreamReader>(gameObjectBytes, kSkip, [&](StreamReader& reader) { targetObject.VirtualTransfer(reader); });
    // The transform is still there: with the list left out of the data, reading does not touch the
    // list the target already has.
    EXPECT_EQ(target->GetComponentCount(), 1);
    EXPECT_STREQ(target->GetName(), "Lamp");
}

TEST_F(GameObjectTransfer, ComponentOwnerRoundTripsAsAReference)
{
    GameObject* owner = MakeSource();
    Object& probeObject = *m_Probe;
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { probeObject.VirtualTransfer(writer); });
    std::vector<uint8_t> expected;
    AppendBytes(expected, owner->GetInstanceID());
    AppendBytes(expected, int64_t(0));
    EXPECT_EQ(bytes, expected);

    WakeProbe* target = MakeDetached<WakeProbe>();
    Object& targetObject = *target;
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { targetObject.VirtualTransfer(reader); });
    EXPECT_EQ(target->GetGameObjectPtr(), owner);
}

TEST_F(GameObjectTransfer, UnresolvedComponentsReadAsNullEntriesForTheRepair)
{
    std::vector<uint8_t> bytes;
    AppendBytes(bytes, uint32_t(1));
    AppendBytes(bytes, int32_t(-999999)); // nobody has this id
    AppendBytes(bytes, int64_t(0));
    AppendBytes(bytes, uint32_t(0));
    AppendBytes(bytes, uint32_t(0)); // empty name
    AppendBytes(bytes, uint16_t(0));
    bytes.push_back(0);

    GameObject* target = MakeGameObject("Target");
    Object& targetObject = *target;
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { targetObject.VirtualTransfer(reader); });
    ASSERT_EQ(target->GetComponentCount(), 1);
    // The entry stays in the list with a null pointer and type index 0. Code that walks a freshly
    // read list must therefore expect null, as TearDown does.
    EXPECT_EQ(target->GetComponentPtrAtIndex(0), nullptr);
    EXPECT_EQ(target->GetComponentTypeIndexAtIndex(0), 0);
}

TEST_F(GameObjectTransfer, ComponentCountsTheDataCannotHoldAreRefused)
{
    // One reference of 12 bytes follows the count. The first value is the largest signed 32-bit
    // number, the second is negative when taken as signed, and 3 is a modest count that would
    // still need 36 bytes.
    for (uint32_t count : {0x7FFFFFFFu, 0x80000000u, 3u})
    {
        SCOPED_TRACE(count);
        std::vector<uint8_t> bytes;
        AppendBytes(bytes, count);
        AppendBytes(bytes, int32_t(0));
        AppendBytes(bytes, int64_t(0)); // one stored reference only

        // The target starts with one component, so a count of 0 shows that the refused read
        // empties the list instead of keeping the old one.
        GameObject* target = MakeGameObjectWithTransform("Target");
        Object& targetObject = *target;
        LogCapture log;
        bool outOfBounds = false;
        ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) {
            targetObject.VirtualTransfer(reader);
            // Asked inside the callback, where the reader is at hand.
            outOfBounds = reader.GetCachedReader().IsOutOfBounds();
        });
        EXPECT_TRUE(outOfBounds);
        EXPECT_EQ(target->GetComponentCount(), 0);
        EXPECT_GE(log.Count(), 1u);
    }
}

TEST_F(GameObjectTransfer, LoadedActiveFlagTakesEffectAfterLoadWithModeThree)
{
    GameObject* source = MakeSource();
    Object& sourceObject = *source;
    const std::vector<uint8_t> bytes =
        WriteWithOptions(kTransferSkipOwnerLinks, [&](StreamWriter& writer) { sourceObject.VirtualTransfer(writer); });

    GameObject* target = MakeGameObject("Target");
    EXPECT_FALSE(target->IsActiveInHierarchy()); // the cache now says inactive
    Object& targetObject = *target;
    ReadWithOptions<StreamReader>(bytes, kTransferSkipOwnerLinks,
                                  [&](StreamReader& reader) { targetObject.VirtualTransfer(reader); });
    ASSERT_TRUE(target->IsActive());

    // Reading changed the object's own flag but not the cached answer. Mode 0 leaves that answer
    // alone, so IsActive and IsActiveInHierarchy disagree until the call with 3, which also puts
    // the object on an active list.
    target->OnAfterLoad(0);
    EXPECT_FALSE(target->IsActiveInHierarchy());
    EXPECT_FALSE(target->GetActiveListNode().IsInList());

    target->OnAfterLoad(3);
    EXPECT_TRUE(target->IsActiveInHierarchy());
    EXPECT_TRUE(target->GetActiveListNode().IsInList());
}

TEST_F(GameObjectTransfer, ConvertingReaderFindsEveryFieldThroughTheTypeTree)
{
    GameObject* source = MakeSource();
    Object& sourceObject = *source;
    TypeTree tree;
    // The tree has to describe the same fields as the bytes, so both are made from the source and
    // with 0.
    GenerateTypeTree(*source, tree, 0);
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { sourceObject.VirtualTransfer(writer); });

    GameObject* target = MakeGameObject("");
    EXPECT_TRUE(ReadConverted(tree, bytes, *target, "GameObject"));
    ExpectReadAsSource(*target, *source);
}
