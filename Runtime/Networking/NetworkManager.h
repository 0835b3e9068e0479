#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetAddress.h"
#include "Platform/NetKit/NetKitMessages.h"
#include "Platform/NetKit/NetKitPlugins.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Text/GUID.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Networking/NetworkRPC.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Networking/ViewIDAllocator.h"

class ConnectionTester;
class GameObject;
class NetworkView;
class PingRequest;
class RakPeerInterface;
struct EngineMessage;
struct Packet;
struct RPCParameters;

enum NetworkPeerType
{
    PeerDisconnected = 0,
    PeerServer = 1,
    PeerClient = 2,
};

// Groups are the bits 0..31 of a player's or a peer's group masks.
inline bool IsGroupBitSet(uint32_t mask, int group)
{
    constexpr int kMaximumGroup = 31;
    return group >= 0 && group <= kMaximumGroup && (mask & (1u << group)) != 0;
}

// One connected player as this peer knows it.
struct PlayerRecord
{
    int playerID = -1;
    int scopeIndex = 0;
    NetAddress address;
    uint32_t receiveGroupMask = ~0u;
    uint32_t sendGroupMask = ~0u;
    bool disconnected = false;
    bool relayed = false;
    core::string guidText;
};

// The layer's own messages (byte 0 of a packet) above the kit's ids.
enum NetworkMessageID : uint8_t
{
    StateUpdateMessage = 127,
    InitialStateMessage = 128,
    ClientAcceptedMessage = 129,
    RemoveRPCsMessage = 130,
    ClientInitMessage = 131,
    ProxiedClientInitMessage = 132,
    ProxyForwardMarker = 133,
    RelayHeader = 134,
    RelayedMessage = 135,
    ProxyServerInitMessage = 136,
};

