#pragma once

// The script text generator's native side: one layout of UTF-8 text into vertices, characters and
// lines, with a best-fit search for the font size and the overflow modes of a rectangle.

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Text/TextLayout.h"

namespace TextRendering
{
class Font;

// Error flags of a populate: the font ignored the size (1) or the style (2); no font (4).
enum TextGeneratorError : uint32_t
{
    kTextGeneratorNoFont = 4,
};

enum TextOverflowMode : int32_t
{
    kTextOverflowLimit = 0, // wrap (width) or truncate lines (height)
    kTextOverflowOverflow = 1,
};

constexpr int kTextAnchorCount = 9; // upper-left .. lower-right; 9 and above: none

struct TextGeneratorData
{
    TextGeneratorData();

    dynamic_array<UIVertex> vertices;
    dynamic_array<UICharInfo> characters;
    dynamic_array<UILineInfo> lines;
    bool valid = false;
    float rectWidth = 0.0f;
    float rectHeight = 0.0f;
    int32_t vertexCount = 0;
    int32_t fontSizeUsed = 0;
};

struct TextGeneratorSettings
{
    ColorRGBA32 color = ColorRGBA32::white;
    int32_t fontSize = 0;
    int32_t style = 0;
    bool richText = false;
    bool bestFit = false;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t minSize = 0;
    int32_t maxSize = 0;
    int32_t heightOverflowMode = kTextOverflowLimit;
    int32_t widthOverflowMode = kTextOverflowLimit;
    bool fitRectToText = false;
    int32_t anchor = 0;
    Vector2f extents{0.0f, 0.0f};
    Vector2f pivot{0.0f, 0.0f};
    bool keepOverflowingLines = false;
    bool measureByGlyphQuads = false;
};

// Lays the UTF-8 text out into data (valid tells success); errorFlags receives TextGeneratorError and
// the font's request flags.
TextGeneratorData& PopulateTextGenerator(TextGeneratorData& data, const char* utf8, Font* font, const TextGeneratorSettings& settings,
                                         uint32_t& errorFlags);

// The offset that puts the text rectangle at the anchor of a rectangle of the given size.
Vector3f ComputeAnchorOffset(const Vector2f& rectSize, const Rectf& textRect, int anchor, const Vector2f& pivot, bool round);
// The column alignment of an anchor: 0 left, 1 centre, 2 right.
int AlignmentFromAnchor(int anchor);
} // namespace TextRendering
