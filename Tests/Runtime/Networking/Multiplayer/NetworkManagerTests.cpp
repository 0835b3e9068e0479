/*
 * Drives one NetworkManager from the inside by building packets byte by byte and handing them to
 * ProcessPacket, then reading back the peer type, the player table, the view ID allocator and the
 * captured log. Feed is the entry point for packets, while Append and ClientAccepted lay out their
 * bytes. The sender address given to Feed matters as much as the bytes, since the manager treats
 * the server, the proxy, the tester and strangers differently. Tests that need the server role
 * call InitializeServer before feeding client messages. The remaining tests cover the stored form,
 * direct calls of the static RPC receivers and log filtering.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/NetworkLog.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Networking/Multiplayer/ManagerInSlotTest.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

namespace
{
// The manager in slot 13 (its debug level drives the logs), fed packets by hand.
class NetworkManagerTest : public ManagerInSlotTest
{
protected:
    // Hands the bytes to the manager as a packet from sender.
    void Feed(const std::vector<uint8_t>& bytes, const NetAddress& sender)
    {
        // The packet points into this local copy, so its data is valid only until ProcessPacket
        // returns and the vector goes out of scope.
        std::vector<uint8_t> data = bytes;
        Packet packet;
        packet.systemAddress = sender;
        // The fixed GUID shows up in expectations further down: GetPlayerGUID(3) gives "42", and
        // the NAT punchthrough errors name target 42.
        packet.guid.g = 42;
        packet.length = static_cast<uint32_t>(data.size());
        packet.bitSize = packet.length * 8;
        // An empty vector becomes a null pointer with length 0, which is what the first row of the
        // dispatch table feeds.
        packet.data = data.empty() ? nullptr : data.data();
        m_Manager->ProcessPacket(packet);
    }

    static NetAddress At(const char* host, uint16_t port)
    {
        NetAddress address;
        NetAddress::FromHost(host, port, address);
        return address;
    }
};

// Copies the value's own bytes in host order, so the type T fixes the width of the field. Callers
// therefore spell out int32_t or uint16_t instead of passing a bare literal.
template <class T>
void Append(std::vector<uint8_t>& bytes, T value)
{
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// Builds the accept message a server would send: the message byte, five four-byte fields and then
// the batches, so 21 bytes before the first batch. The count is a separate argument from the list
// so that a test can announce more batches than it carries.
std::vector<uint8_t> ClientAccepted(int server, int player, uint32_t batchSize, uint32_t count, std::vector<uint32_t> batches)
{
    std::vector<uint8_t> bytes{ClientAcceptedMessage};
    Append(bytes, int32_t{1});
    Append(bytes, int32_t{server});
    Append(bytes, int32_t{player});
    Append(bytes, batchSize);
    Append(bytes, count);
    for (uint32_t batch : batches)
        Append(bytes, batch);
    return bytes;
}
} // namespace

TEST_F(NetworkManagerTest, ConstructionAndResetGiveTheStoredDefaults)
{
    EXPECT_EQ(m_Manager->GetSendRate(), 15.0f);
    EXPECT_EQ(m_Manager->GetDebugLevel(), 0);
    EXPECT_EQ(m_Manager->GetPeerType(), PeerDisconnected);
    EXPECT_EQ(m_Manager->GetPlayerID(), -1);
    EXPECT_EQ(m_Manager->GetMinimumViewIDs(), 100);
    EXPECT_EQ(m_Manager->GetLastSendTime(), -1.0);
    EXPECT_EQ(m_Manager->GetFacilitatorAddress().port, 50005);
    EXPECT_EQ(m_Manager->GetProxyAddress().port, 10746);
    EXPECT_TRUE(m_Manager->GetServerAddress().IsUnassigned());
    // Both values are moved away from their defaults first, otherwise the checks after Reset would
    // pass even if it did nothing.
    m_Manager->SetSendRate(30.0f);
    m_Manager->SetDebugLevel(2);
    m_Manager->Reset();
    EXPECT_EQ(m_Manager->GetSendRate(), 15.0f);
    EXPECT_EQ(m_Manager->GetDebugLevel(), 0);
}

TEST_F(NetworkManagerTest, StoredFormRoundTripsThroughEveryBackendAndRebuildsThePrefabTable)
{
    m_Manager->SetDebugLevel(1);
    m_Manager->SetSendRate(20.0f);
    GUID first;
    // The key inserted first has the larger first word, so insertion order and key order differ
    // and the check on the stored bytes can tell them apart.
    first.data[0] = 2;
    GUID second;
    second.data[0] = 1;
    second.data[3] = 9;
    m_Manager->GetAssetToPrefab()[first] = PPtr<GameObject>(1234);
    m_Manager->GetAssetToPrefab()[second] = PPtr<GameObject>(5678);

    // The fixed start of the stored form is 12 bytes: debug level, send rate and the number of map
    // entries, four bytes each.
    std::vector<uint8_t> expected;
    Append(expected, int32_t{1});
    Append(expected, 20.0f);
    Append(expected, uint32_t{2});
    ExpectRoundTripsThroughEveryBackend(*m_Manager);
    const std::vector<uint8_t> bytes = StreamBytesOf(*m_Manager);
    // Two GUID keys of 16 bytes must follow the 12-byte start, so at least 44 bytes are needed.
    // The size of the stored prefab pointers is left open, and the assertion keeps the reads below
    // inside the vector.
    ASSERT_GE(bytes.size(), expected.size() + 2 * 16);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
    uint32_t firstWord = 0;
    // Offset 12 is the first word of the first stored key. It is 1, from the second GUID inserted,
    // because the map is written in key order.
    std::memcpy(&firstWord, bytes.data() + expected.size(), sizeof(firstWord));
    EXPECT_EQ(firstWord, 1u) << "GUID keys in the order of their first word";

    const TypeTree tree = TypeTreeOf(*m_Manager);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        names.push_back(std::string(child.Type()) + " " + child.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"int m_DebugLevel", "float m_Sendrate", "map m_AssetToPrefab"}));

    // The lookup from prefab to asset is the reverse of the map filled above, and the test asks
    // for it once OnAfterLoad has run. Prefab 5678 leads back to the second GUID, and an ID that
    // is not in the map gives a null pointer.
    m_Manager->OnAfterLoad(0);
    ASSERT_NE(m_Manager->GetAssetIDOfPrefab(5678), nullptr);
    EXPECT_EQ(*m_Manager->GetAssetIDOfPrefab(5678), second);
    EXPECT_EQ(m_Manager->GetAssetIDOfPrefab(1), nullptr);
}

TEST_F(NetworkManagerTest, ScopeIndicesReuseTheFirstFreeOne)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    // Two clients by hand; the first leaves and its index is free again.
    m_Manager->SetDebugLevel(0);
    // A client's first message is the message byte followed by a four-byte 1. The same bytes serve
    // for each client here, since the address tells them apart.
    std::vector<uint8_t> init{ClientInitMessage};
    Append(init, int32_t{1});
    LogCapture log;
    Feed(init, At("127.0.0.1", 40001));
    Feed(init, At("127.0.0.1", 40002));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 2u);
    EXPECT_EQ(m_Manager->GetPlayers()[0].scopeIndex, 0);
    EXPECT_EQ(m_Manager->GetPlayers()[1].scopeIndex, 1);
    // These addresses have no real connection, so the reply to each one fails and is logged. The
    // player records stay in the table all the same, which lets the test go on without real
    // clients.
    EXPECT_EQ(log.CountContaining("Failed to send initialization message to new client"), 2u) << "neither is connected";
    // Indices 0 and 1 are in use, and removing the first client frees 0. The next client takes
    // index 0 again, but its player ID moves on to 3: scope indices are reused while player IDs
    // keep counting.
    m_Manager->ClientDisconnected(At("127.0.0.1", 40001));
    Feed(init, At("127.0.0.1", 40003));
    EXPECT_EQ(m_Manager->GetPlayers().back().scopeIndex, 0);
    EXPECT_EQ(m_Manager->GetPlayers().back().playerID, 3);
    EXPECT_EQ(m_Manager->GetPlayerGUID(3), core::string("42"));
    // An unknown player ID is answered with a fallback value by the GUID, address and port getters
    // instead of an error.
    EXPECT_EQ(m_Manager->GetPlayerGUID(99), core::string("0"));
    EXPECT_EQ(m_Manager->GetPlayerIPAddress(99), core::string(""));
    EXPECT_EQ(m_Manager->GetPlayerIPAddress(3), core::string("127.0.0.1"));
    EXPECT_EQ(m_Manager->GetPlayerPort(3), 40003);
    EXPECT_EQ(m_Manager->GetPlayerPort(99), 0);

    // Two records of one address leave together.
    Feed(init, At("127.0.0.1", 40003));
    m_Manager->ClientDisconnected(At("127.0.0.1", 40003));
    EXPECT_EQ(m_Manager->FindPlayerIndex(At("127.0.0.1", 40003)), -1);
    // The call before removed both records of this address, so this one finds nobody and logs the
    // error. The count of 1 covers the whole test and so also shows that the earlier
    // disconnections did not log it.
    m_Manager->ClientDisconnected(At("127.0.0.1", 40003));
    EXPECT_EQ(log.CountContaining("A client which was not in the connected player list disconnected. ???"), 1u);
    // An address outside the player table has no send group enabled, not even group 0. The client
    // that is still connected has the highest of the 32 groups enabled.
    EXPECT_FALSE(m_Manager->IsSendGroupEnabledFor(At("127.0.0.1", 40003), 0));
    EXPECT_TRUE(m_Manager->IsSendGroupEnabledFor(At("127.0.0.1", 40002), 31));
    m_Manager->Disconnect(0, true);
    EXPECT_TRUE(m_Manager->GetPlayers().empty());
    EXPECT_TRUE(m_Manager->GetScopeIndicesInUse().empty());
}

// The batch count of a new player: (minimum - 1) / batch size + 1.
TEST_F(NetworkManagerTest, NewPlayersGetEnoughBatchesForTheMinimum)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    // With batch size 40 and a minimum of 100, the count is (100 - 1) / 40 + 1 = 3. Two batches
    // would give only 80 IDs, so all three entries of the owner table belong to player 1.
    m_Manager->GetViewIDAllocator().Initialize(40, 100, 0, 0);
    std::vector<uint8_t> init{ClientInitMessage};
    Append(init, int32_t{1});
    Feed(init, At("127.0.0.1", 40010));
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetOwnerTable(), (std::vector<int>{1, 1, 1}));
}

// One row per packet to a manager that is not connected: the error it logs (empty: none). None of
// them changes the peer type or the player table.
TEST_F(NetworkManagerTest, DispatchOfPacketsToADisconnectedManager)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // Message 69 needs an eight-byte target after its first byte. The row {69, 1, 2} below is too
    // short for that and ends up as an unhandled message.
    std::vector<uint8_t> natTarget{69};
    Append(natTarget, uint64_t{77});
    std::vector<uint8_t> lostTarget{71};
    Append(lostTarget, uint64_t{78});
    // Some rows come in pairs that differ in length or in one bit. Message 27 wraps another
    // message behind eight bytes: the ten-byte row reports the inner 201, while the five-byte row
    // has no inner message and reports 27 itself. For message 73 the top bit of the next byte
    // selects the "Initiating" or the "Receiving" text, and without that byte the message is
    // unhandled.
    const Case cases[] = {
        {{}, nullptr},
        {{1}, nullptr},
        {{27, 1, 2, 3, 4}, "Unhandled message 27 from 127.0.0.1:5000"},
        {{15}, "The connection request to 127.0.0.1:5000 failed. Are you sure the server can be connected to?"},
        {{16}, "Failed to connect to 127.0.0.1:5000 because this system is already connected."},
        {{17}, "New incoming connection but not a server."},
        {{18}, "The system we attempted to connect to is not accepting new connections."},
        {{21}, "We preset an RSA public key which does not match"},
        {{22}, "We are banned from the system we attempted to connect to."},
        {{23}, "The remote system is using a password and has refused our connection because we did not set the correct password."},
        {{26}, "A packet has been tampered with in transit."},
        {natTarget, "NAT target 77 not connected to NAT facilitator 127.0.0.1:5000"},
        {lostTarget, "Connection to target 78 lost"},
        {{69, 1, 2}, "Unhandled message 69 from 127.0.0.1:5000"},
        {{73, 0x80}, "Initiating NAT punchthrough attempt to target 42 failed"},
        {{73, 0x00}, "Receiving NAT punchthrough attempt from target 42 failed"},
        {{73}, "Unhandled message 73"},
        {{129, 1, 0}, "Unhandled message 129 from 127.0.0.1:5000"},
        {{130, 1}, "Unhandled message 130"},
        {{131, 1, 0, 0, 0}, "Unhandled message 131"},
        {{135, 0, 0, 0, 0, 0, 0, 131}, "Unhandled message 135"},
        {{136, 1, 0, 0, 0, 5, 0}, "Unhandled message 136"},
        {{200, 9, 9}, "Unhandled message 200 from 127.0.0.1:5000"},
        {{27, 0, 0, 0, 0, 0, 0, 0, 0, 201}, "Unhandled message 201"},
        {{11, 3}, "RPC packet too short for its name"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row keeps the counts to one packet. The manager is shared by the
        // rows, so the state checks after each packet also guard the starting point of the next.
        LogCapture log;
        Feed(c.bytes, At("127.0.0.1", 5000));
        if (c.error == nullptr)
            EXPECT_EQ(log.Count(), 0u) << (c.bytes.empty() ? -1 : c.bytes[0]);
        else
            EXPECT_EQ(log.CountContaining(c.error, 0), 1u) << c.error;
        EXPECT_EQ(m_Manager->GetPeerType(), PeerDisconnected);
        EXPECT_TRUE(m_Manager->GetPlayers().empty());
    }
    LogCapture proxyLog;
    // The same message 23 gave the server's password text in the table. Coming from the proxy's
    // address, it is reported as the proxy's.
    Feed({23}, m_Manager->GetProxyAddress());
    EXPECT_EQ(proxyLog.CountContaining("The proxy server is using a password"), 1u);
    // The tester's disconnection changes nothing.
    m_Manager->SetTesterAddress(At("127.0.0.1", 6000));
    LogCapture testerLog;
    Feed({19}, At("127.0.0.1", 6000));
    EXPECT_EQ(testerLog.Count(), 0u);
}

TEST_F(NetworkManagerTest, AClientAcceptedMessageNeverReadsPastItsEnd)
{
    LogCapture log;
    // The message announces 1000 batches but its bytes end after two. The two that are present are
    // kept and the accept still goes through, so a wrong count costs a log entry and not the
    // connection.
    Feed(ClientAccepted(0, 7, 50, 1000, {4, 5}), At("127.0.0.1", 5000));
    EXPECT_EQ(log.CountContaining("lists 1000 view ID batches but holds only 2"), 1u);
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetOwnBatches(), (std::vector<uint32_t>{4, 5}));
    EXPECT_EQ(m_Manager->GetPeerType(), PeerClient);
    EXPECT_EQ(m_Manager->GetPlayerID(), 7);
    // A client's table holds a single record, the server, under player ID 0. The client's own ID,
    // 7, is kept apart from the table.
    ASSERT_EQ(m_Manager->GetPlayers().size(), 1u);
    EXPECT_EQ(m_Manager->GetPlayers()[0].playerID, 0);
    EXPECT_EQ(m_Manager->GetSendGroupMask(), ~0u);
    // Accepted once: a second accept changes nothing.
    Feed(ClientAccepted(0, 8, 50, 1, {6}), At("127.0.0.1", 5000));
    EXPECT_EQ(m_Manager->GetPlayerID(), 7);
    EXPECT_EQ(m_Manager->GetPlayers().size(), 1u);

    // The server's disconnection empties the table.
    Feed({19}, At("127.0.0.1", 5000));
    EXPECT_EQ(m_Manager->GetPeerType(), PeerDisconnected);
    EXPECT_TRUE(m_Manager->GetPlayers().empty());
}

TEST_F(NetworkManagerTest, ProxyAnswersSetTheRelayPortOnlyWhenOneIsOffered)
{
    m_Manager->SetProxyAddress(At("127.0.0.1", 7000));
    // The answer is the message byte, a four-byte field and a two-byte relay port. Port 0 stands
    // for no offer.
    std::vector<uint8_t> answer{ProxyServerInitMessage};
    Append(answer, uint32_t{3});
    Append(answer, uint16_t{0});
    Feed(answer, At("127.0.0.1", 7000));
    EXPECT_EQ(m_Manager->GetRelayPort(), 0);
    std::vector<uint8_t> offered{ProxyServerInitMessage};
    Append(offered, uint32_t{3});
    Append(offered, uint16_t{4321});
    Feed(offered, At("127.0.0.1", 7000));
    EXPECT_EQ(m_Manager->GetRelayPort(), 4321);
    // The first answer alone proves little, because storing 0 and ignoring it look the same while
    // the port is still 0. Repeating it after 4321 was stored tells the two apart.
    Feed(answer, At("127.0.0.1", 7000));
    EXPECT_EQ(m_Manager->GetRelayPort(), 4321) << "port 0 keeps the old one";
}

TEST_F(NetworkManagerTest, ConnectResultsAndBatchesFromAnyoneButTheServerAreRefused)
{
    // Port 70000 does not fit in 16 bits and is refused with -3. The 0 on the next line means that
    // the attempt has started, not that a connection exists.
    EXPECT_EQ(m_Manager->Connect("127.0.0.1", 70000, ""), -3);
    EXPECT_EQ(m_Manager->Connect("127.0.0.1", 1, ""), 0);
    // Through a proxy the game peer must be able to reach it: a stopped peer cannot.
    m_Manager->Disconnect(0, true);
    m_Manager->SetUseProxy(true);
    m_Manager->SetProxyAddress(At("127.0.0.1", 7000));
    {
        LogCapture proxyLog;
        // The logged address is the proxy's, 7000, and not the game server's port 1: with the
        // proxy on, the proxy is contacted first.
        EXPECT_EQ(m_Manager->ConnectToServer("127.0.0.1", 1, "secret"), -2);
        EXPECT_EQ(proxyLog.CountContaining("Failed to connect to proxy server at 127.0.0.1:7000"), 1u);
    }
    m_Manager->SetUseProxy(false);

    LogCapture log;
    uint32_t batch = 3;
    RPCParameters parameters;
    // The input points at the local batch variable, whose four bytes are the 32 bits announced, so
    // the variable has to outlive both receiver calls.
    parameters.input = reinterpret_cast<const uint8_t*>(&batch);
    parameters.numberOfBitsOfData = 32;
    parameters.sender = At("127.0.0.1", 9999);
    // The RPC receivers are static functions, so the manager they act on travels in userData.
    parameters.userData = m_Manager;
    NetworkManager::RPCReceiveViewIDBatch(&parameters);
    EXPECT_EQ(log.CountContaining("Failed receiving RPC batch index"), 1u);
    EXPECT_TRUE(m_Manager->GetViewIDAllocator().GetOwnBatches().empty());
    // The sender is not in the player table, so no batch is handed out and the owner table stays
    // empty.
    NetworkManager::RPCRequestViewIDBatch(&parameters);
    EXPECT_EQ(log.CountContaining("Failed to send RPC batch to because he is not in the player list!"), 1u);
    EXPECT_TRUE(m_Manager->GetViewIDAllocator().GetOwnerTable().empty());
}

TEST_F(NetworkManagerTest, LogsFollowTheDebugLevel)
{
    for (int level : {0, 1, 2})
    {
        m_Manager->SetDebugLevel(level);
        LogCapture log;
        NetworkLog("error %d", level);
        NetworkLogInfo("info %d", level);
        NetworkLogFull("full %d", level);
        EXPECT_EQ(log.CountContaining("error", 0), 1u);
        EXPECT_EQ(log.CountContaining("info"), level >= 1 ? 1u : 0u) << level;
        EXPECT_EQ(log.CountContaining("full"), level >= 2 ? 1u : 0u) << level;
    }
    // Without a manager in the slot there is no debug level to read: the info message is dropped
    // while the error still comes through, giving a count of 1. The manager goes back into the
    // slot before the fixture is torn down.
    SetManagerBySlot(kNetworkManagerSlot, nullptr);
    LogCapture log;
    NetworkLogInfo("no manager");
    NetworkLog("still an error");
    EXPECT_EQ(log.Count(), 1u);
    SetManagerBySlot(kNetworkManagerSlot, m_Manager);
}