// The project's multiplayer manager (slot 13): the game peer, the player table, the view-ID
// allocator, the handshake with clients, the proxy and the facilitator, and the per-frame packet
// pump. Stored: the debug level, the send rate and the prefab table by asset GUID. Main thread only.
class NetworkManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(NetworkManager, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(NetworkManager)

public:
    static constexpr float kDefaultSendRate = 15.0f;
    static constexpr int kDefaultMinimumViewIDs = 100;
    static constexpr uint16_t kDefaultFacilitatorPort = 50005;
    static constexpr uint16_t kDefaultTesterPort = 10737;
    static constexpr uint16_t kDefaultProxyPort = 10746;
    static constexpr int kProtocolVersion = 1;
    static constexpr double kInternalPongTimeout = 6.0; // seconds
    // The service thread of the game peer waits this long for datagrams between rounds.
    static constexpr int kPeerThreadSleepMs = 1;
    static constexpr int kServerPlayerID = 0;
    // Player index of the server as the proxy shows it.
    static constexpr int kProxyServerPlayerIndex = -2;

    using PrefabTable = std::map<GUID, PPtr<GameObject>>;

    NetworkManager(MemoryLabel label, ObjectCreationMode mode);

    // Fill and clear player-loop slot 56 (the manager in slot 13 pumps its packets there).
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void CleanupBeforeDestroy() override;
    void OnApplicationQuitHook() override;
    void NetworkUpdateHook() override { NetworkUpdate(); }

    // Per frame: drains the game peer and sends state at the send rate.
    void NetworkUpdate();
    void Disconnect(unsigned blockTimeMs, bool resetPassword);

    // Starts the game peer as a server on port (0: a free one). 0 on success, -1 when the peer cannot
    // start (the port in use, a peer running already).
    int InitializeServer(int connections, int port);
    // Starts the game peer as a client (a free port) and connects: ConnectToServer's result, or -1
    // when the peer cannot start.
    int Connect(const char* host, int port, const char* password);
    int ConnectToServer(const char* host, int port, const core::string& password);
    void SetIncomingPassword(const core::string& password);
    core::string GetIncomingPassword() const;

    // The packet's message id (after a timestamp) and its dispatch: to the master server or here.
    void ProcessPacket(Packet& packet);
    void ProcessMessage(int messageID);
    void AcceptClient(const NetAddress& relayedAddress);
    void OnServerAccepted();
    void ClientDisconnected(const NetAddress& address);
    void LostServer(int messageID);
    void SetFacilitator(const NetAddress& address);

    // The views' lists: every loaded view; a registered view in the synchronised (mode not off) or
    // the other list.
    void AddToAllViews(NetworkView& view);
    void AddNetworkView(NetworkView& view, bool synchronised);
    void RemoveFromStateLists(NetworkView& view);
    // Out of every list (a view that is destroyed).
    void RemoveNetworkView(NetworkView& view);
    // The largest scene id among the registered views, plus 1 (prefix 0, type scene).
    NetworkViewID NextSceneViewID() const;
    // The candidate when its id is non-zero, it is a scene ID and no other registered view holds it;
    // else the next scene ID (logged).
    NetworkViewID ValidateSceneViewID(const NetworkView& view, const NetworkViewID& candidate) const;

    // The registered view with the ID (synchronised list first, all three fields compared); none logs.
    NetworkView* FindView(const NetworkViewID& viewID) const;

    int FindPlayerIndex(const NetAddress& address) const;
    const PlayerRecord* FindPlayer(const NetAddress& address) const;
    const PlayerRecord* FindPlayerByID(int playerID) const;
    bool IsSendGroupEnabledFor(const NetAddress& address, int group) const;
    int AllocateScopeIndex();

    // Script player queries by player ID (see the internal calls).
    core::string GetPlayerIPAddress(int playerID) const;
    int GetPlayerPort(int playerID) const;
    core::string GetPlayerGUID(int playerID) const;
    core::string GetExternalIP() const;
    int GetExternalPort() const;
    int GetLocalPort() const;
    core::string GetLocalGUID() const;

    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    int GetPeerType() const { return m_PeerType; }
    double GetLastSendTime() const { return m_LastSendTime; }
    int GetPlayerID() const { return m_PlayerID; }
    const std::vector<PlayerRecord>& GetPlayers() const { return m_Players; }
    ViewIDAllocator& GetViewIDAllocator() { return m_NetworkViewIDAllocator; }
    const ViewIDAllocator& GetViewIDAllocator() const { return m_NetworkViewIDAllocator; }
    int GetMinimumViewIDs() const { return m_MinimumViewIDs; }
    void SetMinimumViewIDs(int count) { m_MinimumViewIDs = count; }
    uint32_t GetSendGroupMask() const { return m_SendGroupMask; }
    RakPeerInterface* GetPeer() const { return m_Peer; }
    const NetAddress& GetServerAddress() const { return m_ServerAddress; }
    const PrefabTable& GetAssetToPrefab() const { return m_AssetToPrefab; }
    PrefabTable& GetAssetToPrefab() { return m_AssetToPrefab; }
    // The prefab's asset GUID by instance id, as rebuilt after load; null when absent.
    const GUID* GetAssetIDOfPrefab(int32_t prefabInstanceID) const;
    uint16_t GetRelayPort() const { return m_RelayPort; }
    const std::vector<bool>& GetScopeIndicesInUse() const { return m_UsedScopeIndices; }

    // Facilitator, proxy and tester endpoints (set by the master server and the scripts).
    void SetUseProxy(bool useProxy) { m_UseProxy = useProxy; }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetProxyAddress(const NetAddress& address) { m_ProxyAddress = address; }
    const NetAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyPassword(const core::string& password) { m_ProxyPassword = password; }
    void SetUseNat(bool useNat) { m_UseNat = useNat; }
    const NetAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetTesterAddress(const NetAddress& address) { m_ConnTesterAddress = address; }
    void SetMasterServerAddress(const NetAddress& address) { m_MasterServerAddress = address; }
    int GetTesterStatus() const { return m_ConnTesterStatus; }
    const NetAddress& GetTesterAddress() const { return m_ConnTesterAddress; }
    bool GetUseNat() const { return m_UseNat; }
    int GetMaxConnections() const { return m_MaxConnections; }
    const NetAddress& GetMasterServerAddressCopy() const { return m_MasterServerAddress; }

    // Starts a connection test against the tester address unless one exists (a new one with force);
    // the tester status, which the update moves on (NetworkManagerServices.cpp).
    int TestConnection(int testMode, bool forceTest);
    ConnectionTester* GetConnectionTester() const { return m_ConnTester; }
    // Queues the request for the ping thread, which takes a reference of its own.
    void QueuePing(PingRequest* request);
    bool IsPingQueueEmpty() const { return m_PingQueue.empty(); }
    void SetNatTargetGUID(NetGUID guid) { m_NatTargetGUID = guid; }

    // --- RPC transport (NetworkRPC.cpp) ---
    // Registers a script RPC name on the game peer with the receive handler.
    void RegisterRPC(const char* name);
    // Server side of a received call: modes others and all go to everybody but the sender, the
    // buffered bit keeps the call.
    void RelayRPC(const char* name, int mode, const NetworkViewID& viewID, int group, uint64_t timestamp,
                  const NetAddress& sender, const BitStream& stream);
    // To every connected player but excluded whose send group mask has the group (timestamp may be null).
    void BroadcastRPC(const char* name, const BitStream& stream, PacketPriority priority, const NetAddress& excluded,
                      const uint64_t* timestamp, int group);
    void SendRPCToPlayer(const char* name, const BitStream& stream, int playerID);
    void AddToRPCBuffer(const char* name, int senderID, const NetworkViewID& viewID, int group, const BitStream& stream);
    // The whole buffer, in order, to a player who was just accepted.
    void SendBufferedRPCs(const PlayerRecord& player);
    // playerID -1 any, an all-zero view ID any; the entry's group bit must be in the mask. A client
    // asks the server.
    void RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    // Sends a script RPC of view: the parameter header, then the script parameters. Runs it here too
    // when the mode says so. False when nothing could be sent.
    bool SendRPC(NetworkView& view, const char* name, int mode, const BitStream* scriptParameters, int targetPlayer = -1);
    static void RPCReceive(RPCParameters* parameters);
    static void RPCNetworkDestroy(RPCParameters* parameters);
    // --- Network instantiation (NetworkInstantiate.cpp) ---
    // Reads group, asset GUID, component index (255: the whole game object), position, rotation and
    // the view IDs from stream and makes the clone; null (logged) when nothing was made.
    Object* Instantiate(BitStream& stream, const NetAddress& sender, uint64_t timestamp);
    static void RPCNetworkInstantiate(RPCParameters* parameters);

    // --- State synchronisation (NetworkViewState.cpp) ---
    // The state message in the work stream (at its first byte) from sender.
    void ReceiveState(const NetAddress& sender);
    // Every synchronised view whose group is on: a client its own views to the server, a server every
    // view to everybody but its owner.
    void SendStates();
    uint32_t GetLevelPrefix() const { return m_LevelPrefix; }
    const std::vector<NetworkView*>& GetAllNetworkViews() const { return m_AllNetworkViews; }

    // 134, the inverted IPv4 and the port of target: what the proxy reads to pass the rest on.
    static void WriteRelayHeader(BitStream& stream, const NetAddress& target);

    // The batch RPCs on the game peer.
    static void RPCRequestViewIDBatch(RPCParameters* parameters);
    static void RPCReceiveViewIDBatch(RPCParameters* parameters);

private:
    void SendToAll(const EngineMessage& message, int argument);
    void SendToAll(const EngineMessage& message);
    bool SendWorkStream(const NetAddress& target);
    void OnConnectionAccepted(const NetAddress& sender);
    void OnNewIncomingConnection(const NetAddress& sender);
    void OnPong(const NetAddress& sender);
    void ProcessNatMessage(int messageID);
    void OnRemoveRPCsMessage(int messageID);
    void OnDisconnection(int messageID, const NetAddress& sender);
    void OnRelayedMessage();
    void OnProxyAnswer();
    void FreeScopeIndex(int index);
    bool SendRPCToAddress(const char* name, const BitStream& stream, const PlayerRecord& player, const uint64_t* timestamp);
    bool StartPeer(unsigned connections, uint16_t port);
    const char* HostTextOf(const NetAddress& address, std::string& storage) const;
    // The connection tester, the ping queue and the master server's steps of the update, disconnect,
    // clean-up and quit (NetworkManagerServices.cpp).
    void UpdateServices();
    void DisconnectMasterServer();
    void DestroyServices();

    bool m_MessageQueueRunning = true;
    float m_Sendrate = kDefaultSendRate;
    double m_LastSendTime = -1.0;
    int m_PeerType = PeerDisconnected;
    int m_PlayerID = -1;
    int m_HighestPlayerID = 0;
    int m_MinimumViewIDs = kDefaultMinimumViewIDs;
    RakPeerInterface* m_Peer = nullptr;
    Packet* m_Packet = nullptr;
    uint32_t m_LevelPrefix = 0;
    BitStream m_Stream;
    NetAddress m_ServerAddress;
    core::string m_ServerPassword;
    NetGUID m_NatTargetGUID;
    std::vector<NetworkView*> m_Sources;    // views whose mode is not StateSyncOff
    std::vector<NetworkView*> m_NonSyncSources;
    std::vector<NetworkView*> m_AllNetworkViews;
    std::vector<PlayerRecord> m_Players;
    int m_DebugLevel = 0;
    ViewIDAllocator m_NetworkViewIDAllocator;
    uint32_t m_SendGroupMask = 0;
    bool m_UseNat = false;
    NatPunchthroughClient m_NatPunchthrough;
    NetAddress m_FacilitatorAddress;
    bool m_PingingInternalTargets = false;
    double m_PingStartTime = 0.0;
    NetAddress m_MasterServerAddress;
    NetAddress m_PreviousFacilitatorAddress;
    std::vector<bool> m_UsedScopeIndices;
    ConnectionTester* m_ConnTester = nullptr;
    int m_ConnTesterStatus = -1;
    NetAddress m_ConnTesterAddress;
    int m_MaxConnections = 0;
    Thread m_PingThread;
    std::deque<PingRequest*> m_PingQueue;
    NetAddress m_ProxyAddress;
    bool m_UseProxy = false;
    core::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    PrefabTable m_AssetToPrefab;
    std::map<int32_t, GUID> m_PrefabToAsset;
    std::vector<BufferedRPC> m_RPCBuffer;
};

NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerPtr();
// An engine message with one int to every active game object, as the layer tells scripts.
void SendNetworkMessageToAll(const EngineMessage& message, int argument);
