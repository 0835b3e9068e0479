#include "Runtime/Foundation/Hash/HashStringModifiedFNV.h"

#include "Runtime/Foundation/Logging/LogMessage.h"

uint32_t HashStringModifiedFNV(const char* text)
{
    if (text == nullptr)
    {
        ErrorString("HashStringModifiedFNV: no text");
        text = "";
    }

    uint32_t h = 2166136261u;
    for (const char* p = text; *p != '\0'; ++p)
    {
        // The sign extension is deliberate: stored hashes were made this way.
        const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
        h = (h ^ c) * 16777619u;
    }

    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}
