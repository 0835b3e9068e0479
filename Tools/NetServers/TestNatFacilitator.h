#pragma once

#include <cstdint>
#include <map>

#include "Tools/NetServers/NetServerPeer.h"

// The project's NAT facilitator: it knows every connected peer by GUID. An open request (64, u64
// target GUID) for a GUID it does not know is answered with 69 and that GUID; otherwise both peers
// get 67 with the other's address as the facilitator sees it, the requester marked as initiating.
class TestNatFacilitator : public NetServerPeer
{
public:
    unsigned IntroductionsMade() const;

protected:
    void Handle(const Packet& packet) override;

private:
    void SendConnectAt(const NetAddress& to, bool initiated, const NetAddress& other, NetGUID otherGuid);

    std::map<uint64_t, NetAddress> m_Peers;
    unsigned m_Introductions = 0;
};
