#pragma once

#include <cstddef>
#include <cstdint>

// A managed string of the script runtime: int32 length at byte offset 16, UTF-16 code units from
// offset 20.
using ScriptingStringPtr = struct ScriptingStringObject*;

constexpr size_t kScriptingStringLengthOffset = 16;
constexpr size_t kScriptingStringCharsOffset = 20;

// Decodes byteLength bytes of UTF-8 into out, which must have room for byteLength code units (no
// input byte yields more than one unit). Ill-formed sequences become U+FFFD, one per maximal ill-formed
// subpart; characters above U+FFFF become surrogate pairs. Never reads past byteLength; no terminator
// is written. *outLength receives the number of units written.
void ConvertUTF8ToUTF16(const char* utf8, size_t byteLength, uint16_t* out, int* outLength);

// The string's number of UTF-16 units, and its own characters (valid while the string lives).
int32_t VortanApiStringLength(ScriptingStringPtr string);
const uint16_t* VortanApiStringChars(ScriptingStringPtr string);
