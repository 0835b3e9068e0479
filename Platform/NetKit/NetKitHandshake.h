#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The kit's handshake messages on the control channel (see README.md), written and read here. Every
// read checks the length and fails rather than reading past it.
namespace NetKitHandshake
{
enum ControlMessage : uint8_t
{
    kHello = 1,   // client: u64 GUID, u8 password length, password
    kWelcome = 2, // server: u64 GUID, u32 client IPv4 as seen, u16 client port as seen
    kRefused = 3, // server: u8 the id the client reports (16, 18, 23)
};

struct Hello
{
    uint64_t guid = 0;
    std::vector<uint8_t> password; // at most 255 bytes
};

struct Welcome
{
    uint64_t guid = 0;
    uint32_t seenHost = 0; // network byte order
    uint16_t seenPort = 0;
};

std::vector<uint8_t> WriteHello(const Hello& hello);
std::vector<uint8_t> WriteWelcome(const Welcome& welcome);
std::vector<uint8_t> WriteRefused(uint8_t id);

bool ReadHello(const uint8_t* data, size_t length, Hello& out);
bool ReadWelcome(const uint8_t* data, size_t length, Welcome& out);
bool ReadRefused(const uint8_t* data, size_t length, uint8_t& id);
} // namespace NetKitHandshake
