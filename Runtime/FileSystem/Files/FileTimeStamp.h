#pragma once

#include <cstdint>

// A modification time in seconds as folder listings store it: 48 bits split in two fields.
struct FileTimeStamp
{
    uint16_t high = 0;     // bits 32-47 of the time in seconds
    uint16_t reserved = 0; // always 0
    uint32_t low = 0;      // bits 0-31 of the time in seconds

    // Handlers that keep no times (archives) store a cleared stamp.
    void Clear();
    // Bits above 47 are dropped.
    void FromSeconds(int64_t seconds);
};

static_assert(sizeof(FileTimeStamp) == 8, "FileTimeStamp is stored as 8 bytes");
