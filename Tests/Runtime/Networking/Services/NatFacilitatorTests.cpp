#include <gtest/gtest.h>

#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Networking/Services/ServicesTestSupport.h"
#include "Tools/NetServers/TestNatFacilitator.h"

using namespace ServicesTest;

namespace
{
// A server and a client that find each other through our facilitator by the server's GUID; each
// manager takes the slot while it runs its frame.
class NatFacilitatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Facilitator.Start());
        m_Server = NewObject<NetworkManager>();
        m_Client = NewObject<NetworkManager>();
        for (NetworkManager* manager : {m_Server, m_Client})
        {
            manager->SetDebugLevel(1);
            manager->SetFacilitator(m_Facilitator.Address());
        }
        ASSERT_EQ(m_Server->InitializeServer(4, 0), 0);
        ASSERT_TRUE(m_Server->GetPeer()->Connect("127.0.0.1", m_Facilitator.Address().port, nullptr, 0));
        // The client's peer keeps the facilitator and the server at once.
        SocketDescriptor socket;
        ASSERT_TRUE(m_Client->GetPeer()->Startup(2, NetworkManager::kPeerThreadSleepMs, &socket, 1));
        m_Client->SetUseNat(true);
    }
    void TearDown() override
    {
        for (NetworkManager* manager : {m_Client, m_Server})
        {
            SetManagerBySlot(kNetworkManagerSlot, manager);
            manager->Disconnect(0, true);
            SetManagerBySlot(kNetworkManagerSlot, nullptr);
            DestroyAndFreeObject(manager);
        }
        m_Facilitator.Stop();
    }
    void Frame()
    {
        for (NetworkManager* manager : {m_Server, m_Client})
        {
            SetManagerBySlot(kNetworkManagerSlot, manager);
            manager->NetworkUpdate();
        }
    }
    bool Pump(const std::function<bool()>& cond) { return PumpUntil(cond, [&] { Frame(); }); }

    TestNatFacilitator m_Facilitator;
    NetworkManager* m_Server = nullptr;
    NetworkManager* m_Client = nullptr;
};
} // namespace

TEST_F(NatFacilitatorTest, AnIntroductionEndsInMessage74AndAConnection)
{
    LogCapture log;
    ASSERT_TRUE(Pump([&] { return log.CountContaining("Connected to facilitator at") == 1; }));
    m_Client->SetNatTargetGUID(m_Server->GetPeer()->GetMyGUID());
    ASSERT_TRUE(m_Client->GetPeer()->Connect("127.0.0.1", m_Facilitator.Address().port, nullptr, 0));

    ASSERT_TRUE(Pump([&] { return m_Client->GetPeerType() == PeerClient; }));
    EXPECT_EQ(m_Facilitator.IntroductionsMade(), 1u);
    EXPECT_EQ(log.CountContaining("Successfully performed NAT punchthrough to 127.0.0.1:" +
                                  std::to_string(m_Server->GetLocalPort())), 1u);
    ASSERT_TRUE(Pump([&] { return log.CountContaining("Successfully accepted NAT punchthrough connection from") == 1; }));
    EXPECT_EQ(m_Server->GetPlayers().size(), 1u);
}

TEST_F(NatFacilitatorTest, ATargetTheFacilitatorDoesNotKnowGives69)
{
    LogCapture log;
    NetGUID stranger;
    stranger.g = 12345;
    m_Client->SetNatTargetGUID(stranger);
    ASSERT_TRUE(m_Client->GetPeer()->Connect("127.0.0.1", m_Facilitator.Address().port, nullptr, 0));
    ASSERT_TRUE(Pump([&] { return log.CountContaining("NAT target 12345 not connected to NAT facilitator") == 1; }));
    EXPECT_EQ(m_Facilitator.IntroductionsMade(), 0u);
    EXPECT_EQ(m_Client->GetPeerType(), PeerDisconnected);
}
