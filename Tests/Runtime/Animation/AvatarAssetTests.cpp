/*
 * Checks the avatar asset: its stored form through four readers, the memory it reserves, the tests
 * it puts its constant through and the messages it sends to its users. Most tests build a constant
 * in the avatar's own allocator, then either write and read it back or damage it and watch the
 * result. SetUp fills the global message table with a recorder that appends to g_Told, and
 * TearDown clears it. The fixture owns both the avatars and the nodes that link users to them. The
 * name list test at the end needs no fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AvatarTestConstants.h"
#include "Tests/Runtime/Objects/ObjectFormSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

using namespace gaitmor;
using namespace avatar_test;

namespace
{
// The avatars that heard "OnDidModifyAvatar", in order.
std::vector<Object*> g_Told;

void RecordTold(Tavix::Component* receiver, int, MessageData*)
{
    g_Told.push_back(reinterpret_cast<Object*>(receiver));
}

class AvatarAsset : public testing::Test
{
protected:
    void SetUp() override
    {
        MessageDispatchTable& table = GetMessageDispatchTable();
        // The recorder is added between building the messages and building the handled bits, and
        // this order has to stay.
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        table.AddMessageCallback(TypeOf<Avatar>(), EngineMessages::OnDidModifyAvatar, &RecordTold, nullptr);
        table.BuildHandledBits();
        g_Told.clear();
    }
    void TearDown() override
    {
        // The nodes point at avatars and sit in their user lists, so they go before the avatars
        // are freed.
        m_Nodes.clear();
        for (auto it = m_Avatars.rbegin(); it != m_Avatars.rend(); ++it)
            DestroyAndFreeObject(*it);
        GetMessageDispatchTable().Clear();
    }

    Avatar* NewAvatar()
    {
        m_Avatars.push_back(NewObject<Avatar>());
        return m_Avatars.back();
    }
    void Destroy(Avatar* avatar)
    {
        // Removed from the owned list before it is freed, so that TearDown does not meet a
        // dangling pointer.
        std::erase(m_Avatars, avatar);
        DestroyAndFreeObject(avatar);
    }
    // user registers as a user of avatar (avatars stand in for the animators).
    void Use(Avatar& avatar, Avatar& user)
    {
        // The user list is given the node by reference. Holding it through unique_ptr keeps its
        // address fixed while m_Nodes grows.
        m_Nodes.push_back(std::make_unique<ObjectUserListNode>(&user));
        avatar.GetObjectUsers().AddUser(*m_Nodes.back());
    }

    Avatar* MakeGenericAvatar()
    {
        Avatar* avatar = NewAvatar();
        avatar->SetName("Crate rig");
        // Three nodes with ids 100 to 102. The size 640 is a stated number, not a measured one;
        // the tests look for it again as the stored avatar size and as the reserved capacity.
        avatar->SetAvatarConstant(MakeGenericConstant(avatar->GetAllocator(), 3), 640);
        avatar->GetTOS()[7] = "Lid";
        avatar->GetTOS()[9] = "Lid/Hinge";
        return avatar;
    }

    static bool ReadConvertedAvatar(const TypeTree& tree, const std::vector<uint8_t>& bytes, Avatar& avatar, TransferOptions flags = 0)
    {
        // The renames have to be in the global table before that table is handed to the converting
        // reader.
        RegisterAvatarConstantFieldRenames();
        return ReadConverted(tree, bytes, avatar, "Avatar", flags, GetGlobalFieldRenameTable());
    }

private:
    std::vector<Avatar*> m_Avatars;
    std::vector<std::unique_ptr<ObjectUserListNode>> m_Nodes;
};
} // namespace

TEST_F(AvatarAsset, EveryReaderReadsWhatTheWriterWrote)
{
    Avatar* source = MakeGenericAvatar();
    const std::vector<uint8_t> bytes = WriteObjectForm(*source);
    const TypeTree tree = ObjectTypeTree(*source);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Type(), "Avatar");
    ASSERT_FALSE(tree.Root().FindChild("m_AvatarSize").IsNull());
    EXPECT_STREQ(tree.Root().FindChild("m_Avatar").Type(), "AvatarConstant");
    EXPECT_STREQ(tree.Root().FindChild("m_TOS").Type(), "map");
    // The swap follows the type tree because the width of each value decides which bytes change
    // places.
    const std::vector<uint8_t> swapped = SwappedByTree(tree, bytes);
    struct Case
    {
        const char* reader;
        std::function<bool(Avatar&)> read;
    };
    // Two byte orders for two kinds of reader. The swapped bytes go together with
    // kTransferSwapEndianess; a case with one and not the other would read garbage numbers.
    const Case cases[] = {
        {"native", [&](Avatar& a) { return ReadObjectForm<StreamReader>(a, bytes); }},
        {"swapping", [&](Avatar& a) { return ReadObjectForm<SwappingStreamReader>(a, swapped, kTransferSwapEndianess); }},
        {"converting", [&](Avatar& a) { return ReadConvertedAvatar(tree, bytes, a); }},
        {"converting swapped", [&](Avatar& a) { return ReadConvertedAvatar(tree, swapped, a, kTransferSwapEndianess); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reader);
        Avatar* read = NewAvatar();
        ASSERT_TRUE(c.read(*read));
        EXPECT_STREQ(read->GetName(), "Crate rig");
        EXPECT_EQ(read->GetAvatarSize(), 640u);
        EXPECT_EQ(read->GetTOS(), source->GetTOS());
        const AvatarConstant* constant = read->GetAvatarConstant();
        ASSERT_NE(constant, nullptr);
        ASSERT_EQ(constant->m_AvatarSkeleton->m_NodeCount, 3u);
        // Node 2 of the chain, traced: id 100 + 2 = 102, parent 2 - 1 = 1, and height 2 in the
        // default pose.
        EXPECT_EQ(constant->m_AvatarSkeleton->m_ID[2], kFirstNodeId + 2);
        EXPECT_EQ(constant->m_AvatarSkeleton->m_Node[2].m_ParentId, 1);
        EXPECT_EQ(constant->m_DefaultPose->m_X[2].t.y, 2.0f);
        // MakeGenericConstant leaves this field alone, so the value is the constructor's, carried
        // through the stored form.
        EXPECT_EQ(constant->m_RootMotionBoneIndex, -1);
        EXPECT_FALSE(read->IsHuman());
        // Covers the fields not compared above. It also shows that an avatar read from swapped
        // bytes is written in native order again.
        EXPECT_EQ(WriteObjectForm(*read), bytes) << "written again, the same bytes";
    }
}

TEST_F(AvatarAsset, TheStoredSizeReservesTheFirstBlockAndNoSizeNone)
{
    Avatar* source = MakeGenericAvatar();
    const std::vector<uint8_t> bytes = WriteObjectForm(*source);
    Avatar* sized = NewAvatar();
    ASSERT_TRUE(ReadObjectForm<StreamReader>(*sized, bytes));
    // At least, not exactly, since the allocator may add further blocks to the reserved one.
    EXPECT_GE(sized->GetAllocator().GetTotalCapacity(), 640u);

    Avatar* unsized = NewAvatar();
    // The same constant is set again with size 0, so the stored size is the one thing that differs
    // from the first half of the test.
    source->SetAvatarConstant(const_cast<AvatarConstant*>(source->GetAvatarConstant()), 0);
    ASSERT_TRUE(ReadObjectForm<StreamReader>(*unsized, WriteObjectForm(*source)));
    ASSERT_NE(unsized->GetAvatarConstant(), nullptr) << "blocks are taken as the blob needs them";
    EXPECT_EQ(unsized->GetAvatarConstant()->m_AvatarSkeleton->m_NodeCount, 3u);

    // A writer with no constant writes the default one, root-motion bone -1.
    Avatar* empty = NewAvatar();
    EXPECT_EQ(empty->GetAvatarConstant(), nullptr);
    EXPECT_FALSE(empty->IsHuman());
    Avatar* readEmpty = NewAvatar();
    ASSERT_TRUE(ReadObjectForm<StreamReader>(*readEmpty, WriteObjectForm(*empty)));
    // A missing constant does not stay missing: it is null in the writer and a default one in the
    // reader.
    ASSERT_NE(readEmpty->GetAvatarConstant(), nullptr);
    EXPECT_EQ(readEmpty->GetAvatarConstant()->m_RootMotionBoneIndex, -1);
    // With w at 1 the default root-motion transform carries the identity rotation, not an all-zero
    // quaternion.
    EXPECT_EQ(readEmpty->GetAvatarConstant()->m_RootMotionBoneX.q.w, 1.0f);
}

TEST_F(AvatarAsset, HumanityAndARefusedConstant)
{
    Avatar* humanoid = NewAvatar();
    humanoid->SetAvatarConstant(MakeHumanoidConstant(humanoid->GetAllocator()), 0);
    EXPECT_TRUE(humanoid->IsHuman());
    EXPECT_FALSE(MakeGenericAvatar()->IsHuman());

    // A node whose parent comes after it: the kernels would read out of order.
    Avatar* broken = NewAvatar();
    broken->SetName("Broken rig");
    AvatarConstant* constant = MakeHumanoidConstant(broken->GetAllocator());
    // The rest of the constant is the valid humanoid one, so this parent is the sole reason for
    // the refusal: 5 is greater than 1, and a parent must have the lower index.
    constant->m_AvatarSkeleton->m_Node[1].m_ParentId = 5;
    broken->SetAvatarConstant(constant, 0);
    // The capture starts after SetAvatarConstant and still counts the error, so the constant is
    // judged when it is first asked for and not when it is set. The outcome is remembered: three
    // queries follow and one error is logged.
    LogCapture log;
    EXPECT_EQ(broken->GetAvatarConstant(), nullptr);
    EXPECT_FALSE(broken->IsHuman());
    EXPECT_EQ(broken->GetAvatarConstant(), nullptr);
    EXPECT_EQ(log.Count(), 1u) << "one error for the avatar";
    EXPECT_EQ(log.CountContaining("Broken rig", kLogTypeError), 1u);
}

TEST_F(AvatarAsset, CheckConsistencyRebuildsAHumanIndexArrayOfTheWrongLength)
{
    Avatar* avatar = NewAvatar();
    AvatarConstant* constant = MakeHumanoidConstant(avatar->GetAllocator());
    // The address is kept to tell an array left in place from one that was built anew with equal
    // contents.
    const int32_t* matching = constant->m_HumanSkeletonIndexArray.Get();
    avatar->SetAvatarConstant(constant, 0);
    avatar->CheckConsistency();
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray.Get(), matching) << "a matching array is left alone";

    // Just the count is changed, so the mismatch with the human skeleton's node count is what
    // triggers the rebuild.
    constant->m_HumanSkeletonIndexCount = 3; // an older, shorter array
    avatar->CheckConsistency();
    ASSERT_EQ(constant->m_HumanSkeletonIndexCount, gaitmor::human::rigtest::kNodeCount);
    EXPECT_NE(constant->m_HumanSkeletonIndexArray.Get(), matching);
    // Human node j sits at avatar node j + 1, so the rebuilt array must read 1, 2, 3 and so on.
    for (uint32_t j = 0; j < constant->m_HumanSkeletonIndexCount; ++j)
        EXPECT_EQ(constant->m_HumanSkeletonIndexArray[j], AvatarNodeOfHumanNode(int(j)));
    EXPECT_TRUE(avatar->IsHuman());

    Avatar* generic = MakeGenericAvatar();
    generic->CheckConsistency();
    EXPECT_EQ(generic->GetAvatarConstant()->m_HumanSkeletonIndexCount, 0u) << "no human skeleton: never touched";
}

TEST_F(AvatarAsset, LoadingAndDestructionTellEveryUserLastFirst)
{
    Avatar* avatar = MakeGenericAvatar();
    Avatar* first = NewAvatar();
    Avatar* second = NewAvatar();
    Use(*avatar, *first);
    Use(*avatar, *second);
    avatar->OnAfterLoad(kAfterLoadFromCopy);
    // Registered as first, second, and told as second, first: the newest user hears it first.
    EXPECT_EQ(g_Told, (std::vector<Object*>{second, first}));
    // Emptied so that the messages of the destruction are counted apart from those of the load.
    g_Told.clear();
    // The two list nodes stay in m_Nodes and outlive the avatar whose list they were in.
    Destroy(avatar);
    EXPECT_EQ(g_Told, (std::vector<Object*>{second, first}));
}

TEST(HumanNameLists, MusclesAndBonesWithTheirHandNames)
{
    // Built by the animator's class start in the test environment.
    const std::vector<core::string>& muscles = GetHumanMuscleNameList();
    const std::vector<core::string>& bones = GetHumanBoneNameList();
    ASSERT_EQ(muscles.size(), 92u);
    ASSERT_EQ(bones.size(), 54u);
    EXPECT_EQ(muscles[0], "Spine Front-Back");
    // The spread entry comes second within a finger, after the first stretch. Index 91 is the last
    // of 92.
    EXPECT_EQ(muscles[52], "Left Thumb 1 Stretched");
    EXPECT_EQ(muscles[53], "Left Thumb Spread");
    EXPECT_EQ(muscles[91], "Right Little 3 Stretched");
    EXPECT_EQ(bones[0], "Hips");
    // Entries 39 to 53 run from the right thumb to the end of the right little finger, 15 bones
    // that close the list of 54.
    EXPECT_EQ(bones[39], "Right Thumb Proximal");
    EXPECT_EQ(bones[53], "Right Little Distal");
}
