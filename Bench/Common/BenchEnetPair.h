#pragma once

#include <enet/enet.h>

// Two raw ENet hosts connected on loopback with 4 channels, the peer that the network kit's
// benchmarks compare against. The connection is made by servicing both hosts from this thread.
struct BenchEnetPair
{
    static constexpr size_t kChannels = 4;

    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* peer = nullptr; // the client's peer of the server

    BenchEnetPair()
    {
        enet_initialize();
        ENetAddress any{ENET_HOST_ANY, 0};
        server = enet_host_create(&any, 2, kChannels, 0, 0);
        client = enet_host_create(nullptr, 1, kChannels, 0, 0);
        ENetAddress bound{};
        enet_socket_get_address(server->socket, &bound);
        ENetAddress target{};
        enet_address_set_host_ip(&target, "127.0.0.1");
        target.port = bound.port;
        peer = enet_host_connect(client, &target, kChannels, 0);
        ENetEvent event;
        bool connected = false;
        while (!connected)
        {
            enet_host_service(server, &event, 1);
            if (enet_host_service(client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                connected = true;
        }
    }
    ~BenchEnetPair()
    {
        enet_peer_reset(peer);
        enet_host_destroy(client);
        enet_host_destroy(server);
        enet_deinitialize();
    }
    BenchEnetPair(const BenchEnetPair&) = delete;
    BenchEnetPair& operator=(const BenchEnetPair&) = delete;
};
