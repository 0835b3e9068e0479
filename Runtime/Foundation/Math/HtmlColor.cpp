#include "Runtime/Foundation/Math/HtmlColor.h"

#include <cstdint>

#include "Runtime/Foundation/Text/HexEncoding.h"
#include "Runtime/Foundation/Text/StringCompare.h"

namespace
{
struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Searched in this order; the first match wins.
constexpr NamedColor kNamedColors[] = {
    {"red", ColorRGBA32(255, 0, 0, 255)},
    {"cyan", ColorRGBA32(0, 255, 255, 255)},
    {"blue", ColorRGBA32(0, 0, 255, 255)},
    {"darkblue", ColorRGBA32(0, 0, 160, 255)},
    {"lightblue", ColorRGBA32(173, 216, 230, 255)},
    {"purple", ColorRGBA32(128, 0, 128, 255)},
    {"yellow", ColorRGBA32(255, 255, 0, 255)},
    {"lime", ColorRGBA32(0, 255, 0, 255)},
    {"fuchsia", ColorRGBA32(255, 0, 255, 255)},
    {"white", ColorRGBA32(255, 255, 255, 255)},
    {"silver", ColorRGBA32(192, 192, 192, 255)},
    {"grey", ColorRGBA32(128, 128, 128, 255)},
    {"black", ColorRGBA32(0, 0, 0, 255)},
    {"orange", ColorRGBA32(255, 165, 0, 255)},
    {"brown", ColorRGBA32(165, 42, 42, 255)},
    {"maroon", ColorRGBA32(128, 0, 0, 255)},
    {"green", ColorRGBA32(0, 128, 0, 255)},
    {"olive", ColorRGBA32(128, 128, 0, 255)},
    {"navy", ColorRGBA32(0, 0, 128, 255)},
    {"teal", ColorRGBA32(0, 128, 128, 255)},
    {"aqua", ColorRGBA32(0, 255, 255, 255)},
    {"magenta", ColorRGBA32(255, 0, 255, 255)},
};

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// 1. Length 2-9 including "#" and hexadecimal digits only.
// 2. Three or four digits are doubled into six or eight; six or eight are used as they are.
// 3. Pairs decode to r, g, b (and a).
bool ParseHexColor(const core::string& text, ColorRGBA32& out)
{
    const size_t length = text.size();
    if (length < 2 || length > 9)
        return false;
    for (size_t i = 1; i < length; ++i)
    {
        if (!IsHexDigit(text[i]))
            return false;
    }

    char digits[8];
    size_t digitCount = length - 1;
    switch (digitCount)
    {
        case 3:
        case 4:
            for (size_t i = 0; i < digitCount && i < 4; ++i)
                digits[2 * i] = digits[2 * i + 1] = text[i + 1];
            digitCount *= 2;
            break;
        case 6:
        case 8:
            for (size_t i = 0; i < digitCount && i < 8; ++i)
                digits[i] = text[i + 1];
            break;
        default:
            return false;
    }

    uint8_t bytes[4] = {255, 255, 255, 255};
    HexStringToBytes(digits, digitCount / 2, bytes);
    out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}
} // namespace

bool ParseHtmlColor(const core::string& text, ColorRGBA32& out)
{
    out = ColorRGBA32::white;
    if (!text.empty() && text[0] == '#')
        return ParseHexColor(text, out);

    // An embedded zero byte would end the comparison early and match a name by its prefix.
    if (text.find('\0') != core::string::npos)
        return false;
    for (const NamedColor& named : kNamedColors)
    {
        if (CompareIgnoringCase(text.c_str(), named.name) == 0)
        {
            out = named.color;
            return true;
        }
    }
    return false;
}
