#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Text conversions of the script runtime.

// Decodes byteLength bytes of UTF-8 into out, which must have room for byteLength code units (no input
// byte yields more than one unit). Ill-formed sequences become U+FFFD, one per maximal ill-formed
// subpart; characters above U+FFFF become surrogate pairs. Never reads past byteLength; writes no
// terminator. Returns the number of units written.
int VortanUtf8ToUtf16(const char* utf8, std::size_t byteLength, uint16_t* out);

// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string VortanUtf16ToUtf8(const uint16_t* units, std::size_t length);
