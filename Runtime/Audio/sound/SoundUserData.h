#pragma once

#include <cstdint>

// The record whose address the audio kit keeps as user data of a kit sound or channel. A kit callback
// compares its tag with the expected type's before it trusts the owner pointer. The tag is the CRC-32
// of the type's text (without its terminator), computed once per type.
struct SoundUserDataGeneric
{
    uint32_t typeTag = 0;
    void* owner = nullptr;
    const char* typeText = nullptr;

    void Init(uint32_t tag, const char* text, void* ownerObject)
    {
        typeTag = tag;
        typeText = text;
        owner = ownerObject;
    }
    // The owner when the record has the expected tag, else null.
    void* OwnerIfTagged(uint32_t expectedTag) const { return typeTag == expectedTag ? owner : nullptr; }
};

constexpr const char* kSoundChannelInstanceUserDataText =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
constexpr const char* kSoundHandleInstanceUserDataText =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";

// The tags, computed on first use under a thread-safe one-time initialisation.
uint32_t SoundChannelInstanceUserDataTag();
uint32_t SoundHandleInstanceUserDataTag();
