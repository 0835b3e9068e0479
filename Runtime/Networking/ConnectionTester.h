#pragma once

#include <cstdint>

#include "Platform/NetKit/NetAddress.h"
#include "Platform/NetKit/NetKitPlugins.h"

class RakPeerInterface;
struct Packet;

// Asks the outside connection tester whether this device can be reached, or which NAT it sits
// behind, over a kit peer of its own. Driven by the network manager's update; main thread only.
class ConnectionTester
{
public:
    enum Status
    {
        ConnectionTestError = -2,
        ConnectionTestUndetermined = -1,
        ConnectionTestPublicIPIsConnectable = 2,
        ConnectionTestPortBlocked = 3,
        ConnectionTestLimitedNATPunchthroughPortRestricted = 5,
        ConnectionTestLimitedNATPunchthroughSymmetric = 6,
        ConnectionTestNATPunchthroughFullCone = 7,
        ConnectionTestNATPunchthroughAddressRestrictedCone = 8,
    };
    static constexpr int kNatTypeTest = 1;
    static constexpr int kExternalPortTest = 2;
    static constexpr double kTestTimeout = 60.0;       // seconds
    static constexpr unsigned kShutdownBlockMs = 200;

    // Starts the own peer and connects it to the tester; the test begins once connected. gamePort is
    // the game peer's local port, the one an external-port test asks the tester to reach.
    ConnectionTester(const NetAddress& testerAddress, int testMode, uint16_t gamePort);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Handles the own peer's packets; the status (-1 while the test runs).
    int Update();
    void StartTest();
    // Ends the test with status and shuts the own peer down (the tester connected to the game peer).
    void Finish(int status);

    int GetStatus() const { return m_Status; }
    int GetTestMode() const { return m_TestMode; }
    const NetAddress& GetTesterAddress() const { return m_TesterAddress; }
    RakPeerInterface* GetPeer() const { return m_Peer; }
    // The status a NAT type code of the detection plug-in gives; -2 for a code it does not know.
    static int StatusOfNatType(int code);
    // One packet of the own peer, handled by its id (Update's step for each packet).
    void HandlePacket(const Packet& packet);

private:

    int m_Status = ConnectionTestUndetermined;
    int m_TestMode = 0;
    RakPeerInterface* m_Peer = nullptr;
    NatPunchthroughClient m_NatPunchthrough;
    NatTypeDetectionClient* m_NatTypeDetection = nullptr;
    NetAddress m_TesterAddress;
    double m_StartTime = 0.0;
    uint16_t m_GamePort = 0;
};
