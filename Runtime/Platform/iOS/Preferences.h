#pragma once

#include "Runtime/Foundation/Containers/String.h"

// Values in the player preferences; thread-safe.

// The stored text, "" when absent.
core::string ReadPreferenceString(const char* key);
// True for a stored "yes", false for a stored "no" (exact, case-sensitive), defaultValue otherwise.
bool ReadPreferenceBool(const char* key, bool defaultValue);
void WritePreferenceString(const char* key, const core::string& value);
void WritePreferenceBool(const char* key, bool value); // stores "yes" or "no"
