/*
 * Answers table queries, updates and removals from tables held in memory, which a test can fill,
 * inspect and steer. Packets reach Handle with m_Lock already held by the serving thread, so the
 * handlers and their helpers use the tables directly, while the public calls take the lock
 * themselves. Updates and AddRow both end in StoreRow; query answers come from BuildReply and stay
 * serialized in m_Replies until something they show changes. Once a redirect is set, it is the
 * answer to queries and updates, while removals still act on the tables.
 */
#include "Tools/NetServers/TestMasterServer.h"

#include <algorithm>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetKitMessages.h"
#include "Runtime/Networking/MasterServerMessages.h"

namespace
{
// Counts a request may announce beyond what its bytes can hold are refused by the reads themselves;
// this bounds what one request may make the server keep.
constexpr uint32_t kMaximumRequestCells = 256;

bool ReadShortText(BitStream& stream, std::string& out)
{
    // The length is a single byte, so a text holds at most 255 bytes; no terminating zero is
    // expected.
    uint8_t length = 0;
    if (!stream.Read(length))
        return false;
    out.resize(length);
    return stream.ReadBytes(out.data(), length);
}

bool ReadCell(BitStream& stream, DatabaseCellUpdate& cell)
{
    uint8_t type = 0;
    if (!ReadShortText(stream, cell.columnName) || !stream.Read(type) || type > DS_Table::BINARY)
        return false;
    // The type was compared with BINARY, taken here as the highest column type, before this cast.
    cell.type = static_cast<DS_Table::ColumnType>(type);
    // A number has a fixed size and no length field; the other types carry a 32-bit length before
    // their bytes.
    if (cell.type == DS_Table::NUMERIC)
        return stream.Read(cell.number);
    uint32_t length = 0;
    // The length is held against the bytes left before anything is allocated: a cell announcing
    // 1000 bytes with 20 left is refused without a resize.
    if (!stream.Read(length) || length > stream.GetNumberOfUnreadBits() / 8)
        return false;
    cell.bytes.resize(length);
    return stream.ReadBytes(cell.bytes.data(), length);
}

// What every request starts with after its id: the protocol tag (queries and updates), the table's
// name and the password.
struct RequestHead
{
    LightweightDatabaseClient::ProtocolTag tag{};
    std::string table;
    std::string password;
};

bool ReadRequestHead(BitStream& stream, bool tagged, RequestHead& head)
{
    // The reads follow the order on the wire and stop at the first that fails, leaving the head
    // partly filled; callers drop it on false. Removals carry no tag, so they pass tagged as
    // false, or the table's name would be read as part of the tag.
    return stream.IgnoreBytes(1) && (!tagged || stream.ReadBytes(head.tag.data(), head.tag.size())) &&
           ReadShortText(stream, head.table) && ReadShortText(stream, head.password);
}
} // namespace

void TestMasterServer::SetUpdatePassword(const std::string& password)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_UpdatePassword = password;
}

void TestMasterServer::SetRedirect(const NetAddress& masterServer, const NetAddress& facilitator)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Redirect = true;
    m_RedirectMaster = masterServer;
    m_RedirectFacilitator = facilitator;
}

void TestMasterServer::SetExtraText(const std::string& text)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_ExtraText = text;
    // The kept answers contain the old text, so they have to be built again.
    m_Replies.clear();
}

uint32_t TestMasterServer::AddRow(const std::string& table, const LightweightDatabaseClient::ProtocolTag& tag,
                                  const NetAddress& owner, const std::vector<DatabaseCellUpdate>& cells)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    // Without a row id StoreRow adds a new row on each call, even for the same cells. The table is
    // created when its name is new.
    return StoreRow(m_Tables[table], tag, owner, false, 0, cells);
}

void TestMasterServer::SendTextToAll(const std::string& text)
{
    BitStream stream;
    stream.Write(static_cast<uint8_t>(MasterServerTextMessage));
    stream.Write(static_cast<uint32_t>(text.size()));
    stream.WriteBytes(text.data(), text.size());
    std::lock_guard<std::mutex> hold(m_Lock);
    // With the broadcast flag set, the address names a peer to leave out; the unassigned one
    // leaves out nobody.
    Peer().Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, NetAddress::Unassigned(), true);
}

