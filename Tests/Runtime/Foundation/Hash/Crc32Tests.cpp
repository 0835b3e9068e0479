/*
 * Checks the three-step CRC-32, where Crc32Begin gives the running state, Crc32Update folds in
 * bytes and Crc32End turns the state into the checksum.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Hash/Crc32.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Foundation/Hash/HashTestPattern.h"

namespace
{
uint32_t Crc32Of(const uint8_t* data, size_t length)
{
    return Crc32End(Crc32Update(Crc32Begin(), data, length));
}
}

TEST(Crc32, MatchesTheStandardChecksum)
{
    const char* check = "123456789";
    EXPECT_EQ(Crc32Of(reinterpret_cast<const uint8_t*>(check), std::strlen(check)), 0xCBF43926u);

    // Values of the zlib checksum over the test pattern.
    const std::vector<uint8_t> input = MakeHashTestPattern(2048);
    const struct
    {
        size_t length;
        uint32_t crc;
    } cases[] = {{0, 0x00000000u}, {1, 0x4b0bbe37u}, {5, 0xfcc83142u}, {100, 0xaa316b09u}, {2048, 0xb9d45861u}};
    // Each case hashes a prefix of the one pattern; length 0 adds no bytes and must give 0.
    for (const auto& c : cases)
        EXPECT_EQ(Crc32Of(input.data(), c.length), c.crc) << "length " << c.length;
}

TEST(Crc32, UpdatesOverPiecesEqualOneUpdate)
{
    const std::vector<uint8_t> input = MakeHashTestPattern(2048);
    uint32_t crc = Crc32Begin();
    crc = Crc32Update(crc, input.data(), 1000);
    // An empty piece must not alter the state; 1000 + 0 + 1048 covers all 2048 bytes.
    crc = Crc32Update(crc, input.data() + 1000, 0);
    crc = Crc32Update(crc, input.data() + 1000, 1048);
    EXPECT_EQ(Crc32End(crc), 0xb9d45861u);
}

TEST(Crc32, NullDataLeavesTheChecksumUnchanged)
{
    ConsoleCapture console;
    LogCapture log;
    EXPECT_EQ(Crc32Update(0x12345678u, nullptr, 10), 0x12345678u);
    EXPECT_EQ(Crc32Update(0x12345678u, nullptr, 0), 0x12345678u);
    // Both calls return the state as given, but only null with length 10 is an error; null with
    // length 0 is accepted without a message.
    EXPECT_EQ(log.CountContaining("Crc32Update", kLogTypeError), 1u);
}
