#pragma once

#include <cstddef>

// Comparisons of zero-terminated texts as unsigned bytes. Case folding is ASCII only: 'A'-'Z' fold
// to 'a'-'z', every other byte compares as itself.

char ToLowerAscii(char c);

// The difference of the first differing bytes (a's terminator takes part when a ends first).
int CompareBytes(const char* a, const char* b);
int CompareIgnoringCase(const char* a, const char* b);
// At most n bytes; 0 when they all match.
int CompareIgnoringCaseN(const char* a, const char* b, size_t n);

bool StartsWith(const char* text, const char* prefix);
bool StartsWithIgnoringCase(const char* text, const char* prefix);
// False when the text is shorter than the suffix.
bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWithIgnoringCase(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
