/*
 * Checks that an Animation component survives being written and read, and that older stored forms
 * are turned into current settings. The first test sends the fixture's component through the
 * stream into a second one, then reads a small JSON text holding an older culling value. The
 * second test builds version 2 trees and matching bytes by hand for the converting reader.
 * Components created inside a test are also destroyed there.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Tests/Runtime/Animation/LegacyAnimationTestSupport.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
using AnimationTransfer = LegacyAnimationTest;

TEST_F(AnimationTransfer, FieldsRoundTripThroughTheStreamAndJson)
{
    AnimationClip* clip = PositionClip("Walk", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeLoop);
    m_Animation->SetClip(clip);
    m_Animation->AddClip(clip);
    // A null entry must survive as an entry: the list comes back with two elements, the second
    // with instance id 0, and is not shortened to one.
    m_Animation->AddClip(nullptr);
    m_Animation->SetWrapMode(kWrapModePingPong);
    m_Animation->SetPlayAutomatically(false);
    m_Animation->SetAnimatePhysics(true);
    m_Animation->SetCullingType(Animation::kCullBasedOnRenderers);

    const std::vector<uint8_t> bytes =
        WriteWithOptions(0, [&](StreamWriter& writer) { m_Animation->VirtualTransfer(writer); });
    Animation* read = NewObject<Animation>();
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { read->VirtualTransfer(reader); });
    // References are compared by instance id, since that is what a stored reference brings back;
    // the clip itself is not written with the component.
    EXPECT_EQ(read->GetClip().GetInstanceID(), clip->GetInstanceID());
    ASSERT_EQ(read->GetClips().size(), 2u);
    EXPECT_EQ(read->GetClips()[0].GetInstanceID(), clip->GetInstanceID());
    EXPECT_EQ(read->GetClips()[1].GetInstanceID(), 0);
    EXPECT_EQ(read->GetWrapMode(), kWrapModePingPong);
    EXPECT_FALSE(read->GetPlayAutomatically());
    EXPECT_TRUE(read->GetAnimatePhysics());
    EXPECT_EQ(read->GetCullingType(), Animation::kCullBasedOnRenderers);
    DestroyAndFreeObject(read);

    // Older culling types (2 and 3) read as culling by renderers.
    Animation* fromJson = NewObject<Animation>();
    JsonTransferReader reader("{\"m_CullingType\": 3, \"m_WrapMode\": 2, \"m_Animations\": []}");
    fromJson->Transfer(reader);
    EXPECT_EQ(fromJson->GetCullingType(), Animation::kCullBasedOnRenderers);
    EXPECT_EQ(fromJson->GetWrapMode(), kWrapModeLoop);
    DestroyAndFreeObject(fromJson);
}

TEST_F(AnimationTransfer, VersionTwoReadsTheVisibilityFlagAndFormerNames)
{
    // m_PlayFixedFrameRate is the former name of the animate-physics setting. m_AnimateIfVisible
    // has no setting of its own and is turned into a culling type. The optional third node tells
    // whether the data already has a culling type.
    auto storedTree = [](bool withCullingType) {
        std::vector<StoredNode> nodes = {
            {0, "Animation", "Base", -1, 0x8000, false, 2},
            {1, "bool", "m_PlayFixedFrameRate", 1},
            {1, "bool", "m_AnimateIfVisible", 1, 0x4000},
        };
        if (withCullingType)
            nodes.push_back({1, "int", "m_CullingType", 4});
        return MakeStoredTreeFrom(nodes);
    };
    struct Case
    {
        bool onlyIfVisible;
        bool cullingTypeStored;
        int32_t storedCullingType;
        int expected;
    };
    // Without a stored culling type, the visibility flag decides: true gives 1, false gives 0. A
    // stored type wins over the flag, so true with a stored 0 gives 0. In the last case the stored
    // 2 is itself an older value and becomes 1.
    for (const Case& c : {Case{true, false, 0, 1}, Case{false, false, 0, 0}, Case{true, true, 0, 0}, Case{false, true, 2, 1}})
    {
        StoredBytes bytes;
        // The two bools take bytes 0 and 1, and the padding puts the optional int at offset 4.
        // This must match the 0x4000 flag on the second bool in the tree.
        bytes.Add(uint8_t(1)).Add(uint8_t(c.onlyIfVisible ? 1 : 0)).AlignTo4();
        if (c.cullingTypeStored)
            bytes.Add(c.storedCullingType);
        Animation* read = NewObject<Animation>();
        ASSERT_TRUE(ReadConverted(storedTree(c.cullingTypeStored), bytes.Bytes(), *read, "Animation"));
        EXPECT_TRUE(read->GetAnimatePhysics()) << "read under its former name";
        EXPECT_EQ(read->GetCullingType(), c.expected) << c.onlyIfVisible << " " << c.storedCullingType;
        DestroyAndFreeObject(read);
    }
}
} // namespace
