/*
 * Plays a game server and a client in one process against two master servers on loopback:
 * registering, querying, updating, being redirected and going quiet. The two sides share the
 * process's manager slots, so As and Frame put a side's objects into them before letting it act.
 * Pump repeats Frame until a condition holds, and the tests advance the fixture's clock to get
 * past the update, repeat and rest times. Results are read from the rows and counters of the
 * master servers as well as from the sides themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/LocalAddresses.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Networking/Services/ServicesTestSupport.h"
#include "Tools/NetServers/TestMasterServer.h"

using namespace ServicesTest;

namespace
{
constexpr const char* kGameType = "tavix-cubes";
constexpr uint16_t kFacilitatorPort = 50123;

// A game server and a client, each a network manager with its master server interface; the slots
// hold the side whose turn it is, as each would be alone in its own process. Two master servers of
// the project's own on loopback.
class MasterServerRoadTest : public testing::Test
{
protected:
    struct Side
    {
        NetworkManager* network = nullptr;
        MasterServerInterface* master = nullptr;
    };

    void SetUp() override
    {
        for (Side* side : {&m_Server, &m_Client})
        {
            side->network = NewObject<NetworkManager>();
            side->master = NewObject<MasterServerInterface>();
        }
        ASSERT_TRUE(m_First.Start());
        ASSERT_TRUE(m_Second.Start());
        m_Server.master->SetMasterServerAddress(m_First.Address());
        m_Client.master->SetMasterServerAddress(m_First.Address());
        ASSERT_EQ(m_Server.network->InitializeServer(8, 0), 0);
    }
    void TearDown() override
    {
        // Each side is disconnected with its own objects in the slots, since leaving also takes a
        // registered row away at the master server. The slots are emptied before the objects are
        // freed, and the master servers stop last so that they are still there for the
        // disconnects.
        for (Side* side : {&m_Client, &m_Server})
        {
            Turn(*side);
            side->network->Disconnect(0, true);
            SetManagerBySlot(kMasterServerInterfaceSlot, nullptr);
            SetManagerBySlot(kNetworkManagerSlot, nullptr);
            DestroyAndFreeObject(side->master);
            DestroyAndFreeObject(side->network);
        }
        m_First.Stop();
        m_Second.Stop();
    }
    void Turn(const Side& side)
    {
        SetManagerBySlot(kNetworkManagerSlot, side.network);
        SetManagerBySlot(kMasterServerInterfaceSlot, side.master);
    }
    // The side stays in the slots after the action; nothing puts the previous one back, so a call
    // that depends on the slots needs its own As.
    void As(const Side& side, const std::function<void()>& action)
    {
        Turn(side);
        action();
    }
    void Frame()
    {
        for (const Side* side : {&m_Server, &m_Client})
        {
            Turn(*side);
            side->network->NetworkUpdate();
            side->master->Update();
        }
    }
    bool Pump(const std::function<bool()>& cond) { return PumpUntil(cond, [&] { Frame(); }); }
    // Frames for a while in which nothing is expected to happen.
    void Settle() { PumpUntil([] { return false; }, [&] { Frame(); }, 150); }
    // at() throws for a column that is not there, so a missing cell fails the test instead of
    // reading as 0.
    static double Cell(const TestMasterServer::Row& row, const char* column) { return row.cells.at(column).number; }

    ScopedClock m_Clock;
    Side m_Server;
    Side m_Client;
    TestMasterServer m_First;
    TestMasterServer m_Second;
};
} // namespace

TEST_F(MasterServerRoadTest, RegistrationRefusesMissingNamesAndAServerThatIsNotRunning)
{
    LogCapture log;
    As(m_Server, [&] {
        m_Server.master->RegisterHost("", "name", "");
        m_Server.master->RegisterHost(kGameType, "", "");
    });
    // The names are fine here; the client is refused because it runs no server.
    As(m_Client, [&] { m_Client.master->RegisterHost(kGameType, "Cube race", ""); });
    EXPECT_EQ(log.CountContaining("Empty game type given during host registration, aborting"), 1u);
    EXPECT_EQ(log.CountContaining("Empty game name given during host registration, aborting"), 1u);
    EXPECT_EQ(log.CountContaining("It's not possible to register a host until it is running."), 1u);
    As(m_Client, [&] { m_Client.master->QueryHostList(""); });
    EXPECT_EQ(log.CountContaining("Empty game type given in QueryHostList(), aborting query."), 1u);
    EXPECT_FALSE(m_Server.master->IsRegistrationPending());
    EXPECT_FALSE(m_Client.master->IsQueryPending());
}

TEST_F(MasterServerRoadTest, AServerRegistersAClientFindsItAndConnects)
{
    // Registration connects the game peer first and registers once connected.
    As(m_Server, [&] { m_Server.master->RegisterHost(kGameType, "Cube race", "fast"); });
    EXPECT_TRUE(m_Server.master->IsRegistrationPending());
    // The row id stays -1 until the master server has answered the registration.
    ASSERT_TRUE(Pump([&] { return m_Server.master->GetRowID() != -1; }));
    EXPECT_TRUE(m_Server.master->IsRegistered());
    std::vector<TestMasterServer::Row> rows = m_First.Rows(kGameType);
    ASSERT_EQ(rows.size(), 1u);
    const int serverPort = m_Server.network->GetLocalPort();
    EXPECT_EQ(Cell(rows[0], "Port"), serverPort);
    EXPECT_EQ(Cell(rows[0], "Connected players"), 1) << "the server itself";
    // InitializeServer was called with 8, and the row says 9 because the server counts itself in
    // the limit as it does among the players.
    EXPECT_EQ(Cell(rows[0], "Player limit"), 9);
    EXPECT_EQ(rows[0].owner.port, serverPort) << "registered over the game peer";
    EXPECT_EQ(rows[0].tag, (LightweightDatabaseClient::ProtocolTag{2, 0, 0}));
    char addresses[kLocalAddressBufferBytes];
    const int addressCount = GetLocalIPv4Addresses(addresses);
    // The cell carries the filled slots alone, 16 bytes each: two addresses make 32 bytes, not the
    // whole buffer.
    EXPECT_EQ(rows[0].cells.at("IP address").bytes, std::string(addresses, static_cast<size_t>(addressCount) * 16));

    // A second registration within 2 seconds does nothing.
    m_Clock.Advance(1.0);
    As(m_Server, [&] { m_Server.master->RegisterHost(kGameType, "Other name", ""); });
    // Something that must not happen cannot be waited for, so frames run for a while before the
    // counts are read. The 1 update is the registration itself, and the ignored call leaves the
    // old name in place too.
    Settle();
    EXPECT_EQ(m_First.UpdatesReceived(), 1u);
    EXPECT_EQ(m_Server.master->GetGameName(), "Cube race");

    // The update rate passes with nothing changed: no update.
    m_Clock.Advance(11.0);
    Settle();
    EXPECT_EQ(m_First.UpdatesReceived(), 1u);

    // The client's query.
    As(m_Client, [&] { m_Client.master->QueryHostList(kGameType); });
    ASSERT_TRUE(Pump([&] { return !m_Client.master->GetHostList().empty(); }));
    // A copy, so it stays as it is if the list changes while frames go on.
    const HostData host = m_Client.master->GetHostList()[0];
    EXPECT_EQ(host.gameType, kGameType);
    EXPECT_EQ(host.gameName, "Cube race");
    EXPECT_EQ(host.comment, "fast");
    EXPECT_EQ(host.port, serverPort);
    EXPECT_EQ(host.connectedPlayers, 1);
    EXPECT_EQ(host.playerLimit, 9);
    EXPECT_FALSE(host.passwordProtected);
    ASSERT_EQ(host.m_IP.size(), static_cast<size_t>(addressCount));
    for (int i = 0; i < addressCount; ++i)
        EXPECT_STREQ(host.m_IP[static_cast<size_t>(i)].c_str(), addresses + i * 16);

    // The client connects to the port it was given; the next update carries the new player count.
    As(m_Client, [&] { EXPECT_EQ(m_Client.network->Connect("127.0.0.1", host.port, ""), 0); });
    ASSERT_TRUE(Pump([&] { return m_Client.network->GetPeerType() == PeerClient; }));
    // The rate alone sends nothing, as seen above; this time the player count has gone from 1 to
    // 2, so the update goes out and changes the existing row.
    m_Clock.Advance(11.0);
    ASSERT_TRUE(Pump([&] { return m_First.UpdatesReceived() == 2; }));
    rows = m_First.Rows(kGameType);
    ASSERT_EQ(rows.size(), 1u) << "the update names its row";
    EXPECT_EQ(Cell(rows[0], "Connected players"), 2);

    // Unregistering (the server disconnects) takes the row away.
    As(m_Server, [&] { m_Server.network->Disconnect(200, true); });
    // No frames run in this wait, so the removal has to come from Disconnect itself and not from a
    // later update of either side.
    ASSERT_TRUE(PumpUntil([&] { return m_First.Rows(kGameType).empty(); }, [] {})) << m_First.RemovalsReceived();
    EXPECT_EQ(m_Server.master->GetRowID(), -1);
    EXPECT_FALSE(m_Server.master->IsRegistered());
}

TEST_F(MasterServerRoadTest, ARedirectMovesServerAndClientToAnotherMasterServer)
{
    m_Server.network->SetDebugLevel(1);
    As(m_Server, [&] { m_Server.master->RegisterHost(kGameType, "Cube race", ""); });
    ASSERT_TRUE(Pump([&] { return m_Server.master->GetRowID() != -1; }));
    As(m_Client, [&] { m_Client.master->QueryHostList(kGameType); });
    ASSERT_TRUE(Pump([&] { return m_Client.master->GetHostList().size() == 1; }));

    // Set after both sides have worked with the first master server, so that each has to be moved
    // in the middle of its use.
    m_First.SetRedirect(m_Second.Address(), Loopback(kFacilitatorPort));
    LogCapture log;
    // The client's next query is redirected and runs again at the second master server.
    As(m_Client, [&] {
        // The list is emptied so that the host from the first master server cannot be taken for an
        // answer of the second at the end of the test.
        m_Client.master->ClearHostList();
        m_Client.master->QueryHostList(kGameType);
    });
    ASSERT_TRUE(Pump([&] { return m_Client.master->GetMasterServerAddress() == m_Second.Address(); }));
    EXPECT_EQ(m_Client.network->GetFacilitatorAddress(), Loopback(kFacilitatorPort));
    // The redirect changes the interface's address and the facilitator; the manager's own copy
    // keeps naming the first master server.
    EXPECT_EQ(m_Client.network->GetMasterServerAddressCopy(), m_First.Address());
    ASSERT_TRUE(Pump([&] { return m_Second.QueriesReceived() == 1; }));
    // The second master server does not know the game type yet.
    ASSERT_TRUE(Pump([&] { return log.CountContaining("Unkown game type") == 1; }));

    // The server's next update (a player joined) is redirected and it registers at the second one.
    As(m_Client, [&] { m_Client.network->Connect("127.0.0.1", static_cast<int>(m_Server.network->GetLocalPort()), ""); });
    ASSERT_TRUE(Pump([&] { return m_Client.network->GetPeerType() == PeerClient; }));
    m_Clock.Advance(11.0);
    // The join raises the player count, which is what makes the server send an update. The first
    // master server answers it with the redirect, and the row at the second one follows without
    // another RegisterHost from the test.
    ASSERT_TRUE(Pump([&] { return m_Second.Rows(kGameType).size() == 1; }));
    EXPECT_EQ(m_Server.master->GetMasterServerAddress(), m_Second.Address());
    EXPECT_EQ(log.CountContaining("Redirecting master server host updates to " + m_Second.Address().ToString()), 1u);
    EXPECT_EQ(m_Second.Rows(kGameType)[0].owner.port, m_Server.network->GetLocalPort());

    As(m_Client, [&] { m_Client.master->QueryHostList(kGameType); });
    ASSERT_TRUE(Pump([&] { return m_Client.master->GetHostList().size() == 1; }));
    EXPECT_EQ(m_Client.master->GetHostList()[0].connectedPlayers, 2);
}

TEST_F(MasterServerRoadTest, TheQueryPeerRestsTwentySecondsAfterTheLastQuery)
{
    As(m_Client, [&] { m_Client.master->QueryHostList("nobody-plays-this"); });
    LogCapture log;
    // With this answer the query is over, so the peer is idle when the clock starts to move. The
    // same capture stays open for the whole test, which is why the later query is expected to
    // bring the count to 2.
    ASSERT_TRUE(Pump([&] { return log.CountContaining("Unkown game type") == 1; }));
    EXPECT_TRUE(m_Client.master->GetQueryPeer()->IsActive());
    m_Clock.Advance(20.0);
    Frame();
    EXPECT_TRUE(m_Client.master->GetQueryPeer()->IsActive()) << "20 s is not yet more than 20";
    m_Clock.Advance(0.5);
    Frame();
    EXPECT_FALSE(m_Client.master->GetQueryPeer()->IsActive());
    // A later query starts it again.
    As(m_Client, [&] { m_Client.master->QueryHostList("nobody-plays-this"); });
    ASSERT_TRUE(Pump([&] { return log.CountContaining("Unkown game type") == 2; }));
}

TEST_F(MasterServerRoadTest, AOneCharacterNameIsRegisteredButNeverUpdatedPeriodically)
{
    As(m_Server, [&] { m_Server.master->RegisterHost(kGameType, "X", ""); });
    ASSERT_TRUE(Pump([&] { return m_Server.master->GetRowID() != -1; }));
    // A player joins, so the cells change; the update rate passes.
    As(m_Client, [&] { m_Client.network->Connect("127.0.0.1", static_cast<int>(m_Server.network->GetLocalPort()), ""); });
    ASSERT_TRUE(Pump([&] { return m_Client.network->GetPeerType() == PeerClient; }));
    m_Clock.Advance(11.0);
    Settle();
    // The same steps with the name "Cube race" gave a second update above, so the one-character
    // name is what holds it back.
    EXPECT_EQ(m_First.UpdatesReceived(), 1u);

    // An explicit update still goes out.
    As(m_Server, [&] { m_Server.master->SendHostUpdate(); });
    ASSERT_TRUE(Pump([&] { return m_First.UpdatesReceived() == 2; }));
    EXPECT_EQ(Cell(m_First.Rows(kGameType).at(0), "Connected players"), 2);
}

// A game that registers from its first scene, half a second after the process started: the first
// registration goes; the 2-second rule counts from it.
TEST_F(MasterServerRoadTest, TheFirstRegistrationGoesInTheProcesssFirstSeconds)
{
    // Moves the clock back by 99.5 s to 0.5. If the time of the last registration simply counted
    // as 0 before there was one, 0.5 s would fall within the 2 seconds and the call would be
    // ignored.
    m_Clock.Advance(0.5 - 100.0);
    As(m_Server, [&] { m_Server.master->RegisterHost(kGameType, "Early bird", ""); });
    EXPECT_TRUE(m_Server.master->IsRegistrationPending());
    ASSERT_TRUE(Pump([&] { return m_Server.master->GetRowID() != -1; }));
    EXPECT_TRUE(m_Server.master->IsRegistered());
    ASSERT_EQ(m_First.Rows(kGameType).size(), 1u);

    // The clock now shows 1.5, which is 1 s after the first registration, so the second one is
    // ignored and the name stays.
    m_Clock.Advance(1.0);
    As(m_Server, [&] { m_Server.master->RegisterHost(kGameType, "Other name", ""); });
    Settle();
    EXPECT_EQ(m_First.UpdatesReceived(), 1u);
    EXPECT_EQ(m_Server.master->GetGameName(), "Early bird");
}
