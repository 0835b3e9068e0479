#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace System
{
// The core library's Base64 conversions: the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/"),
// "=" padding to a multiple of four characters, no line breaks.
class Convert : public Object
{
    VORTAN_CLASS(Convert, Object)

public:
    // ArgumentNullException for a null array.
    static String* ToBase64String(ArrayOf<uint8_t>* bytes);
    // ArgumentNullException for a null text; FormatException for a length that is not a multiple of
    // four, a character outside the alphabet, or padding that is not at the end or longer than two.
    static ArrayOf<uint8_t>* FromBase64String(String* text);
    // The same over a text's first `length` UTF-16 units, so a caller decodes a prefix without a copy.
    static ArrayOf<uint8_t>* FromBase64Units(const char16_t* units, int32_t length);
    // Whether the unit belongs to the alphabet or is the padding character.
    static bool IsBase64Unit(char16_t unit);
};
} // namespace System
