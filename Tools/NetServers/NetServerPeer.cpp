/*
 * Runs a network peer on a thread of its own: Start binds the socket and launches Serve, which
 * hands incoming packets to the subclass's Handle until Stop clears m_Running. Handle runs with
 * m_Lock held, so it must not take that lock again.
 */
#include "Tools/NetServers/NetServerPeer.h"

NetServerPeer::~NetServerPeer()
{
    Stop();
}

bool NetServerPeer::Start(uint16_t port)
{
    if (m_Running)
        return false;
    SocketDescriptor socket;
    socket.port = port;
    if (!m_Peer.Startup(kMaximumConnections, static_cast<int>(kServeSleepMs), &socket, 1))
        return false;
    // Asked from the peer because port 0 lets the system choose one. Port and flag are set before
    // the thread starts, or Serve could find m_Running false and end at once.
    m_Port = m_Peer.GetInternalID().port;
    m_Running = true;
    m_Thread = std::thread([this] { Serve(); });
    return true;
}

void NetServerPeer::Stop()
{
    // The exchange lets one caller through, so a repeated Stop does nothing. The thread is joined
    // before the shutdown because Serve still uses the peer.
    if (!m_Running.exchange(false))
        return;
    if (m_Thread.joinable())
        m_Thread.join();
    m_Peer.Shutdown(0);
}

NetAddress NetServerPeer::Address() const
{
    NetAddress address;
    NetAddress::FromHost("127.0.0.1", m_Port, address);
    return address;
}

bool NetServerPeer::SendBytes(const uint8_t* data, size_t length, const NetAddress& target)
{
    return m_Peer.Send(data, length, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false);
}

void NetServerPeer::Serve()
{
    uint64_t lastPacketMs = 0;
    while (m_Running)
    {
        while (Packet* packet = m_Peer.ReceiveIgnoreRPC())
        {
            if (packet->length > 0 && packet->data != nullptr)
            {
                std::lock_guard<std::mutex> hold(m_Lock);
                Handle(*packet);
            }
            m_Peer.DeallocatePacket(packet);
            lastPacketMs = NetKitGetTimeMs();
        }
        // Right after traffic the next request is likely close behind: only yield for a while, then
        // rest between rounds.
        NetKitSleepMs(NetKitGetTimeMs() - lastPacketMs < kBusyWindowMs ? 0 : kServeSleepMs);
    }
}
