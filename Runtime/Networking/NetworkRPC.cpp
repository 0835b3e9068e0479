/*
 * Carries script RPCs between peers as one bit stream: a header with the view ID and mode, then
 * the script's parameters. SendRPC writes the header, sends the stream and may also run the call
 * locally; RPCReceive reads the header back, then forwards, relays or drops the call and hands it
 * to the view. Both remember the bit where the header ends, because other peers get the stream
 * with its header while the local view reads only what follows. m_Players decides who is sent to,
 * and m_RPCBuffer keeps buffered calls until RemoveRPCs takes them out.
 */
#include "Runtime/Networking/NetworkRPC.h"

#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/NetworkLog.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/DelayedDestroy.h"
#include "Runtime/Objects/GameObject.h"

// The RPC transport of the network manager: the parameter header, the receive handler every script
// RPC name is registered with, relaying and forwarding on the server, the buffer for later players
// and its removal, and the built-in destroy call.
namespace
{
constexpr unsigned kBitsPerByte = 8;
// Passed as playerID to RemoveRPCs, it matches entries from every sender.
constexpr int kAnyPlayer = -1;

// The returned string is a temporary, so its c_str() may be used inside the same log call but must
// not be stored.
std::string AddressText(const NetAddress& address)
{
    return address.ToString();
}
} // namespace

// Server, Others and All calls end after the mode bits; Target adds the forward bit, and the
// player only when that bit is set. Read must branch in the same way, or the parameters would
// start at the wrong bit. Mode 6 (All plus Buffered) gives 6 & 3 = 2, so it has no forward bit.
bool RPCHeader::Write(BitStream& stream) const
{
    if (!viewID.WriteCompact(stream))
        return false;
    stream.WriteUInt(static_cast<uint32_t>(mode), kRPCModeBits);
    if ((mode & kRPCModeTargetMask) != RPCModeTarget)
        return true;
    stream.WriteBit(forward);
    if (forward)
        stream.Write(static_cast<uint32_t>(targetPlayer));
    return true;
}

bool RPCHeader::Read(BitStream& stream)
{
    uint32_t bits = 0;
    if (!viewID.ReadCompact(stream) || !stream.ReadUInt(bits, kRPCModeBits))
        return false;
    mode = static_cast<int>(bits);
    // Set before the early returns, so a reused header keeps no forward flag or player from an
    // earlier read.
    forward = false;
    targetPlayer = -1;
    if ((mode & kRPCModeTargetMask) != RPCModeTarget)
        return true;
    if (!stream.ReadBit(forward))
        return false;
    uint32_t player = 0;
    if (!forward)
        return true;
    if (!stream.Read(player))
        return false;
    targetPlayer = static_cast<int>(player);
    return true;
}

// Whole bytes are copied first, then the leftover bits from the highest down. For 13 bits, 13 / 8
// = 1 byte is copied and 13 % 8 = 5 bits are tested with the masks 0x80 to 0x08; the low three
// bits of that byte are left out. A null input gives an empty stream.
BitStream StreamOfRPCParameters(const RPCParameters& parameters)
{
    BitStream stream;
    const uint32_t bits = parameters.numberOfBitsOfData;
    if (parameters.input == nullptr)
        return stream;
    stream.WriteBytes(parameters.input, bits / kBitsPerByte);
    // The index is used only when leftover bits exist; with a whole number of bytes it would point
    // past the data.
    const uint8_t last = bits % kBitsPerByte != 0 ? parameters.input[bits / kBitsPerByte] : 0;
    for (uint32_t bit = 0; bit < bits % kBitsPerByte; ++bit)
        stream.WriteBit((last & (0x80u >> bit)) != 0);
    return stream;
}

void CopyUnreadBits(BitStream& from, BitStream& to)
{
    while (from.GetNumberOfUnreadBits() > 0)
    {
        uint8_t byte = 0;
        // The last round takes what is left: 19 unread bits go over as 8, 8 and 3, so no padding
        // is added.
        const size_t bits = from.GetNumberOfUnreadBits() < kBitsPerByte ? from.GetNumberOfUnreadBits() : kBitsPerByte;
        from.ReadBits(&byte, bits);
        to.WriteBits(&byte, bits);
    }
}

