#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// A 128-bit identifier as four 32-bit words.
struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool operator==(const GUID& other) const = default;
};

// Fills out with 16 random bytes from the system's random source.
void GenerateGUID(GUID& out);

// 32 lowercase hex digits: for each word in order, its nibbles from least to most significant.
core::string GUIDToString(const GUID& guid);
