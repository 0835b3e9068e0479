/*
 * Checks how a master server's replies and messages are taken in. The first tests build reply
 * tables with DS_Table, whole or with a chosen defect, serialize them and give the bytes to
 * DecodeHostList, then compare the hosts and the number of log lines. The fixture after them hands
 * single packets to ProcessMessage of a MasterServerInterface and looks at its row id, its master
 * server address and the log. Both parts also feed in bytes from a generator with a fixed seed, so
 * a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/DS_Table.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/MasterServerMessages.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Networking/Services/ServicesTestSupport.h"

using namespace ServicesTest;

namespace
{
std::string IPSlots(const std::vector<std::string>& addresses)
{
    std::string bytes(addresses.size() * 16, '\0');
    for (size_t i = 0; i < addresses.size(); ++i)
        std::memcpy(bytes.data() + i * 16, addresses[i].data(), std::min<size_t>(addresses[i].size(), 16));
    return bytes;
}

// The length includes the closing zero, so "fast" becomes 5 bytes and an empty text still 1. A
// cell made from an empty text is therefore set and has a byte in it.
std::string Text(const char* text)
{
    return std::string(text, std::strlen(text) + 1);
}

// One reply row's cells 4 to 12 (cells 0 to 3 are the table's own); an empty optional leaves it out.
struct ReplyRow
{
    double useNat = 1;
    std::string gameName = Text("Cube race");
    double players = 2;
    double limit = 5;
    double password = 1;
    std::string ip = IPSlots({"10.0.0.2", "192.168.1.4"});
    double port = 25000;
    std::string comment = Text("fast");
    // The three flags decide if cell 11, 12 or 9 is set at all. That differs from a cell set with
    // no bytes, and the cases below try both for the IP cell.
    bool hasComment = true;
    std::string extraText = Text("");
    bool hasExtraText = true;
    bool hasIP = true;
};

// A reply table as the master server sends it, without the id byte; columns can be cut short.
std::vector<uint8_t> ReplyBytes(const std::vector<ReplyRow>& rows, size_t columns = 13)
{
    DS_Table table;
    const char* names[] = {"a", "b", "c", "d"};
    for (const char* name : names)
        table.AddColumn(name, DS_Table::NUMERIC);
    const DS_Table::ColumnType types[] = {DS_Table::NUMERIC, DS_Table::STRING, DS_Table::NUMERIC,
                                          DS_Table::NUMERIC, DS_Table::NUMERIC, DS_Table::BINARY,
                                          DS_Table::NUMERIC, DS_Table::STRING,  DS_Table::STRING};
    // Cell i takes types[i - 4], so the IP cell 9 uses types[5], BINARY. The nine types allow at
    // most 13 columns; more would read past the array. With 12 the column for extraText is not
    // added.
    for (size_t i = 4; i < columns; ++i)
        table.AddColumn(("cell" + std::to_string(i)).c_str(), types[i - 4]);
    uint32_t id = 1;
    for (const ReplyRow& source : rows)
    {
        DS_Table::Row& row = table.AddRow(id++);
        for (size_t i = 0; i < 4; ++i)
            table.SetNumericCell(row, i, 0);
        table.SetNumericCell(row, 4, source.useNat);
        table.SetDataCell(row, 5, source.gameName.data(), source.gameName.size());
        table.SetNumericCell(row, 6, source.players);
        table.SetNumericCell(row, 7, source.limit);
        table.SetNumericCell(row, 8, source.password);
        if (source.hasIP)
            table.SetDataCell(row, 9, source.ip.data(), source.ip.size());
        table.SetNumericCell(row, 10, source.port);
        if (source.hasComment)
            table.SetDataCell(row, 11, source.comment.data(), source.comment.size());
        if (source.hasExtraText)
            table.SetDataCell(row, 12, source.extraText.data(), source.extraText.size());
    }
    std::vector<uint8_t> bytes;
    table.Serialize(bytes);
    return bytes;
}

Packet PacketOf(std::vector<uint8_t>& bytes, const NetAddress& sender)
{
    Packet packet;
    packet.systemAddress = sender;
    packet.data = bytes.data();
    packet.length = static_cast<uint32_t>(bytes.size());
    packet.bitSize = packet.length * 8;
    return packet;
}
} // namespace

TEST(HostListReply, TablesOfRowsGiveTheirHostData)
{
    ReplyRow whole;
    ReplyRow wideIP;
    wideIP.ip = std::string(40, 'x');
    ReplyRow noZero;
    noZero.gameName = "Cube";
    noZero.comment = "no end";
    ReplyRow earlyEnd;
    earlyEnd.ip = IPSlots({"10.1.1.1", "", "10.3.3.3"});
    ReplyRow noPort;
    noPort.port = 0;
    ReplyRow emptyIP;
    emptyIP.ip.clear();
    ReplyRow absentIP;
    absentIP.hasIP = false;
    ReplyRow noExtra;
    noExtra.hasExtraText = false;
    ReplyRow noComment;
    noComment.hasComment = false;
    // Sixteen characters fill the slot with no zero left, so reading the address has to stop at
    // the slot's end.
    ReplyRow fullSlot;
    fullSlot.ip = std::string(16, '7');

    // An empty outer list means no record, while {{}} means one record without addresses: the
    // 40-byte IP cell costs the row its addresses but not its place. A port of 0 or a lacking cell
    // 12 drops the row, a lacking comment does not.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<std::vector<std::string>> ips; // one per record kept
        size_t malformedRows;
        size_t malformedIP;
    } cases[] = {
        {"whole", ReplyBytes({whole}), {{"10.0.0.2", "192.168.1.4"}}, 0, 0},
        {"IP cell of 40 bytes", ReplyBytes({wideIP}), {{}}, 0, 1},
        {"texts without their zero", ReplyBytes({noZero}), {{"10.0.0.2", "192.168.1.4"}}, 0, 0},
        {"an empty slot ends the addresses", ReplyBytes({earlyEnd}), {{"10.1.1.1"}}, 0, 0},
        {"a slot without its zero", ReplyBytes({fullSlot}), {{"7777777777777777"}}, 0, 0},
        {"port 0", ReplyBytes({noPort}), {}, 1, 0},
        {"empty IP cell", ReplyBytes({emptyIP}), {}, 1, 0},
        {"absent IP cell", ReplyBytes({absentIP}), {}, 1, 0},
        {"no cell 12", ReplyBytes({noExtra}), {}, 1, 0},
        {"a row of 12 cells", ReplyBytes({whole}, 12), {}, 1, 0},
        {"no comment", ReplyBytes({noComment}), {{"10.0.0.2", "192.168.1.4"}}, 0, 0},
        {"one good among bad", ReplyBytes({noPort, whole, noExtra}), {{"10.0.0.2", "192.168.1.4"}}, 2, 0},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        LogCapture log;
        std::vector<HostData> hosts;
        // The call succeeds even when every row is dropped as malformed; a bad row costs that row
        // and one log line, not the reply.
        ASSERT_TRUE(MasterServerInterface::DecodeHostList(testCase.bytes.data(), testCase.bytes.size(), "cubes", hosts));
        ASSERT_EQ(hosts.size(), testCase.ips.size());
        for (size_t i = 0; i < hosts.size(); ++i)
        {
            std::vector<std::string> ips(hosts[i].m_IP.begin(), hosts[i].m_IP.end());
            EXPECT_EQ(ips, testCase.ips[i]);
        }
        EXPECT_EQ(log.CountContaining("Received malformed data in the host list from the master server"), testCase.malformedRows);
        EXPECT_EQ(log.CountContaining("Malformed data inside IP information packet. Size was 40.000000"), testCase.malformedIP);
    }
}

TEST(HostListReply, AWholeRowFillsEveryField)
{
    ReplyRow row;
    row.extraText = Text("hosted by the project");
    const std::vector<uint8_t> bytes = ReplyBytes({row});
    std::vector<HostData> hosts;
    ASSERT_TRUE(MasterServerInterface::DecodeHostList(bytes.data(), bytes.size(), "cubes", hosts));
    ASSERT_EQ(hosts.size(), 1u);
    const HostData& host = hosts[0];
    EXPECT_EQ(host.useNat, 1);
    // The game type is not read from a cell of the table; it is the one passed to DecodeHostList.
    EXPECT_EQ(host.gameType, "cubes");
    EXPECT_EQ(host.gameName, "Cube race");
    EXPECT_EQ(host.connectedPlayers, 2);
    EXPECT_EQ(host.playerLimit, 5);
    EXPECT_EQ(host.port, 25000);
    EXPECT_TRUE(host.passwordProtected);
    EXPECT_EQ(host.comment, "fast");
    EXPECT_EQ(host.extraText, "hosted by the project");

    // Numbers off the wire that no int holds give 0 rather than undefined values.
    ReplyRow huge;
    huge.players = 1e300;
    huge.limit = -1e300;
    const std::vector<uint8_t> hugeBytes = ReplyBytes({huge});
    // hosts still holds the row of the first call, so the size of 1 after this one shows that
    // decoding replaces the list and does not add to it.
    ASSERT_TRUE(MasterServerInterface::DecodeHostList(hugeBytes.data(), hugeBytes.size(), "cubes", hosts));
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].connectedPlayers, 0);
    EXPECT_EQ(hosts[0].playerLimit, 0);
}

TEST(HostListReply, CutOrCorruptTableBytesGiveWholeRowsOrNone)
{
    const std::vector<uint8_t> bytes = ReplyBytes({ReplyRow(), ReplyRow(), ReplyRow()});
    LogCapture log;
    // Even a cut that still contains the first row or two whole must be refused with no host given
    // out, so a broken reply cannot look like a short list.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        // Each cut is a copy of its own, so reading past it is caught by the address sanitizer.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        std::vector<HostData> hosts;
        EXPECT_FALSE(MasterServerInterface::DecodeHostList(cut.data(), cut.size(), "cubes", hosts)) << length;
        EXPECT_TRUE(hosts.empty()) << length;
    }
    // A row count beyond the data.
    std::vector<uint8_t> inflated = bytes;
    DS_Table table;
    ASSERT_TRUE(table.Deserialize(bytes.data(), bytes.size()));
    // The row count lies behind the column part: 4 bytes, then 2 bytes and the name for each
    // column. Here that is 4 + 4 * 3 + 6 * 7 + 3 * 8 = 82, as the names are a to d, cell4 to cell9
    // and cell10 to cell12.
    size_t headerBytes = 4;
    for (const DS_Table::Column& column : table.GetColumns())
        headerBytes += 2 + column.name.size();
    const uint32_t tooMany = 1000000;
    // Byte 82 is not a multiple of 4, so the number is copied bytewise and not written through a
    // uint32_t pointer.
    std::memcpy(inflated.data() + headerBytes, &tooMany, sizeof(tooMany));
    std::vector<HostData> hosts;
    EXPECT_FALSE(MasterServerInterface::DecodeHostList(inflated.data(), inflated.size(), "cubes", hosts));
    EXPECT_TRUE(hosts.empty());

    // Arbitrary bytes: decoded or refused, never read past.
    uint32_t seed = 11;
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<uint8_t> noise = bytes;
        // Each round starts from a valid table and overwrites at most four bytes, which leaves
        // most of the structure for the decoder to follow.
        for (int flips = 0; flips < 4; ++flips)
        {
            seed = seed * 1664525u + 1013904223u;
            noise[(seed >> 8) % noise.size()] = static_cast<uint8_t>(seed >> 24);
        }
        std::vector<HostData> decoded;
        if (MasterServerInterface::DecodeHostList(noise.data(), noise.size(), "cubes", decoded))
        {
            // Damage may cost rows but must not add to the 3 the table was built with.
            EXPECT_LE(decoded.size(), 3u);
        }
    }
}

// Packets of the master server, handed over as the manager would.
class MasterServerMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Interface = NewObject<MasterServerInterface>();
        m_Interface->SetMasterServerAddress(m_Master);
    }
    void TearDown() override { DestroyAndFreeObject(m_Interface); }
    // Takes the bytes by value, as the packet points into this copy while ProcessMessage runs.
    void Deliver(std::vector<uint8_t> bytes, const NetAddress& sender)
    {
        Packet packet = PacketOf(bytes, sender);
        m_Interface->ProcessMessage(packet);
    }

    NetAddress m_Master = Loopback(23466);
    MasterServerInterface* m_Interface = nullptr;
};

TEST_F(MasterServerMessageTest, EachIdGivesItsText)
{
    // The row id is 4 bytes, lowest first: 7, 0, 0, 0 gives 7. With just one byte behind id 200
    // the message counts as unknown. The text message claims 100 characters where 5 follow, and
    // the log must show those 5.
    const struct
    {
        std::vector<uint8_t> bytes;
        const char* logged;
    } cases[] = {
        {{MasterServerIdentifierMessage, 7, 0, 0, 0}, nullptr},
        {{kNetIdTableUnknown}, "Unkown game type"},
        {{kNetIdTableIncorrectPassword}, "Incorrect master server password"},
        {{kNetIdConnectionAttemptFailed}, "Failed to connect to master server at 127.0.0.1:23466"},
        {{kNetIdAlreadyConnected}, "Already connected to the master server, the server probably hasn't cleaned up"},
        {{kNetIdConnectionLost}, "Connection with master server lost"},
        {{kNetIdConnectionBanned}, "Temporarily banned from the master server"},
        {{MasterServerTextMessage, 100, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}, "Message from master server: hello"},
        {{250, 1}, "Unknown message from master server (127.0.0.1:23466) 250"},
        {{MasterServerIdentifierMessage, 7}, "Unknown message from master server (127.0.0.1:23466) 200"},
    };
    for (const auto& testCase : cases)
    {
        LogCapture log;
        Deliver(testCase.bytes, m_Master);
        if (testCase.logged != nullptr)
        {
            EXPECT_EQ(log.CountContaining(testCase.logged), 1u) << int(testCase.bytes[0]);
        }
    }
    EXPECT_EQ(m_Interface->GetRowID(), 7) << "the whole 200 took, the cut one did not";
    {
        LogCapture log;
        Deliver({MasterServerTextMessage, 0, 0, 0, 0}, m_Master);
        EXPECT_EQ(log.CountContaining("Message from master server"), 0u) << "a zero length shows nothing";
    }
}

TEST_F(MasterServerMessageTest, ARedirectFromAStrangerOrCutShortIsIgnored)
{
    BitStream redirect;
    redirect.Write(static_cast<uint8_t>(MasterServerRedirectMessage));
    const NetAddress elsewhere = Loopback(30000);
    for (int i = 0; i < 2; ++i)
    {
        // The address goes out with its bits inverted, and the last check compares the result with
        // the plain one, so the receiver has to invert it back.
        redirect.Write(static_cast<uint32_t>(~elsewhere.binaryAddress));
        redirect.Write(elsewhere.port);
    }
    std::vector<uint8_t> bytes(redirect.GetData(), redirect.GetData() + redirect.GetNumberOfBytesUsed());
    // The two refusals come first, because the accepted redirect changes the master server's
    // address and m_Master would then be a stranger itself.
    Deliver(bytes, Loopback(9999));
    EXPECT_EQ(m_Interface->GetMasterServerAddress(), m_Master);
    Deliver(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), m_Master);
    EXPECT_EQ(m_Interface->GetMasterServerAddress(), m_Master);
    Deliver(bytes, m_Master);
    EXPECT_EQ(m_Interface->GetMasterServerAddress(), elsewhere);
}

TEST_F(MasterServerMessageTest, ArbitraryPacketsAreHandledByIdOrLogged)
{
    uint32_t seed = 3;
    for (int round = 0; round < 3000; ++round)
    {
        seed = seed * 1664525u + 1013904223u;
        // From 0 to 23 bytes, so an empty packet is possible and the id test below has to ask for
        // that first; the first round takes 22. All rounds go to one interface, so state left by
        // one packet meets the next.
        std::vector<uint8_t> bytes(seed % 24);
        for (uint8_t& byte : bytes)
        {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(seed >> 24);
        }
        // Ids that would start connections to what the bytes name are left to the loopback runs.
        if (!bytes.empty() && (bytes[0] == MasterServerRedirectMessage || bytes[0] == kNetIdConnectionRequestAccepted))
            continue;
        Deliver(bytes, m_Master);
    }
    // Still taking whole messages after the noise.
    Deliver({MasterServerIdentifierMessage, 42, 0, 0, 0}, m_Master);
    EXPECT_EQ(m_Interface->GetRowID(), 42);
}
