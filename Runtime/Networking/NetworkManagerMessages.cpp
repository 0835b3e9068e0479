/*
 * Turns each packet of the game peer into a connection step, a reply or a message to the scripts.
 * ProcessPacket stores the packet in m_Packet, finds its id and hands it to the master server
 * interface or to ProcessMessage, whose handlers read the stored packet again. A join starts when
 * the peer's connection is accepted: the client sends its init message directly or through the
 * proxy, the server answers with a player ID and view ID batches, and only that answer makes the
 * peer a client. m_Stream serves for reading and for writing replies, so a handler must finish
 * reading before it resets the stream.
 */
#include <cstring>

#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkLog.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/EngineMessages.h"

// The handshake between client and server, the proxy and the facilitator, and the dispatch of every
// packet of the game peer. Every read of a packet is bounded by its length.
namespace
{
// Written as a 32-bit integer in the join, accept and proxy messages; here the receiving side logs
// it or just reads past it, so no value is refused.
constexpr int kMessageVersionOne = 1;
// A relayed message: 135, the inverted IPv4 and port of the peer that sent it, then its bytes.
constexpr size_t kRelayedInnerOffset = 7;
// The relay prefix takes 1 + 4 + 2 = 7 bytes, so the id of a timestamped inner message lies 7
// bytes further in than in a direct packet.
constexpr size_t kRelayedTimestampedIdOffset = kRelayedInnerOffset + kNetTimestampedIdOffset;
// All 32 group bits; a client's send mask is set to this once the server accepts it.
constexpr uint32_t kAllGroups = ~0u;
// The default proxy: the project's own relay, on this machine unless the scripts name another.
const char* kDefaultProxyHost = "127.0.0.1";

// Copies the raw GUID bytes that follow the id byte, with no byte swapping. False means the packet
// is too short, and guid is then left as it was.
bool ReadGUIDAfterId(const Packet& packet, NetGUID& guid)
{
    if (packet.length < 1 + sizeof(guid.g))
        return false;
    std::memcpy(&guid.g, packet.data + 1, sizeof(guid.g));
    return true;
}

void LogUnhandledMessage(int messageID, const NetAddress& sender)
{
    NetworkLog("Unhandled message %d from %s", messageID, sender.ToString().c_str());
}

// Reads six bytes at the cursor and leaves the stream at the inner message. The address means
// something only when ok is true.
NetAddress ReadRelayedAddress(BitStream& stream, bool& ok)
{
    uint32_t invertedIP = 0;
    uint16_t port = 0;
    ok = stream.Read(invertedIP) && stream.Read(port);
    NetAddress address;
    // The IPv4 travels with its bits inverted: 0x0100007F is sent as 0xFEFFFF80, and inverting it
    // again restores it. The port is sent as it is.
    address.binaryAddress = ~invertedIP;
    address.port = port;
    return address;
}

} // namespace

void NetworkManager::WriteRelayHeader(BitStream& stream, const NetAddress& target)
{
    // Appends at the write position, so it belongs on a freshly reset stream, before the message
    // that the proxy is to pass on.
    stream.Write(static_cast<uint8_t>(RelayHeader));
    stream.Write(static_cast<uint32_t>(~target.binaryAddress));
    stream.Write(target.port);
}

