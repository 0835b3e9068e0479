/*
 * Owns the game's network peer and the state of one session: role, players, view lists, scope
 * indices and view ID batches. The player loop calls NetworkUpdateSlot, which lets the manager
 * handle packets and send states, then updates the master server interface. InitializeServer or
 * Connect starts the peer, and Disconnect returns the session fields to their idle values, so it
 * serves as the reset in the constructor and at quit too. The remote calls registered in the
 * constructor reach the manager through their userData pointer. View ID batches travel from server
 * to client through a request and answer pair of those calls.
 */
#include "Runtime/Networking/NetworkManager.h"

#include <algorithm>
#include <type_traits>

#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Objects/ActiveGameObjectLists.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkLog.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Serialization/RecordTransfers.h"

TAVIX_IMPLEMENT_OBJECT(NetworkManager, 149, .initialize = &NetworkManager::InitializeClass, .cleanup = &NetworkManager::CleanupClass)

namespace
{
// One stored "pair" of "m_AssetToPrefab": the prefab's asset GUID and the prefab.
struct PrefabEntry
{
    GUID first;
    PPtr<GameObject> second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

NetAddress AnyHostAt(uint16_t port)
{
    NetAddress address;
    address.binaryAddress = 0;
    address.port = port;
    return address;
}

void NetworkUpdateSlot()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkUpdate();
    if (MasterServerInterface* masterServer = GetMasterServerInterfacePtr())
        masterServer->Update();
}

const char* kRequestViewIDBatchRPC = "__RPCRequestViewIDBatch";
const char* kReceiveViewIDBatchRPC = "__RPCReceiveViewIDBatch";
} // namespace

NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_FacilitatorAddress(AnyHostAt(kDefaultFacilitatorPort)),
      m_ConnTesterAddress(AnyHostAt(kDefaultTesterPort)), m_ProxyAddress(AnyHostAt(kDefaultProxyPort))
{
    m_NetworkViewIDAllocator.Initialize(ViewIDAllocator::kDefaultBatchSize, kDefaultMinimumViewIDs, kServerPlayerID, -1);
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    m_Peer->RegisterAsRemoteProcedureCall(kReceiveViewIDBatchRPC, &NetworkManager::RPCReceiveViewIDBatch, this);
    m_Peer->RegisterAsRemoteProcedureCall(kRequestViewIDBatchRPC, &NetworkManager::RPCRequestViewIDBatch, this);
    m_Peer->RegisterAsRemoteProcedureCall(kNetworkDestroyRPC, &NetworkManager::RPCNetworkDestroy, this);
    m_Peer->RegisterAsRemoteProcedureCall(kNetworkInstantiateRPC, &NetworkManager::RPCNetworkInstantiate, this);
    m_Peer->SetOccasionalPing(true);
    // The peer must exist by now, since Disconnect shuts it down; the call gives a new manager the
    // same idle values that a finished session leaves.
    Disconnect(0, true);
}

void NetworkManager::InitializeClass()
{
    GetPlayerLoopCallbacks().entries[kLoopNetworkUpdate] = &NetworkUpdateSlot;
}

void NetworkManager::CleanupClass()
{
    // Clears the slot only while it still holds this function, so a callback installed by other
    // code survives.
    if (GetPlayerLoopCallbacks().entries[kLoopNetworkUpdate] == &NetworkUpdateSlot)
        GetPlayerLoopCallbacks().entries[kLoopNetworkUpdate] = nullptr;
}

// Requires that the manager exists; code that may run without one should use GetNetworkManagerPtr
// and test for null.
NetworkManager& GetNetworkManager()
{
    return *GetNetworkManagerPtr();
}

NetworkManager* GetNetworkManagerPtr()
{
    return DynamicObjectCast<NetworkManager>(GetManagerBySlot(kNetworkManagerSlot));
}

void NetworkManager::Reset()
{
    Super::Reset();
    m_DebugLevel = 0;
    m_Sendrate = kDefaultSendRate;
    m_AssetToPrefab.clear();
}

void NetworkManager::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // The reverse map is derived from the loaded one, so it is rebuilt after each load. If two
    // GUIDs name the same prefab, the one visited last wins.
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab.GetInstanceID()] = guid;
}

