#include "Platform/NetKit/NetKitPlugins.h"

#include <algorithm>
#include <cstring>

#include "Platform/NetKit/NetKitMessages.h"
#include "Platform/NetKit/RakPeerInterface.h"

namespace
{
template <class T>
void Append(std::vector<uint8_t>& out, T value)
{
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), raw, raw + sizeof(T));
}

// u8 length and at most 255 bytes.
void AppendShortText(std::vector<uint8_t>& out, const char* text)
{
    const size_t length = text != nullptr ? std::min<size_t>(std::strlen(text), 255) : 0;
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), text, text + length);
}

void AppendCell(std::vector<uint8_t>& out, const DatabaseCellUpdate& cell)
{
    AppendShortText(out, cell.columnName.c_str());
    out.push_back(cell.type);
    if (cell.type == DS_Table::NUMERIC)
        Append(out, cell.number);
    else
    {
        Append(out, static_cast<uint32_t>(cell.bytes.size()));
        out.insert(out.end(), cell.bytes.begin(), cell.bytes.end());
    }
}
} // namespace

bool PluginInterface::SendToServer(const std::vector<uint8_t>& bytes, const NetAddress& target) const
{
    if (m_Peer == nullptr || !m_Peer->IsConnected(target))
        return false;
    return m_Peer->Send(bytes.data(), bytes.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false);
}

bool LightweightDatabaseClient::QueryTable(const char* tableName, const char* queryPassword,
                                           const char** columnSubset, unsigned columnCount,
                                           const DatabaseCellUpdate* filters, unsigned filterCount,
                                           const uint32_t* rowIds, unsigned rowIdCount, const NetAddress& server)
{
    std::vector<uint8_t> bytes{kNetIdTableQuery};
    bytes.insert(bytes.end(), m_ProtocolTag.begin(), m_ProtocolTag.end());
    AppendShortText(bytes, tableName);
    AppendShortText(bytes, queryPassword);
    Append(bytes, static_cast<uint32_t>(columnSubset != nullptr ? columnCount : 0));
    for (unsigned i = 0; columnSubset != nullptr && i < columnCount; ++i)
        AppendShortText(bytes, columnSubset[i]);
    Append(bytes, static_cast<uint32_t>(filters != nullptr ? filterCount : 0));
    for (unsigned i = 0; filters != nullptr && i < filterCount; ++i)
        AppendCell(bytes, filters[i]);
    Append(bytes, static_cast<uint32_t>(rowIds != nullptr ? rowIdCount : 0));
    for (unsigned i = 0; rowIds != nullptr && i < rowIdCount; ++i)
        Append(bytes, rowIds[i]);
    return SendToServer(bytes, server);
}

bool LightweightDatabaseClient::UpdateRow(const char* tableName, const char* updatePassword, bool hasRowId,
                                          uint32_t rowId, const DatabaseCellUpdate* cells, unsigned cellCount,
                                          const NetAddress& server)
{
    std::vector<uint8_t> bytes{kNetIdTableUpdateRow};
    bytes.insert(bytes.end(), m_ProtocolTag.begin(), m_ProtocolTag.end());
    AppendShortText(bytes, tableName);
    AppendShortText(bytes, updatePassword);
    bytes.push_back(hasRowId ? 1 : 0);
    Append(bytes, rowId);
    Append(bytes, static_cast<uint32_t>(cells != nullptr ? cellCount : 0));
    for (unsigned i = 0; cells != nullptr && i < cellCount; ++i)
        AppendCell(bytes, cells[i]);
    return SendToServer(bytes, server);
}

bool LightweightDatabaseClient::RemoveRow(const char* tableName, const char* removePassword, uint32_t rowId,
                                          const NetAddress& server)
{
    std::vector<uint8_t> bytes{kNetIdTableRemoveRow};
    AppendShortText(bytes, tableName);
    AppendShortText(bytes, removePassword);
    Append(bytes, rowId);
    return SendToServer(bytes, server);
}

bool NatPunchthroughClient::OpenNAT(NetGUID target, const NetAddress& facilitator)
{
    std::vector<uint8_t> bytes{kNetIdNatOpenRequest};
    Append(bytes, target.g);
    return SendToServer(bytes, facilitator);
}

bool NatTypeDetectionClient::DetectNATType(const NetAddress& server)
{
    return SendToServer({kNetIdNatTypeDetectionRequest}, server);
}
