#pragma once

#include <cstddef>
#include <cstdint>

// MD5 (RFC 1321). Used for the hardware report's digest, not for anything that needs security.
class Md5
{
public:
    Md5() { Reset(); }
    void Reset();
    void Update(const void* data, size_t length);
    // Pads, writes the 16-byte digest and leaves the state to be Reset.
    void Finish(uint8_t digest[16]);

private:
    void ProcessBlock(const uint8_t* block);

    uint32_t m_State[4];
    uint64_t m_Length;
    uint8_t m_Buffer[64];
    size_t m_Buffered;
};

// The digest of length bytes into digest; always true.
bool ComputeMD5(const void* data, size_t length, uint8_t digest[16]);