// The pointer leads into the map and ends with the next load, which clears it; null means the
// prefab has no entry.
const GUID* NetworkManager::GetAssetIDOfPrefab(int32_t prefabInstanceID) const
{
    auto found = m_PrefabToAsset.find(prefabInstanceID);
    return found != m_PrefabToAsset.end() ? &found->second : nullptr;
}

void NetworkManager::CleanupBeforeDestroy()
{
    DestroyServices();
    if (m_Peer != nullptr)
    {
        // The plugin is a member of the manager, so the peer must let go of it before either is
        // destroyed.
        m_Peer->DetachPlugin(&m_NatPunchthrough);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
        m_Peer = nullptr;
    }
    m_Sources.clear();
    m_NonSyncSources.clear();
    m_AllNetworkViews.clear();
    Super::CleanupBeforeDestroy();
}

template <class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    // A remap concerns only object references, so the prefab pointers are visited in place and the
    // GUID keys stay untouched; other transfers go through the stored pair form.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        for (auto& entry : m_AssetToPrefab)
            transfer.Transfer(entry.second, "second");
    }
    else
        TransferMapAsPairs<PrefabEntry>(transfer, m_AssetToPrefab, "m_AssetToPrefab");
}

TAVIX_IMPLEMENT_TRANSFER(NetworkManager)
TAVIX_IMPLEMENT_JSON_TRANSFER(NetworkManager)

void SendNetworkMessageToAll(const EngineMessage& message, int argument)
{
    MessageData data;
    data.SetInt(argument, MessageArgumentType(kMessageArgumentInt));
    SendMessageToAllActiveGameObjects(message, &data);
}

void NetworkManager::SendToAll(const EngineMessage& message, int argument)
{
    SendNetworkMessageToAll(message, argument);
}

void NetworkManager::SendToAll(const EngineMessage& message)
{
    SendMessageToAllActiveGameObjects(message, nullptr);
}

bool NetworkManager::SendWorkStream(const NetAddress& target)
{
    return m_Peer->Send(&m_Stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false);
}

bool NetworkManager::StartPeer(unsigned connections, uint16_t port)
{
    SocketDescriptor socket;
    socket.port = port;
    return m_Peer->Startup(connections, kPeerThreadSleepMs, &socket, 1);
}

