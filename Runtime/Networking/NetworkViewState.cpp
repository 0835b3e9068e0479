/*
 * Once per send period SendStates walks the synchronised views, SendState sorts the players into
 * those due an update and those due a full state, and Pack writes header, view ID and component
 * state into one message for each group. On the other side ReceiveState peels off the header,
 * finds the view, checks group and sender, and lets Unpack apply the rest. The same Serialize
 * functions run in both directions, so the field order agrees by construction. In delta mode each
 * side keeps the last state record as the base for the next update, and the two records must
 * advance in step.
 */
#include <cmath>
#include <cstring>

#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Networking/NetworkLog.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkScriptCalls.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

// State synchronisation of network views: who gets an initial state and who an update, packing the
// observed component by its class, and the receive side with its checks.
namespace
{
// The maximum deltas: a value that moved no farther than its limit from the base does not count as
// changed. Scale and the velocities share the position's limit.
constexpr float kPositionDelta = 0.00001f;
constexpr float kRotationDelta = 0.0001f;
constexpr float kAnimationDelta = 0.01f;
constexpr unsigned kMillisecondsPerSecond = 1000;
// Places inside one animation state record: the enabled flag is byte 0, the weight a float at byte
// 4 and the time a float at byte 8.
constexpr size_t kAnimationWeightOffset = 4;
constexpr size_t kAnimationTimeOffset = 8;

// Points at the manager's own player records, so the player list must not change between sorting
// and sending.
struct RecipientLists
{
    std::vector<const PlayerRecord*> updates;
    std::vector<const PlayerRecord*> initials;
};

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// ReceiveState takes these fields off in the same order: optional proxy marker, timestamp ID,
// time, message ID. It reads the time as a uint64_t, so the widths must agree.
void WriteStateHeader(BitStream& stream, uint8_t messageID, bool throughProxy)
{
    if (throughProxy)
        stream.Write(static_cast<uint8_t>(ProxyForwardMarker));
    stream.Write(static_cast<uint8_t>(kNetIdTimestamp));
    stream.Write(NetKitGetTimeMs());
    stream.Write(messageID);
}

// Works both ways: when writing, the packer takes the locals; when reading, it fills them, and the
// transform is touched only at the end.
void SerializeTransform(StatePacker& packer, Transform& transform)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, kPositionDelta);
    packer.Serialize(rotation, kRotationDelta);
    packer.Serialize(scale, kPositionDelta);
    if (!packer.IsReading())
        return;
    // All or nothing: one short or non-finite value rejects the whole state, so position, rotation
    // and scale never come from different messages.
    if (!packer.IsOk() || !Finite(position) || !Finite(rotation) || !Finite(scale))
    {
        NetworkLogObject(&transform, "Received a transform state that is cut short or not finite; the transform keeps its values.");
        return;
    }
    transform.SetLocalPositionRotationScale(position, rotation, scale);
}

void SerializeRigidbody(StatePacker& packer, IPhysics& physics, Object& body)
{
    // Starts from the body's current state, which is what gets sent when writing and is
    // overwritten when reading.
    RigidbodyState state;
    physics.GetRigidbodyNetworkState(&body, state);
    packer.Serialize(state.position, kPositionDelta);
    packer.Serialize(state.rotation, kRotationDelta);
    // The two velocities share their maximum delta: one run.
    Vector3f velocities[2] = {state.velocity, state.angularVelocity};
    packer.Serialize(velocities, 2, kPositionDelta);
    // Copied back for the read direction, where the packer has replaced the array's contents.
    state.velocity = velocities[0];
    state.angularVelocity = velocities[1];
    if (!packer.IsReading())
        return;
    if (!packer.IsOk())
    {
        NetworkLogObject(&body, "Received a rigid body state that is cut short; the body keeps its values.");
        return;
    }
    // The physics layer refuses non-finite values itself, with its own error.
    physics.SetRigidbodyNetworkState(&body, state);
}

