// Arbitrary bytes through the multiplayer layer's readers. The first byte picks the reader:
//   0 a packet to a client's network manager, 1 a packet to a server's (with one player and a proxy),
//   2 NetworkViewID::ReadCompact, 3 the reading StatePacker against a base (the first payload byte is
//   the base's length), 4 the kit's RPC packet decoding, 5 the table bytes, 6 the kit's handshake
//   messages.
// Nothing may read past the input, crash or hang; the player table changes only by the handshake.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/DS_Table.h"
#include "Platform/NetKit/NetKitHandshake.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Objects/ObjectLifetime.h"

namespace
{
// Values follow the first byte modulo 7, so byte 7 selects the client packet again. Inserting a
// mode in the middle changes what stored inputs mean.
enum Mode : uint8_t
{
    kClientPacket,
    kServerPacket,
    kCompactViewID,
    kStatePacker,
    kRPCPacket,
    kTable,
    kHandshake,
    kModeCount,
};

// Both managers live across inputs. The test function brings them back to a usable state where a
// packet has changed them.
NetworkManager* g_Client = nullptr;
NetworkManager* g_Server = nullptr;
RakPeerInterface* g_RPCPeer = nullptr;

// Gives the registered name "A" something to call, so a packet naming it can be followed through
// to the call.
void NoOpRPC(RPCParameters*) {}

NetAddress Loopback(uint16_t port)
{
    NetAddress address;
    NetAddress::FromHost("127.0.0.1", port, address);
    return address;
}

// Copies the bytes into a buffer of their exact size, which the packet borrows until ProcessPacket
// returns. The guid is the same for each packet, so senders differ by address alone.
void Feed(NetworkManager& manager, const uint8_t* data, size_t size, const NetAddress& sender)
{
    std::vector<uint8_t> bytes(data, data + size);
    Packet packet;
    packet.systemAddress = sender;
    packet.guid.g = 7;
    packet.length = static_cast<uint32_t>(bytes.size());
    packet.bitSize = packet.length * 8;
    packet.data = bytes.empty() ? nullptr : bytes.data();
    manager.ProcessPacket(packet);
}

// Splits the payload into a length byte, the base state and the bit stream, then reads one value
// of each kind in a fixed order.
void ReadState(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    // The length byte is capped at what remains. In the "state" seed it is 4 with 11 bytes left,
    // so the base takes 4 and the stream 7. A length of 200 there would give all 11 to the base
    // and leave the stream empty.
    const size_t baseSize = data[0] < size - 1 ? data[0] : size - 1;
    const uint8_t* base = data + 1;
    BitStream stream(data + 1 + baseSize, size - 1 - baseSize);
    std::vector<uint8_t> record;
    StatePacker packer(stream, &record, base, static_cast<int>(baseSize), true);
    // The plain values start defined, so a read that fails early leaves nothing uninitialised
    // behind.
    bool b = false;
    char c = 0;
    short s = 0;
    int i = 0;
    float f = 0.0f;
    Vector3f v;
    Quaternionf q;
    NetworkViewID id;
    core::string text;
    char block[5];
    // All calls share one stream, so each starts where the last one stopped. Short inputs run dry
    // partway, and the remaining calls then face an exhausted stream.
    packer.Serialize(b);
    packer.Serialize(c);
    packer.Serialize(s);
    packer.Serialize(i);
    packer.Serialize(f, 0.1f);
    packer.Serialize(v, 0.1f);
    packer.Serialize(q, 0.1f);
    packer.Serialize(id);
    packer.Serialize(text);
    packer.Serialize(block, sizeof(block));
    // A second pass without a base or record, over the base bytes and the stream together. Text
    // comes first here, so its length is read from the front of the data instead of after the
    // other values.
    BitStream plainStream(data + 1, size - 1);
    StatePacker plain(plainStream, true);
    plain.Serialize(text);
    plain.Serialize(id);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    g_Client = NewObject<NetworkManager>();
    g_Server = NewObject<NetworkManager>();
    // Started once here; the server case repeats this sequence when the player table grows too
    // large.
    g_Server->InitializeServer(4, 0);
    // After the start: the proxy's messages are read, no connection to it is made.
    g_Server->SetUseProxy(true);
    // The same address the server case uses as the sender for payloads of even length.
    g_Server->SetProxyAddress(Loopback(7000));
    g_RPCPeer = RakNetworkFactory::GetRakPeerInterface();
    g_RPCPeer->RegisterAsRemoteProcedureCall("A", &NoOpRPC);
    // Seeds are written after the managers and the peer are set up, and the process then exits
    // without fuzzing.
    if (const char* folder = FuzzSeedFolder())
    {
        const uint8_t accepted[] = {129, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
        WriteFuzzSeedWithMode(folder, "client-accepted", kClientPacket, accepted, sizeof(accepted));
        const uint8_t init[] = {131, 1, 0, 0, 0};
        WriteFuzzSeedWithMode(folder, "server-client-init", kServerPacket, init, sizeof(init));
        const uint8_t relayed[] = {135, 0x80, 0xFF, 0xFF, 0xFE, 0x10, 0x27, 131, 3, 0, 0, 0, 1, 0, 0, 0};
        WriteFuzzSeedWithMode(folder, "server-relayed-init", kServerPacket, relayed, sizeof(relayed));
        // Written by the counterpart of ReadCompact, so the reading loop starts from a valid ID.
        BitStream compact;
        NetworkViewID::Scene(3, 900).WriteCompact(compact);
        WriteFuzzSeedWithMode(folder, "compact", kCompactViewID, compact.GetData(), compact.GetNumberOfBytesUsed());
        const uint8_t state[] = {4, 1, 0, 0, 0, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};
        WriteFuzzSeedWithMode(folder, "state", kStatePacker, state, sizeof(state));
        BitStream rpc;
        const uint64_t stamp = 5;
        RakPeerInterface::WriteRPCPacket("A", nullptr, &stamp, rpc);
        WriteFuzzSeedWithMode(folder, "rpc", kRPCPacket, rpc.GetData(), rpc.GetNumberOfBytesUsed());
        DS_Table table;
        table.AddColumn("n", DS_Table::STRING);
        table.SetDataCell(table.AddRow(1), 0, "x", 1);
        std::vector<uint8_t> bytes;
        table.Serialize(bytes);
        WriteFuzzSeedWithMode(folder, "table", kTable, bytes.data(), bytes.size());
        // Built by the handshake's own writer, which gives the fuzzer a well-formed message to
        // mutate.
        const std::vector<uint8_t> hello = NetKitHandshake::WriteHello({9, {'p', 'w'}});
        WriteFuzzSeedWithMode(folder, "hello", kHandshake, hello.data(), hello.size());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] % kModeCount;
    const uint8_t* payload = data + 1;
    const size_t length = size - 1;
    switch (mode)
    {
    case kClientPacket:
        Feed(*g_Client, payload, length, Loopback(5000));
        // Back to a connecting client for the next input.
        if (g_Client->GetPeerType() != PeerDisconnected)
            g_Client->Disconnect(0, true);
        break;
    case kServerPacket:
    {
        // The parity of the length picks the sender, which costs no input byte. The 16-byte
        // relayed seed arrives from the proxy, the 5-byte init seed from an ordinary address.
        Feed(*g_Server, payload, length, length % 2 == 0 ? Loopback(7000) : Loopback(5001));
        // A server that keeps every player it was handed would grow with the corpus.
        if (g_Server->GetPlayers().size() > 64)
        {
            g_Server->Disconnect(0, true);
            // The proxy is off during the restart and on again afterwards, the same order as at
            // startup, so that starting the server does not try to connect to it.
            g_Server->SetUseProxy(false);
            g_Server->InitializeServer(4, 0);
            g_Server->SetUseProxy(true);
        }
        break;
    }
    case kCompactViewID:
    {
        BitStream stream(payload, length);
        NetworkViewID id;
        // Reads IDs until one fails. The loop ends only because each successful read uses up part
        // of the stream; a read that succeeded without consuming anything would show up as a hang.
        // An empty payload stops at the first call.
        while (id.ReadCompact(stream))
        {
        }
        break;
    }
    case kStatePacker:
        ReadState(payload, length);
        break;
    case kRPCPacket:
        // Only "A" is registered on this peer, so other names take the path for an unknown call.
        g_RPCPeer->HandleRPCPacket(payload, length, Loopback(5002));
        break;
    case kTable:
    {
        DS_Table table;
        // The result is ignored: both success and refusal are fine, and the table is discarded
        // after each input.
        table.Deserialize(payload, length);
        break;
    }
    case kHandshake:
    {
        NetKitHandshake::Hello hello;
        NetKitHandshake::Welcome welcome;
        uint8_t id = 0;
        // Each reader gets the same bytes from the start, whichever message they resemble, so each
        // also meets the other kinds. Their results are not checked.
        NetKitHandshake::ReadHello(payload, length, hello);
        NetKitHandshake::ReadWelcome(payload, length, welcome);
        NetKitHandshake::ReadRefused(payload, length, id);
        break;
    }
    default:
        break;
    }
    return 0;
}
