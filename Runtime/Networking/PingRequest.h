#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// One measured round trip to an address, shared by its owner and the ping worker: each holds a
// reference and the last release frees it. Time is -1 until measured; done tells a finished echo.
class PingRequest
{
public:
    static constexpr size_t kEchoBytes = 64;
    using EchoPacket = std::array<uint8_t, kEchoBytes>;

    // The creator holds the first reference.
    static PingRequest* Create(const std::string& address);
    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    int GetTime() const;
    bool IsDone() const;
    std::string GetAddress() const;

    // The worker: resolves, sends one echo and waits for its answer (at most the receive time-out).
    void Run();
    // Thread entry for the manager's ping thread; releases the worker's reference.
    static void* Worker(void* request);

    // The echo packet of the family; IPv4 carries the Internet checksum, IPv6 leaves it to the system.
    static EchoPacket BuildEchoPacket(bool ipv6);
    // RFC 1071 over the bytes in native 16-bit words (a last odd byte padded with zero).
    static uint16_t InternetChecksum(const uint8_t* data, size_t length);

private:
    explicit PingRequest(const std::string& address) : m_Address(address) {}
    ~PingRequest() = default;
    void Finish(int time);

    int m_Time = -1;
    bool m_Done = false;
    std::string m_Address;
    std::atomic<int> m_References{1};
    mutable std::mutex m_Mutex;
};
