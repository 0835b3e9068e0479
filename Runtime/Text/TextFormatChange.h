#pragma once

#include <cstdint>

// One rich-text tag as the markup parser records it; the parser itself comes with the text layout.
// Font requests read the flags, the size, where the tag starts and how many code units it covers.
namespace TextRendering
{
enum TextFormatFlags : uint32_t
{
    kFormatBold = 1,
    kFormatItalic = 2,
    kFormatColor = 4,
    kFormatSize = 8,
    kFormatMaterial = 16,
    kFormatQuad = 32,
    kFormatClosing = 0x8000,
};

struct TextFormatChange
{
    int32_t start = 0;  // index of the tag's '<'
    int32_t length = 0; // code units the tag covers, '>' included
    uint8_t color[4] = {255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    float quadRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t flags = 0;
};

// One entry of the format stack; size 0 is the font's own size.
struct TextFormatState
{
    uint32_t style = 0;
    uint8_t color[4] = {255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
};
} // namespace TextRendering
