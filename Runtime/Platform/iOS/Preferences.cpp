/*
 * Keeps preference values as text in PlayerPrefs, with booleans stored as one of two fixed words.
 * Each function first passes its key through one shared check, which logs a null key; a reader
 * then answers its fallback and a writer leaves the store alone.
 */
#include "Runtime/Platform/iOS/Preferences.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"

namespace
{
constexpr const char* kYes = "yes";
constexpr const char* kNo = "no";

bool IsUsableKey(const char* key)
{
    if (key != nullptr)
        return true;
    ErrorString("Preferences: a null key was given");
    return false;
}
}

core::string ReadPreferenceString(const char* key)
{
    if (!IsUsableKey(key))
        return core::string();
    return PlayerPrefs::GetString(key, core::string());
}

bool ReadPreferenceBool(const char* key, bool defaultValue)
{
    if (!IsUsableKey(key))
        return defaultValue;
    const core::string stored = PlayerPrefs::GetString(key, core::string());
    // The comparison is exact, so a stored "Yes" or "1" matches neither word and ends at
    // defaultValue.
    if (stored == kYes)
        return true;
    if (stored == kNo)
        return false;
    return defaultValue;
}

void WritePreferenceString(const char* key, const core::string& value)
{
    if (!IsUsableKey(key))
        return;
    PlayerPrefs::SetString(key, value);
}

void WritePreferenceBool(const char* key, bool value)
{
    if (!IsUsableKey(key))
        return;
    PlayerPrefs::SetString(key, value ? kYes : kNo);
}
