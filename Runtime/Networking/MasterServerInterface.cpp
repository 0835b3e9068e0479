/*
 * Lists a running game at a master server as one table row and asks that server for the rows of a
 * game type. Registration travels over the network manager's peer with m_GameDatabaseClient
 * attached, queries over a private peer with m_DatabaseClient. Without a connection, either
 * request starts one, sets its pending flag and returns; ProcessMessage repeats it from the stored
 * texts once the connection is accepted. Update drives the periodic row refresh, the idle shutdown
 * of the private peer and the reading of its packets. Both directions share m_MasterServerAddress
 * and m_GameType, and a redirect moves them to a new server.
 */
#include "Runtime/Networking/MasterServerInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Networking/LocalAddresses.h"
#include "Runtime/Networking/MasterServerMessages.h"
#include "Runtime/Networking/NetworkLog.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/ManagerSlots.h"

TAVIX_IMPLEMENT_OBJECT(MasterServerInterface, 155)

namespace
{
struct RowCellLayout
{
    const char* name;
    DS_Table::ColumnType type;
};
// The registered row's columns, in the order the reply table gives them back (cells 4 to 11).
constexpr RowCellLayout kRowCells[MasterServerInterface::kRowCellCount] = {
    {"NAT", DS_Table::NUMERIC},
    {"Game name", DS_Table::STRING},
    {"Connected players", DS_Table::NUMERIC},
    {"Player limit", DS_Table::NUMERIC},
    {"Password protected", DS_Table::NUMERIC},
    {"IP address", DS_Table::BINARY},
    {"Port", DS_Table::NUMERIC},
    {"Comment", DS_Table::STRING},
};
// The order has to match kRowCells: the constructor sets names and types by position, while
// UpdateRowCells fills values by these indices. Moving an entry in one of them alone would send a
// value under another column's name.
enum RowCellIndex : size_t
{
    kCellNat,
    kCellGameName,
    kCellConnectedPlayers,
    kCellPlayerLimit,
    kCellPasswordProtected,
    kCellIP,
    kCellPort,
    kCellComment,
};
// The narrowest reply row DecodeHostList accepts, so that kReplyExtraText is a valid index.
constexpr size_t kReplyCellCount = MasterServerInterface::kReplyExtraText + 1;
// 201: inverted IPv4 and port of the master server, then of the facilitator.
constexpr size_t kRedirectBytes = 1 + 2 * (sizeof(uint32_t) + sizeof(uint16_t));
// The type byte and a 32-bit length, 5 bytes, come before the text.
constexpr size_t kTextHeaderBytes = 1 + sizeof(uint32_t);

// Binary address 0 stands for "not resolved yet": ResolveAddress looks the host up while it is 0
// and keeps the port given here.
NetAddress AnyHostAt(uint16_t port)
{
    NetAddress address;
    address.binaryAddress = 0;
    address.port = port;
    return address;
}

// A text cell's bytes up to its terminating zero, never past the cell.
core::string CellText(const DS_Table::Cell& cell)
{
    if (cell.c.empty())
        return core::string();
    return core::string(cell.c.data(), strnlen(cell.c.data(), cell.c.size()));
}

// A text value as a text cell carries it: with its terminating zero.
std::string TextCellBytes(const core::string& text)
{
    // Size plus one takes in the terminating zero c_str() guarantees: "abc" becomes 4 bytes, an
    // empty text 1 byte.
    return std::string(text.c_str(), text.size() + 1);
}

// Numbers of a reply are doubles off the wire: out-of-range values and NaN give 0.
int CellInt(const DS_Table::Cell& cell)
{
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. A fraction is cut off, so 3.9 gives 3.
    if (cell.isEmpty || !std::isfinite(cell.i) || cell.i < std::numeric_limits<int>::min() ||
        cell.i > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(cell.i);
}

// The address travels with its bits flipped, the port as it is: 0xF5FFFFFE read here becomes
// 0x0A000001. The reads are not checked, so the caller must have made sure that 6 bytes remain, as
// OnRedirect does through kRedirectBytes.
NetAddress ReadInvertedAddress(BitStream& stream)
{
    uint32_t inverted = 0;
    NetAddress address;
    stream.Read(inverted);
    stream.Read(address.port);
    address.binaryAddress = ~inverted;
    return address;
}
} // namespace

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return DynamicObjectCast<MasterServerInterface>(GetManagerBySlot(kMasterServerInterfaceSlot));
}

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_MasterServerAddress(AnyHostAt(kDefaultMasterServerPort)),
      m_LastQueryTime(GetTimeSinceStartup())
{
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    m_DatabaseClient.SetProtocolTag(m_Version);
    // Names and types are set once here; UpdateRowCells later replaces just the number and the
    // bytes.
    for (size_t i = 0; i < kRowCellCount; ++i)
    {
        RowCell& cell = m_HostDatabaseUpdate[i];
        cell.columnType = kRowCells[i].type;
        std::strncpy(cell.columnName, kRowCells[i].name, RowCell::kNameCapacity - 1);
        cell.cell.columnName = kRowCells[i].name;
        cell.cell.type = kRowCells[i].type;
    }
}