// The manager pointer given here comes back as userData, which RPCReceive casts to reach the
// instance. Without a peer nothing is registered or remembered, so the name has to be registered
// again once a peer exists.
void NetworkManager::RegisterRPC(const char* name)
{
    if (name != nullptr && m_Peer != nullptr)
        m_Peer->RegisterAsRemoteProcedureCall(name, &NetworkManager::RPCReceive, this);
}

void NetworkManager::RPCReceive(RPCParameters* parameters)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(parameters->userData);
    const char* name = parameters->functionName;
    BitStream stream = StreamOfRPCParameters(*parameters);
    RPCHeader header;
    if (!header.Read(stream))
    {
        NetworkLog("Received RPC '%s' from %s whose parameter header is cut short", name, AddressText(parameters->sender).c_str());
        return;
    }
    if (NetworkLogFullOn())
        NetworkLogFull("Received RPC '%s'- mode %d - sender %s", name, header.mode & kRPCModeTargetMask,
                       AddressText(parameters->sender).c_str());
    // Handled before the view lookup, so a call that is only passing through does not need its
    // view on this peer.
    if ((header.mode & kRPCModeTargetMask) == RPCModeTarget && header.forward)
    {
        BitStream forwarded;
        RPCHeader plain = header;
        // With the flag cleared, Write also leaves out the player, and the receiver runs the call
        // instead of forwarding it again.
        plain.forward = false;
        plain.Write(forwarded);
        CopyUnreadBits(stream, forwarded);
        manager.SendRPCToPlayer(name, forwarded, header.targetPlayer);
        return;
    }
    NetworkView* view = manager.FindView(header.viewID);
    if (view == nullptr)
    {
        NetworkLog("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                   header.viewID.ToString().c_str());
        return;
    }
    const PlayerRecord* sender = manager.FindPlayer(parameters->sender);
    // A sender without a player record is dropped in the same way as one whose group is closed,
    // and the call is then neither relayed nor run.
    if (sender == nullptr || !IsGroupBitSet(sender->receiveGroupMask, view->GetGroup()))
    {
        NetworkLogInfo("RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    // Relaying needs the stream from bit 0, header included, while the view must start at the
    // first parameter. The offset is saved before the rewind and restored afterwards.
    const size_t parametersStart = stream.GetReadOffset();
    stream.ResetReadPointer();
    manager.RelayRPC(name, header.mode, header.viewID, view->GetGroup(), parameters->remoteTimestamp, parameters->sender, stream);
    stream.SetReadOffset(parametersStart);
    view->InvokeRPC(name, stream, parameters->sender, header.viewID, parameters->remoteTimestamp);
}

// Passes a received call on to the other players when this peer is the server. Calls for Server or
// Target stop here, so they are never buffered either. The sender is left out: SendRPC has already
// run an All call there, and an Others call is not meant for it.
void NetworkManager::RelayRPC(const char* name, int mode, const NetworkViewID& viewID, int group, uint64_t timestamp,
                              const NetAddress& sender, const BitStream& stream)
{
    if (NetworkLogFullOn())
        NetworkLogFull("Relay RPC - name: %s - mode %d - sender %s", name, mode & kRPCModeTargetMask, AddressText(sender).c_str());
    if (m_PeerType != PeerServer)
        return;
    const int low = mode & kRPCModeTargetMask;
    if (low != RPCModeOthers && low != RPCModeAll)
        return;
    BroadcastRPC(name, stream, HIGH_PRIORITY, sender, &timestamp, group);
    if ((mode & RPCModeBuffered) != 0)
        AddToRPCBuffer(name, FindPlayerIndex(sender), viewID, group, stream);
}

// A player is skipped if it has the excluded address, its send mask is closed for the group, or it
// is marked disconnected. A failed send is only logged, so the remaining players still get the
// call.
void NetworkManager::BroadcastRPC(const char* name, const BitStream& stream, PacketPriority priority, const NetAddress& excluded,
                                  const uint64_t* timestamp, int group)
{
    for (const PlayerRecord& player : m_Players)
    {
        if (player.address == excluded || !IsGroupBitSet(player.sendGroupMask, group) || player.disconnected)
            continue;
        // The packet for a relayed player goes to the proxy's address, with the player's own
        // address as the extra last argument.
        if (player.relayed)
        {
            if (!m_Peer->RPC(name, &stream, priority, RELIABLE_ORDERED, 0, m_ProxyAddress, false, timestamp, player.address))
                NetworkLog("Couldn't send RPC function '%s' through proxy\n", name);
        }
        else if (!m_Peer->RPC(name, &stream, priority, RELIABLE_ORDERED, 0, player.address, false, timestamp))
            NetworkLog("Couldn't send RPC function '%s'\n", name);
    }
}

// Sends to one player by the same direct or proxy route as BroadcastRPC, but tests neither group
// nor disconnected flag. Logging a failure is left to the caller.
bool NetworkManager::SendRPCToAddress(const char* name, const BitStream& stream, const PlayerRecord& player, const uint64_t* timestamp)
{
    if (player.relayed)
        return m_Peer->RPC(name, &stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ProxyAddress, false, timestamp, player.address);
    return m_Peer->RPC(name, &stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, player.address, false, timestamp);
}

void NetworkManager::SendRPCToPlayer(const char* name, const BitStream& stream, int playerID)
{
    const PlayerRecord* player = FindPlayerByID(playerID);
    if (player == nullptr)
    {
        NetworkLog("Couldn't relay RPC call '%s' because the player %d is not connected", name, playerID);
        return;
    }
    // The forwarded call is stamped with the time on this peer, not with the timestamp it arrived
    // with.
    const uint64_t now = NetKitGetTimeMs();
    if (player->relayed)
        NetworkLogFull("Server sending proxied relay specific target RPC '%s' to %s", name, AddressText(player->address).c_str());
    if (!SendRPCToAddress(name, stream, *player, &now))
        NetworkLog("Couldn't relay RPC call '%s'", name);
}

void NetworkManager::AddToRPCBuffer(const char* name, int senderID, const NetworkViewID& viewID, int group, const BitStream& stream)
{
    BufferedRPC entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.senderID = senderID;
    entry.group = group;
    entry.stream = stream;
    // Replay has to begin at the header, whatever position the caller's stream was at.
    entry.stream.ResetReadPointer();
    m_RPCBuffer.push_back(std::move(entry));
    NetworkLogInfo("Added RPC '%s' to buffer.", name);
}

void NetworkManager::SendBufferedRPCs(const PlayerRecord& player)
{
    // The replay does not test groups: a call buffered for a group the player later disables still
    // reaches it.
    const uint64_t now = NetKitGetTimeMs();
    // All entries of one replay share a single timestamp, so receivers see the time of the replay
    // and not that of the original call. After a failed entry the loop goes on with the next.
    for (const BufferedRPC& entry : m_RPCBuffer)
    {
        if (SendRPCToAddress(entry.name.c_str(), entry.stream, player, &now))
            continue;
        NetworkLog(player.relayed ? "Couldn't send buffered RPCs to proxied client" : "Couldn't send buffered RPCs to client");
    }
}

// An entry goes only if group, view and player all match; an unassigned view ID and player -1 each
// match everything, but the group mask is always tested. With player 3, an unassigned view and
// only group 0 in the mask, a call by player 3 in group 0 is removed and one in group 1 stays.
void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    // A client asks the server instead of filtering its own buffer. The receiver has to read the
    // fields in this order: message type, player, view ID, group mask.
    if (m_PeerType == PeerClient)
    {
        BitStream message;
        message.Write(static_cast<uint8_t>(RemoveRPCsMessage));
        message.Write(static_cast<int32_t>(playerID));
        viewID.WriteCompact(message);
        message.Write(groupMask);
        if (m_Peer->Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false))
            NetworkLogInfo("Sent remove RPCs player command to server");
        else
            NetworkLog("Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (auto entry = m_RPCBuffer.begin(); entry != m_RPCBuffer.end();)
    {
        const bool matches = IsGroupBitSet(groupMask, entry->group) && (viewID.IsUnassigned() || entry->viewID == viewID) &&
                             (playerID == kAnyPlayer || entry->senderID == playerID);
        if (!matches)
        {
            ++entry;
            continue;
        }
        NetworkLogInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", entry->name.c_str(),
                       entry->viewID.ToString().c_str(), entry->senderID, entry->group);
        // erase returns the following entry, so the iterator is advanced by hand only for entries
        // that are kept.
        entry = m_RPCBuffer.erase(entry);
        ++removed;
    }
    NetworkLogInfo("%d RPC function were removed with RemoveRPC", removed);
}

// A client hands every call to the server, whatever the mode, and the server does the relaying and
// buffering. For mode 6 a client sends once and runs the call itself, since 6 & 3 = 2 is All; the
// server then relays it to the others and buffers it. Any other connected peer broadcasts, buffers
// or targets directly. The result tells whether sending worked, not whether a script method ran.
bool NetworkManager::SendRPC(NetworkView& view, const char* name, int mode, const BitStream* scriptParameters, int targetPlayer)
{
    if (m_PeerType == PeerDisconnected)
    {
        NetworkLog("Can't send RPC function since no connection was started.");
        return false;
    }
    const int low = mode & kRPCModeTargetMask;
    RPCHeader header;
    header.viewID = view.GetViewID();
    header.mode = mode;
    // A client reaches another client only through the server, which forwards the call.
    header.forward = low == RPCModeTarget && m_PeerType == PeerClient && targetPlayer != kServerPlayerID;
    header.targetPlayer = targetPlayer;
    BitStream stream;
    if (!header.Write(stream))
    {
        NetworkLog("Can't send RPC function '%s': the view ID %s has no network form", name, header.viewID.ToString().c_str());
        return false;
    }
    // The header's length varies with mode and view ID, so the start of the parameters is measured
    // here, before they are appended.
    const size_t parametersStart = stream.GetNumberOfBitsUsed();
    if (scriptParameters != nullptr)
        stream.WriteFrom(*scriptParameters);
    const uint64_t now = NetKitGetTimeMs();
    bool sent = true;
    // A Server call made on the server matches none of the sending branches below and is only run
    // locally.
    bool runHere = low == RPCModeAll || (m_PeerType == PeerServer && low == RPCModeServer);
    if (m_PeerType == PeerClient)
        sent = m_Peer->RPC(name, &stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false, &now);
    else if (low == RPCModeOthers || low == RPCModeAll)
    {
        // The call starts on this peer, so there is no sending player to exclude.
        BroadcastRPC(name, stream, HIGH_PRIORITY, NetAddress::Unassigned(), &now, view.GetGroup());
        if ((mode & RPCModeBuffered) != 0)
            AddToRPCBuffer(name, m_PlayerID, header.viewID, view.GetGroup(), stream);
    }
    else if (low == RPCModeTarget)
    {
        if (targetPlayer == m_PlayerID)
            runHere = true;
        else if (const PlayerRecord* player = FindPlayerByID(targetPlayer))
            sent = SendRPCToAddress(name, stream, *player, &now);
        else
        {
            NetworkLog("Couldn't relay RPC call '%s' because the player %d is not connected", name, targetPlayer);
            sent = false;
        }
    }
    if (!sent)
        NetworkLog("Couldn't send RPC function '%s'\n", name);
    // Does not depend on sent: an All call still runs locally when sending it failed.
    if (runHere)
    {
        stream.SetReadOffset(parametersStart);
        view.InvokeRPC(name, stream, m_Peer->GetInternalID(), header.viewID, now);
    }
    return sent;
}

// The parameters are just a view ID, without an RPCHeader. A server passes the call on even if it
// has no such view itself, because other players may still have the object.
void NetworkManager::RPCNetworkDestroy(RPCParameters* parameters)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(parameters->userData);
    BitStream stream = StreamOfRPCParameters(*parameters);
    NetworkViewID viewID;
    if (!viewID.ReadCompact(stream))
    {
        NetworkLog("Received a remote Network.Destroy from %s without a view ID", AddressText(parameters->sender).c_str());
        return;
    }
    NetworkLogFull("Network destroying view ID '%s'", viewID.ToString().c_str());
    // Group 0 is used for the relay when the view is not found here; otherwise the view's group is
    // read before its object is destroyed.
    int group = 0;
    if (NetworkView* view = manager.FindView(viewID))
    {
        group = view->GetGroup();
        DestroyObjectForDelayedCall(view->GetGameObjectPtr());
    }
    else
        NetworkLog("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                   viewID.ToString().c_str());
    if (manager.m_PeerType == PeerServer)
    {
        // Reading the view ID moved the read position, so it is set back for the relay to carry
        // the whole stream.
        stream.ResetReadPointer();
        manager.BroadcastRPC(kNetworkDestroyRPC, stream, HIGH_PRIORITY, parameters->sender, nullptr, group);
    }
}