void NetworkManager::ProcessPacket(Packet& packet)
{
    // The handlers take the packet from here and not as a parameter, so it must stay valid until
    // ProcessMessage returns.
    m_Packet = &packet;
    if (packet.length == 0 || packet.data == nullptr)
    {
        NetworkLogInfo("Dropped an empty packet from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    int messageID = packet.data[0];
    // A timestamped packet carries its real id behind the time. One too short to hold that id
    // keeps the timestamp id, which matches no case in ProcessMessage and is logged as unhandled.
    if (messageID == kNetIdTimestamp && packet.length >= kNetTimestampedIdOffset + 1)
        messageID = packet.data[kNetTimestampedIdOffset];
    // The master server is checked first because its packets use the same connection ids. Without
    // this, its accepted connection would reach OnConnectionAccepted and start a client join with
    // it.
    MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
    if (masterServer != nullptr && packet.systemAddress == masterServer->GetMasterServerAddress())
    {
        masterServer->ProcessMessage(packet);
        return;
    }
    ProcessMessage(messageID);
}

// Expects the id with any timestamp already unwrapped and reads everything else from m_Packet.
// Failures of an outgoing connection end in OnFailedToConnect with the id as argument, so scripts
// can tell the causes apart.
void NetworkManager::ProcessMessage(int messageID)
{
    if (m_Packet == nullptr)
        return;
    const Packet& packet = *m_Packet;
    const NetAddress sender = packet.systemAddress;
    const std::string senderText = sender.ToString();
    switch (messageID)
    {
    // Needs no action; the case only keeps it out of the unhandled log.
    case kNetIdConnectedPong:
        break;
    // HandleRPCPacket returns null on success and otherwise the error text, which is all that is
    // logged.
    case kNetIdRPC:
        if (const char* error = m_Peer->HandleRPCPacket(packet.data, packet.length, sender))
            NetworkLog("%s", error);
        break;
    case kNetIdConnectionRequestAccepted:
        OnConnectionAccepted(sender);
        break;
    case kNetIdConnectionAttemptFailed:
        NetworkLog("The connection request to %s failed. Are you sure the server can be connected to?", senderText.c_str());
        SendToAll(EngineMessages::OnFailedToConnect, messageID);
        break;
    case kNetIdAlreadyConnected:
        NetworkLog("Failed to connect to %s because this system is already connected. This can occur when the network "
                   "connection is disconnected too quickly for the remote system to receive the disconnect "
                   "notification, for example when using Network.Disconnect(0).",
                   senderText.c_str());
        SendToAll(EngineMessages::OnFailedToConnect, messageID);
        break;
    case kNetIdNewIncomingConnection:
        OnNewIncomingConnection(sender);
        break;
    case kNetIdNoFreeIncomingConnections:
        NetworkLog("The system we attempted to connect to is not accepting new connections.");
        SendToAll(EngineMessages::OnFailedToConnect, messageID);
        break;
    case kNetIdDisconnectionNotification:
    case kNetIdConnectionLost:
        OnDisconnection(messageID, sender);
        break;
    case kNetIdRSAPublicKeyMismatch:
        NetworkLog("We preset an RSA public key which does not match what the system we connected to is using.");
        SendToAll(EngineMessages::OnFailedToConnect, messageID);
        break;
    case kNetIdConnectionBanned:
        NetworkLog("We are banned from the system we attempted to connect to.");
        SendToAll(EngineMessages::OnFailedToConnect, messageID);
        break;
    case kNetIdInvalidPassword:
        // A proxied client deals with two passwords, the proxy's and the server's; the sender
        // shows which of them was refused.
        if (sender == m_ProxyAddress)
            NetworkLog("The proxy server is using a password and has refused our connection because we did not set it correctly.");
        else
            NetworkLog("The remote system is using a password and has refused our connection because we did not set the correct password.");
        SendToAll(EngineMessages::OnFailedToConnect, messageID);
        break;
    case kNetIdModifiedPacket:
        NetworkLog("A packet has been tampered with in transit.");
        break;
    case kNetIdPong:
        OnPong(sender);
        break;
    case kNetIdNatTargetNotConnected:
    case kNetIdNatTargetUnresponsive:
    case kNetIdNatPunchthroughFailed:
    case kNetIdNatPunchthroughSucceeded:
        ProcessNatMessage(messageID);
        break;
    case StateUpdateMessage:
    case InitialStateMessage:
        // The stream is handed over at byte 0, timestamp included, because ReceiveState reads the
        // header itself.
        m_Stream.SetData(packet.data, packet.length);
        ReceiveState(sender);
        break;
    case ClientAcceptedMessage:
        // Only a peer that is still connecting takes a player ID.
        if (m_PeerType != PeerDisconnected)
        {
            LogUnhandledMessage(messageID, sender);
            break;
        }
        OnServerAccepted();
        break;
    case RemoveRPCsMessage:
        OnRemoveRPCsMessage(messageID);
        break;
    case ClientInitMessage:
        if (m_PeerType != PeerServer)
        {
            LogUnhandledMessage(messageID, sender);
            break;
        }
        // AcceptClient expects the cursor on the protocol version, so the id byte is skipped here.
        // The unassigned address tells it that the client is connected directly.
        m_Stream.SetData(packet.data, packet.length);
        m_Stream.IgnoreBytes(1);
        AcceptClient(NetAddress::Unassigned());
        break;
    case RelayedMessage:
        OnRelayedMessage();
        break;
    case ProxyServerInitMessage:
        OnProxyAnswer();
        break;
    default:
        LogUnhandledMessage(messageID, sender);
        break;
    }
}

// The tester comes first because its connecting in is the result of the connection test and not a
// player. For a server, a new connection is only logged: the player record is made later, when the
// ClientInitMessage arrives.
void NetworkManager::OnNewIncomingConnection(const NetAddress& sender)
{
    if (sender == m_ConnTesterAddress)
    {
        m_ConnTesterStatus = ConnectionTester::ConnectionTestPublicIPIsConnectable;
        if (m_ConnTester != nullptr)
            m_ConnTester->Finish(m_ConnTesterStatus);
    }
    else if (m_PeerType == PeerServer)
        NetworkLogInfo("New connection established (%s)", sender.ToString().c_str());
    else
    {
        m_Peer->CloseConnection(sender, true);
        NetworkLog("New incoming connection but not a server.");
    }
}

void NetworkManager::OnPong(const NetAddress& sender)
{
    NetworkLogPlain("Received pong from %s", sender.ToString().c_str());
    // Only the first pong after an internal ping starts a connection. The flag is cleared before
    // connecting, so pongs from the other pinged addresses are merely logged.
    if (m_PingingInternalTargets)
    {
        m_PingingInternalTargets = false;
        ConnectToServer(sender.ToString(false).c_str(), sender.port, m_ServerPassword);
    }
}

// The facilitator's answers about a punchthrough: a failure fails the connection this peer began.
void NetworkManager::ProcessNatMessage(int messageID)
{
    const Packet& packet = *m_Packet;
    const NetAddress sender = packet.systemAddress;
    const std::string senderText = sender.ToString();
    switch (messageID)
    {
    case kNetIdNatTargetNotConnected:
    case kNetIdNatTargetUnresponsive:
    {
        NetGUID target;
        if (!ReadGUIDAfterId(packet, target))
        {
            LogUnhandledMessage(messageID, sender);
            break;
        }
        if (messageID == kNetIdNatTargetNotConnected)
            NetworkLog("NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(), senderText.c_str());
        else
            NetworkLog("Connection to target %s lost\n", target.ToString().c_str());
        SendToAll(EngineMessages::OnFailedToConnect, messageID);
        break;
    }
    case kNetIdNatPunchthroughFailed:
    {
        // The flag bit read below lies in the byte after the id, so two bytes are the least a
        // valid message can have.
        if (packet.length < 2)
        {
            LogUnhandledMessage(messageID, sender);
            break;
        }
        BitStream stream(packet.data, packet.length);
        bool initiated = false;
        stream.IgnoreBytes(1);
        stream.ReadBit(initiated);
        // Only the side that began the punchthrough has a connection attempt to fail, so only its
        // scripts are told; the other side just logs.
        if (initiated)
        {
            NetworkLog("Initiating NAT punchthrough attempt to target %s failed\n", packet.guid.ToString().c_str());
            SendToAll(EngineMessages::OnFailedToConnect, messageID);
        }
        else
            NetworkLog("Receiving NAT punchthrough attempt from target %s failed\n", packet.guid.ToString().c_str());
        break;
    }
    case kNetIdNatPunchthroughSucceeded:
        if (packet.length < 2)
        {
            LogUnhandledMessage(messageID, sender);
            break;
        }
        // A non-zero byte marks the side that began the punchthrough. It takes the sender as its
        // server and connects there, and the join then goes on in OnConnectionAccepted; the other
        // side waits for that connection to come in.
        if (packet.data[1] != 0)
        {
            NetworkLogInfo("Successfully performed NAT punchthrough to %s\n", senderText.c_str());
            m_ServerAddress = sender;
            const std::string host = sender.ToString(false);
            if (!m_Peer->Connect(host.c_str(), sender.port, m_ServerPassword.c_str(), static_cast<int>(m_ServerPassword.size())))
                NetworkLog("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        }
        else
            NetworkLogInfo("Successfully accepted NAT punchthrough connection from %s\n", senderText.c_str());
        break;
    default:
        break;
    }
}

void NetworkManager::OnRemoveRPCsMessage(int messageID)
{
    const Packet& packet = *m_Packet;
    BitStream stream(packet.data, packet.length);
    int player = 0;
    NetworkViewID viewID;
    uint32_t groupMask = 0;
    // The chain reads the fields in wire order: id, player, compact view ID, group mask. It stops
    // at the first short read, so RemoveRPCs runs only on a server and only with a complete
    // message.
    if (m_PeerType != PeerServer || !stream.IgnoreBytes(1) || !stream.Read(player) || !viewID.ReadCompact(stream) || !stream.Read(groupMask))
        LogUnhandledMessage(messageID, packet.systemAddress);
    else
        RemoveRPCs(player, viewID, groupMask);
}

// The sender's address decides what the accepted connection is for: the facilitator, the proxy of
// a server, or else the way to the game server. The peer type is not changed here; a client stays
// PeerDisconnected until OnServerAccepted, which ProcessMessage relies on.
void NetworkManager::OnConnectionAccepted(const NetAddress& sender)
{
    const std::string senderText = sender.ToString();
    const bool server = m_PeerType == PeerServer;
    if (m_UseNat && sender == m_FacilitatorAddress && !server)
    {
        NetworkLogInfo("Connected to facilitator at %s\n", senderText.c_str());
        NetworkLogInfo("Doing NAT punch through to %s using %s\n", m_NatTargetGUID.ToString().c_str(), senderText.c_str());
        // The plugin is attached before the punchthrough is opened so that it can take part in it.
        // ConnectToServer detaches it again when a new connection begins.
        m_Peer->AttachPlugin(&m_NatPunchthrough);
        m_NatPunchthrough.OpenNAT(m_NatTargetGUID, m_FacilitatorAddress);
        return;
    }
    if (sender == m_FacilitatorAddress && server)
    {
        NetworkLogInfo("Connected to facilitator at %s\n", senderText.c_str());
        return;
    }
    if (sender == m_ProxyAddress && server)
    {
        if (!m_UseProxy)
        {
            NetworkLog("Connected to proxy server but proxy support not enabled.");
            return;
        }
        // Asks the proxy for a relay port; the answer arrives later in OnProxyAnswer, which tells
        // the scripts.
        m_Stream.Reset();
        m_Stream.Write(static_cast<uint8_t>(ProxyServerInitMessage));
        m_Stream.Write(static_cast<int32_t>(kMessageVersionOne));
        if (SendWorkStream(m_ProxyAddress))
            NetworkLogInfo("Sending init req. to proxy server at %s", m_ProxyAddress.ToString().c_str());
        else
            NetworkLog("Failed to send server init to proxy server.");
        return;
    }
    m_Stream.Reset();
    bool sent = false;
    if (m_UseProxy)
    {
        // The connection leads to the proxy, so the message itself must name the game server. The
        // reader has to take the fields in exactly this order, since single bits stand between
        // them.
        m_Stream.Write(static_cast<uint8_t>(ProxiedClientInitMessage));
        m_Stream.Write(static_cast<int32_t>(kMessageVersionOne));
        m_Stream.Write(static_cast<uint32_t>(~m_ServerAddress.binaryAddress));
        m_Stream.Write(m_ServerAddress.port);
        const bool hasPassword = !m_ServerPassword.empty();
        // An empty password costs one 0 bit. A password of three characters is sent as a 1 bit,
        // the length 3 in 64 bits and then the three bytes, without a terminator.
        m_Stream.WriteBit(hasPassword);
        if (hasPassword)
        {
            m_Stream.Write(static_cast<uint64_t>(m_ServerPassword.size()));
            m_Stream.WriteBytes(m_ServerPassword.c_str(), m_ServerPassword.size());
        }
        m_Stream.WriteBit(m_UseNat);
        m_Stream.Write(static_cast<int32_t>(kMessageVersionOne));
        NetworkLogInfo("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
        sent = SendWorkStream(m_ProxyAddress);
    }
    else
    {
        // On the direct path the server's address is taken from the system that accepted the
        // connection, as ConnectToServer does not store it there.
        m_ServerAddress = sender;
        m_Stream.Write(static_cast<uint8_t>(ClientInitMessage));
        m_Stream.Write(static_cast<int32_t>(kMessageVersionOne));
        sent = SendWorkStream(sender);
    }
    if (!sent)
        NetworkLog("Failed to send client init to server.");
    NetworkLogInfo("Connected to %s\n", senderText.c_str());
}

void NetworkManager::OnDisconnection(int messageID, const NetAddress& sender)
{
    const bool server = m_PeerType == PeerServer;
    // Losing these systems does not concern a player. The previous facilitator is among them
    // because SetFacilitator closes that connection itself. The IsUnassigned tests keep an address
    // that was never set from matching a sender.
    if (sender == m_ConnTesterAddress ||
        (server && ((!m_MasterServerAddress.IsUnassigned() && sender == m_MasterServerAddress) ||
                    (!m_PreviousFacilitatorAddress.IsUnassigned() && sender == m_PreviousFacilitatorAddress))))
        return;
    // A server keeps its facilitator connection up by connecting again at once. Scripts hear
    // nothing, as the players are not affected.
    if (sender == m_FacilitatorAddress && server)
    {
        const std::string host = sender.ToString(false);
        if (m_Peer->Connect(host.c_str(), sender.port, nullptr, 0))
            NetworkLogPlain("Connection lost to NAT facilitator, reconnecting.\n");
        else
            NetworkLog("Failed to reconnect to NAT facilitator at %s\n", sender.ToString().c_str());
        return;
    }
    // Apart from the proxy, whoever is left is a player when this peer is a server, and the game
    // server when it is not.
    if (sender != m_ProxyAddress)
    {
        if (server)
        {
            // The index is looked up before ClientDisconnected erases the record.
            NetworkLogInfo("A client has disconnected from this server. Player ID %d, IP %s", FindPlayerIndex(sender),
                           sender.ToString().c_str());
            ClientDisconnected(sender);
        }
        else
        {
            NetworkLogPlain("The server has disconnected from the client. Most likely the server has shut down.");
            LostServer(messageID);
        }
        return;
    }
    NetworkLogFull("Lost connection to proxy server at %s", sender.ToString().c_str());
    if (m_PeerType == PeerClient)
        SendToAll(EngineMessages::OnDisconnectedFromServer, messageID);
}

void NetworkManager::OnRelayedMessage()
{
    const Packet& packet = *m_Packet;
    // Only a server that relays through its proxy takes relayed messages, and only from the proxy.
    if (m_PeerType != PeerServer || !m_UseProxy || packet.length < kRelayedInnerOffset + 1)
    {
        NetworkLog("Unhandled message %d from %s", static_cast<int>(RelayedMessage), packet.systemAddress.ToString().c_str());
        return;
    }
    // After the id and the address the cursor stands on the inner message, at byte 7. The length
    // check above asks for at least 8 bytes, so the address and the inner id are known to be
    // present.
    m_Stream.SetData(packet.data, packet.length);
    m_Stream.IgnoreBytes(1);
    bool ok = false;
    const NetAddress relayed = ReadRelayedAddress(m_Stream, ok);
    m_ProxyAddress = packet.systemAddress;
    int innerID = packet.data[kRelayedInnerOffset];
    // The inner message may carry a timestamp of its own and is unwrapped as in ProcessPacket,
    // with the offsets moved past the relay prefix.
    if (innerID == kNetIdTimestamp && packet.length > kRelayedTimestampedIdOffset)
        innerID = packet.data[kRelayedTimestampedIdOffset];
    const std::string relayedText = relayed.ToString();
    switch (innerID)
    {
    case kNetIdRPC:
        // The peer gets only the inner bytes, 33 of a 40-byte packet, and the client's address as
        // sender, so that the call counts as the client's and not the proxy's.
        if (const char* error = m_Peer->HandleRPCPacket(packet.data + kRelayedInnerOffset, packet.length - kRelayedInnerOffset, relayed))
            NetworkLog("Error receiving proxy RPC: %s", error);
        break;
    // A proxied client has no connection of its own to this server, so its leaving arrives as a
    // relayed message and has to be handled here.
    case kNetIdDisconnectionNotification:
        NetworkLogInfo("A proxied client has disconnected from this server. Player ID %d, IP %s", FindPlayerIndex(relayed),
                       relayedText.c_str());
        ClientDisconnected(relayed);
        break;
    case StateUpdateMessage:
    case InitialStateMessage:
        NetworkLogFull("State update from client %s, through proxy", relayedText.c_str());
        ReceiveState(relayed);
        break;
    case ClientInitMessage:
    {
        // A relayed join has one field more than a direct one: after the inner id comes the
        // proxy's version, and only then the protocol version that AcceptClient reads.
        uint32_t proxyVersion = 0;
        m_Stream.IgnoreBytes(1);
        if (!m_Stream.Read(proxyVersion))
        {
            NetworkLog("Unhandled relayed message %d from %s", innerID, relayedText.c_str());
            break;
        }
        NetworkLogFull("Proxy version %d", static_cast<int>(proxyVersion));
        AcceptClient(relayed);
        break;
    }
    default:
        NetworkLog("Unhandled relayed message %d from %s", innerID, relayedText.c_str());
        break;
    }
}

void NetworkManager::OnProxyAnswer()
{
    const Packet& packet = *m_Packet;
    BitStream stream(packet.data, packet.length);
    uint32_t version = 0;
    uint16_t relayPort = 0;
    // The answer counts only when it comes from the proxy in use and holds the id, a 32-bit
    // version and a 16-bit port.
    if (packet.systemAddress != m_ProxyAddress || !stream.IgnoreBytes(1) || !stream.Read(version) || !stream.Read(relayPort))
    {
        NetworkLog("Unhandled message %d from %s", static_cast<int>(ProxyServerInitMessage), packet.systemAddress.ToString().c_str());
        return;
    }
    NetworkLogFull("Proxy version %d", static_cast<int>(version));
    // Port 0 means that the proxy had none to give. Scripts get OnServerInitialized either way and
    // tell the results apart by the argument: -2, the value of kProxyServerPlayerIndex, for a
    // working relay and -1 for a failed one.
    if (relayPort != 0)
    {
        m_RelayPort = relayPort;
        NetworkLogFull("Successfully initialized relay service from proxy server. Using port %u.", static_cast<unsigned>(relayPort));
        SendToAll(EngineMessages::OnServerInitialized, -2);
    }
    else
    {
        NetworkLogFull("Failed to initialize relay service from proxy server. No available ports reported.");
        SendToAll(EngineMessages::OnServerInitialized, -1);
    }
}

// Expects m_Stream on the protocol version and reuses the stream for the reply. An unassigned
// relayedAddress means a direct client, known by the packet's sender; otherwise the packet came
// through the proxy and the client is known by relayedAddress.
void NetworkManager::AcceptClient(const NetAddress& relayedAddress)
{
    const Packet& packet = *m_Packet;
    uint32_t protocolVersion = 0;
    if (!m_Stream.Read(protocolVersion))
    {
        NetworkLog("Unhandled message %d from %s", static_cast<int>(ClientInitMessage), packet.systemAddress.ToString().c_str());
        return;
    }
    const bool relayed = !relayedAddress.IsUnassigned();
    const NetAddress& joining = relayed ? relayedAddress : packet.systemAddress;
    // One player per connection: a repeated join would add a record, batches and a connect message.
    if (const PlayerRecord* known = FindPlayer(joining))
    {
        NetworkLog("A second join message from %s, already player %d, is refused", joining.ToString().c_str(), known->playerID);
        return;
    }
    // IDs count upwards, and a leaving player's ID is not handed out again here. From the initial
    // 0 the first client becomes player 1, which keeps clear of the server's ID 0.
    const int playerID = m_HighestPlayerID + 1;
    m_HighestPlayerID = playerID;
    NetworkLogFull("Network protocol version %d connected", static_cast<int>(protocolVersion));
    // The join message has been read by now; resetting any earlier would lose it.
    m_Stream.Reset();
    PlayerRecord record;
    record.playerID = playerID;
    record.scopeIndex = AllocateScopeIndex();
    record.guidText = packet.guid.ToString().c_str();
    if (relayed)
    {
        record.address = relayedAddress;
        record.relayed = true;
        NetworkLogInfo("Registering new proxied client %s", relayedAddress.ToString().c_str());
        // The header must come first in the reply: the proxy reads the client's address from it
        // and passes on what follows.
        WriteRelayHeader(m_Stream, relayedAddress);
    }
    else
        record.address = packet.systemAddress;
    m_Players.push_back(record);

    const uint32_t batchSize = m_NetworkViewIDAllocator.GetBatchSize();
    // Rounds up, so the batches cover at least the minimum number of view IDs. With a minimum of
    // 100 and batches of 50 it gives 99 / 50 + 1 = 2; with 101 it gives 3. It needs a minimum of
    // at least 1. A batch size of 0 gives one batch and avoids the division.
    const uint32_t batchCount = batchSize == 0 ? 1 : static_cast<uint32_t>(m_MinimumViewIDs - 1) / batchSize + 1;
    // OnServerAccepted reads these fields in the same order and widths: id, version, server ID,
    // new player ID, batch size, batch count, then one number per batch. Both sides must change
    // together.
    m_Stream.Write(static_cast<uint8_t>(ClientAcceptedMessage));
    m_Stream.Write(static_cast<int32_t>(kMessageVersionOne));
    m_Stream.Write(static_cast<int32_t>(m_PlayerID));
    m_Stream.Write(static_cast<int32_t>(playerID));
    m_Stream.Write(batchSize);
    m_Stream.Write(batchCount);
    for (uint32_t i = 0; i < batchCount; ++i)
        m_Stream.Write(m_NetworkViewIDAllocator.NewBatchFor(playerID));
    NetworkLogFull("Allocated %d batches of size %d for player %d", static_cast<int>(batchCount), static_cast<int>(batchSize), playerID);
    // For a proxied client the packet's sender is the proxy, so the same call serves both paths.
    if (SendWorkStream(packet.systemAddress))
        NetworkLogInfo("Sent initalization to player %d", playerID);
    else
        NetworkLog("Failed to send initialization message to new client");
    // The buffered calls go out after the accept message, which gives the client its player ID and
    // view IDs. Scripts hear of the player last, so what they send in their handler follows the
    // buffer.
    SendBufferedRPCs(m_Players.back());
    SendToAll(EngineMessages::OnPlayerConnected, playerID);
}

void NetworkManager::OnServerAccepted()
{
    const Packet& packet = *m_Packet;
    BitStream stream(packet.data, packet.length);
    int32_t version = 0;
    int32_t serverID = 0;
    int32_t ownID = 0;
    uint32_t batchSize = 0;
    uint32_t batchCount = 0;
    if (!stream.IgnoreBytes(1) || !stream.Read(version) || !stream.Read(serverID) || !stream.Read(ownID) ||
        !stream.Read(batchSize) || !stream.Read(batchCount))
    {
        NetworkLog("Unhandled message %d from %s", static_cast<int>(ClientAcceptedMessage), packet.systemAddress.ToString().c_str());
        return;
    }
    // The allocator is set up before batches are added to it. The size and both IDs come from the
    // server, the minimum from this peer's own setting.
    m_NetworkViewIDAllocator.Initialize(batchSize, static_cast<uint32_t>(m_MinimumViewIDs), serverID, ownID);
    for (uint32_t i = 0; i < batchCount; ++i)
    {
        uint32_t batch = 0;
        // The count comes from the message, so each read is checked: with 3 batches listed and 2
        // present, the loop logs and stops. The join still goes on with the batches received.
        if (!stream.Read(batch))
        {
            NetworkLog("The connection accept message from %s lists %u view ID batches but holds only %u",
                       packet.systemAddress.ToString().c_str(), batchCount, i);
            break;
        }
        if (!m_NetworkViewIDAllocator.AddBatch(batch))
            NetworkLog("Failed receiving RPC batch index");
    }
    m_PlayerID = ownID;
    // A client's player table gets the server as an entry, so that the same lookups by address or
    // ID work on both sides.
    PlayerRecord server;
    server.playerID = serverID;
    server.scopeIndex = 0;
    server.address = packet.systemAddress;
    m_Players.push_back(server);
    // Set before the scripts are told, so their handlers already find a connected client. From
    // here on ProcessMessage refuses a further accept message.
    m_PeerType = PeerClient;
    m_SendGroupMask = kAllGroups;
    // Until now the field held the real server's address for the init message. From here it names
    // the proxy, through which the traffic to the server passes.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendToAll(EngineMessages::OnConnectedToServer);
    NetworkLogInfo("Set player ID to %d\n", ownID);
}

// Works in three steps: mark the records, tell the scripts, erase. The record is thus still in the
// table, flagged as disconnected, while OnPlayerDisconnected runs.
void NetworkManager::ClientDisconnected(const NetAddress& address)
{
    const PlayerRecord* record = FindPlayer(address);
    if (record == nullptr)
    {
        NetworkLog("A client which was not in the connected player list disconnected. ???");
        return;
    }
    // Copied out because the record pointer leads into m_Players and does not survive a change of
    // that vector.
    const int playerID = record->playerID;
    for (PlayerRecord& each : m_Players)
        if (each.address == address)
            each.disconnected = true;
    SendToAll(EngineMessages::OnPlayerDisconnected, playerID);
    // Runs backwards so that erasing skips nothing: removing index 1 of 3 moves only index 2,
    // which was checked already. Counting i down to 1 and using i - 1 keeps the unsigned index
    // from wrapping below 0.
    for (size_t i = m_Players.size(); i > 0; --i)
    {
        if (m_Players[i - 1].address != address)
            continue;
        // The scope index is given back before the record that holds it is gone.
        FreeScopeIndex(m_Players[i - 1].scopeIndex);
        m_Players.erase(m_Players.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
}

// Scripts are told first, while the peer type and the server's record still stand; afterwards both
// are cleared, so that a new join can be accepted.
void NetworkManager::LostServer(int messageID)
{
    SendToAll(EngineMessages::OnDisconnectedFromServer, messageID);
    m_PeerType = PeerDisconnected;
    m_Players.clear();
}

// Returns 0 when the request was sent, -2 when the proxy cannot be resolved or reached, and -3 for
// a bad host or port or when the peer refuses. 0 does not mean connected: the outcome arrives
// later as a packet.
int NetworkManager::ConnectToServer(const char* host, int port, const core::string& password)
{
    if (m_UseNat)
    {
        m_UseNat = false;
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    }
    // Checked before the port is narrowed to 16 bits, where 70000 would turn into 4464.
    if (port < 0 || port > 0xFFFF || host == nullptr)
    {
        NetworkLog("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    if (m_UseProxy)
    {
        // An IP of 0 counts as no proxy set, and the default host is used with the port already
        // stored.
        if (m_ProxyAddress.binaryAddress == 0)
        {
            NetAddress resolved;
            if (!NetAddress::FromHost(kDefaultProxyHost, m_ProxyAddress.port, resolved))
            {
                NetworkLog("Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.");
                return -2;
            }
            m_ProxyAddress = resolved;
        }
        const std::string proxyHost = m_ProxyAddress.ToString(false);
        if (!m_Peer->Connect(proxyHost.c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                             static_cast<int>(m_ProxyPassword.size())))
        {
            NetworkLog("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return -2;
        }
        NetworkLogInfo("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        NetAddress server;
        // Through the proxy the peer never connects to the given host. Its address and password
        // are kept for OnConnectionAccepted, which puts them into the init message; the connection
        // itself uses the proxy's own password.
        if (NetAddress::FromHost(host, static_cast<uint16_t>(port), server))
            m_ServerAddress = server;
        if (!password.empty())
            m_ServerPassword = password;
    }
    else if (!m_Peer->Connect(host, static_cast<uint16_t>(port), password.c_str(), static_cast<int>(password.size())))
    {
        NetworkLog("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    NetworkLogInfo("Running as client. No player ID set yet.");
    return 0;
}

void NetworkManager::SetFacilitator(const NetAddress& address)
{
    // Must be asked before the connection is closed, since it decides whether to connect to the
    // new address at all.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress);
    m_Peer->CloseConnection(m_FacilitatorAddress, true);
    // Remembered so that OnDisconnection on a server can ignore the end of the old connection.
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (!wasConnected)
        return;
    const std::string host = address.ToString(false);
    if (!m_Peer->Connect(host.c_str(), address.port, nullptr, 0))
        NetworkLog("Internal problem connecting to new facilitator address");
}
