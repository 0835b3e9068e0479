#include "Tools/NetServers/TestNatFacilitator.h"

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetKitMessages.h"

unsigned TestNatFacilitator::IntroductionsMade() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Introductions;
}

void TestNatFacilitator::SendConnectAt(const NetAddress& to, bool initiated, const NetAddress& other, NetGUID otherGuid)
{
    BitStream stream;
    stream.Write(static_cast<uint8_t>(kNetIdNatConnectAt));
    stream.Write(static_cast<uint8_t>(initiated ? 1 : 0));
    stream.Write(other.binaryAddress);
    stream.Write(other.port);
    stream.Write(otherGuid.g);
    SendBytes(stream.GetData(), stream.GetNumberOfBytesUsed(), to);
}

void TestNatFacilitator::Handle(const Packet& packet)
{
    switch (packet.data[0])
    {
    case kNetIdNewIncomingConnection:
        m_Peers[packet.guid.g] = packet.systemAddress;
        break;
    case kNetIdDisconnectionNotification:
    case kNetIdConnectionLost:
        m_Peers.erase(packet.guid.g);
        break;
    case kNetIdNatOpenRequest:
    {
        BitStream stream(packet.data, packet.length);
        NetGUID target;
        if (!stream.IgnoreBytes(1) || !stream.Read(target.g))
            return;
        auto found = m_Peers.find(target.g);
        if (found == m_Peers.end() || found->second == packet.systemAddress)
        {
            BitStream answer;
            answer.Write(static_cast<uint8_t>(kNetIdNatTargetNotConnected));
            answer.Write(target.g);
            SendBytes(answer.GetData(), answer.GetNumberOfBytesUsed(), packet.systemAddress);
            return;
        }
        ++m_Introductions;
        SendConnectAt(packet.systemAddress, true, found->second, target);
        SendConnectAt(found->second, false, packet.systemAddress, packet.guid);
        break;
    }
    default:
        break;
    }
}