std::vector<TestMasterServer::Row> TestMasterServer::Rows(const std::string& table) const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    auto found = m_Tables.find(table);
    // Returns a copy, so the caller can go through the rows after the lock is released. An unknown
    // table gives an empty list and is not created.
    return found != m_Tables.end() ? found->second.rows : std::vector<Row>{};
}

unsigned TestMasterServer::UpdatesReceived() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Updates;
}

unsigned TestMasterServer::QueriesReceived() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Queries;
}

unsigned TestMasterServer::RemovalsReceived() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Removals;
}

uint32_t TestMasterServer::StoreRow(Table& table, const LightweightDatabaseClient::ProtocolTag& tag,
                                    const NetAddress& owner, bool hasRowId, uint32_t rowId,
                                    const std::vector<DatabaseCellUpdate>& cells)
{
    // Both callers are about to change a table, and any kept answer could show the old rows.
    m_Replies.clear();
    auto row = std::find_if(table.rows.begin(), table.rows.end(), [&](const Row& r) { return hasRowId && r.rowId == rowId; });
    if (row == table.rows.end())
    {
        // An update naming an identifier we never gave starts a new row, as a first registration does.
        table.rows.push_back(Row{m_NextRowId++, tag, owner, 0, {}});
        row = table.rows.end() - 1;
    }
    // An existing row takes the tag and the address of its latest update, and that address is the
    // one HandleRemoval compares with.
    row->tag = tag;
    row->owner = owner;
    ++row->updates;
    for (const DatabaseCellUpdate& cell : cells)
    {
        // A column appears with the first cell that names it and keeps that cell's type; types
        // stays parallel to columns, as BuildReply reads both by one index. Cells the update does
        // not name keep their earlier values.
        if (std::find(table.columns.begin(), table.columns.end(), cell.columnName) == table.columns.end())
        {
            table.columns.push_back(cell.columnName);
            table.types.push_back(cell.type);
        }
        row->cells[cell.columnName] = cell;
    }
    return row->rowId;
}

DS_Table TestMasterServer::BuildReply(const std::string& tableName, const LightweightDatabaseClient::ProtocolTag& tag) const
{
    DS_Table reply;
    // These four columns hold what the server itself knows of a row. The table's own columns
    // follow directly, so kOwnCells has to match their number: the table's column i sits at
    // kOwnCells + i.
    reply.AddColumn("Owner address", DS_Table::NUMERIC);
    reply.AddColumn("Owner port", DS_Table::NUMERIC);
    reply.AddColumn("Row identifier", DS_Table::NUMERIC);
    reply.AddColumn("Updates", DS_Table::NUMERIC);
    auto found = m_Tables.find(tableName);
    if (found == m_Tables.end())
        return reply;
    const Table& table = found->second;
    for (size_t i = 0; i < table.columns.size(); ++i)
        reply.AddColumn(table.columns[i].c_str(), table.types[i]);
    const size_t extraColumn = reply.AddColumn(kExtraTextColumn, DS_Table::STRING);
    for (const Row& row : table.rows)
    {
        // Rows of one table can belong to different tags; a query sees only those with its own
        // tag, and may get an answer with columns but no rows.
        if (row.tag != tag)
            continue;
        DS_Table::Row& out = reply.AddRow(row.rowId);
        reply.SetNumericCell(out, 0, row.owner.binaryAddress);
        reply.SetNumericCell(out, 1, row.owner.port);
        reply.SetNumericCell(out, 2, row.rowId);
        reply.SetNumericCell(out, 3, row.updates);
        for (size_t i = 0; i < table.columns.size(); ++i)
        {
            auto cell = row.cells.find(table.columns[i]);
            // A column may have come from another row; this row's cell is then left unset.
            if (cell == row.cells.end())
                continue;
            if (cell->second.type == DS_Table::NUMERIC)
                reply.SetNumericCell(out, kOwnCells + i, cell->second.number);
            else
                reply.SetDataCell(out, kOwnCells + i, cell->second.bytes.data(), cell->second.bytes.size());
        }
        // Text cells travel with their terminating zero.
        reply.SetDataCell(out, extraColumn, m_ExtraText.c_str(), m_ExtraText.size() + 1);
    }
    return reply;
}

