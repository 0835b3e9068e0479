/*
 * Answers connection test and NAT type requests in the way the test has chosen, and records what
 * was asked. Handle runs on the serving thread with m_Lock already held, so it uses the fields
 * directly, while the public calls take the lock themselves.
 */
#include "Tools/NetServers/TestConnectionTester.h"

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetKitMessages.h"
#include "Runtime/Networking/MasterServerMessages.h"

void TestConnectionTester::SetMode(Mode mode)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Mode = mode;
}

void TestConnectionTester::SetNatTypeCode(uint8_t code)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_NatTypeCode = code;
}

unsigned TestConnectionTester::RequestsReceived() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Requests;
}

int TestConnectionTester::LastRequestedPort() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_LastPort;
}

void TestConnectionTester::Handle(const Packet& packet)
{
    const uint8_t id = packet.data[0];
    if (id == kNetIdNatTypeDetectionRequest)
    {
        // Counted before the mode is looked at, so a silent tester still shows that the request
        // arrived.
        ++m_Requests;
        if (m_Mode == kSilent)
            return;
        const uint8_t answer[] = {kNetIdNatTypeDetectionResult, m_NatTypeCode};
        SendBytes(answer, sizeof(answer), packet.systemAddress);
        return;
    }
    if (id != ConnectionTestRequest)
        return;
    ++m_Requests;
    BitStream stream(packet.data, packet.length);
    int32_t port = 0;
    // The port travels as a 32-bit number, so its range is checked before it is narrowed: 65535
    // passes, 0 and 65536 do not. A refused request has been counted but leaves m_LastPort
    // unchanged.
    if (!stream.IgnoreBytes(1) || !stream.Read(port) || port <= 0 || port > 0xFFFF)
        return;
    m_LastPort = port;
    if (m_Mode == kAnswerPortBlocked)
    {
        const uint8_t answer = ConnectionTestPortBlockedAnswer;
        SendBytes(&answer, 1, packet.systemAddress);
    }
    else if (m_Mode == kConnectBack)
    {
        const std::string host = packet.systemAddress.ToString(false);
        Peer().Connect(host.c_str(), static_cast<uint16_t>(port), "", 0);
    }
}
