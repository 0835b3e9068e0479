#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// A 128-bit identifier as four 32-bit words.
struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool operator==(const GUID& other) const = default;
    // Word by word, first word first.
    bool operator<(const GUID& other) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != other.data[i])
                return data[i] < other.data[i];
        return false;
    }

    // Stored as "data[0]" .. "data[3]".
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

// Fills out with 16 random bytes from the system's random source.
void GenerateGUID(GUID& out);

// 32 lowercase hex digits: for each word in order, its nibbles from least to most significant.
core::string GUIDToString(const GUID& guid);
