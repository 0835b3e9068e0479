/*
 * Makes random 128-bit identifiers from the system's random source and writes them as hex text.
 */
#include "Runtime/Foundation/Text/GUID.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/random.h>

#include "Runtime/Foundation/Logging/LogMessage.h"

namespace
{
constexpr char kHexDigits[] = "0123456789abcdef";

// getrandom blocks only until the kernel's pool is first seeded; a short read retries.
bool ReadSystemRandom(unsigned char* out, size_t size)
{
    size_t filled = 0;
    while (filled < size)
    {
        const ssize_t got = getrandom(out + filled, size - filled, 0);
        if (got < 0)
        {
            // A signal interrupted the call before any bytes came, so it is simply repeated.
            if (errno == EINTR)
                continue;
            // Other errors leave the loop for the device file below.
            break;
        }
        filled += static_cast<size_t>(got);
    }
    if (filled == size)
        return true;

    // The fallback refills the whole buffer from its start, whatever getrandom had already
    // delivered.
    FILE* device = std::fopen("/dev/urandom", "rb");
    if (device == nullptr)
        return false;
    const bool complete = std::fread(out, 1, size, device) == size;
    std::fclose(device);
    return complete;
}
}

void GenerateGUID(GUID& out)
{
    unsigned char bytes[sizeof(out.data)];
    if (!ReadSystemRandom(bytes, sizeof(bytes)))
    {
        ErrorString("GenerateGUID: the system random source is unavailable");
        // On failure the caller gets the all-zero identifier, not a partly random one.
        out = GUID();
        return;
    }
    std::memcpy(out.data, bytes, sizeof(bytes));
}

core::string GUIDToString(const GUID& guid)
{
    core::string text(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        // The lowest nibble comes first, so the word 0x12345678 is written as "87654321".
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kHexDigits[(guid.data[word] >> (4 * nibble)) & 0xF];
    }
    return text;
}
