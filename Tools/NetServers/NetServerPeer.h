#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Platform/NetKit/NetAddress.h"
#include "Platform/NetKit/RakPeerInterface.h"

// One of the project's own outside endpoints: a kit peer on 127.0.0.1 (or any host) served by a thread
// of its own until Stop. Subclasses answer packets in Handle, on that thread, under the lock that
// their inspection calls take too.
class NetServerPeer
{
public:
    static constexpr unsigned kMaximumConnections = 64;
    static constexpr unsigned kServeSleepMs = 1;
    static constexpr uint64_t kBusyWindowMs = 5;

    NetServerPeer() = default;
    virtual ~NetServerPeer();
    NetServerPeer(const NetServerPeer&) = delete;
    NetServerPeer& operator=(const NetServerPeer&) = delete;

    // Binds port (0: a free one) and starts serving; false when the socket cannot be bound.
    bool Start(uint16_t port = 0);
    void Stop();
    bool IsRunning() const { return m_Running; }
    // 127.0.0.1 and the bound port: where the tests point the managers.
    NetAddress Address() const;

protected:
    virtual void Handle(const Packet& packet) = 0;
    bool SendBytes(const uint8_t* data, size_t length, const NetAddress& target);
    RakPeerInterface& Peer() { return m_Peer; }

    mutable std::mutex m_Lock;

private:
    void Serve();

    RakPeerInterface m_Peer;
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
    uint16_t m_Port = 0;
};
