/*
 * Turns UTF-8 text, a font and a settings block into vertex, character and line arrays placed in
 * an anchored rectangle. PopulateTextGenerator scales the sizes and extents to pixels, then runs a
 * new TextLayoutState at a trial size. With best fit, the result of Layout steers a binary search,
 * and the last run is the one kept. The layout grows y downwards and aligns lines about x = 0, so
 * the anchor offset and the y flip follow it. The state writes straight into data.vertices, which
 * must keep its size until the results are read.
 */
#include "Runtime/Text/TextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/FloatToInt.h"
#include "Runtime/Foundation/Text/UTF16String.h"
#include "Runtime/Text/Font.h"

namespace TextRendering
{
namespace
{
// Absorbs float rounding when text fills the rectangle exactly. It also keeps a zero width above
// 0, which the layout would otherwise take as no wrapping at all.
constexpr float kExtentEpsilon = 0.0001f;
// Right-column anchors 2, 5, 8 align right; 3 and 6 left (anchor - 2 indexes it).
constexpr int kAlignmentFromAnchor[] = {2, 0, 0, 2, 0, 0, 2};

int PixelSize(float size)
{
    // Fractions are dropped: size 15 at scale 1.5 is 22.5 and gives 22.
    return std::min(kMaxFontSize, FloatToInt32Truncated(std::floor(size)));
}

float RoundWhole(float v)
{
    return std::floor(v + 0.5f);
}
} // namespace

TextGeneratorData::TextGeneratorData()
    : vertices(MemoryLabel::DynamicArray), characters(MemoryLabel::DynamicArray), lines(MemoryLabel::DynamicArray)
{
}

int AlignmentFromAnchor(int anchor)
{
    // The centre column has to be caught first, because the table's slots for anchors 4 and 7 hold
    // left.
    if (anchor == 1 || anchor == 4 || anchor == 7)
        return kTextAlignCenter;
    if (anchor >= 2 && anchor <= 8)
        return kAlignmentFromAnchor[anchor - 2];
    return kTextAlignLeft;
}

// Works in the layout's downward y, while pivot.y counts from the bottom, hence 1 - pivot.y.
// textRect.x is not needed, as the lines already sit about x = 0. For a 100 x 50 rectangle, text
// at y 2 with height 20, anchor 4 and pivot (0.5, 0.5), x is 50 - 50 = 0 and y is 15 - 2 - 25 =
// -12, so the text spans -10 to 10.
Vector3f ComputeAnchorOffset(const Vector2f& rectSize, const Rectf& textRect, int anchor, const Vector2f& pivot, bool round)
{
    const float w = rectSize.x, h = rectSize.y;
    float x = 0.0f;
    if (anchor == 1 || anchor == 4 || anchor == 7)
        x = w * 0.5f;
    else if (anchor == 2 || anchor == 5 || anchor == 8)
        x = w;
    x -= pivot.x * w;
    float y = 0.0f;
    if (anchor >= 0 && anchor <= 2)
        y = -textRect.y;
    else if (anchor >= 3 && anchor <= 5)
        y = (h - textRect.height) * 0.5f - textRect.y;
    else if (anchor >= 6 && anchor <= 8)
        y = h - (textRect.y + textRect.height);
    y -= (1.0f - pivot.y) * h;
    if (round)
    {
        x = RoundWhole(x);
        y = RoundWhole(y);
    }
    return Vector3f(x, y, 0.0f);
}

// 1. No font: error 4. 2. Alignment from the anchor. 3. Extents scaled; an overflowing direction lays
// out without limit. 4-5. Sizes in pixels; best fit clamps the first trial. 6. UTF-16. 7. Layouts until
// the binary search settles, then the anchor offset, y flipped upwards, and the results copied.
TextGeneratorData& PopulateTextGenerator(TextGeneratorData& data, const char* utf8, Font* font, const TextGeneratorSettings& settings,
                                         uint32_t& errorFlags)
{
    errorFlags = 0;
    data.valid = false;
    if (font == nullptr)
    {
        errorFlags = kTextGeneratorNoFont;
        return data;
    }
    const int alignment = AlignmentFromAnchor(settings.anchor);
    const Vector2f extents(settings.extents.x * settings.scaleFactor + kExtentEpsilon,
                           settings.extents.y * settings.scaleFactor + kExtentEpsilon);
    const Vector2f layoutExtents(settings.widthOverflowMode == kTextOverflowOverflow ? FLT_MAX : extents.x,
                                 settings.heightOverflowMode == kTextOverflowOverflow ? FLT_MAX : extents.y);
    // With both directions unlimited each trial would fit and the search would climb to the
    // maximum size, so the plain size is used instead.
    const bool bestFit = settings.bestFit &&
                         !(settings.widthOverflowMode == kTextOverflowOverflow && settings.heightOverflowMode == kTextOverflowOverflow);

    int fontSize = settings.fontSize;
    if (fontSize == 0)
        fontSize = font->IsDynamic() ? font->GetFontSize() : 0;
    const int first = PixelSize(static_cast<float>(fontSize) * settings.scaleFactor);
    int lo = PixelSize(static_cast<float>(settings.minSize) * settings.scaleFactor);
    int hi = PixelSize(static_cast<float>(std::max(settings.minSize, settings.maxSize)) * settings.scaleFactor);
    const int trialBase = bestFit ? std::clamp(first, std::min(lo, hi), std::max(lo, hi)) : first;
    int trial = trialBase;

    const char* text = utf8 != nullptr ? utf8 : "";
    const size_t byteLength = std::strlen(text);
    const UTF16String units(text, MemoryLabel::UTF16String);

    TextLayoutSettings layout;
    layout.color = settings.color;
    layout.fontSize = trialBase;
    layout.extents = layoutExtents;
    layout.richText = settings.richText;
    layout.style = settings.style;
    layout.scaleFactor = settings.scaleFactor;
    layout.lineSpacing = settings.lineSpacing;
    layout.pixelsPerUnit = 1.0f;
    layout.alignment = alignment;
    layout.tabSize = 4;
    layout.pixelCorrect = true;
    layout.keepOverflowingLines = settings.keepOverflowingLines;
    layout.measureByGlyphQuads = settings.measureByGlyphQuads;

    for (;;)
    {
        const size_t oldSize = data.vertices.size();
        // Four vertices per byte are enough, since well-formed UTF-8 has at least one byte per
        // UTF-16 unit; the extra four are for the implicit line feed. "abc" gets 16.
        const size_t size = byteLength * 4 + 4;
        data.vertices.resize_uninitialized(size);
        for (size_t v = oldSize; v < size; ++v)
            data.vertices[v] = kDefaultUIVertex;

        // layout.fontSize stays at trialBase and only the ratio changes, so size tags in the
        // markup shrink and grow with the trial.
        layout.sizeRatio = trialBase != 0 ? static_cast<float>(trial) / static_cast<float>(trialBase) : 1.0f;
        // Neither Init nor Prepare resets the line list, the next format change or the word
        // counters, so a state serves one layout only.
        TextLayoutState state;
        state.Init(units.GetText(), units.GetLength(), *font, layout, data.vertices);
        state.Prepare(&errorFlags);
        const bool fits = state.Layout();
        // Rounding up makes the search end: with lo 15 and hi 16, rounding down would try 15 again
        // forever. For 10 to 20 starting at 14, a fit gives 17, a miss 15, then fits give 16 and
        // 16, which is laid out once more and kept. If the first trial is the minimum and misses,
        // hi drops below lo and the minimum is used anyway.
        if (bestFit && lo < hi)
        {
            if (fits)
                lo = trial;
            else
                hi = trial - 1;
            trial = (lo + hi + 1) / 2;
            continue;
        }

        data.fontSizeUsed = trial;
        const Rectf rect = state.GetTextRect();
        // An unlimited direction still anchors in the given extents unless the rectangle is to
        // follow the text.
        data.rectWidth = settings.widthOverflowMode == kTextOverflowOverflow && settings.fitRectToText ? rect.width : extents.x;
        data.rectHeight = settings.heightOverflowMode == kTextOverflowOverflow && settings.fitRectToText ? rect.height : extents.y;
        const Vector3f offset =
            ComputeAnchorOffset(Vector2f(data.rectWidth, data.rectHeight), rect, settings.anchor, settings.pivot, true);

        const int vertexCount = state.GetVertexCount();
        for (int v = 0; v < vertexCount; ++v)
        {
            Vector3f& position = data.vertices[size_t(v)].position;
            position.x += offset.x;
            position.y = -(position.y + offset.y);
        }
        const dynamic_array<Vector2f>& positions = state.GetCharPositions();
        const dynamic_array<float>& advances = state.GetCharAdvances();
        data.characters.resize_uninitialized(positions.size());
        for (size_t c = 0; c < positions.size(); ++c)
            data.characters[c] = UICharInfo{Vector2f(positions[c].x + offset.x, -(positions[c].y + offset.y)), advances[c]};
        const dynamic_array<UILineInfo>& lines = state.GetLines();
        data.lines.resize_uninitialized(lines.size());
        for (size_t l = 0; l < lines.size(); ++l)
        {
            data.lines[l] = lines[l];
            data.lines[l].topY = -(lines[l].topY + offset.y);
        }
        data.vertexCount = vertexCount;
        data.vertices.resize_uninitialized(size_t(vertexCount));
        data.valid = true;
        return data;
    }
}
} // namespace TextRendering
