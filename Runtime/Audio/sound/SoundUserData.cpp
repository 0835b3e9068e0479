/*
 * Turns the two user-data texts into CRC-32 tags; the hash covers the characters strlen counts, so
 * editing a text changes its tag everywhere it is compared.
 */
#include "Runtime/Audio/sound/SoundUserData.h"

#include <cstring>

#include "Runtime/Foundation/Hash/Crc32.h"

namespace
{
uint32_t TagOf(const char* text)
{
    return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
}
} // namespace

uint32_t SoundChannelInstanceUserDataTag()
{
    static const uint32_t tag = TagOf(kSoundChannelInstanceUserDataText);
    return tag;
}

uint32_t SoundHandleInstanceUserDataTag()
{
    static const uint32_t tag = TagOf(kSoundHandleInstanceUserDataText);
    return tag;
}