void SerializeAnimation(StatePacker& packer, IAnimationStateNetworkProvider& provider, Object& animation)
{
    // The count comes from the local component and is not put in the stream, so both peers need
    // the same states in the same order. With 3 states, 3 flags and 6 floats are passed to the
    // packer; a receiver with 2 states would stop after the first 2.
    const int count = provider.GetStateCount(&animation);
    if (count <= 0)
        return;
    std::vector<uint8_t> records(static_cast<size_t>(count) * IAnimationStateNetworkProvider::kRecordBytes);
    // Filled when reading too, so that the bytes which are not sent keep their local values when
    // the records are handed back by SetStates.
    provider.GetStates(&animation, records.data(), count);
    for (int i = 0; i < count; ++i)
    {
        uint8_t* record = records.data() + static_cast<size_t>(i) * IAnimationStateNetworkProvider::kRecordBytes;
        bool enabled = record[0] != 0;
        float weight = 0.0f;
        float time = 0.0f;
        // The buffer holds plain bytes, so the floats are copied out and in, not accessed through
        // a cast pointer.
        std::memcpy(&weight, record + kAnimationWeightOffset, sizeof(weight));
        std::memcpy(&time, record + kAnimationTimeOffset, sizeof(time));
        packer.Serialize(enabled);
        float weightAndTime[2] = {weight, time};
        packer.Serialize(weightAndTime, 2, kAnimationDelta);
        weight = weightAndTime[0];
        time = weightAndTime[1];
        record[0] = enabled ? 1 : 0;
        std::memcpy(record + kAnimationWeightOffset, &weight, sizeof(weight));
        std::memcpy(record + kAnimationTimeOffset, &time, sizeof(time));
    }
    // Nothing is applied until all the records have been read; a stream that ends early leaves the
    // animation as it was.
    if (packer.IsReading() && packer.IsOk())
        provider.SetStates(&animation, records.data(), count);
}
} // namespace

bool NetworkView::PackObserved(StatePacker& packer, uint8_t /*messageID*/)
{
    Tavix::Component* observed = GetObserved();
    if (observed == nullptr)
        return false;
    IPhysics* physics = GetIPhysics();
    RigidbodyState probe;
    // The physics module decides by its result whether this is a body it knows; the probe's
    // contents are not used, as SerializeRigidbody fetches the state again. UnpackObserved must
    // test the classes in this same order, or the two sides would read the bits differently.
    if (physics != nullptr && physics->GetRigidbodyNetworkState(observed, probe))
    {
        SerializeRigidbody(packer, *physics, *observed);
        return true;
    }
    if (Transform* transform = DynamicObjectCast<Transform>(observed))
    {
        SerializeTransform(packer, *transform);
        return true;
    }
    if (observed->Is<Animation>())
    {
        // Without a provider nothing is written, yet the result is true: the class is supported,
        // so Pack does not log it as unsupported.
        if (IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider())
            SerializeAnimation(packer, *provider, *observed);
        return true;
    }
    // A sending script gets the defaults, timestamp -1 and sender -1, since there is no received
    // message.
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    return SerializeScriptState(*observed, packer, info);
}

