#include "Runtime/Networking/PingRequest.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/NetworkLog.h"

namespace
{
constexpr uint8_t kEchoRequestIPv4 = 8;
constexpr uint8_t kEchoRequestIPv6 = 128;
constexpr uint8_t kEchoFiller = 'X';
constexpr size_t kFillerBegin = 8;
constexpr size_t kFillerEnd = 63;
constexpr int kReceiveBufferBytes = 61440;
constexpr int kReceiveTimeoutSeconds = 1;

// Closes the socket on every way out; a failed close is reported as the system reports it.
class SocketCloser
{
public:
    explicit SocketCloser(int socket) : m_Socket(socket) {}
    ~SocketCloser()
    {
        if (close(m_Socket) != 0)
            std::perror("Ping: Error closing socket");
    }
    SocketCloser(const SocketCloser&) = delete;
    SocketCloser& operator=(const SocketCloser&) = delete;

private:
    int m_Socket;
};
} // namespace

PingRequest* PingRequest::Create(const std::string& address)
{
    return new PingRequest(address);
}

void PingRequest::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int PingRequest::GetTime() const
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    return m_Time;
}

bool PingRequest::IsDone() const
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    return m_Done;
}

std::string PingRequest::GetAddress() const
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    return m_Address;
}

uint16_t PingRequest::InternetChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        uint16_t word = 0;
        std::memcpy(&word, data + i, sizeof(word));
        sum += word;
    }
    if (i < length)
    {
        uint16_t word = 0;
        std::memcpy(&word, data + i, 1);
        sum += word;
    }
    while ((sum >> 16) != 0)
        sum = (sum & 0xFFFFu) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

PingRequest::EchoPacket PingRequest::BuildEchoPacket(bool ipv6)
{
    EchoPacket packet{};
    packet[0] = ipv6 ? kEchoRequestIPv6 : kEchoRequestIPv4;
    for (size_t i = kFillerBegin; i < kFillerEnd; ++i)
        packet[i] = kEchoFiller;
    if (!ipv6)
    {
        const uint16_t checksum = InternetChecksum(packet.data(), packet.size());
        std::memcpy(packet.data() + 2, &checksum, sizeof(checksum));
    }
    return packet;
}

void PingRequest::Finish(int time)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    m_Time = time;
    m_Done = true;
}

void PingRequest::Run()
{
    std::string address;
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_Time = -1;
        m_Done = false;
        address = m_Address;
    }
    if (address.empty())
    {
        NetworkLog("No IP present in PingTime structure.");
        return;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* resolved = nullptr;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &resolved) != 0 || resolved == nullptr)
    {
        NetworkLog("Incorrectly formatted IP address.");
        return;
    }
    sockaddr_storage target{};
    const socklen_t targetLength = static_cast<socklen_t>(resolved->ai_addrlen);
    std::memcpy(&target, resolved->ai_addr, resolved->ai_addrlen);
    const int family = resolved->ai_family;
    freeaddrinfo(resolved);
    if (family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<const sockaddr_in6&>(target).sin6_addr))
    {
        NetworkLog("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
        return;
    }
    const bool ipv6 = family == AF_INET6;
    const int socketFd = socket(family, SOCK_DGRAM, ipv6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP));
    if (socketFd < 0)
    {
        // Also where the kernel's ping group range leaves this process out.
        std::perror("Cannot open socket");
        return;
    }
    int result = -1;
    {
        SocketCloser closer(socketFd);
        const int bufferBytes = kReceiveBufferBytes;
        timeval timeout{kReceiveTimeoutSeconds, 0};
        if (setsockopt(socketFd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof(bufferBytes)) != 0 ||
            setsockopt(socketFd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
        {
            std::perror("Ping: Error setting socket options");
            return;
        }
        // Connected, the socket takes answers from the pinged address only.
        if (connect(socketFd, reinterpret_cast<const sockaddr*>(&target), targetLength) != 0)
        {
            std::perror("Ping: Error during connect");
            return;
        }
        const EchoPacket packet = BuildEchoPacket(ipv6);
        const uint64_t start = NetKitGetTimeMs();
        if (send(socketFd, packet.data(), packet.size(), 0) != static_cast<ssize_t>(packet.size()))
        {
            std::perror("Ping: Error sending ICMP packet");
            return;
        }
        uint8_t answer[kEchoBytes];
        const ssize_t received = recv(socketFd, answer, sizeof(answer), 0);
        if (received < 0)
            std::perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
        else if (received == 0)
        {
            std::perror("Ping: Nothing to receive");
            return;
        }
        else
            result = static_cast<int>(NetKitGetTimeMs() - start);
    }
    Finish(result);
}

void* PingRequest::Worker(void* request)
{
    PingRequest* ping = static_cast<PingRequest*>(request);
    ping->Run();
    ping->Release();
    return nullptr;
}
