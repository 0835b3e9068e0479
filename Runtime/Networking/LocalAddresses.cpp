#include "Runtime/Networking/LocalAddresses.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Runtime/Foundation/Logging/Console.h"

namespace
{
// Any routable outside address serves: the socket is only connected, never sent on.
constexpr const char* kOutsideProbeAddress = "198.41.0.4";
constexpr uint16_t kOutsideProbePort = 80;
constexpr const char* kNoAddress = "0.0.0.0";
constexpr const char* kLoopbackText = "127.0.0.1";

bool SystemInterfaces(std::vector<LocalInterfaceAddress>& out)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    // An interface appears once per address it has, so a name can repeat; entries of other
    // families are kept with ipv4 false and address 0.
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        LocalInterfaceAddress address;
        address.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        address.up = (entry->ifa_flags & IFF_UP) != 0;
        // ifa_addr may be null for an interface without an address, and the family has to be known
        // before the cast to sockaddr_in.
        address.ipv4 = entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET;
        if (address.ipv4)
            address.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        out.push_back(std::move(address));
    }
    freeifaddrs(list);
    return true;
}

LocalInterfaceSource s_InterfaceSource = &SystemInterfaces;

std::string FirstInterfaceAddress()
{
    char buffer[kLocalAddressBufferBytes];
    // The first address sits in slot 0, so only that slot is searched for the terminating zero.
    return GetLocalIPv4Addresses(buffer) > 0 ? std::string(buffer, strnlen(buffer, kLocalAddressSlotBytes)) : kNoAddress;
}
} // namespace

void SetLocalInterfaceSource(LocalInterfaceSource source)
{
    s_InterfaceSource = source != nullptr ? source : &SystemInterfaces;
}

int GetLocalIPv4Addresses(char (&buffer)[kLocalAddressBufferBytes])
{
    std::memset(buffer, 0, sizeof(buffer));
    std::vector<LocalInterfaceAddress> interfaces;
    if (!s_InterfaceSource(interfaces))
    {
        std::perror("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (const LocalInterfaceAddress& entry : interfaces)
    {
        if (count == static_cast<int>(kMaximumLocalAddresses))
            break;
        if (!entry.up || !entry.ipv4)
            continue;
        // Indexed by addresses kept, not by entries seen: with lo, en0 and en1 up, en0 lands at
        // byte 0 and en1 at byte 16.
        char* slot = buffer + static_cast<size_t>(count) * kLocalAddressSlotBytes;
        in_addr address{};
        address.s_addr = entry.address;
        // The slot's own size bounds the text, so no name or address can write past it.
        if (inet_ntop(AF_INET, &address, slot, kLocalAddressSlotBytes) == nullptr)
        {
            ConsolePrintf("%s: inet_ntop failed!\n", entry.name.c_str());
            std::memset(slot, 0, kLocalAddressSlotBytes);
            continue;
        }
        if (std::strcmp(slot, kLoopbackText) == 0)
        {
            // The count stays, so the next address reuses this slot; cleared, it leaves no
            // loopback text behind when no further address comes.
            std::memset(slot, 0, kLocalAddressSlotBytes);
            continue;
        }
        ++count;
    }
    return count;
}

std::string GetLocalIP()
{
    return GetLocalIPToward(kOutsideProbeAddress);
}

std::string GetLocalIPToward(const char* outsideAddress)
{
    const int socketFd = socket(AF_INET, SOCK_DGRAM, 0);
    if (socketFd <= 0)
    {
        std::perror("GetLocalIP: Error setting socket");
        if (socketFd == 0)
            close(socketFd);
        return kNoAddress;
    }
    sockaddr_in outside{};
    outside.sin_family = AF_INET;
    outside.sin_port = htons(kOutsideProbePort);
    std::string result = kNoAddress;
    // Connecting a UDP socket just fixes its peer and lets the system choose the route, and with
    // it the local address read below.
    if (inet_pton(AF_INET, outsideAddress, &outside.sin_addr) != 1 ||
        connect(socketFd, reinterpret_cast<const sockaddr*>(&outside), sizeof(outside)) != 0)
    {
        std::perror("GetLocalIP: Error during connect");
        result = FirstInterfaceAddress();
    }
    else
    {
        sockaddr_in local{};
        socklen_t length = sizeof(local);
        char text[INET_ADDRSTRLEN] = {};
        if (getsockname(socketFd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text)) == nullptr)
        {
            std::perror("GetLocalIP: Error using getsockname");
            result = FirstInterfaceAddress();
        }
        else
            result = text;
    }
    close(socketFd);
    return result;
}