// Each plugin comes off its peer before either of them is destroyed, since a peer keeps calling
// the plugins attached to it. The game's peer belongs to the network manager and is left alone;
// the private one goes back to the factory that made it.
void MasterServerInterface::CleanupBeforeDestroy()
{
    if (m_GameDatabaseClient != nullptr)
    {
        // The peer it rides on, whichever manager holds the slot by now.
        if (RakPeerInterface* game = m_GameDatabaseClient->GetPeer())
            game->DetachPlugin(m_GameDatabaseClient);
        delete m_GameDatabaseClient;
        m_GameDatabaseClient = nullptr;
    }
    if (m_Peer != nullptr)
    {
        m_Peer->DetachPlugin(&m_DatabaseClient);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
        m_Peer = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

// Drops the host list, the stored texts, the pending flags and the row id, and returns the address
// and update rate to their defaults. The private peer is shut down but not destroyed, so
// ConnectQueryPeer can start it again.
void MasterServerInterface::OnApplicationQuitHook()
{
    if (m_Peer != nullptr)
        m_Peer->Shutdown(kQuitShutdownMs);
    m_HostList.clear();
    m_MasterServerAddress = AnyHostAt(kDefaultMasterServerPort);
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_PendingRegister = false;
    m_PendingQuery = false;
    m_Registered = false;
    m_RowID = -1;
    m_UpdateRate = kDefaultUpdateRate;
    m_IsDedicatedServer = false;
}

// Looked up on each call instead of being stored, because the peer belongs to the manager; null
// when there is no manager.
RakPeerInterface* MasterServerInterface::GetGamePeer() const
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPeer() : nullptr;
}

// Without a manager the answer is false, so a lost connection or a redirect is then handled as for
// a client.
bool MasterServerInterface::IsServer() const
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && manager->GetPeerType() == PeerServer;
}

void MasterServerInterface::SendToAll(const EngineMessage& message, int argument)
{
    SendNetworkMessageToAll(message, argument);
}

// Resolves once: an address that is not 0, such as one given by a redirect, is kept. A failed
// lookup leaves it at 0, so the next call tries again.
void MasterServerInterface::ResolveAddress()
{
    if (m_MasterServerAddress.binaryAddress != 0)
        return;
    NetAddress resolved;
    if (NetAddress::FromHost(kDefaultMasterServerHost, m_MasterServerAddress.port, resolved))
        m_MasterServerAddress = resolved;
    else
        NetworkLog("Cannot resolve master server address, you must be connected to the internet before using it or set "
                   "the address to something accessible to you.");
}

// True means a row can be sent now. False tells the caller to send nothing: the connection is made
// in the background, and m_PendingRegister has the accepted connection run RegisterHost with the
// stored texts. While that flag is set, RegisterHost and the periodic update hold back.
bool MasterServerInterface::EnsureGamePeerConnected()
{
    RakPeerInterface* game = GetGamePeer();
    if (game != nullptr && game->IsConnected(m_MasterServerAddress) && game->IsActive())
        return true;
    ResolveAddress();
    const std::string host = m_MasterServerAddress.ToString(false);
    if (game == nullptr || !game->Connect(host.c_str(), m_MasterServerAddress.port, nullptr, 0, 0,
                                          RakPeerInterface::kDefaultConnectionAttempts,
                                          RakPeerInterface::kDefaultAttemptIntervalMs))
    {
        NetworkLog("Internal error while attempting to connect to master server\n");
        SendToAll(EngineMessages::OnFailedToConnectToMasterServer, -5);
    }
    NetworkLogInfo("Attempting to connect to master server at %s:%d", host.c_str(), static_cast<int>(m_MasterServerAddress.port));
    m_PendingRegister = true;
    return false;
}

