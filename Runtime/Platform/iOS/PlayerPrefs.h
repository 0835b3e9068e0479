#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// Player preferences kept in the platform's standard user defaults. Keys are stored with every
// '@' replaced by '_'. Thread-safe (the user defaults lock).
class PlayerPrefs
{
public:
    // The text stored under key, or defaultValue when the key is absent or holds no text.
    static core::string GetString(const core::string& key, const core::string& defaultValue = core::string());
    static bool SetString(const core::string& key, const core::string& value);
    // The integer under key, or defaultValue when the key is absent or holds another kind.
    static int32_t GetInt(const core::string& key, int32_t defaultValue = 0);
    static bool SetInt(const core::string& key, int32_t value);
    static bool HasKey(const core::string& key);
};
