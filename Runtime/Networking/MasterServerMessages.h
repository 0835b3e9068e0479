#pragma once

#include <cstdint>

// The master server's own answers (byte 0), beside the table answers of the kit (78, 79, 80). The
// layouts after the id, little-endian: 200 u32 row identifier; 201 u32 inverted IPv4 and u16 port of
// the new master server, then the same of the new facilitator; 202 u32 length and that many bytes.
enum MasterServerMessageID : uint8_t
{
    MasterServerIdentifierMessage = 200,
    MasterServerRedirectMessage = 201,
    MasterServerTextMessage = 202,
};

// The connection tester's messages: the request carries the game peer's local port (i32).
enum ConnectionTesterMessageID : uint8_t
{
    ConnectionTestRequest = 253,
    ConnectionTestPortBlockedAnswer = 254,
};
