#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Platform/NetKit/DS_Table.h"
#include "Platform/NetKit/NetAddress.h"
#include "Platform/NetKit/NetKitPlugins.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/GameManager.h"

class RakPeerInterface;
struct Packet;

// One host of a master server's list, as a client reads it.
struct HostData
{
    int useNat = 0;
    core::string gameType;
    core::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<core::string> m_IP;
    int port = 0;
    bool passwordProtected = false;
    core::string comment;
    core::string extraText;
};

// One cell of the registered row: the kit's cell, its column type and name.
struct RowCell
{
    static constexpr size_t kNameCapacity = 64;
    DatabaseCellUpdate cell;
    DS_Table::ColumnType columnType = DS_Table::NUMERIC;
    char columnName[kNameCapacity] = {};
};

// The master server's manager (slot 14): a server registers a row of its game type's table over the
// game peer and keeps it current; a client queries all rows of a type over a peer of its own and
// gets them as HostData. Results reach scripts as engine messages. Main thread only.
class MasterServerInterface : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(MasterServerInterface, GlobalGameManager)

public:
    static constexpr uint16_t kDefaultMasterServerPort = 23466;
    static constexpr const char* kDefaultMasterServerHost = "masterserver.tavix.invalid";
    static constexpr int kDefaultUpdateRate = 10;          // seconds
    static constexpr double kRegistrationInterval = 2.0;   // seconds between registrations
    static constexpr double kQueryPeerIdleTimeout = 20.0;  // seconds after the last query
    static constexpr size_t kRowCellCount = 8;
    static constexpr int kQueryPeerThreadSleepMs = 30;
    static constexpr unsigned kQueryPeerShutdownMs = 200;
    static constexpr unsigned kIdleShutdownMs = 50;
    static constexpr unsigned kQuitShutdownMs = 100;

    // The host list reply's cells (0 to 3 are the table's own).
    enum ReplyCell : size_t
    {
        kReplyUseNat = 4,
        kReplyGameName = 5,
        kReplyConnectedPlayers = 6,
        kReplyPlayerLimit = 7,
        kReplyPasswordProtected = 8,
        kReplyIP = 9,
        kReplyPort = 10,
        kReplyComment = 11,
        kReplyExtraText = 12,
    };
    // "OnMasterServerEvent" values.
    enum MasterServerEvent
    {
        RegistrationFailedGameType = 0,
        RegistrationFailedGameName = 1,
        RegistrationFailedNoServer = 2,
        RegistrationSucceeded = 3,
        HostListReceived = 4,
    };

    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode);

    void CleanupBeforeDestroy() override;
    void OnApplicationQuitHook() override;
    void NetworkUpdateHook() override { Update(); }

    void RegisterHost(const core::string& gameType, const core::string& gameName, const core::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const core::string& gameType);
    // A packet of the query peer or of the game peer from the master server's address.
    void ProcessMessage(const Packet& packet);
    void Update();
    bool EnsureGamePeerConnected();
    // Rebuilds the eight cells from the network manager; false when every value is as it was.
    bool UpdateRowCells();
    // The host list of a reply table's bytes (after the id byte) by the row rules; false when the
    // bytes are no table.
    static bool DecodeHostList(const uint8_t* data, size_t length, const core::string& gameType,
                               std::vector<HostData>& hosts);

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    const NetAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const NetAddress& address) { m_MasterServerAddress = address; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_IsDedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_IsDedicatedServer = dedicated; }
    int GetRowID() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    bool IsRegistrationPending() const { return m_PendingRegister; }
    bool IsQueryPending() const { return m_PendingQuery; }
    const core::string& GetGameType() const { return m_GameType; }
    const core::string& GetGameName() const { return m_GameName; }
    const core::string& GetComment() const { return m_Comment; }
    const std::array<RowCell, kRowCellCount>& GetRowCells() const { return m_HostDatabaseUpdate; }
    const LightweightDatabaseClient::ProtocolTag& GetProtocolTag() const { return m_Version; }
    RakPeerInterface* GetQueryPeer() const { return m_Peer; }
    LightweightDatabaseClient& GetQueryTableClient() { return m_DatabaseClient; }

private:
    void ResolveAddress();
    void ConnectQueryPeer();
    void SendRow(bool withRowId);
    void OnHostListReply(const Packet& packet);
    void OnRedirect(const Packet& packet);
    void OnText(const Packet& packet);
    void SendToAll(const struct EngineMessage& message, int argument);
    RakPeerInterface* GetGamePeer() const;
    bool IsServer() const;

    RakPeerInterface* m_Peer = nullptr;
    LightweightDatabaseClient m_DatabaseClient;
    LightweightDatabaseClient* m_GameDatabaseClient = nullptr;
    bool m_PendingRegister = false;
    bool m_PendingQuery = false;
    core::string m_GameType;
    core::string m_GameName;
    core::string m_Comment;
    std::vector<HostData> m_HostList;
    int m_RowID = -1;
    bool m_Registered = false;
    double m_LastHostUpdateTime = 0.0;
    // Whether m_LastHostUpdateTime is the time of an update sent: the 2-second rule counts only from
    // one, so the process's first registration goes however early it comes.
    bool m_HostUpdateSent = false;
    NetAddress m_MasterServerAddress;
    LightweightDatabaseClient::ProtocolTag m_Version{2, 0, 0};
    int m_UpdateRate = kDefaultUpdateRate;
    std::array<RowCell, kRowCellCount> m_HostDatabaseUpdate;
    bool m_IsDedicatedServer = false;
    double m_LastQueryTime = 0.0;
};

MasterServerInterface* GetMasterServerInterfacePtr();
