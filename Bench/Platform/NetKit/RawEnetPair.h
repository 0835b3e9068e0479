#pragma once

#include <enet/enet.h>

#include <atomic>
#include <functional>
#include <thread>

#include "Bench/Common/BenchEnetPair.h"

// Two raw ENet hosts on loopback, the peer the kit's benchmarks are measured against: a client
// connected to a server whose own thread answers every packet it receives with answer(packet).
class RawEnetPair
{
public:
    static constexpr uint8_t kChannel = 2;
    // Fills the reply's bytes for a received packet; the reply goes back reliable on kChannel.
    using Answer = std::function<void(const ENetPacket& received, const uint8_t*& data, size_t& length)>;

    explicit RawEnetPair(Answer answer) : m_Answer(std::move(answer)) { m_Thread = std::thread([this] { Serve(); }); }
    ~RawEnetPair()
    {
        m_Running = false;
        m_Thread.join();
    }
    RawEnetPair(const RawEnetPair&) = delete;
    RawEnetPair& operator=(const RawEnetPair&) = delete;

    // Sends the bytes and waits for the answer, which received sees before it is freed.
    void RoundTrip(const uint8_t* data, size_t length, const std::function<void(const ENetPacket&)>& received)
    {
        enet_peer_send(m_Hosts.peer, kChannel, enet_packet_create(data, length, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(m_Hosts.client);
        ENetEvent event;
        for (;;)
        {
            if (enet_host_service(m_Hosts.client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                received(*event.packet);
                enet_packet_destroy(event.packet);
                return;
            }
        }
    }

private:
    void Serve()
    {
        ENetEvent served;
        while (m_Running.load())
        {
            if (enet_host_service(m_Hosts.server, &served, 1) > 0 && served.type == ENET_EVENT_TYPE_RECEIVE)
            {
                const uint8_t* data = nullptr;
                size_t length = 0;
                m_Answer(*served.packet, data, length);
                enet_peer_send(served.peer, kChannel, enet_packet_create(data, length, ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(m_Hosts.server);
                enet_packet_destroy(served.packet);
            }
        }
    }

    Answer m_Answer;
    BenchEnetPair m_Hosts;
    std::atomic<bool> m_Running{true};
    std::thread m_Thread;
};
