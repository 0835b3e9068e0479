// 10,000 round trips of a 64-byte reliable ordered message on loopback: two kit peers (the echo
// served by the server peer's own thread of the benchmark) against two raw ENet hosts doing the same.
// The argument is the kit peers' thread sleep: 0 keeps their service threads turning, 1 (the network
// manager's) lets them wait for datagrams.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "Bench/Common/BenchEnetPair.h"
#include "Platform/NetKit/RakPeerInterface.h"

namespace
{
// Fixed for both sides, so each reported time is the mean over the same number of round trips.
constexpr int kRoundTrips = 10000;
constexpr size_t kMessageBytes = 64;
// First byte of the payload; the kit loops compare it to tell an echo from the kit's own notices.
constexpr uint8_t kEchoId = 200;

void BM_NetKitRoundTrip64Reliable(benchmark::State& state)
{
    RakPeerInterface server;
    RakPeerInterface client;
    SocketDescriptor socket;
    const int threadSleepMs = static_cast<int>(state.range(0));
    // The chain runs left to right, so the server has started before its port is read for the
    // connection.
    if (!server.Startup(2, threadSleepMs, &socket, 1) || !client.Startup(1, threadSleepMs, &socket, 1) ||
        !client.Connect("127.0.0.1", server.GetInternalID().port, "", 0))
    {
        state.SkipWithError("kit peers did not start");
        return;
    }
    NetAddress serverAddress;
    // The accepted notice carries the address the sends need, so timing starts only after it;
    // other packets are just freed.
    while (serverAddress.IsUnassigned())
        if (Packet* packet = client.Receive())
        {
            if (packet->data[0] == kNetIdConnectionRequestAccepted)
                serverAddress = packet->systemAddress;
            client.DeallocatePacket(packet);
        }
    std::atomic<bool> running{true};
    // Captures the peer and the flag by reference, so it must be joined before either goes out of
    // scope.
    std::thread echo([&] {
        while (running.load())
        {
            Packet* packet = server.Receive();
            if (packet == nullptr)
                continue;
            // Other messages are dropped, not echoed. The send reads the packet's data, so it
            // comes before the deallocation.
            if (packet->data[0] == kEchoId)
                server.Send(packet->data, packet->length, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet->systemAddress, false);
            server.DeallocatePacket(packet);
        }
    });
    uint8_t message[kMessageBytes] = {kEchoId};
    for (auto _ : state)
    {
        // One message is in flight at a time, so this measures latency, not throughput.
        client.Send(message, sizeof(message), HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
        for (;;)
        {
            Packet* packet = client.Receive();
            if (packet == nullptr)
                continue;
            // Read before the packet is freed, as its data is gone afterwards.
            const bool echoed = packet->data[0] == kEchoId;
            client.DeallocatePacket(packet);
            if (echoed)
                break;
        }
    }
    // The flag must be cleared before the join, or the echo loop would never end; destroying a
    // thread still joinable would terminate the process.
    running = false;
    echo.join();
}
// Wall time is used because much of a round trip passes in other threads, which this thread's CPU
// time would leave out.
BENCHMARK(BM_NetKitRoundTrip64Reliable)->Arg(0)->Arg(1)->Iterations(kRoundTrips)->UseRealTime();

void BM_RawEnetRoundTrip64Reliable(benchmark::State& state)
{
    BenchEnetPair pair;
    ENetHost* server = pair.server;
    ENetHost* client = pair.client;
    ENetPeer* peer = pair.peer;
    ENetEvent event;
    std::atomic<bool> running{true};
    // After this point the server host belongs to the echo thread and the client host to the
    // benchmark thread, since an ENet host may not be used from two threads at once.
    std::thread echo([&] {
        ENetEvent served;
        while (running.load())
        {
            // Returns early on an event and otherwise after 1 ms, so a cleared flag is noticed
            // soon.
            if (enet_host_service(server, &served, 1) > 0 && served.type == ENET_EVENT_TYPE_RECEIVE)
            {
                // Creating the packet copies the data, so the received one can be destroyed below
                // while the reply is still queued.
                enet_peer_send(served.peer, 2, enet_packet_create(served.packet->data, served.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(server);
                enet_packet_destroy(served.packet);
            }
        }
    });
    uint8_t message[kMessageBytes] = {kEchoId};
    for (auto _ : state)
    {
        enet_peer_send(peer, 2, enet_packet_create(message, sizeof(message), ENET_PACKET_FLAG_RELIABLE));
        // Sends the queued packet now instead of at the next service call.
        enet_host_flush(client);
        for (;;)
        {
            if (enet_host_service(client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                enet_packet_destroy(event.packet);
                break;
            }
        }
    }
    running = false;
    echo.join();
}
BENCHMARK(BM_RawEnetRoundTrip64Reliable)->Iterations(kRoundTrips)->UseRealTime();
} // namespace
