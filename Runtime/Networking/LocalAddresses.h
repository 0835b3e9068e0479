#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The device's own IPv4 addresses: the one its outward traffic leaves from, and those of the
// interfaces that are up. Main thread or any thread; no state but the interface source.
constexpr size_t kLocalAddressSlotBytes = 16;
constexpr size_t kMaximumLocalAddresses = 10;
constexpr size_t kLocalAddressBufferBytes = kLocalAddressSlotBytes * kMaximumLocalAddresses;

// One interface address as the system lists it; address is in network byte order.
struct LocalInterfaceAddress
{
    std::string name;
    bool up = false;
    bool ipv4 = false;
    uint32_t address = 0;
};
// Fills the list; false when the system cannot list its interfaces.
using LocalInterfaceSource = bool (*)(std::vector<LocalInterfaceAddress>& out);
// null: the system's list (getifaddrs) again. Tests list interfaces of their own.
void SetLocalInterfaceSource(LocalInterfaceSource source);

// Zeroes buffer and writes each up IPv4 address but 127.0.0.1 as dotted text into the next 16-byte
// slot, at most 10; the count written.
int GetLocalIPv4Addresses(char (&buffer)[kLocalAddressBufferBytes]);

// The address a UDP socket connected towards an outside address takes (nothing is sent); failing
// that the first interface address, else "0.0.0.0".
std::string GetLocalIP();
// The same towards outsideAddress (dotted IPv4), for the paths a test needs to reach.
std::string GetLocalIPToward(const char* outsideAddress);
