#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/NetKit/DS_Table.h"
#include "Platform/NetKit/NetKitPlugins.h"
#include "Tools/NetServers/NetServerPeer.h"

// The project's master server: tables named by game type, rows of named cells. It answers a row
// update (61) with 200 and the row identifier, a query (60) with 78 and the table's rows of the
// query's protocol tag as table bytes, an unknown table with 79 and a wrong update password with 80;
// a removal (62) has no answer. With a redirect set it answers updates and queries with 201 instead.
// Reply rows: four cells of the server's own (owner IPv4, owner port, row identifier, update count),
// the updated columns in their first order, and "Extra text" last.
class TestMasterServer : public NetServerPeer
{
public:
    static constexpr size_t kOwnCells = 4;
    static constexpr const char* kExtraTextColumn = "Extra text";

    struct Row
    {
        uint32_t rowId = 0;
        LightweightDatabaseClient::ProtocolTag tag{};
        NetAddress owner;
        uint32_t updates = 0;
        std::map<std::string, DatabaseCellUpdate> cells;
    };

    // "" takes every update.
    void SetUpdatePassword(const std::string& password);
    void SetRedirect(const NetAddress& masterServer, const NetAddress& facilitator);
    void SetExtraText(const std::string& text);
    // Adds a row as an update would, owned by owner; the identifier.
    uint32_t AddRow(const std::string& table, const LightweightDatabaseClient::ProtocolTag& tag, const NetAddress& owner,
                    const std::vector<DatabaseCellUpdate>& cells);
    // 202 with the text to every connection.
    void SendTextToAll(const std::string& text);

    std::vector<Row> Rows(const std::string& table) const;
    unsigned UpdatesReceived() const;
    unsigned QueriesReceived() const;
    unsigned RemovalsReceived() const;
    // The reply table of the query, as it would go out.
    DS_Table BuildReply(const std::string& table, const LightweightDatabaseClient::ProtocolTag& tag) const;

protected:
    void Handle(const Packet& packet) override;

private:
    struct Table
    {
        std::vector<std::string> columns;
        std::vector<DS_Table::ColumnType> types;
        std::vector<Row> rows;
    };
    uint32_t StoreRow(Table& table, const LightweightDatabaseClient::ProtocolTag& tag, const NetAddress& owner,
                      bool hasRowId, uint32_t rowId, const std::vector<DatabaseCellUpdate>& cells);
    void HandleQuery(const Packet& packet);
    void HandleUpdate(const Packet& packet);
    void HandleRemoval(const Packet& packet);
    void SendId(uint8_t id, const NetAddress& target);
    bool SendRedirect(const NetAddress& target);

    std::map<std::string, Table> m_Tables;
    // Reply bytes (id included) by table and tag, kept until a row changes: queries far outnumber updates.
    std::map<std::pair<std::string, LightweightDatabaseClient::ProtocolTag>, std::vector<uint8_t>> m_Replies;
    std::string m_UpdatePassword;
    std::string m_ExtraText;
    bool m_Redirect = false;
    NetAddress m_RedirectMaster;
    NetAddress m_RedirectFacilitator;
    uint32_t m_NextRowId = 1;
    unsigned m_Updates = 0;
    unsigned m_Queries = 0;
    unsigned m_Removals = 0;
};