void MasterServerInterface::RegisterHost(const core::string& gameType, const core::string& gameName,
                                         const core::string& comment)
{
    const double now = GetTimeSinceStartup();
    // m_HostUpdateSent says whether the last update time counts at all. With 2 seconds between
    // registrations, a last time of 0.0 and a clock at 1.0, the time test alone would drop a first
    // registration; the flag lets it through. A call dropped here is silent, unlike the refusals
    // below, which send an event.
    if (m_PendingRegister || (m_HostUpdateSent && now - m_LastHostUpdateTime < kRegistrationInterval))
        return;
    if (gameType.empty())
    {
        NetworkLog("Empty game type given during host registration, aborting");
        SendToAll(EngineMessages::OnMasterServerEvent, RegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        NetworkLog("Empty game name given during host registration, aborting");
        SendToAll(EngineMessages::OnMasterServerEvent, RegistrationFailedGameName);
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    // A local port of 0 means no host is running, so there would be nothing for players to connect
    // to.
    if (manager == nullptr || manager->GetLocalPort() == 0)
    {
        NetworkLog("It's not possible to register a host until it is running.");
        SendToAll(EngineMessages::OnMasterServerEvent, RegistrationFailedNoServer);
        return;
    }
    // Stored before the connection is checked, because a registration left pending is repeated
    // from these members.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    // Created by the first registration, then kept for later ones until CleanupBeforeDestroy
    // deletes it.
    if (m_GameDatabaseClient == nullptr)
    {
        m_GameDatabaseClient = new LightweightDatabaseClient();
        m_GameDatabaseClient->SetProtocolTag(m_Version);
    }
    // Attached on each registration, since UnregisterHost takes the plugin off again on a server.
    GetGamePeer()->AttachPlugin(m_GameDatabaseClient);
    if (!EnsureGamePeerConnected())
        return;
    // The result is ignored on purpose of the call: a registration goes out even when no cell
    // changed, whereas SendHostUpdate stops there.
    UpdateRowCells();
    m_LastHostUpdateTime = now;
    m_HostUpdateSent = true;
    // A registration carries no row id, even if one is known from before.
    SendRow(false);
    const RowCell* cells = m_HostDatabaseUpdate.data();
    NetworkLogFull("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
                   cells[kCellNat].cell.number != 0.0 ? "" : "non-", m_GameName.c_str(),
                   static_cast<int>(cells[kCellConnectedPlayers].cell.number),
                   static_cast<int>(cells[kCellPlayerLimit].cell.number),
                   cells[kCellPasswordProtected].cell.number != 0.0 ? "password protected" : "not password protected",
                   m_Comment.c_str());
    m_Registered = true;
}

// Sends the stored cells under m_GameType. An id of -1 means the server has not given one yet:
// with withRowId set, row 7 is sent as (true, 7), while -1 is sent as (false, 0).
void MasterServerInterface::SendRow(bool withRowId)
{
    if (m_GameDatabaseClient == nullptr)
        return;
    DatabaseCellUpdate cells[kRowCellCount];
    for (size_t i = 0; i < kRowCellCount; ++i)
        cells[i] = m_HostDatabaseUpdate[i].cell;
    const bool hasRowId = withRowId && m_RowID != -1;
    m_GameDatabaseClient->UpdateRow(m_GameType.c_str(), "", hasRowId, hasRowId ? static_cast<uint32_t>(m_RowID) : 0,
                                    cells, kRowCellCount, m_MasterServerAddress);
}

void MasterServerInterface::SendHostUpdate()
{
    // The connection has to be checked first. UpdateRowCells stores the new values as it compares
    // them, so running it without a connection would use up the change with nothing sent. An
    // unchanged row also leaves the last update time alone, so once the rate has passed, Update
    // compares again on each call and a change goes out at the next one.
    if (!EnsureGamePeerConnected() || !UpdateRowCells())
        return;
    m_LastHostUpdateTime = GetTimeSinceStartup();
    m_HostUpdateSent = true;
    SendRow(true);
    if (m_RowID == -1)
        NetworkLogInfo("Sent new host update to master server");
    else
        NetworkLogInfo("Sent host update to master server with identifier %d", m_RowID);
    m_Registered = true;
}

// Gathers the row's current values, compares them with the stored cells and stores them if any
// differ. True means there is something new to send; false means no change or no manager.
bool MasterServerInterface::UpdateRowCells()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    char addresses[kLocalAddressBufferBytes];
    const int addressCount = GetLocalIPv4Addresses(addresses);
    if (addressCount == 0)
        NetworkLog("Could not retrieve internal IP address. Host registration failed.");
    // On a host that is not dedicated, the host itself plays too and is added to both numbers: 3
    // connected with a limit of 8 are listed as 4 and 9, on a dedicated server as 3 and 8.
    const int extraPlayer = m_IsDedicatedServer ? 0 : 1;
    DatabaseCellUpdate values[kRowCellCount];
    values[kCellNat].number = manager->GetUseNat() ? 1.0 : 0.0;
    values[kCellGameName].bytes = TextCellBytes(m_GameName);
    values[kCellConnectedPlayers].number = static_cast<double>(manager->GetPlayers().size()) + extraPlayer;
    values[kCellPlayerLimit].number = static_cast<double>(manager->GetMaxConnections()) + extraPlayer;
    values[kCellPasswordProtected].number = manager->GetIncomingPassword().empty() ? 0.0 : 1.0;
    // Whole 16-byte slots are sent, padding zeros included, so two addresses make 32 bytes.
    // DecodeHostList relies on this size being a multiple of the slot.
    values[kCellIP].bytes.assign(addresses, static_cast<size_t>(addressCount) * kLocalAddressSlotBytes);
    values[kCellPort].number = manager->GetLocalPort();
    values[kCellComment].bytes = TextCellBytes(m_Comment);
    bool changed = false;
    for (size_t i = 0; i < kRowCellCount; ++i)
    {
        const DatabaseCellUpdate& cell = m_HostDatabaseUpdate[i].cell;
        changed = changed || cell.number != values[i].number || cell.bytes != values[i].bytes;
    }
    if (!changed)
        return false;
    // Copied field by field because the fresh values carry no column name or type; assigning whole
    // cells would lose those set by the constructor.
    for (size_t i = 0; i < kRowCellCount; ++i)
    {
        m_HostDatabaseUpdate[i].cell.number = values[i].number;
        m_HostDatabaseUpdate[i].cell.bytes = std::move(values[i].bytes);
    }
    return true;
}

// The row is removed first, while m_GameType still names its table and the plugin still has a peer
// to send through. The local state is cleared even without a connection, and with m_Registered
// false Update sends no more refreshes.
void MasterServerInterface::UnregisterHost()
{
    RakPeerInterface* game = GetGamePeer();
    if (game != nullptr && game->IsConnected(m_MasterServerAddress))
    {
        if (m_GameDatabaseClient != nullptr)
            m_GameDatabaseClient->RemoveRow(m_GameType.c_str(), "", static_cast<uint32_t>(m_RowID), m_MasterServerAddress);
        if (IsServer() && m_GameDatabaseClient != nullptr)
            game->DetachPlugin(m_GameDatabaseClient);
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const core::string& gameType)
{
    // Stamped before any check, so even a call made while a query is pending restarts the idle
    // time after which Update shuts the private peer down.
    m_LastQueryTime = GetTimeSinceStartup();
    if (m_PendingQuery)
        return;
    if (gameType.empty())
    {
        NetworkLog("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Kept because the accepted connection repeats the query from it and DecodeHostList writes it
    // into each host of the reply.
    m_GameType = gameType;
    ResolveAddress();
    // On a live connection the query goes out at once, and its answer arrives later as
    // kNetIdTableQueryResult. Otherwise the query waits for the connection.
    if (m_Peer->IsActive() && m_Peer->IsConnected(m_MasterServerAddress))
    {
        m_DatabaseClient.QueryTable(m_GameType.c_str(), "", nullptr, 0, nullptr, 0, nullptr, 0, m_MasterServerAddress);
        return;
    }
    ConnectQueryPeer();
}

// Starts the private peer if needed, attaches the database client and begins connecting; the query
// itself is sent from ProcessMessage. A failure returns with m_PendingQuery still false, so the
// next QueryHostList can try again.
void MasterServerInterface::ConnectQueryPeer()
{
    SocketDescriptor socket;
    // A peer still up from an earlier query is reused rather than started twice.
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, kQueryPeerThreadSleepMs, &socket, 1))
    {
        SendToAll(EngineMessages::OnFailedToConnectToMasterServer, -2);
        return;
    }
    // Attached here and not once in the constructor, because OnRedirect detaches it before it
    // queries the new server.
    m_Peer->AttachPlugin(&m_DatabaseClient);
    const std::string host = m_MasterServerAddress.ToString(false);
    if (!m_Peer->Connect(host.c_str(), m_MasterServerAddress.port, nullptr, 0, 0, RakPeerInterface::kDefaultConnectionAttempts,
                         RakPeerInterface::kDefaultAttemptIntervalMs))
    {
        if (m_Peer->NumberOfConnections() >= m_Peer->GetMaximumNumberOfPeers())
            NetworkLog("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            NetworkLog("Internal error while attempting to connect to master server.");
            SendToAll(EngineMessages::OnFailedToConnectToMasterServer, -3);
        }
        return;
    }
    // Pending only once a connection is on its way: the connect's answer clears it.
    m_PendingQuery = true;
}

// Meant to be called regularly: refreshes the row, closes an idle private peer and then empties
// its packet queue. After CleanupBeforeDestroy the peer is null and nothing is done.
void MasterServerInterface::Update()
{
    if (m_Peer == nullptr)
        return;
    const double now = GetTimeSinceStartup();
    // A rate of 0 or less turns the refresh off, and names shorter than 2 bytes are not refreshed.
    // With a rate of 10 and the last update at 100, the first call after 110 compares the row
    // again. A pending registration is left to finish first.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastHostUpdateTime > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_PendingRegister)
        SendHostUpdate();
    // The private peer is closed only while no game is registered or about to be, and after no
    // query has been asked for longer than the timeout.
    if (m_Peer->IsActive() && !m_Registered && !m_PendingRegister && now - m_LastQueryTime > kQueryPeerIdleTimeout)
        m_Peer->Shutdown(kIdleShutdownMs);
    // Each packet belongs to the peer that returned it and has to be given back there, so handlers
    // copy what they keep.
    while (Packet* packet = m_Peer->ReceiveIgnoreRPC())
    {
        ProcessMessage(*packet);
        m_Peer->DeallocatePacket(packet);
    }
}

// Acts on a message by its first byte, which is why an empty packet is dropped before anything is
// read. Connection answers settle the pending flags, and the database and master server messages
// go on to their own handlers.
void MasterServerInterface::ProcessMessage(const Packet& packet)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    const std::string sender = packet.systemAddress.ToString();
    const int id = packet.data[0];
    switch (id)
    {
    case kNetIdConnectionRequestAccepted:
        NetworkLogInfo("Connected to master server at %s", sender.c_str());
        if (m_PendingRegister)
        {
            // The flag is cleared before the call, since RegisterHost returns at once while it is
            // set; the query below follows the same rule. Copies are passed because both methods
            // take references and assign them to these very members.
            m_PendingRegister = false;
            RegisterHost(core::string(m_GameType), core::string(m_GameName), core::string(m_Comment));
        }
        if (m_PendingQuery)
        {
            m_PendingQuery = false;
            QueryHostList(core::string(m_GameType));
        }
        break;
    case kNetIdConnectionAttemptFailed:
        NetworkLog("Failed to connect to master server at %s", sender.c_str());
        SendToAll(EngineMessages::OnFailedToConnectToMasterServer, id);
        m_PendingRegister = false;
        m_Registered = false;
        break;
    case kNetIdAlreadyConnected:
        NetworkLog("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt "
                   "disconnection.");
        SendToAll(EngineMessages::OnFailedToConnectToMasterServer, id);
        m_PendingQuery = false;
        break;
    case kNetIdDisconnectionNotification:
        NetworkLogInfo("Disconnected from master server");
        SendToAll(EngineMessages::OnDisconnectedFromMasterServer, id);
        m_PendingQuery = false;
        break;
    case kNetIdConnectionLost:
        if (IsServer())
        {
            NetworkLogInfo("Lost connection to master server, reconnecting and resending host info");
            m_PendingRegister = false;
            m_Registered = false;
            // The registration that follows the reconnect must not wait out the 2-second rule.
            m_LastHostUpdateTime = 0.0;
            m_HostUpdateSent = false;
            // If the peer no longer counts as connected, this sends no row itself:
            // EnsureGamePeerConnected connects again and sets m_PendingRegister, and the accepted
            // connection then runs RegisterHost.
            SendHostUpdate();
        }
        else
        {
            NetworkLog("Connection with master server lost");
            SendToAll(EngineMessages::OnDisconnectedFromMasterServer, id);
            m_PendingQuery = false;
        }
        break;
    case kNetIdConnectionBanned:
        NetworkLog("Temporarily banned from the master server");
        SendToAll(EngineMessages::OnFailedToConnectToMasterServer, id);
        break;
    case kNetIdTableQueryResult:
        OnHostListReply(packet);
        break;
    case kNetIdTableUnknown:
        NetworkLog("Unkown game type");
        break;
    case kNetIdTableIncorrectPassword:
        NetworkLog("Incorrect master server password");
        break;
    case MasterServerIdentifierMessage:
    {
        // The 32-bit number after the type byte identifies our row. Once stored, it goes along
        // with later host updates and names the row for UnregisterHost; a packet too short to hold
        // it changes nothing.
        BitStream stream(packet.data, packet.length);
        uint32_t identifier = 0;
        if (!stream.IgnoreBytes(1) || !stream.Read(identifier))
        {
            NetworkLog("Unknown message from master server (%s) %d", sender.c_str(), id);
            break;
        }
        NetworkLogInfo("Received identifier %u from master server", identifier);
        SendToAll(EngineMessages::OnMasterServerEvent, RegistrationSucceeded);
        m_RowID = static_cast<int>(identifier);
        break;
    }
    case MasterServerRedirectMessage:
        OnRedirect(packet);
        break;
    case MasterServerTextMessage:
        OnText(packet);
        break;
    default:
        NetworkLog("Unknown message from master server (%s) %d", sender.c_str(), id);
        break;
    }
}

// Turns a reply table into hosts. The list is emptied first, so a table that cannot be read gives
// false and no hosts, while a malformed row is skipped and the rest still counts.
bool MasterServerInterface::DecodeHostList(const uint8_t* data, size_t length, const core::string& gameType,
                                           std::vector<HostData>& hosts)
{
    hosts.clear();
    DS_Table table;
    if (!table.Deserialize(data, length))
        return false;
    for (const DS_Table::Row& row : table.GetRows())
    {
        const std::vector<DS_Table::Cell>& cells = row.cells;
        // The width is tested first, which makes the indices after it valid. A row needs a game
        // name, address bytes, a port other than 0 and the extra text; an empty number cell
        // elsewhere reads as 0, and the comment may be missing.
        if (cells.size() < kReplyCellCount || cells[kReplyGameName].isEmpty || cells[kReplyIP].isEmpty ||
            cells[kReplyIP].c.empty() || cells[kReplyPort].isEmpty || CellInt(cells[kReplyPort]) == 0 ||
            cells[kReplyExtraText].isEmpty)
        {
            NetworkLog("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = CellInt(cells[kReplyUseNat]);
        // Taken from the query, not from the reply.
        host.gameType = gameType;
        host.gameName = CellText(cells[kReplyGameName]);
        host.connectedPlayers = CellInt(cells[kReplyConnectedPlayers]);
        host.playerLimit = CellInt(cells[kReplyPlayerLimit]);
        const std::vector<char>& ip = cells[kReplyIP].c;
        if (ip.size() % kLocalAddressSlotBytes != 0)
            NetworkLog("Malformed data inside IP information packet. Size was %f", static_cast<double>(ip.size()));
        else
        {
            // Each slot holds one address text, and the first empty slot ends the list: 32 bytes
            // with the second slot zeroed give one address. A slot without a terminating zero
            // gives its full 16 bytes and no more. A size such as 40 is refused above, and the
            // host is then listed without addresses.
            for (size_t slot = 0; slot < ip.size(); slot += kLocalAddressSlotBytes)
            {
                const size_t textLength = strnlen(ip.data() + slot, kLocalAddressSlotBytes);
                if (textLength == 0)
                    break;
                host.m_IP.emplace_back(ip.data() + slot, textLength);
            }
        }
        host.port = CellInt(cells[kReplyPort]);
        host.passwordProtected = CellInt(cells[kReplyPasswordProtected]) != 0;
        if (!cells[kReplyComment].isEmpty)
            host.comment = CellText(cells[kReplyComment]);
        host.extraText = CellText(cells[kReplyExtraText]);
        hosts.push_back(std::move(host));
    }
    return true;
}

void MasterServerInterface::OnHostListReply(const Packet& packet)
{
    NetworkLogInfo("Incoming host list query response from master server.");
    // Skips the type byte; ProcessMessage has already made sure it is there. The event below is
    // sent even if decoding fails, and listeners then find an empty list.
    if (!DecodeHostList(packet.data + 1, packet.length - 1, m_GameType, m_HostList))
        NetworkLog("Received malformed data in the host list from the master server\n");
    SendToAll(EngineMessages::OnMasterServerEvent, HostListReceived);
}

void MasterServerInterface::OnRedirect(const Packet& packet)
{
    // Only the master server we speak to may send us elsewhere, and only with both addresses whole.
    if (packet.systemAddress != m_MasterServerAddress || packet.length < kRedirectBytes)
    {
        NetworkLog("Unknown message from master server (%s) %d", packet.systemAddress.ToString().c_str(),
                   static_cast<int>(MasterServerRedirectMessage));
        return;
    }
    // The message is 13 bytes: the type at 0, the new master server at 1 to 6 and the facilitator
    // at 7 to 12. The two reads below have to stay in that order.
    BitStream stream(packet.data, packet.length);
    stream.IgnoreBytes(1);
    const NetAddress newMaster = ReadInvertedAddress(stream);
    const NetAddress facilitator = ReadInvertedAddress(stream);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
    {
        manager->SetFacilitator(facilitator);
        manager->SetMasterServerAddress(m_MasterServerAddress);
    }
    // Remembered because the member is overwritten next, while a server still has to close its
    // connection to the old address.
    const NetAddress oldMaster = m_MasterServerAddress;
    m_MasterServerAddress = newMaster;
    m_PendingRegister = false;
    m_Registered = false;
    if (IsServer())
    {
        if (RakPeerInterface* game = GetGamePeer())
            game->CloseConnection(oldMaster, true);
        NetworkLogInfo("Redirecting master server host updates to %s", newMaster.ToString().c_str());
        NetworkLogInfo("Changing facilitator location to %s", facilitator.ToString().c_str());
        // The registration at the new master server must not wait out the 2-second rule.
        m_LastHostUpdateTime = 0.0;
        m_HostUpdateSent = false;
        // Now works with the new address: without a connection there it starts one, and the
        // registration follows when it is accepted.
        SendHostUpdate();
    }
    else
    {
        NetworkLogInfo("Redirecting master server host list queries to %s", newMaster.ToString().c_str());
        NetworkLogInfo("Changing facilitator location to %s", facilitator.ToString().c_str());
        // Shutting down ends the connection to the old server. QueryHostList then finds the peer
        // inactive, and ConnectQueryPeer starts it and attaches the client again.
        m_Peer->Shutdown(kQueryPeerShutdownMs);
        m_Peer->DetachPlugin(&m_DatabaseClient);
        // Left set, it would make the QueryHostList call below return without asking the new
        // server.
        m_PendingQuery = false;
        QueryHostList(core::string(m_GameType));
    }
}

void MasterServerInterface::OnText(const Packet& packet)
{
    BitStream stream(packet.data, packet.length);
    uint32_t length = 0;
    // Once both reads succeed, the packet holds at least the 5 header bytes, so the subtraction
    // below cannot wrap around.
    if (!stream.IgnoreBytes(1) || !stream.Read(length) || length == 0)
        return;
    // A length beyond the packet shows only the bytes that came.
    const size_t present = std::min<size_t>(length, packet.length - kTextHeaderBytes);
    // A packet of 25 bytes that claims 100 bytes of text yields the 20 that follow the header. The
    // bytes need no terminating zero, as the length is given.
    const std::string text(reinterpret_cast<const char*>(packet.data) + kTextHeaderBytes, present);
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    NetworkLogPlain("Message from master server: %s", text.c_str());
}
