#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/NetKit/RakPeerInterface.h"

// Polls cond every millisecond until it holds or timeoutMs pass; answers whether it held.
inline bool WaitUntil(const std::function<bool()>& cond, unsigned timeoutMs = 3000)
{
    const uint64_t until = NetKitGetTimeMs() + timeoutMs;
    while (!cond())
    {
        if (NetKitGetTimeMs() >= until)
            return false;
        NetKitSleepMs(1);
    }
    return true;
}

// A started kit peer on a free loopback port, with a log of the packets it received.
class LoopbackPeer
{
public:
    explicit LoopbackPeer(unsigned maxConnections = 4)
    {
        SocketDescriptor socket;
        m_Started = m_Peer.Startup(maxConnections, 1, &socket, 1);
    }
    ~LoopbackPeer()
    {
        m_Peer.Shutdown(0);
        for (Packet* packet : m_Packets)
            m_Peer.DeallocatePacket(packet);
    }
    bool Started() const { return m_Started; }
    RakPeerInterface& Peer() { return m_Peer; }
    uint16_t Port() const { return m_Peer.GetInternalID().port; }
    NetAddress Address() const { return m_Peer.GetInternalID(); }
    bool ConnectTo(LoopbackPeer& server, const char* password = "", unsigned attempts = 12, unsigned intervalMs = 500)
    {
        return m_Peer.Connect("127.0.0.1", server.Port(), password, static_cast<int>(std::char_traits<char>::length(password)), 0,
                              attempts, intervalMs);
    }
    // Receives until a packet with the id arrives (kept in Packets); answers it or null.
    Packet* WaitForId(uint8_t id, bool runRPCs = false, unsigned timeoutMs = 3000)
    {
        Packet* found = nullptr;
        WaitUntil([&] {
            while (Packet* packet = runRPCs ? m_Peer.Receive() : m_Peer.ReceiveIgnoreRPC())
            {
                m_Packets.push_back(packet);
                if (packet->length > 0 && packet->data[0] == id)
                {
                    found = packet;
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }
    std::vector<uint8_t> Ids() const
    {
        std::vector<uint8_t> ids;
        for (const Packet* packet : m_Packets)
            ids.push_back(packet->length > 0 ? packet->data[0] : 0);
        return ids;
    }

private:
    RakPeerInterface m_Peer;
    bool m_Started = false;
    std::vector<Packet*> m_Packets;
};
