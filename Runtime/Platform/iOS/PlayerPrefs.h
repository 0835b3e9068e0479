#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// Player preferences kept in the platform's standard user defaults. Keys are stored with every
// '@' replaced by '_'; a key (or a text value) that is not UTF-8 stores nothing and reads as absent.
// The defaults live in one JSON file in the library folder, written by Sync. Thread-safe (the user
// defaults lock).
class PlayerPrefs
{
public:
    // The text stored under key, or defaultValue when the key is absent or holds no text.
    static core::string GetString(const core::string& key, const core::string& defaultValue = core::string());
    // Whether the value was stored.
    static bool SetString(const core::string& key, const core::string& value);
    // The integer under key, or defaultValue when the key is absent or holds another kind (text, a
    // floating-point number).
    static int32_t GetInt(const core::string& key, int32_t defaultValue = 0);
    static bool SetInt(const core::string& key, int32_t value);
    static bool HasKey(const core::string& key);
    // Writes the defaults to their file; false (and an error in the log) when it cannot be written.
    static bool Sync();

    // Points the standard defaults at their file and reads it, once; every operation above does it
    // first. The application controller calls it at launch, before anything else touches the defaults.
    static void Open();
    // The defaults file: "Preferences/<bundle identifier>.json" in the library folder.
    static core::string DefaultStorageFile();
};
