/*
 * Checks how network view IDs are encoded, printed, assigned to owners and numbered within a
 * scene. The ID tests write a value to a bit stream and read it back, including at the limits of
 * each form and from streams cut short. The allocator tests use server and client instances with
 * no network, since an owner follows from arithmetic on the ID and a table of batches. The scene
 * tests register real views with a manager, so their results depend on which views are registered
 * at that moment.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Networking/ViewIDAllocator.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Networking/Multiplayer/ManagerInSlotTest.h"

// One row per ID: the bits its compact form takes (0: outside the form, nothing written).
TEST(NetworkViewID, CompactFormTakesItsBitsAndReadsBack)
{
    struct Case
    {
        NetworkViewID id;
        size_t bits;
    };
    // Rows sit on both sides of each limit. Short forms spend 2 of 16 bits on the form, leaving
    // 14: a 4-bit prefix with a 10-bit number, or an allocated number up to 16383. Long forms
    // spend 3 of 32 bits, leaving 29: prefix 15 and number 14, or an allocated number up to
    // 536870911.
    const Case cases[] = {
        {NetworkViewID::Scene(0, 0), 16},
        {NetworkViewID::Scene(15, 1023), 16},
        {NetworkViewID::Scene(16, 1), 32},
        {NetworkViewID::Scene(0, 1024), 32},
        {NetworkViewID::Scene(32767, 16383), 32},
        {NetworkViewID::Scene(0, 16384), 0},
        {NetworkViewID::Scene(32768, 1), 0},
        {NetworkViewID::Allocated(0), 16},
        {NetworkViewID::Allocated(16383), 16},
        {NetworkViewID::Allocated(16384), 32},
        {NetworkViewID::Allocated(536870911), 32},
        {NetworkViewID::Allocated(536870912), 0},
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        EXPECT_EQ(c.id.WriteCompact(stream), c.bits != 0) << c.id.ToString().c_str();
        ASSERT_EQ(stream.GetNumberOfBitsUsed(), c.bits) << c.id.ToString().c_str();
        if (c.bits == 0)
            continue;
        stream.WriteUInt(0, 16); // a reader needs 16 bits even for what follows
        // No row uses 77, so a read that leaves its target untouched cannot pass.
        NetworkViewID read = NetworkViewID::Allocated(77);
        EXPECT_TRUE(read.ReadCompact(stream));
        EXPECT_EQ(read, c.id) << c.id.ToString().c_str();
        EXPECT_EQ(stream.GetReadOffset(), c.bits);
    }
}

TEST(NetworkViewID, ShortStreamsFailAndTheReservedFormKeepsOnlyTheType)
{
    BitStream fifteen;
    fifteen.WriteUInt(0x7FFF, 15);
    // Starts as a valid ID, so the check below shows that a failed read resets its target.
    NetworkViewID id = NetworkViewID::Scene(3, 4);
    EXPECT_FALSE(id.ReadCompact(fifteen));
    EXPECT_TRUE(id.IsUnassigned());

    // A long form needs 30 bits after its first two.
    BitStream longCut;
    // 20000 is above 16383 and takes the long form; 3 bytes hold 24 bits, 22 after the first two.
    NetworkViewID::Allocated(20000).WriteCompact(longCut);
    BitStream cut(longCut.GetData(), 3);
    EXPECT_FALSE(id.ReadCompact(cut));
    EXPECT_TRUE(id.IsUnassigned());

    BitStream reserved;
    reserved.WriteBit(true);
    reserved.WriteBit(true);
    reserved.WriteBit(true); // allocated
    reserved.WriteUInt(0x1FFFFFFF, 29);
    // The read succeeds, but the 29 set number bits are dropped.
    EXPECT_TRUE(id.ReadCompact(reserved));
    EXPECT_EQ(id, NetworkViewID::Allocated(0));
}

TEST(NetworkViewID, TextForms)
{
    EXPECT_STREQ(NetworkViewID::Scene(2, 17).ToString().c_str(), "SceneID: 17 Level Prefix: 2");
    EXPECT_STREQ(NetworkViewID::Allocated(120).ToString().c_str(), "AllocatedID: 120");
    // A raw value with 7 in its third field also prints in the allocated form, with the second
    // field as the number.
    EXPECT_STREQ((NetworkViewID{0, 5, 7}).ToString().c_str(), "AllocatedID: 5");
}

TEST(ViewIDAllocator, OwnersFollowFromTheBatchOfAnID)
{
    ViewIDAllocator server;
    server.Initialize(50, 100, 0, 0);
    EXPECT_EQ(server.NewBatchFor(0), 0u);
    EXPECT_EQ(server.NewBatchFor(3), 1u);
    // The batch is the number divided by the batch size: 70 / 50 = 1, given to player 3 above; 120
    // / 50 = 2 has no owner until a third batch exists.
    EXPECT_EQ(server.GetOwner(NetworkViewID::Allocated(70)), 3);
    EXPECT_EQ(server.GetOwner(NetworkViewID::Allocated(120)), -1) << "batch 2 is beyond a table of 2";
    EXPECT_EQ(server.NewBatchFor(5), 2u);
    EXPECT_EQ(server.GetOwner(NetworkViewID::Allocated(120)), 5);
    EXPECT_EQ(server.GetOwner(NetworkViewID::Scene(1, 120)), 0) << "scene IDs belong to the server";

    ViewIDAllocator client;
    client.Initialize(50, 100, 0, 4);
    EXPECT_TRUE(client.AddBatch(3));
    ASSERT_EQ(client.GetFreeRanges().size(), 1u);
    // Batch 3 covers 3 * 50 = 150 to 199, so 160 is the client's own, while 10 falls in batch 0
    // and goes to the server.
    EXPECT_EQ(client.GetFreeRanges()[0].first, 150u);
    EXPECT_EQ(client.GetFreeRanges()[0].count, 50u);
    EXPECT_EQ(client.GetOwner(NetworkViewID::Allocated(160)), 4);
    EXPECT_EQ(client.GetOwner(NetworkViewID::Allocated(10)), 0);

    ViewIDAllocator sizeless;
    sizeless.Initialize(0, 100, 0, -1);
    sizeless.NewBatchFor(9);
    EXPECT_EQ(sizeless.GetOwner(NetworkViewID::Allocated(12345)), 9) << "size 0: batch 0";
}

// Peers that ask or hand out batches without end meet the allocator's bounds.
TEST(ViewIDAllocator, BatchTablesStayBounded)
{
    ViewIDAllocator client;
    client.Initialize(50, 100, 0, 1);
    EXPECT_FALSE(client.AddBatch(0xFFFFFFFFu)) << "IDs the compact form cannot carry";
    // The division rounds down, so the batch before the quotient ends below the maximum and is the
    // last one sure to fit whole.
    EXPECT_TRUE(client.AddBatch(NetworkViewID::kLongAllocatedMaximum / 50 - 1));
    EXPECT_EQ(client.GetOwnBatches().size(), 1u);

    ViewIDAllocator server;
    server.Initialize(50, 100, 0, 0);
    for (uint32_t i = 0; i < ViewIDAllocator::kMaximumBatches; ++i)
        server.NewBatchFor(1);
    // A full table answers with UINT32_MAX, which callers must not take for a batch index, and
    // does not grow.
    EXPECT_EQ(server.NewBatchFor(1), UINT32_MAX);
    EXPECT_EQ(server.GetOwnerTable().size(), ViewIDAllocator::kMaximumBatches);
}

namespace
{
// Views registered with a network manager in slot 13, their scene IDs set by hand.
class SceneViewIDTest : public ManagerInSlotTest
{
protected:
    void TearDown() override
    {
        // Views go before the base fixture's teardown, while the manager they registered with is
        // still in place; some may already be unregistered.
        for (NetworkView* view : m_Views)
            DestroyAndFreeObject(view);
        ManagerInSlotTest::TearDown();
    }
    // Sets the ID and mode before registering, so the manager first meets the view with its final
    // values. The returned reference survives later calls, because the vector holds pointers.
    NetworkView& AddView(NetworkViewID id, int mode)
    {
        NetworkView* view = NewObject<NetworkView>();
        view->SetViewID(id);
        view->SetStateSynchronization(mode);
        view->RegisterWithUpdateManager();
        m_Views.push_back(view);
        return *view;
    }

    std::vector<NetworkView*> m_Views;
};
} // namespace

TEST_F(SceneViewIDTest, TheNextSceneIDFollowsTheLargestOfBothListsAndDuplicatesAreRenumbered)
{
    // With no views, numbering starts at 1; number 0 is treated as invalid further down.
    EXPECT_EQ(m_Manager->NextSceneViewID(), NetworkViewID::Scene(0, 1));
    AddView(NetworkViewID::Scene(0, 4), StateSyncReliableDelta);
    NetworkView& second = AddView(NetworkViewID::Scene(0, 9), StateSyncOff);
    AddView(NetworkViewID::Allocated(500), StateSyncUnreliable);
    // The largest scene number is 9, held by the view with synchronization off; allocated 500 does
    // not count.
    EXPECT_EQ(m_Manager->NextSceneViewID(), NetworkViewID::Scene(0, 10));

    LogCapture log;
    EXPECT_EQ(m_Manager->ValidateSceneViewID(second, NetworkViewID::Scene(0, 9)), NetworkViewID::Scene(0, 9))
        << "its own ID is no duplicate";
    NetworkView& copy = AddView(NetworkViewID::Scene(0, 4), StateSyncReliableDelta);
    EXPECT_EQ(m_Manager->ValidateSceneViewID(copy, copy.GetViewID()), NetworkViewID::Scene(0, 10));
    EXPECT_EQ(log.CountContaining("Fixing invalid scene view ID SceneID: 4 Level Prefix: 0"), 1u);
    // Number 0 and allocated IDs are replaced as duplicates are. Validating does not use up a
    // number, so 10 comes back each time.
    EXPECT_EQ(m_Manager->ValidateSceneViewID(copy, NetworkViewID::Scene(0, 0)), NetworkViewID::Scene(0, 10));
    EXPECT_EQ(m_Manager->ValidateSceneViewID(copy, NetworkViewID::Allocated(77)), NetworkViewID::Scene(0, 10));

    EXPECT_EQ(m_Manager->FindView(NetworkViewID::Scene(0, 9)), &second);
    EXPECT_EQ(m_Manager->FindView(NetworkViewID::Allocated(500)), m_Views[2]);
    EXPECT_EQ(m_Manager->FindView(NetworkViewID::Scene(1, 9)), nullptr) << "the prefix takes part";
    EXPECT_EQ(log.CountContaining("View ID SceneID: 9 Level Prefix: 1 not found during lookup. Strange behaviour may occur"), 1u);

    // A view that leaves its list no longer counts.
    second.UnregisterFromUpdateManager();
    copy.UnregisterFromUpdateManager();
    // Only scene number 4 and the allocated view remain registered, so the next number drops back
    // to 5.
    EXPECT_EQ(m_Manager->NextSceneViewID(), NetworkViewID::Scene(0, 5));
}