// The stream is reset first and the header is written before it is known whether anything changed,
// so on false the caller must not send what the stream holds as an update.
bool NetworkView::Pack(BitStream& stream, std::vector<uint8_t>* newRecord, const std::vector<uint8_t>* base, uint8_t messageID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    stream.Reset();
    WriteStateHeader(stream, messageID, manager != nullptr && manager->GetPeerType() == PeerClient && manager->GetUseProxy());
    m_ViewID.WriteCompact(stream);
    const uint8_t* baseData = base != nullptr ? base->data() : nullptr;
    const int baseSize = base != nullptr ? static_cast<int>(base->size()) : 0;
    // With newRecord the packer works against a base and records the new state; without it the
    // state is written whole. A null base with a record gives a full state that can serve as the
    // next base.
    StatePacker packer = newRecord != nullptr ? StatePacker(stream, newRecord, baseData, baseSize, false) : StatePacker(stream, false);
    if (!PackObserved(packer, messageID))
    {
        Tavix::Component* observed = GetObserved();
        NetworkLogObject(this, "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                         Object::GetTypeName(observed));
        return false;
    }
    return packer.HasChanged();
}

// On a server with players A, B and C, SendState(A, true) considers B and C. If C has the view's
// group switched off and B already has its initial state, only B is served, with an update.
void NetworkView::SendState(const NetAddress& address, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || manager->GetPeer() == nullptr)
        return;
    RakPeerInterface& peer = *manager->GetPeer();
    const bool client = manager->GetPeerType() == PeerClient;
    RecipientLists recipients;
    for (const PlayerRecord& player : manager->GetPlayers())
    {
        // An index not seen before is put in scope by this call, so new players receive the view
        // unless they were taken out explicitly.
        if (!IsInScope(player.scopeIndex))
            continue;
        const bool groupOn = IsGroupBitSet(player.sendGroupMask, m_Group);
        // A client passes over the address and group tests: the players in its own list that have
        // the view in scope are its recipients.
        if (!client && !(groupOn && (broadcast ? player.address != address : player.address == address)))
            continue;
        if (GetInitialStateSent(player.scopeIndex))
            recipients.updates.push_back(&player);
        else
        {
            recipients.initials.push_back(&player);
            // Marked at once, so from the next period on this player gets updates.
            SetInitialStateSent(player.scopeIndex, true);
        }
    }
    const bool delta = m_StateSynchronization == StateSyncReliableDelta;
    // Each delta builds on the one before, so none may be lost or overtaken. Whole states stand
    // alone: a lost one is made good by the next, and sequencing drops those that arrive late.
    const PacketReliability reliability = delta ? RELIABLE_ORDERED : UNRELIABLE_SEQUENCED;
    BitStream message;
    // A relayed player is reached through the proxy: the finished message is wrapped behind a
    // header naming the destination. Both paths use ordering channel 0, so a reliable initial
    // state arrives ahead of the delta updates that follow it.
    auto sendTo = [&](const PlayerRecord& player, PacketReliability how, const char* relayFailure, const char* relayText,
                      const char* failure) {
        if (player.relayed)
        {
            BitStream relayed;
            NetworkManager::WriteRelayHeader(relayed, player.address);
            relayed.WriteFrom(message);
            if (!peer.Send(&relayed, HIGH_PRIORITY, how, 0, manager->GetProxyAddress(), false))
                NetworkLog("%s", relayFailure);
            if (NetworkLogFullOn())
                NetworkLogFull(relayText, player.address.ToString().c_str());
        }
        else if (!peer.Send(&message, HIGH_PRIORITY, how, 0, player.address, false))
            NetworkLog("%s", failure);
    };
    const char* broadcastText = broadcast ? "on" : "off";
    // Updates must be packed before the initial states, because the latter replace
    // m_LastPackState. Had x gone from 1 to 2, an initial state packed first would make 2 the
    // base, and the players waiting for an update would never hear of the move.
    if (!recipients.updates.empty())
    {
        std::vector<uint8_t> record;
        if (Pack(message, delta ? &record : nullptr, delta ? &m_LastPackState : nullptr, StateUpdateMessage))
        {
            for (const PlayerRecord* player : recipients.updates)
                sendTo(*player, reliability, "Failed to send relayed state update",
                       "Sending state update relay message through proxy, destination is %s", "Failed to send state update");
            if (NetworkLogFullOn())
                NetworkLogFull("Sending generic state update, broadcast %s, view ID '%s'\n", broadcastText, m_ViewID.ToString().c_str());
            // The base advances only when an update goes out, so slow movement adds up: steps of
            // 0.000004 stay within the 0.00001 limit twice, and the third, at 0.000012 in total,
            // is sent. Without this rule a slow object would never be seen to move.
            m_LastPackState.swap(record);
        }
    }
    if (!recipients.initials.empty())
    {
        std::vector<uint8_t> record;
        // No base is given, so a new recipient gets the complete state even if nothing has moved.
        Pack(message, delta ? &record : nullptr, nullptr, InitialStateMessage);
        // Reliable in either mode, because the mark is already set and no second initial state
        // would follow a lost one.
        for (const PlayerRecord* player : recipients.initials)
            sendTo(*player, RELIABLE_ORDERED, "Failed to send relayed initial update",
                   "Sending initial state relay message through proxy, destination is %s", "Failed to send initial update");
        if (NetworkLogFullOn())
            NetworkLogFull("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcastText, m_ViewID.ToString().c_str());
        if (delta)
            m_LastPackState.swap(record);
    }
}

void NetworkView::UnpackObserved(StatePacker& packer, const NetworkMessageInfo& info)
{
    Tavix::Component* observed = GetObserved();
    if (observed == nullptr)
    {
        NetworkLogPlainObject(this, "Receiving state for an object whose network view exists but the observed object no longer exists");
        return;
    }
    // The tests follow PackObserved's order, so both peers choose the same layout for the same
    // component.
    IPhysics* physics = GetIPhysics();
    RigidbodyState probe;
    if (physics != nullptr && physics->GetRigidbodyNetworkState(observed, probe))
        SerializeRigidbody(packer, *physics, *observed);
    else if (Transform* transform = DynamicObjectCast<Transform>(observed))
        SerializeTransform(packer, *transform);
    else if (observed->Is<Animation>())
    {
        if (IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider())
            SerializeAnimation(packer, *provider, *observed);
    }
    else if (!SerializeScriptState(*observed, packer, info))
        NetworkLogObject(this, "Network View synchronization error. Received packet but the observed class is not supported as a "
                               "synchronization type");
}

void NetworkView::Unpack(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    const bool delta = m_StateSynchronization == StateSyncReliableDelta;
    if (messageID == InitialStateMessage)
    {
        // Dropping the old record makes the packer read this message without a base, just as the
        // sender packed it.
        m_HasReceivedInitialState = true;
        m_LastUnpackState.clear();
    }
    else if (delta && !m_HasReceivedInitialState)
    {
        // Without the initial state there is no base to apply a delta to. Unreliable updates carry
        // whole states and are accepted without one.
        NetworkLogObject(this, "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                         m_ViewID.ToString().c_str());
        return;
    }
    std::vector<uint8_t> record;
    // The old record is the base while the new one is filled, so they have to be separate vectors
    // until the swap after reading.
    StatePacker packer = delta ? StatePacker(stream, &record, m_LastUnpackState.data(), static_cast<int>(m_LastUnpackState.size()), true)
                               : StatePacker(stream, true);
    UnpackObserved(packer, info);
    if (NetworkLogFullOn())
        NetworkLogFull("Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // The state just read becomes the base of the next update, matching the sender's swap of
    // m_LastPackState.
    if (delta)
        m_LastUnpackState.swap(record);
}

void NetworkManager::ReceiveState(const NetAddress& sender)
{
    uint8_t id = 0;
    uint64_t timestamp = 0;
    bool timed = false;
    if (!m_Stream.Read(id))
        return;
    // A forwarded message has one extra byte in front; the real ID is the one after it.
    if (id == ProxyForwardMarker && !m_Stream.Read(id))
        return;
    if (id == kNetIdTimestamp)
    {
        // Reads the time and then the ID behind it, so that id now holds the state message's own
        // number.
        timed = m_Stream.Read(timestamp) && m_Stream.Read(id);
        if (!timed)
        {
            NetworkLog("State message from %s is cut short", sender.ToString().c_str());
            return;
        }
    }
    NetworkMessageInfo info;
    // Milliseconds become seconds: 2500 gives 2.5.
    info.timestamp = timed ? static_cast<double>(timestamp) / kMillisecondsPerSecond : -1.0;
    info.sender = FindPlayerIndex(sender);
    // The view ID is read only after the message ID is known to be one of the two state messages.
    if ((id != StateUpdateMessage && id != InitialStateMessage) || !info.viewID.ReadCompact(m_Stream))
    {
        NetworkLog("State message from %s is cut short", sender.ToString().c_str());
        return;
    }
    NetworkView* view = FindView(info.viewID);
    if (view == nullptr)
    {
        NetworkLog("Received state update for view id' %s' but the NetworkView doesn't exist", info.viewID.ToString().c_str());
        return;
    }
    const PlayerRecord* record = FindPlayer(sender);
    const int group = view->GetGroup();
    // A sender without a player record is treated like one whose group is switched off.
    if (record == nullptr || !IsGroupBitSet(record->receiveGroupMask, group))
    {
        NetworkLogInfo("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                       info.viewID.ToString().c_str(), group);
        return;
    }
    if (m_PeerType == PeerServer && view->GetOwnerAddress() != sender)
    {
        // Only the owner of a view moves it: another client's state for it never lands.
        NetworkLog("State update for view '%s' was received from %s, who does not own it. Packet was ignored.",
                   info.viewID.ToString().c_str(), sender.ToString().c_str());
        return;
    }
    if (m_PeerType == PeerClient)
    {
        // A client takes state only from the server, and never for its own objects.
        if (view->GetOwnerAddress().binaryAddress != 0)
        {
            NetworkLog("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // Through a proxy the server's messages arrive from the proxy's address, so that is the
        // one to compare with.
        const NetAddress& expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (sender != expected)
        {
            NetworkLog("State update was received from someone else than the server. Packet was ignored. Sender was %s",
                       sender.ToString().c_str());
            return;
        }
    }
    // The stream now stands right behind the view ID, where Unpack expects it.
    view->Unpack(m_Stream, info, id);
}

// Must be called only while a peer exists, since it is used without a test.
void NetworkManager::SendStates()
{
    const NetAddress self = m_Peer->GetInternalID();
    // One send period's messages leave together.
    m_Peer->BeginSendBatch();
    // Walks a copy, because packing can run script code, and a change to m_Sources during the loop
    // would invalidate its iterators.
    for (NetworkView* view : std::vector<NetworkView*>(m_Sources))
    {
        const int group = view->GetGroup();
        // This peer's own mask; the mask of each player is tested in SendState.
        if (!IsGroupBitSet(m_SendGroupMask, group))
            continue;
        if (m_PeerType == PeerClient)
        {
            // SetViewID stored the same internal address for this peer's own views. A client sends
            // only those, and only to the server, while a server passes each view on to everybody
            // but its owner.
            if (view->GetOwnerAddress() == self)
                view->SendState(m_ServerAddress, false);
        }
        else if (m_PeerType == PeerServer)
            view->SendState(view->GetOwnerAddress(), true);
    }
    // Closes the batch opened above, so the loop must not return early.
    m_Peer->EndSendBatch();
}
