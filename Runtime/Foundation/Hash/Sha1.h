#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// SHA-1 (FIPS 180-4). Used to name download-cache entries, not for anything that needs security.
class Sha1
{
public:
    Sha1() { Reset(); }
    void Reset();
    void Update(const void* data, size_t length);
    // Pads, writes the 20-byte digest and leaves the state to be Reset.
    void Finish(uint8_t digest[20]);

private:
    void ProcessBlock(const uint8_t* block);

    uint32_t m_State[5];
    uint64_t m_Length;
    uint8_t m_Buffer[64];
    size_t m_Buffered;
};

// Blocks go through the processor's SHA instructions when it has them (x86-64), else the portable
// rounds. Tests switch the instructions off to check the portable rounds; answers what is now used.
bool Sha1UsesProcessorInstructions();
bool SetSha1ProcessorInstructionsAllowed(bool allowed);

// The digest of the bytes as 40 lowercase hexadecimal digits.
core::string Sha1HexDigest(const void* data, size_t length);
