#pragma once

#include <cstdint>
#include <string>

// A peer's address as the kit reports it: IPv4 in network byte order, port in host order, and the
// index of the connection on the reporting peer. The unassigned address has every bit set.
struct NetAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFFu;
    uint16_t systemIndex = 0xFFFFu;

    static NetAddress Unassigned() { return NetAddress(); }
    // host: dotted IPv4 text or a name the resolver knows; false when it resolves to nothing.
    static bool FromHost(const char* host, uint16_t port, NetAddress& out);

    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFFu; }
    // Address and port; the index is the reporting peer's bookkeeping and does not take part.
    bool operator==(const NetAddress& other) const { return binaryAddress == other.binaryAddress && port == other.port; }
    bool operator!=(const NetAddress& other) const { return !(*this == other); }

    // "a.b.c.d:port", or "a.b.c.d" without the port.
    std::string ToString(bool withPort = true) const;
};

// A peer's 64-bit identity, drawn at random when the peer is made; unassigned is all ones.
struct NetGUID
{
    static constexpr uint64_t kUnassigned = ~uint64_t{0};
    uint64_t g = kUnassigned;

    bool IsUnassigned() const { return g == kUnassigned; }
    bool operator==(const NetGUID& other) const { return g == other.g; }
    bool operator!=(const NetGUID& other) const { return g != other.g; }
    // Decimal digits.
    std::string ToString() const { return std::to_string(g); }
};
