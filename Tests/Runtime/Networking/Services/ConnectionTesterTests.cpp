/*
 * Runs the connection test of the networking code in two ways: packets built by hand go straight
 * to a ConnectionTester, and whole runs go through the NetworkManager to a tester server on
 * loopback. In the whole runs TestConnection starts the work and repeated calls of Frame carry it
 * on until the status leaves -1. The timeout is reached by advancing the fixture's clock, so a
 * minute of silence costs no real waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerMessages.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Networking/Services/ServicesTestSupport.h"
#include "Tools/NetServers/TestConnectionTester.h"

using namespace ServicesTest;

namespace
{
Packet MakePacket(std::vector<uint8_t>& bytes)
{
    Packet packet;
    packet.systemAddress = Loopback(9);
    packet.data = bytes.data();
    packet.length = static_cast<uint32_t>(bytes.size());
    packet.bitSize = packet.length * 8;
    return packet;
}

struct TesterCase
{
    std::vector<uint8_t> bytes;
    int status;
    const char* logged; // null: nothing asserted
};

// A manager in slot 13 (whose debug level lets the info texts through) and a clock the test moves.
class ConnectionTesterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = NewObject<NetworkManager>();
        m_Manager->SetDebugLevel(1);
        SetManagerBySlot(kNetworkManagerSlot, m_Manager);
        ASSERT_TRUE(m_Tester.Start());
    }
    // The slot is emptied before the manager is freed, so that it does not hold a pointer to a
    // destroyed object.
    void TearDown() override
    {
        m_Tester.Stop();
        SetManagerBySlot(kNetworkManagerSlot, nullptr);
        DestroyAndFreeObject(m_Manager);
    }
    void Frame() { m_Manager->NetworkUpdate(); }

    ScopedClock m_Clock;
    NetworkManager* m_Manager = nullptr;
    TestConnectionTester m_Tester;
};
} // namespace

TEST_F(ConnectionTesterTest, EachMessageOfTheTesterGivesItsStatus)
{
    // A status other than -1 is final. The result codes 0 to 4 map to 2, 7, 8, 5 and 6, so code
    // and status do not rise together; a code out of range (9) and a missing code byte both end
    // the test with -2. An unknown id such as 99 is logged but leaves the test running.
    const std::vector<TesterCase> cases = {
        {{kNetIdConnectionAttemptFailed}, -2, "Failed to connect to connection tester at 127.0.0.1:9"},
        {{kNetIdAlreadyConnected}, -1, "Already connected to connection tester, attempting to trigger new test."},
        {{kNetIdNoFreeIncomingConnections}, -2, "The connection tester is not accepting new connections, test finished."},
        {{kNetIdDisconnectionNotification}, -2, "Disconnected from connection tester."},
        {{kNetIdConnectionLost}, -2, "Lost connection to connection tester."},
        {{kNetIdConnectionBanned}, -2, "The connection tester has banned this connection."},
        {{kNetIdNatTypeDetectionResult, 0}, 2, nullptr},
        {{kNetIdNatTypeDetectionResult, 1}, 7, nullptr},
        {{kNetIdNatTypeDetectionResult, 2}, 8, nullptr},
        {{kNetIdNatTypeDetectionResult, 3}, 5, nullptr},
        {{kNetIdNatTypeDetectionResult, 4}, 6, nullptr},
        {{kNetIdNatTypeDetectionResult, 9}, -2, "Connection Tester returned invalid NAT type."},
        {{kNetIdNatTypeDetectionResult}, -2, "Connection Tester returned invalid NAT type."},
        {{ConnectionTestPortBlockedAnswer}, 3, nullptr},
        {{99, 1, 2}, -1, "Received invalid message type 99 from connection tester at 127.0.0.1:9"},
    };
    for (const TesterCase& testCase : cases)
    {
        SCOPED_TRACE(testing::Message() << "id " << int(testCase.bytes[0]));
        LogCapture log;
        // A new tester for each case, because a case that ends its test would leave the next one
        // with mode 0.
        ConnectionTester tester(m_Tester.Address(), ConnectionTester::kExternalPortTest, 4000);
        std::vector<uint8_t> bytes = testCase.bytes;
        tester.HandlePacket(MakePacket(bytes));
        EXPECT_EQ(tester.GetStatus(), testCase.status);
        // A status other than -1 ends the test and with it the own peer.
        EXPECT_EQ(tester.GetTestMode() == 0, testCase.status != -1);
        EXPECT_EQ(tester.GetPeer()->IsActive(), testCase.status == -1);
        if (testCase.logged != nullptr)
        {
            EXPECT_EQ(log.CountContaining(testCase.logged), 1u);
        }
    }
}

TEST_F(ConnectionTesterTest, ATesterThatAnswersNothingTimesOutAfterSixtySeconds)
{
    m_Tester.SetMode(TestConnectionTester::kSilent);
    LogCapture log;
    ASSERT_TRUE(m_Manager->InitializeServer(4, 0) == 0);
    m_Manager->SetTesterAddress(m_Tester.Address());
    EXPECT_EQ(m_Manager->TestConnection(ConnectionTester::kExternalPortTest, false), -1);
    // The request must have arrived before the clock moves, so that the wait measured is the
    // tester's silence and not the connecting. After 60.0 s the status is still -1, after 60.5 s
    // it is -2: the limit itself does not count as a timeout.
    ASSERT_TRUE(PumpUntil([&] { return m_Tester.RequestsReceived() == 1; }, [&] { Frame(); }));
    m_Clock.Advance(60.0);
    Frame();
    EXPECT_EQ(m_Manager->GetTesterStatus(), -1) << "60 s is not yet more than 60";
    m_Clock.Advance(0.5);
    Frame();
    EXPECT_EQ(m_Manager->GetTesterStatus(), -2);
    EXPECT_EQ(log.CountContaining("Timeout during connection test"), 1u);
}

TEST_F(ConnectionTesterTest, TheTestersAnswersOnLoopback)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    m_Manager->SetTesterAddress(m_Tester.Address());
    // A forced test has to set the status back to -1 at once. Otherwise this condition would hold
    // on the first look and the wait would end with the result of the previous round, for example
    // 3 where 2 is expected.
    auto finished = [&] { return m_Manager->GetTesterStatus() != -1; };
    auto frame = [&] { Frame(); };

    // Port blocked: the tester was asked about the game peer's own port.
    m_Tester.SetMode(TestConnectionTester::kAnswerPortBlocked);
    m_Manager->TestConnection(ConnectionTester::kExternalPortTest, false);
    ASSERT_TRUE(PumpUntil(finished, frame));
    EXPECT_EQ(m_Manager->GetTesterStatus(), ConnectionTester::ConnectionTestPortBlocked);
    EXPECT_EQ(m_Tester.LastRequestedPort(), m_Manager->GetLocalPort());
    EXPECT_EQ(m_Manager->TestConnection(ConnectionTester::kExternalPortTest, false), 3) << "no new test without force";

    // Reachable: the tester connects back to the game peer, which ends the test with 2.
    m_Tester.SetMode(TestConnectionTester::kConnectBack);
    m_Manager->TestConnection(ConnectionTester::kExternalPortTest, true);
    ASSERT_TRUE(PumpUntil(finished, frame));
    EXPECT_EQ(m_Manager->GetTesterStatus(), ConnectionTester::ConnectionTestPublicIPIsConnectable);
    EXPECT_FALSE(m_Manager->GetConnectionTester()->GetPeer()->IsActive());
    EXPECT_TRUE(m_Manager->GetPlayers().empty()) << "the tester is no player";

    // NAT type: code 3 of the detection plug-in.
    m_Tester.SetNatTypeCode(3);
    m_Manager->TestConnection(ConnectionTester::kNatTypeTest, true);
    ASSERT_TRUE(PumpUntil(finished, frame));
    EXPECT_EQ(m_Manager->GetTesterStatus(), ConnectionTester::ConnectionTestLimitedNATPunchthroughPortRestricted);
}

TEST_F(ConnectionTesterTest, ArbitraryPacketsEndInAStatusOrALog)
{
    ConnectionTester tester(m_Tester.Address(), ConnectionTester::kNatTypeTest, 4000);
    uint32_t seed = 7;
    for (int round = 0; round < 2000 && tester.GetTestMode() != 0; ++round)
    {
        // The length runs from 1 to 5, so bytes[0] is there to read; the first round, with seed 7,
        // takes 7 % 5 + 1 = 3 bytes. The seed is fixed, so each run sees the same packets.
        std::vector<uint8_t> bytes(1 + (seed % 5));
        for (uint8_t& byte : bytes)
        {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(seed >> 24);
        }
        // Ids that start the test would send on an unconnected peer; they are covered above.
        if (bytes[0] == kNetIdConnectionRequestAccepted || bytes[0] == kNetIdAlreadyConnected)
            continue;
        tester.HandlePacket(MakePacket(bytes));
    }
    EXPECT_NE(tester.GetStatus(), -1);
}
