#pragma once

#include <cstdint>

#include "Tools/NetServers/NetServerPeer.h"

// The project's connection tester. A test request (253, i32 port) is answered by the mode: 254 (the
// port is blocked), a connection back to the requester's address at that port (reachable), or
// nothing. A NAT type request (65) is answered with 108 and the set type code, unless silent.
class TestConnectionTester : public NetServerPeer
{
public:
    enum Mode
    {
        kAnswerPortBlocked,
        kConnectBack,
        kSilent,
    };

    void SetMode(Mode mode);
    void SetNatTypeCode(uint8_t code);
    unsigned RequestsReceived() const;
    // The port the last test request named; -1 before any.
    int LastRequestedPort() const;

protected:
    void Handle(const Packet& packet) override;

private:
    Mode m_Mode = kAnswerPortBlocked;
    uint8_t m_NatTypeCode = 0;
    unsigned m_Requests = 0;
    int m_LastPort = -1;
};
