/*
 * Tests the listing of local IPv4 addresses on made-up network interfaces. SetUp swaps the
 * interface source for one that copies a list shared by the tests; a test fills that list, and
 * Slots calls GetLocalIPv4Addresses and turns its buffer of fixed slots into strings. The source
 * and the list outlive a single test, so TearDown resets both. The last test also asks for the
 * address used towards a given target, and for the machine's real one.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Networking/LocalAddresses.h"

namespace
{
std::vector<LocalInterfaceAddress>& FakeList()
{
    static std::vector<LocalInterfaceAddress> s_List;
    return s_List;
}

bool FakeInterfaces(std::vector<LocalInterfaceAddress>& out)
{
    out = FakeList();
    return true;
}

bool FailingInterfaces(std::vector<LocalInterfaceAddress>&)
{
    return false;
}

LocalInterfaceAddress Up(const char* name, const char* address)
{
    LocalInterfaceAddress entry;
    entry.name = name;
    entry.up = true;
    entry.ipv4 = true;
    inet_pton(AF_INET, address, &entry.address);
    return entry;
}

// The system's interfaces again after each test.
class LocalAddressesTest : public testing::Test
{
protected:
    void SetUp() override { SetLocalInterfaceSource(&FakeInterfaces); }
    void TearDown() override
    {
        SetLocalInterfaceSource(nullptr);
        FakeList().clear();
    }

    std::vector<std::string> Slots(int& count)
    {
        // Guard bytes on both sides show a write outside the ten slots.
        struct
        {
            char before[16];
            char buffer[kLocalAddressBufferBytes];
            char after[16];
        } guarded;
        // The fill is not zero, so an unused slot reads as "" in the tests just because
        // GetLocalIPv4Addresses clears it. 0x7F also fits a signed char, which keeps the
        // comparisons below true whether char is signed or not.
        std::memset(&guarded, 0x7F, sizeof(guarded));
        count = GetLocalIPv4Addresses(guarded.buffer);
        for (char byte : guarded.before)
            EXPECT_EQ(byte, 0x7F);
        for (char byte : guarded.after)
            EXPECT_EQ(byte, 0x7F);
        std::vector<std::string> slots;
        for (size_t i = 0; i < kMaximumLocalAddresses; ++i)
            slots.emplace_back(guarded.buffer + i * kLocalAddressSlotBytes,
                               strnlen(guarded.buffer + i * kLocalAddressSlotBytes, kLocalAddressSlotBytes));
        return slots;
    }
};
} // namespace

TEST_F(LocalAddressesTest, InterfaceListsGiveTheSlotsWritten)
{
    LocalInterfaceAddress down = Up("eth9", "10.9.9.9");
    down.up = false;
    LocalInterfaceAddress ipv6 = Up("eth8", "0.0.0.0");
    ipv6.ipv4 = false;
    const struct
    {
        std::vector<LocalInterfaceAddress> interfaces;
        std::vector<std::string> expected; // the filled slots, in order
    } cases[] = {
        {{}, {}},
        {{Up("lo", "127.0.0.1")}, {}},
        {{Up("lo", "127.0.0.1"), Up("wlan0", "192.168.1.20")}, {"192.168.1.20"}},
        {{down, ipv6, Up("eth0", "10.0.0.2")}, {"10.0.0.2"}},
        {{Up("a-very-long-interface-name-that-fills-nothing", "255.255.255.255"), Up("eth1", "172.16.0.1")},
         {"255.255.255.255", "172.16.0.1"}},
    };
    for (const auto& testCase : cases)
    {
        FakeList() = testCase.interfaces;
        int count = -1;
        const std::vector<std::string> slots = Slots(count);
        ASSERT_EQ(count, static_cast<int>(testCase.expected.size()));
        for (size_t i = 0; i < kMaximumLocalAddresses; ++i)
            EXPECT_EQ(slots[i], i < testCase.expected.size() ? testCase.expected[i] : "") << i;
    }
}

TEST_F(LocalAddressesTest, TwelveInterfacesAndALoopbackFillTenSlots)
{
    FakeList().push_back(Up("lo", "127.0.0.1"));
    for (int i = 0; i < 12; ++i)
        FakeList().push_back(Up("eth", ("10.0.0." + std::to_string(i + 1)).c_str()));
    int count = 0;
    const std::vector<std::string> slots = Slots(count);
    EXPECT_EQ(count, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(slots[static_cast<size_t>(i)], "10.0.0." + std::to_string(i + 1));
}

TEST_F(LocalAddressesTest, AFailedInterfaceListGivesNoAddress)
{
    SetLocalInterfaceSource(&FailingInterfaces);
    testing::internal::CaptureStderr();
    int count = -1;
    const std::vector<std::string> slots = Slots(count);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error getting interface addresses"), std::string::npos);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(slots[0], "");
}

TEST_F(LocalAddressesTest, TheLocalIPFallsBackToTheFirstInterfaceThenToNoAddress)
{
    // A broadcast address cannot be connected to without permission: the connect fails.
    testing::internal::CaptureStderr();
    // Loopback is passed over although it comes first, so eth0 gives the answer.
    FakeList() = {Up("lo", "127.0.0.1"), Up("eth0", "10.1.2.3"), Up("eth1", "10.4.5.6")};
    EXPECT_EQ(GetLocalIPToward("255.255.255.255"), "10.1.2.3");
    FakeList().clear();
    EXPECT_EQ(GetLocalIPToward("255.255.255.255"), "0.0.0.0");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("GetLocalIP: Error during connect"), std::string::npos);

    // Towards a reachable address the socket's own address is the answer: loopback to itself.
    EXPECT_EQ(GetLocalIPToward("127.0.0.1"), "127.0.0.1");
    // From here the machine's real interfaces count, so the result is not known beforehand and
    // just its form as an IPv4 address is checked.
    SetLocalInterfaceSource(nullptr);
    const std::string local = GetLocalIP();
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, local.c_str(), &parsed), 1) << local;
}
