#include "Platform/NetKit/NetAddress.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>

bool NetAddress::FromHost(const char* host, uint16_t hostPort, NetAddress& out)
{
    if (host == nullptr || host[0] == '\0')
        return false;
    in_addr parsed{};
    if (inet_pton(AF_INET, host, &parsed) == 1)
    {
        out.binaryAddress = parsed.s_addr;
        out.port = hostPort;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    out.binaryAddress = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    out.port = hostPort;
    freeaddrinfo(found);
    return true;
}

std::string NetAddress::ToString(bool withPort) const
{
    in_addr address{};
    address.s_addr = binaryAddress;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof(text));
    std::string result(text);
    if (withPort)
    {
        result += ':';
        result += std::to_string(port);
    }
    return result;
}
