#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/ScriptRuntime/VortanApi.h"

// A managed string of the script runtime: int32 length at byte offset 16, UTF-16 code units from
// offset 20. VortanApiStringLength and VortanApiStringChars read them (null gives 0 and null).
using ScriptingStringPtr = System::String*;

constexpr size_t kScriptingStringLengthOffset = kVortanStringLengthOffset;
constexpr size_t kScriptingStringCharsOffset = kVortanStringCharsOffset;

// Decodes byteLength bytes of UTF-8 into out, which must have room for byteLength code units (no
// input byte yields more than one unit). Ill-formed sequences become U+FFFD, one per maximal ill-formed
// subpart; characters above U+FFFF become surrogate pairs. Never reads past byteLength; no terminator
// is written. *outLength receives the number of units written.
void ConvertUTF8ToUTF16(const char* utf8, size_t byteLength, uint16_t* out, int* outLength);
