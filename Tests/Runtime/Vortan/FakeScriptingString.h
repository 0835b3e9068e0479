#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Vortan/ScriptingStrings.h"

// A managed string laid out as the script runtime lays it out (length at +16, units from +20), in
// plain memory, for tests that read script strings without a script runtime.
class FakeScriptingString
{
public:
    explicit FakeScriptingString(const std::vector<uint16_t>& units)
        : m_Storage((kScriptingStringCharsOffset + units.size() * sizeof(uint16_t) + 7) / 8 + 1, 0)
    {
        const int32_t length = static_cast<int32_t>(units.size());
        std::memcpy(Bytes() + kScriptingStringLengthOffset, &length, sizeof(length));
        if (!units.empty())
            std::memcpy(Bytes() + kScriptingStringCharsOffset, units.data(), units.size() * sizeof(uint16_t));
    }

    ScriptingStringPtr Get() { return reinterpret_cast<ScriptingStringPtr>(m_Storage.data()); }

private:
    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(m_Storage.data()); }

    std::vector<uint64_t> m_Storage; // 8-byte aligned, like a managed object
};
