/*
 * Runs one connection test over a peer created for it. The constructor opens the connection, and
 * Update, called repeatedly, pumps packets into HandlePacket, which starts the test once the
 * tester accepts and turns the answer into a status. A non-zero m_TestMode means the test is still
 * running; Finish stores the status, clears the mode and shuts the peer down, after which Update
 * only returns the stored status.
 */
#include "Runtime/Networking/ConnectionTester.h"

#include <string>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Networking/MasterServerMessages.h"
#include "Runtime/Networking/NetworkLog.h"

namespace
{
constexpr int kTesterPeerThreadSleepMs = 30;
} // namespace

// The timeout clock starts here, so connecting counts towards the 60 seconds.
ConnectionTester::ConnectionTester(const NetAddress& testerAddress, int testMode, uint16_t gamePort)
    : m_TestMode(testMode), m_TesterAddress(testerAddress), m_StartTime(GetTimeSinceStartup()), m_GamePort(gamePort)
{
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    m_NatTypeDetection = new NatTypeDetectionClient();
    m_Peer->AttachPlugin(m_NatTypeDetection);
    SocketDescriptor socket;
    const std::string host = testerAddress.ToString(false);
    // Connect is tried only if Startup succeeded. On failure the cleared mode makes Update skip
    // both the timeout and the packet loop and keep returning the error.
    if (!m_Peer->Startup(1, kTesterPeerThreadSleepMs, &socket, 1) ||
        !m_Peer->Connect(host.c_str(), testerAddress.port, nullptr, 0))
    {
        NetworkLog("Failed to connect to connection tester at %s", testerAddress.ToString().c_str());
        m_Status = ConnectionTestError;
        m_TestMode = 0;
    }
}

ConnectionTester::~ConnectionTester()
{
    // The peer holds a raw pointer to the plug-in, so it is detached before the delete, and the
    // peer goes last.
    m_Peer->DetachPlugin(m_NatTypeDetection);
    delete m_NatTypeDetection;
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
}

int ConnectionTester::StatusOfNatType(int code)
{
    switch (code)
    {
    case 0:
        return ConnectionTestPublicIPIsConnectable;
    case 1:
        return ConnectionTestNATPunchthroughFullCone;
    case 2:
        return ConnectionTestNATPunchthroughAddressRestrictedCone;
    case 3:
        return ConnectionTestLimitedNATPunchthroughPortRestricted;
    case 4:
        return ConnectionTestLimitedNATPunchthroughSymmetric;
    default:
        return ConnectionTestError;
    }
}

// Clearing the mode is what stops Update's loop and keeps a later timeout from overwriting the
// result. The shutdown may block for up to kShutdownBlockMs.
void ConnectionTester::Finish(int status)
{
    m_Status = status;
    m_TestMode = 0;
    m_Peer->Shutdown(kShutdownBlockMs);
}

void ConnectionTester::StartTest()
{
    if (m_TestMode == kNatTypeTest)
    {
        NetworkLogInfo("Starting NAT connection test.");
        m_NatTypeDetection->DetectNATType(m_TesterAddress);
        return;
    }
    // The request is the one-byte message id followed by the port widened to 32 bits; the tester
    // has to read the same widths.
    BitStream request;
    request.Write(static_cast<uint8_t>(ConnectionTestRequest));
    request.Write(static_cast<int32_t>(m_GamePort));
    m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE, 0, m_TesterAddress, false);
    NetworkLogInfo("Connection Tester requesting test on external IP and port %d", static_cast<int>(m_GamePort));
}

int ConnectionTester::Update()
{
    // Checked before packets are read, so an answer still queued once the limit has passed is not
    // looked at.
    if (m_TestMode != 0 && GetTimeSinceStartup() - m_StartTime > kTestTimeout)
    {
        NetworkLogPlain("Timeout during connection test");
        Finish(ConnectionTestError);
        return m_Status;
    }
    // Both conditions are tested again for each packet because HandlePacket may have finished the
    // test and shut the peer down.
    while (m_TestMode != 0 && m_Peer->IsActive())
    {
        Packet* packet = m_Peer->ReceiveIgnoreRPC();
        if (packet == nullptr)
            break;
        // HandlePacket reads the first byte unchecked, so empty packets are stopped here, yet
        // still handed back below.
        if (packet->length > 0 && packet->data != nullptr)
            HandlePacket(*packet);
        m_Peer->DeallocatePacket(packet);
    }
    return m_Status;
}

void ConnectionTester::HandlePacket(const Packet& packet)
{
    const std::string sender = packet.systemAddress.ToString();
    const int id = packet.data[0];
    switch (id)
    {
    case kNetIdConnectionRequestAccepted:
        StartTest();
        break;
    case kNetIdConnectionAttemptFailed:
        NetworkLogInfo("Failed to connect to connection tester at %s", sender.c_str());
        Finish(ConnectionTestError);
        break;
    // An existing connection serves as well as a new one, so the test starts at once.
    case kNetIdAlreadyConnected:
        NetworkLogInfo("Already connected to connection tester, attempting to trigger new test.");
        StartTest();
        break;
    case kNetIdNoFreeIncomingConnections:
        NetworkLog("The connection tester is not accepting new connections, test finished.");
        Finish(ConnectionTestError);
        break;
    case kNetIdDisconnectionNotification:
        NetworkLogInfo("Disconnected from connection tester.");
        Finish(ConnectionTestError);
        break;
    case kNetIdConnectionLost:
        NetworkLog("Lost connection to connection tester.");
        Finish(ConnectionTestError);
        break;
    case kNetIdConnectionBanned:
        NetworkLogInfo("The connection tester has banned this connection.");
        Finish(ConnectionTestError);
        break;
    case kNetIdNatTypeDetectionResult:
    {
        // A result without its code byte is as invalid as an unknown code.
        const int status = packet.length >= 2 ? StatusOfNatType(packet.data[1]) : ConnectionTestError;
        if (status == ConnectionTestError)
            NetworkLog("Connection Tester returned invalid NAT type.");
        // An invalid result also ends the test, with -2, instead of leaving it to time out.
        Finish(status);
        break;
    }
    // The port test's only answer in this switch is a failure; a success has to be set through the
    // public Finish.
    case ConnectionTestPortBlockedAnswer:
        Finish(ConnectionTestPortBlocked);
        break;
    // An unknown id is logged but does not end the test; the timeout still bounds the wait.
    default:
        NetworkLogInfo("Received invalid message type %d from connection tester at %s", id, sender.c_str());
        break;
    }
}
