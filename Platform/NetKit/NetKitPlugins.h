#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/NetKit/DS_Table.h"
#include "Platform/NetKit/NetAddress.h"

class RakPeerInterface;

// A plug-in rides on one peer: attached, it sends its requests through that peer's connections.
class PluginInterface
{
public:
    virtual ~PluginInterface() = default;
    virtual void OnAttach(RakPeerInterface* peer) { m_Peer = peer; }
    virtual void OnDetach() { m_Peer = nullptr; }
    RakPeerInterface* GetPeer() const { return m_Peer; }

protected:
    // Sends bytes reliable and ordered to target; false when detached or target is not connected.
    bool SendToServer(const std::vector<uint8_t>& bytes, const NetAddress& target) const;

private:
    RakPeerInterface* m_Peer = nullptr;
};

// One cell of a row update or a query filter: the column name, its type, and a number or bytes.
struct DatabaseCellUpdate
{
    std::string columnName;
    DS_Table::ColumnType type = DS_Table::NUMERIC;
    double number = 0.0;
    std::string bytes;
};

// The table client: asks a table server for rows, updates and removes them. Answers arrive as
// kNetIdTableQueryResult with the table's bytes (DS_Table). Request layouts are in README.md.
class LightweightDatabaseClient : public PluginInterface
{
public:
    static constexpr size_t kProtocolTagBytes = 3;
    using ProtocolTag = std::array<uint8_t, kProtocolTagBytes>;

    // Queries and row updates carry the tag, so that a server can turn away clients of another
    // protocol; zeros until set.
    void SetProtocolTag(const ProtocolTag& tag) { m_ProtocolTag = tag; }
    const ProtocolTag& GetProtocolTag() const { return m_ProtocolTag; }

    bool QueryTable(const char* tableName, const char* queryPassword, const char** columnSubset, unsigned columnCount,
                    const DatabaseCellUpdate* filters, unsigned filterCount, const uint32_t* rowIds,
                    unsigned rowIdCount, const NetAddress& server);
    // rowId is used when hasRowId; the server otherwise assigns one.
    bool UpdateRow(const char* tableName, const char* updatePassword, bool hasRowId, uint32_t rowId,
                   const DatabaseCellUpdate* cells, unsigned cellCount, const NetAddress& server);
    bool RemoveRow(const char* tableName, const char* removePassword, uint32_t rowId, const NetAddress& server);

private:
    ProtocolTag m_ProtocolTag{};
};

// Asks a facilitator to open a NAT between this peer and a target GUID; the facilitator answers with
// 69, 71, 73 or 74 (see README.md).
class NatPunchthroughClient : public PluginInterface
{
public:
    bool OpenNAT(NetGUID target, const NetAddress& facilitator);
};

// Asks a detection server which kind of NAT this peer sits behind; the answer is kNetIdNatTypeDetectionResult.
class NatTypeDetectionClient : public PluginInterface
{
public:
    bool DetectNATType(const NetAddress& server);
};
