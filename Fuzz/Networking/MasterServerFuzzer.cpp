// Arbitrary bytes through the master server's and the connection tester's readers. The first byte
// picks: 0 a host list reply's table bytes and the row rules, 1 a packet to the master server
// interface from its master server, 2 a packet to the connection tester's update.
// Nothing may read past the input, crash or hang; a decoded list holds no more rows than the table.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/NetKit/DS_Table.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/MasterServerMessages.h"
#include "Runtime/Objects/ObjectLifetime.h"

namespace
{
// The order is the meaning of the first byte, taken modulo kModeCount. A new mode goes just before
// kModeCount, and even then bytes that used to wrap round select different modes.
enum Mode : uint8_t
{
    kHostList,
    kMasterServerPacket,
    kTesterPacket,
    kModeCount,
};

// Created once and shared by all inputs, so state left by one packet is there for the next.
MasterServerInterface* g_Interface = nullptr;
// Stays null until the first tester packet and is replaced whenever its test has ended.
ConnectionTester* g_Tester = nullptr;

NetAddress Loopback(uint16_t port)
{
    NetAddress address;
    NetAddress::FromHost("127.0.0.1", port, address);
    return address;
}

// The packet borrows the vector's storage, so the vector must outlive it and keep its size. Three
// bytes give length 3 and bitSize 24; an empty vector gives a null pointer and length 0.
Packet PacketOf(std::vector<uint8_t>& bytes, const NetAddress& sender)
{
    Packet packet;
    packet.systemAddress = sender;
    packet.length = static_cast<uint32_t>(bytes.size());
    packet.bitSize = packet.length * 8;
    packet.data = bytes.empty() ? nullptr : bytes.data();
    return packet;
}

void WriteSeeds(const char* folder)
{
    DS_Table table;
    for (int i = 0; i < 13; ++i)
        table.AddColumn("c", i == 5 || i == 11 || i == 12 ? DS_Table::STRING : i == 9 ? DS_Table::BINARY : DS_Table::NUMERIC);
    DS_Table::Row& row = table.AddRow(1);
    // Gives each column a value first; cells 5, 9 and 12 are then overwritten with data.
    for (int i = 0; i < 13; ++i)
        table.SetNumericCell(row, static_cast<size_t>(i), 1);
    // The length of 5 counts the terminating zero of the four letters.
    table.SetDataCell(row, 5, "game", 5);
    const char ip[16] = "10.0.0.1";
    // Stores the whole 16-byte array, with the zeros after the text.
    table.SetDataCell(row, 9, ip, sizeof(ip));
    table.SetDataCell(row, 12, "", 1);
    std::vector<uint8_t> bytes;
    table.Serialize(bytes);
    WriteFuzzSeedWithMode(folder, "host-list", kHostList, bytes.data(), bytes.size());
    // The same table becomes a full packet once the message number stands in front. The host-list
    // seed goes without it, because DecodeHostList starts directly at the table.
    bytes.insert(bytes.begin(), kNetIdTableQueryResult);
    WriteFuzzSeedWithMode(folder, "reply-78", kMasterServerPacket, bytes.data(), bytes.size());
    const uint8_t identifier[] = {MasterServerIdentifierMessage, 7, 0, 0, 0};
    WriteFuzzSeedWithMode(folder, "identifier", kMasterServerPacket, identifier, sizeof(identifier));
    const uint8_t text[] = {MasterServerTextMessage, 9, 0, 0, 0, 'h', 'i'};
    WriteFuzzSeedWithMode(folder, "text", kMasterServerPacket, text, sizeof(text));
    const uint8_t redirect[] = {MasterServerRedirectMessage, 0x80, 0xFF, 0xFF, 0xFE, 0x10, 0x27,
                                0x80, 0xFF, 0xFF, 0xFE, 0x11, 0x27};
    WriteFuzzSeedWithMode(folder, "redirect", kMasterServerPacket, redirect, sizeof(redirect));
    const uint8_t nat[] = {kNetIdNatTypeDetectionResult, 3};
    WriteFuzzSeedWithMode(folder, "nat-type", kTesterPacket, nat, sizeof(nat));
    const uint8_t blocked[] = {ConnectionTestPortBlockedAnswer};
    WriteFuzzSeedWithMode(folder, "port-blocked", kTesterPacket, blocked, sizeof(blocked));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    g_Interface = NewObject<MasterServerInterface>();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] % kModeCount;
    // A copy of exactly the payload's size, so that a read past its end leaves the allocation and
    // a memory checker can notice it.
    std::vector<uint8_t> payload(data + 1, data + size);
    switch (mode)
    {
    case kHostList:
    {
        std::vector<HostData> hosts;
        DS_Table table;
        // Decodes the table a second time as a reference. DecodeHostList must agree on whether the
        // bytes form a whole table, and it may drop rows but not add them.
        const bool whole = table.Deserialize(payload.data(), payload.size());
        if (MasterServerInterface::DecodeHostList(payload.data(), payload.size(), "fuzz", hosts) != whole ||
            hosts.size() > table.GetRows().size())
            std::abort();
        break;
    }
    case kMasterServerPacket:
    {
        // A redirect moves the address: every input starts from the same master server.
        g_Interface->SetMasterServerAddress(Loopback(23466));
        // Sent from the address set just above, so the packet counts as coming from the master
        // server.
        Packet packet = PacketOf(payload, Loopback(23466));
        g_Interface->ProcessMessage(packet);
        break;
    }
    case kTesterPacket:
    {
        // A running test is kept, so successive inputs can move one tester through several steps.
        // A finished one, with test mode 0, is deleted and replaced; on the first call the delete
        // gets null and does nothing.
        if (g_Tester == nullptr || g_Tester->GetTestMode() == 0)
        {
            delete g_Tester;
            g_Tester = new ConnectionTester(Loopback(10737), ConnectionTester::kNatTypeTest, 4000);
        }
        // An empty payload would hand over a null data pointer, so it is skipped.
        if (!payload.empty())
            g_Tester->HandlePacket(PacketOf(payload, Loopback(10737)));
        break;
    }
    default:
        break;
    }
    return 0;
}
