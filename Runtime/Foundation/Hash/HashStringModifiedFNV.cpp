/*
 * Hashes text with a byte loop followed by a final mix; the overload without a length measures the
 * text and calls the other.
 */
#include "Runtime/Foundation/Hash/HashStringModifiedFNV.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"

uint32_t HashStringModifiedFNV(const char* text)
{
    if (text == nullptr)
    {
        ErrorString("HashStringModifiedFNV: no text");
        text = "";
    }
    return HashStringModifiedFNV(text, std::strlen(text));
}

uint32_t HashStringModifiedFNV(const char* text, size_t length)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i)
    {
        // The sign extension is deliberate: stored hashes were made this way.
        const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[i])));
        h = (h ^ c) * 16777619u;
    }

    // Runs once after the last byte, so a returned hash cannot be carried on with more text.
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}
