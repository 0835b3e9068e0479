#include <gtest/gtest.h>

#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/PingRequest.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Networking/Services/ServicesTestSupport.h"

using namespace ServicesTest;

namespace
{
// Whether this machine lets the process open ICMP datagram sockets (the kernel's ping group range).
bool CanOpenPingSocket()
{
    const int socketFd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (socketFd < 0)
        return false;
    close(socketFd);
    return true;
}

struct PingOutcome
{
    int time;
    bool done;
    std::string logged;
};

PingOutcome RunPing(const std::string& address)
{
    LogCapture log;
    PingRequest* request = PingRequest::Create(address);
    request->Run();
    PingOutcome outcome{request->GetTime(), request->IsDone(), ""};
    for (const LogCapture::Entry& entry : log.Entries())
        outcome.logged += entry.message;
    request->Release();
    return outcome;
}
} // namespace

TEST(PingRequest, TheEchoPacketCarriesItsLayoutAndAChecksumThatSumsToZero)
{
    const PingRequest::EchoPacket v4 = PingRequest::BuildEchoPacket(false);
    EXPECT_EQ(v4[0], 8);
    EXPECT_EQ(v4[1], 0);
    for (size_t i = 4; i < 8; ++i)
        EXPECT_EQ(v4[i], 0) << i;
    for (size_t i = 8; i < 63; ++i)
        EXPECT_EQ(v4[i], 'X') << i;
    EXPECT_EQ(v4[63], 0);
    EXPECT_NE(v4[2] | v4[3], 0);
    // The receiver's check: the sum over the whole packet, checksum included, folds to all ones.
    EXPECT_EQ(PingRequest::InternetChecksum(v4.data(), v4.size()), 0);

    const PingRequest::EchoPacket v6 = PingRequest::BuildEchoPacket(true);
    EXPECT_EQ(v6[0], 128);
    EXPECT_EQ(v6[2], 0);
    EXPECT_EQ(v6[3], 0) << "the system fills the ICMPv6 checksum";

    // The worked example of RFC 1071 (in network order words 0001 f203 f4f5 f6f7 -> sum ddf2).
    const uint8_t example[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    const uint16_t checksum = PingRequest::InternetChecksum(example, sizeof(example));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&checksum);
    EXPECT_EQ(bytes[0], static_cast<uint8_t>(~0xdd));
    EXPECT_EQ(bytes[1], static_cast<uint8_t>(~0xf2));
}

TEST(PingRequest, AddressesThatCannotBePingedLeaveNoResult)
{
    const struct
    {
        const char* address;
        const char* error;
    } cases[] = {
        {"", "No IP present in PingTime structure."},
        {"not an address at all", "Incorrectly formatted IP address."},
        {"::ffff:127.0.0.1", "Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses."},
    };
    for (const auto& testCase : cases)
    {
        const PingOutcome outcome = RunPing(testCase.address);
        EXPECT_EQ(outcome.time, -1) << testCase.address;
        EXPECT_FALSE(outcome.done) << testCase.address;
        EXPECT_NE(outcome.logged.find(testCase.error), std::string::npos) << testCase.address << ": " << outcome.logged;
    }
}

TEST(PingRequest, LoopbackAnswersOrTheSocketIsRefused)
{
    testing::internal::CaptureStderr();
    const PingOutcome outcome = RunPing("127.0.0.1");
    const std::string printed = testing::internal::GetCapturedStderr();
    if (CanOpenPingSocket())
    {
        EXPECT_TRUE(outcome.done);
        EXPECT_GE(outcome.time, 0);
    }
    else
    {
        // This machine's ping group range leaves the process out: the "Cannot open socket" path.
        EXPECT_NE(printed.find("Cannot open socket"), std::string::npos) << printed;
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.time, -1);
    }
}

TEST(PingRequest, TheManagersPingThreadRunsOneQueuedRequestAtATime)
{
    // The capture outlives the manager, whose clean-up joins the ping thread that logs into it.
    LogCapture log;
    NetworkManager* manager = NewObject<NetworkManager>();
    SetManagerBySlot(kNetworkManagerSlot, manager);
    PingRequest* first = PingRequest::Create("");
    PingRequest* second = PingRequest::Create("::ffff:10.0.0.1");
    manager->QueuePing(first);
    manager->QueuePing(second);
    // The owner lets go of the second at once: the worker's reference keeps it alive.
    second->Release();
    EXPECT_TRUE(PumpUntil([&] { return manager->IsPingQueueEmpty(); }, [&] { manager->NetworkUpdate(); }));
    EXPECT_TRUE(PumpUntil([&] { return log.CountContaining("mapped addresses") == 1; }, [&] { manager->NetworkUpdate(); }));
    EXPECT_EQ(log.CountContaining("No IP present in PingTime structure."), 1u);

    // A request queued but never run is released by the manager's clean-up.
    PingRequest* third = PingRequest::Create("127.0.0.1");
    manager->QueuePing(third);
    first->Release();
    SetManagerBySlot(kNetworkManagerSlot, nullptr);
    DestroyAndFreeObject(manager);
    EXPECT_EQ(third->GetTime(), -1);
    third->Release();
}