void TestMasterServer::Handle(const Packet& packet)
{
    // Serve passes on only packets with at least one byte, so the id can be read without a length
    // check.
    switch (packet.data[0])
    {
    case kNetIdTableQuery:
        ++m_Queries;
        HandleQuery(packet);
        break;
    case kNetIdTableUpdateRow:
        ++m_Updates;
        HandleUpdate(packet);
        break;
    case kNetIdTableRemoveRow:
        ++m_Removals;
        HandleRemoval(packet);
        break;
    default:
        break; // connects, disconnects and anything else: nothing to answer
    }
}

void TestMasterServer::HandleQuery(const Packet& packet)
{
    if (SendRedirect(packet.systemAddress))
        return;
    BitStream stream(packet.data, packet.length);
    RequestHead head;
    if (!ReadRequestHead(stream, true, head))
        return;
    if (m_Tables.find(head.table) == m_Tables.end())
    {
        SendId(kNetIdTableUnknown, packet.systemAddress);
        return;
    }
    // The answer depends on the table and the tag, so both form the key. An empty entry means not
    // built yet: a built one holds at least the id byte put in front of it below.
    std::vector<uint8_t>& bytes = m_Replies[{head.table, head.tag}];
    if (bytes.empty())
    {
        BuildReply(head.table, head.tag).Serialize(bytes);
        bytes.insert(bytes.begin(), kNetIdTableQueryResult);
    }
    SendBytes(bytes.data(), bytes.size(), packet.systemAddress);
}

void TestMasterServer::HandleUpdate(const Packet& packet)
{
    if (SendRedirect(packet.systemAddress))
        return;
    BitStream stream(packet.data, packet.length);
    RequestHead head;
    uint8_t hasRowId = 0;
    uint32_t rowId = 0;
    uint32_t cellCount = 0;
    // The cell count is bounded before the vector is sized with it, so 256 cells are accepted and
    // 257 refused.
    if (!ReadRequestHead(stream, true, head) || !stream.Read(hasRowId) || !stream.Read(rowId) || !stream.Read(cellCount) ||
        cellCount > kMaximumRequestCells)
        return;
    // All cells are read before anything is stored, so a request cut off halfway changes no row
    // and creates no table.
    std::vector<DatabaseCellUpdate> cells(cellCount);
    for (DatabaseCellUpdate& cell : cells)
        if (!ReadCell(stream, cell))
            return;
    if (head.password != m_UpdatePassword)
    {
        SendId(kNetIdTableIncorrectPassword, packet.systemAddress);
        return;
    }
    // Indexing creates the table on its first accepted update; until then HandleQuery answers that
    // it is unknown.
    const uint32_t stored = StoreRow(m_Tables[head.table], head.tag, packet.systemAddress, hasRowId != 0, rowId, cells);
    BitStream answer;
    answer.Write(static_cast<uint8_t>(MasterServerIdentifierMessage));
    // The sender learns its row's id from this answer and can name it in later updates and in the
    // removal.
    answer.Write(stored);
    SendBytes(answer.GetData(), answer.GetNumberOfBytesUsed(), packet.systemAddress);
}

void TestMasterServer::HandleRemoval(const Packet& packet)
{
    BitStream stream(packet.data, packet.length);
    RequestHead head;
    uint32_t rowId = 0;
    if (!ReadRequestHead(stream, false, head) || !stream.Read(rowId))
        return;
    auto found = m_Tables.find(head.table);
    if (found == m_Tables.end())
        return;
    std::vector<Row>& rows = found->second.rows;
    // Cleared even when no row matches; the next query then only builds its answer again.
    m_Replies.clear();
    // Only the row's owner may take it away.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const Row& row) { return row.rowId == rowId && row.owner == packet.systemAddress; }),
               rows.end());
}

void TestMasterServer::SendId(uint8_t id, const NetAddress& target)
{
    SendBytes(&id, 1, target);
}

bool TestMasterServer::SendRedirect(const NetAddress& target)
{
    // The result tells the handler whether the request is already answered; true means it must
    // stop there.
    if (!m_Redirect)
        return false;
    BitStream answer;
    answer.Write(static_cast<uint8_t>(MasterServerRedirectMessage));
    // The master server goes first and the facilitator second, each as address and port. The
    // address is sent with its bits inverted: 0x0100007F goes out as 0xFEFFFF80.
    for (const NetAddress* address : {&m_RedirectMaster, &m_RedirectFacilitator})
    {
        answer.Write(static_cast<uint32_t>(~address->binaryAddress));
        answer.Write(address->port);
    }
    SendBytes(answer.GetData(), answer.GetNumberOfBytesUsed(), target);
    return true;
}