int NetworkManager::InitializeServer(int connections, int port)
{
    if (m_Peer->IsActive())
    {
        NetworkLog("Failed to initialize server: the network peer is running already; disconnect first.");
        return -1;
    }
    // The range test comes before the casts: 70000 as uint16_t would be 4464 and open the wrong
    // port. It also short-circuits, so StartPeer is not called with such values.
    if (connections < 0 || port < 0 || port > 0xFFFF || !StartPeer(static_cast<unsigned>(connections), static_cast<uint16_t>(port)))
    {
        NetworkLog("Failed to initialize the network interface on port %d. Is the listen port already in use?", port);
        return -1;
    }
    m_PeerType = PeerServer;
    m_PlayerID = kServerPlayerID;
    m_MaxConnections = connections;
    m_SendGroupMask = ~0u;
    m_NetworkViewIDAllocator.Initialize(ViewIDAllocator::kDefaultBatchSize, static_cast<uint32_t>(m_MinimumViewIDs),
                                        kServerPlayerID, kServerPlayerID);
    // The server's own views take their numbers from batches it owns.
    const uint32_t batchSize = m_NetworkViewIDAllocator.GetBatchSize();
    // Rounds up to whole batches: a minimum of 100 with a batch size of 50 gives 99 / 50 + 1 = 2,
    // and 101 gives 3. A batch size of 0 would divide by zero, so it counts as one batch.
    const int batches = batchSize == 0 ? 1 : (m_MinimumViewIDs - 1) / static_cast<int>(batchSize) + 1;
    for (int i = 0; i < batches; ++i)
        m_NetworkViewIDAllocator.NewBatchFor(kServerPlayerID);
    NetworkLogInfo("Running as server. Player ID is %d.", kServerPlayerID);
    if (m_UseProxy)
    {
        // The proxy's answer (136) announces the server.
        std::string host;
        if (!m_Peer->Connect(HostTextOf(m_ProxyAddress, host), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                             static_cast<int>(m_ProxyPassword.size())))
            NetworkLog("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
        return 0;
    }
    SendToAll(EngineMessages::OnServerInitialized, kServerPlayerID);
    return 0;
}

int NetworkManager::Connect(const char* host, int port, const char* password)
{
    // A peer that already runs is kept; a new one gets a single connection, for the server, and
    // port 0, which leaves the choice of port to the system.
    if (!m_Peer->IsActive() && !StartPeer(1, 0))
    {
        NetworkLog("Failed to initialize the network interface of the client.");
        return -1;
    }
    return ConnectToServer(host, port, password != nullptr ? core::string(password) : core::string());
}

void NetworkManager::SetIncomingPassword(const core::string& password)
{
    m_Peer->SetIncomingPassword(password.c_str(), static_cast<int>(password.size()));
}

core::string NetworkManager::GetIncomingPassword() const
{
    char password[RakPeerInterface::kMaximumPasswordLength];
    int length = sizeof(password);
    m_Peer->GetIncomingPassword(password, &length);
    return core::string(password, static_cast<size_t>(length));
}

// The caller owns the text: the returned pointer is valid only while storage lives and stays
// unchanged.
const char* NetworkManager::HostTextOf(const NetAddress& address, std::string& storage) const
{
    storage = address.ToString(false);
    return storage.c_str();
}

void NetworkManager::NetworkUpdate()
{
    m_Packet = nullptr;
    if (m_Peer == nullptr)
        return;
    // A paused queue takes no packet, yet the timeout, the services and the state sending below go
    // on.
    Packet* packet = m_MessageQueueRunning ? m_Peer->ReceiveIgnoreRPC() : nullptr;
    const double now = GetTimeSinceStartup();
    if (m_PingingInternalTargets && now - m_PingStartTime >= kInternalPongTimeout)
    {
        m_PingingInternalTargets = false;
        NetworkLog("Unable to connect internally to NAT target(s), no response.");
        SendToAll(EngineMessages::OnFailedToConnect, -5);
    }
    UpdateServices();
    while (packet != nullptr)
    {
        ProcessPacket(*packet);
        m_Packet = nullptr;
        m_Peer->DeallocatePacket(packet);
        // If handling the packet paused the queue, the remaining packets wait for a later update.
        if (!m_MessageQueueRunning)
            break;
        packet = m_Peer->ReceiveIgnoreRPC();
    }
    if (!m_Peer->IsActive())
        return;
    // A rate of 15 sends at most about every 0.067 s, and 0 or less sends no states. Disconnect
    // sets the last time to -1, so at that rate the first update with a player sends at once.
    if (m_Sendrate > 0.0f && now > m_LastSendTime + 1.0 / m_Sendrate && !m_Players.empty())
    {
        SendStates();
        m_LastSendTime = now;
    }
    NetKitSleepMs(0);
}

void NetworkManager::Disconnect(unsigned blockTimeMs, bool resetPassword)
{
    DisconnectMasterServer();
    m_Peer->Shutdown(blockTimeMs);
    // Tested before the role is reset below, so the message goes out once per session; Disconnect
    // on an idle manager sends none.
    if (m_PeerType == PeerServer || m_PeerType == PeerClient)
        SendToAll(EngineMessages::OnDisconnectedFromServer, kNetIdDisconnectionNotification);
    if (resetPassword)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    m_PeerType = PeerDisconnected;
    // A queue left paused would keep the next session from receiving anything.
    m_MessageQueueRunning = true;
    m_SendGroupMask = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = NetAddress::Unassigned();
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_LastSendTime = -1.0;
    m_PingingInternalTargets = false;
    m_UsedScopeIndices.clear();
    m_RPCBuffer.clear();
    // The views stay registered from one session to the next, so each is told to drop what belongs
    // to this connection.
    for (NetworkView* view : m_AllNetworkViews)
        view->ForgetConnection();
}

void NetworkManager::OnApplicationQuitHook()
{
    // Disconnect covers the session; the lines after it reset settings that it leaves alone, such
    // as NAT, proxy and service addresses.
    Disconnect(100, true);
    m_MinimumViewIDs = kDefaultMinimumViewIDs;
    if (m_UseNat)
    {
        m_UseNat = false;
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    }
    m_FacilitatorAddress = AnyHostAt(kDefaultFacilitatorPort);
    m_ConnTesterAddress = AnyHostAt(kDefaultTesterPort);
    DestroyServices();
    m_MaxConnections = 0;
    m_ProxyAddress = AnyHostAt(kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

void NetworkManager::AddToAllViews(NetworkView& view)
{
    if (std::find(m_AllNetworkViews.begin(), m_AllNetworkViews.end(), &view) == m_AllNetworkViews.end())
        m_AllNetworkViews.push_back(&view);
}

void NetworkManager::AddNetworkView(NetworkView& view, bool synchronised)
{
    // Removing first keeps a view in only one of the two lists, and only once, so the call also
    // serves to switch a view between synchronised and not.
    RemoveFromStateLists(view);
    (synchronised ? m_Sources : m_NonSyncSources).push_back(&view);
}

void NetworkManager::RemoveFromStateLists(NetworkView& view)
{
    for (std::vector<NetworkView*>* list : {&m_Sources, &m_NonSyncSources})
        list->erase(std::remove(list->begin(), list->end(), &view), list->end());
}

void NetworkManager::RemoveNetworkView(NetworkView& view)
{
    RemoveFromStateLists(view);
    m_AllNetworkViews.erase(std::remove(m_AllNetworkViews.begin(), m_AllNetworkViews.end(), &view), m_AllNetworkViews.end());
}

NetworkViewID NetworkManager::NextSceneViewID() const
{
    // Scene IDs 1, 2 and 5 give 6: gaps are not filled. With no scene views the result is 1, which
    // keeps clear of 0, the number ValidateSceneViewID refuses.
    uint32_t highest = 0;
    for (const std::vector<NetworkView*>* list : {&m_Sources, &m_NonSyncSources})
        for (const NetworkView* view : *list)
            if (view->GetViewID().m_Type == ViewIDTypeScene && view->GetViewID().m_ID > highest)
                highest = view->GetViewID().m_ID;
    return NetworkViewID::Scene(0, highest + 1);
}

NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkView& view, const NetworkViewID& candidate) const
{
    // The view itself is left out of the search, or its own ID would count as taken once it is
    // listed.
    bool taken = false;
    for (const std::vector<NetworkView*>* list : {&m_Sources, &m_NonSyncSources})
        for (const NetworkView* other : *list)
            taken = taken || (other != &view && other->GetViewID() == candidate);
    if (candidate.m_ID != 0 && candidate.m_Type == ViewIDTypeScene && !taken)
        return candidate;
    NetworkLogPlain("Fixing invalid scene view ID %s", candidate.ToString().c_str());
    return NextSceneViewID();
}

NetworkView* NetworkManager::FindView(const NetworkViewID& viewID) const
{
    // Only the two state lists are searched, and a miss is logged as an error, so this is no quiet
    // test for whether an ID exists.
    for (const std::vector<NetworkView*>* list : {&m_Sources, &m_NonSyncSources})
        for (NetworkView* view : *list)
            if (view->GetViewID() == viewID)
                return view;
    NetworkLog("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str());
    return nullptr;
}

// The result is the record's player ID, not its position in m_Players; -1 means that no player has
// the address.
int NetworkManager::FindPlayerIndex(const NetAddress& address) const
{
    const PlayerRecord* record = FindPlayer(address);
    return record != nullptr ? record->playerID : -1;
}

// The pointer leads into m_Players, so it must not be kept across changes to that list.
const PlayerRecord* NetworkManager::FindPlayer(const NetAddress& address) const
{
    for (const PlayerRecord& record : m_Players)
        if (record.address == address)
            return &record;
    return nullptr;
}

const PlayerRecord* NetworkManager::FindPlayerByID(int playerID) const
{
    for (const PlayerRecord& record : m_Players)
        if (record.playerID == playerID)
            return &record;
    return nullptr;
}

bool NetworkManager::IsSendGroupEnabledFor(const NetAddress& address, int group) const
{
    const PlayerRecord* record = FindPlayer(address);
    if (record == nullptr)
    {
        NetworkLogInfo("NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str());
        return false;
    }
    return IsGroupBitSet(record->sendGroupMask, group);
}

int NetworkManager::AllocateScopeIndex()
{
    // The lowest free index is reused before the list grows: with slots used, free, used the
    // result is 1.
    for (size_t i = 0; i < m_UsedScopeIndices.size(); ++i)
    {
        if (!m_UsedScopeIndices[i])
        {
            m_UsedScopeIndices[i] = true;
            for (NetworkView* view : m_AllNetworkViews)
            {
                // Views may still hold the sent mark of the index's former owner; left set, it
                // would make the new owner look already served.
                view->SetInitialStateSent(static_cast<int>(i), false);
                view->SetScope(static_cast<int>(i), true);
            }
            return static_cast<int>(i);
        }
    }
    m_UsedScopeIndices.push_back(true);
    const int index = static_cast<int>(m_UsedScopeIndices.size() - 1);
    for (NetworkView* view : m_AllNetworkViews)
        view->SetScope(index, true);
    return index;
}

// The slot is marked free but kept, so the other indices in use don't shift; an index out of
// range, such as -1, is ignored.
void NetworkManager::FreeScopeIndex(int index)
{
    if (index >= 0 && static_cast<size_t>(index) < m_UsedScopeIndices.size())
        m_UsedScopeIndices[static_cast<size_t>(index)] = false;
}

core::string NetworkManager::GetPlayerIPAddress(int playerID) const
{
    // On a server that uses a proxy this index is not looked up in m_Players; it answers with the
    // proxy's address.
    if (playerID == kProxyServerPlayerIndex && m_PeerType == PeerServer && m_UseProxy)
        return m_ProxyAddress.ToString(false).c_str();
    const PlayerRecord* record = FindPlayerByID(playerID);
    return record != nullptr ? core::string(record->address.ToString(false).c_str()) : core::string();
}

int NetworkManager::GetPlayerPort(int playerID) const
{
    // The relay port is returned here, not the port of m_ProxyAddress, although GetPlayerIPAddress
    // takes its answer from that address.
    if (playerID == kProxyServerPlayerIndex && m_PeerType == PeerServer && m_UseProxy)
        return m_RelayPort;
    const PlayerRecord* record = FindPlayerByID(playerID);
    return record != nullptr ? record->address.port : 0;
}

core::string NetworkManager::GetPlayerGUID(int playerID) const
{
    if (playerID == kProxyServerPlayerIndex && m_PeerType == PeerServer && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString().c_str();
    const PlayerRecord* record = FindPlayerByID(playerID);
    return record != nullptr ? record->guidText : core::string("0");
}

core::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(NetAddress::Unassigned()).ToString(false).c_str();
}

int NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(NetAddress::Unassigned()).port;
}

int NetworkManager::GetLocalPort() const
{
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

core::string NetworkManager::GetLocalGUID() const
{
    return m_Peer->GetMyGUID().ToString().c_str();
}

void NetworkManager::RPCRequestViewIDBatch(RPCParameters* parameters)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(parameters->userData);
    // Only a server hands out batches, so in any other role the ID stays -1 and the request is
    // refused just like one from an unknown sender.
    const int player = manager.m_PeerType == PeerServer ? manager.FindPlayerIndex(parameters->sender) : -1;
    if (player == -1)
    {
        NetworkLog("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const uint32_t batch = manager.m_NetworkViewIDAllocator.NewBatchFor(player);
    BitStream answer;
    answer.Write(batch);
    // UINT32_MAX counts as no batch, so nothing is sent and the failure is logged; otherwise the
    // result of the RPC call decides.
    if (batch != UINT32_MAX &&
        manager.m_Peer->RPC(kReceiveViewIDBatchRPC, &answer, HIGH_PRIORITY, RELIABLE_ORDERED, 0, parameters->sender, false, nullptr))
        NetworkLogFull("Sent batch %d of size %d to %d\n", static_cast<int>(batch),
                       static_cast<int>(manager.m_NetworkViewIDAllocator.GetBatchSize()), player);
    else
        NetworkLog("Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(RPCParameters* parameters)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(parameters->userData);
    BitStream input(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    // AddBatch comes last in the test below because it changes the allocator: a short packet or a
    // wrong sender must be refused before it runs.
    uint32_t batch = 0;
    // Only the server hands out batches; a batch from anybody else, or one past the allocator's
    // bounds, is refused.
    if (parameters->numberOfBitsOfData < 32 || !input.Read(batch) || parameters->sender != manager.m_ServerAddress ||
        !manager.m_NetworkViewIDAllocator.AddBatch(batch))
    {
        NetworkLog("Failed receiving RPC batch index");
        return;
    }
    // Reached only for an accepted batch, so a refused one leaves the request outstanding.
    manager.m_NetworkViewIDAllocator.AnswerOutstandingRequest();
}
