/*
 * Checks what PopulateTextGenerator writes into a TextGeneratorData: geometry, characters, lines,
 * extents, the size used and error flags. The first test uses a metric font with simple advances,
 * so positions can be worked out by hand, and reuses one data object, whose contents must reflect
 * the latest call. The second uses a dynamic font and compares the size found by best fit with
 * FitsAt, which runs the layout itself at a single size.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "Runtime/Text/TextGenerator.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

using namespace TextRendering;

namespace
{
// The pivot (0, 1) puts the box's top left corner at the origin. With y up, a box 50 high
// therefore spans y from 0 down to -50.
TextGeneratorSettings Box(float width, float height, int anchor = 0)
{
    TextGeneratorSettings settings;
    settings.extents = Vector2f(width, height);
    settings.anchor = anchor;
    settings.pivot = Vector2f(0.0f, 1.0f);
    return settings;
}

// Whether the text fits at one size, as a populate lays it out without best fit.
bool FitsAt(Font& font, const std::string& text, const TextGeneratorSettings& settings, int size)
{
    const std::vector<uint16_t> units = Units(text);
    dynamic_array<UIVertex> output;
    // Four vertices per character plus one more quad, the same amount that a populate reports:
    // "cd" gives 2 * 4 + 4 = 12.
    output.resize_initialized(text.size() * 4 + 4, kDefaultUIVertex);
    TextLayoutSettings layout;
    layout.fontSize = size;
    // The margin must match the one populate adds, visible as a rectWidth of 100.0001 for a box of
    // 100. Otherwise the two could disagree about text that fits exactly.
    layout.extents = Vector2f(settings.extents.x + 0.0001f, settings.extents.y + 0.0001f);
    layout.alignment = AlignmentFromAnchor(settings.anchor);
    TextLayoutState state;
    // Init binds the text, font and output, Prepare follows, and Layout comes last. Its result
    // tells whether everything fitted.
    state.Init(units.data(), int(units.size()), font, layout, output);
    state.Prepare(nullptr);
    return state.Layout();
}
} // namespace

TEST(TextGenerator, PopulateFlipsYAndPlacesTheTextAtItsAnchor)
{
    Font* font = MakeMetricFont();
    TextGeneratorData data;
    uint32_t error = 99;
    TextGeneratorSettings settings = Box(100.0f, 50.0f, 0);
    settings.color = ColorRGBA32(1, 2, 3, 4);
    PopulateTextGenerator(data, "cd", font, settings, error);
    ASSERT_TRUE(data.valid);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(data.vertexCount, 12);
    EXPECT_EQ(data.vertices.size(), 12u);
    ASSERT_EQ(data.characters.size(), 3u);
    ASSERT_EQ(data.lines.size(), 1u);
    // The layout counts y downwards; populate negates it, so a baseline at 8 becomes -8.
    EXPECT_EQ(data.vertices[2].position, Vector3f(5.0f, -8.0f, 0.0f)) << "y up: the baseline is 8 below the top";
    EXPECT_EQ(data.vertices[0].color, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(data.vertices[0].normal, Vector3f(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(data.vertices[0].tangent, Vector4f(1.0f, 0.0f, 0.0f, -1.0f));
    EXPECT_EQ(data.characters[1].cursorPos, Vector2f(6.0f, 0.0f));
    EXPECT_EQ(data.characters[1].charWidth, 6.0f);
    EXPECT_EQ(data.lines[0].height, 12);
    EXPECT_FLOAT_EQ(data.rectWidth, 100.0001f);
    EXPECT_EQ(data.fontSizeUsed, 0) << "a static font is asked at its own size";

    // Lower right: the line ends at the right edge, its bottom at the box's bottom.
    PopulateTextGenerator(data, "cd", font, Box(100.0f, 50.0f, 8), error);
    // Two advances of 6 end at the right edge, so the first starts at 100 - 12 = 88. The line's
    // top is ten units above the box's bottom at -50.
    EXPECT_EQ(data.characters[0].cursorPos, Vector2f(88.0f, -40.0f));
    EXPECT_EQ(data.lines[0].topY, -40.0f);

    // The third line passes the height: two lines, their characters, and their vertices plus one quad.
    PopulateTextGenerator(data, "c\nd\ne\nf", font, Box(100.0f, 25.0f), error);
    // Dropping lines still counts as valid. What remains is "c", "d" and their two line breaks: 4
    // characters, and 4 * 4 + 4 = 20 vertices.
    EXPECT_TRUE(data.valid);
    EXPECT_EQ(data.lines.size(), 2u);
    EXPECT_EQ(data.characters.size(), 4u);
    EXPECT_EQ(data.vertexCount, 20);

    // Overflowing width with fitRectToText reports the widest line; without it, the box.
    TextGeneratorSettings fit = Box(100.0f, 50.0f);
    fit.widthOverflowMode = kTextOverflowOverflow;
    fit.fitRectToText = true;
    PopulateTextGenerator(data, "cd\nc", font, fit, error);
    // The lines are 12 and 6 wide, so the wider one is reported. In the next case the scale factor
    // doubles the box to 200, while the margin stays 0.0001.
    EXPECT_EQ(data.rectWidth, 12.0f);
    fit.fitRectToText = false;
    fit.scaleFactor = 2.0f;
    PopulateTextGenerator(data, "cd\nc", font, fit, error);
    EXPECT_FLOAT_EQ(data.rectWidth, 200.0001f);

    // A static font asked for another size and style says so.
    TextGeneratorSettings sized = Box(100.0f, 50.0f);
    sized.fontSize = 20;
    sized.style = kFontStyleBold;
    PopulateTextGenerator(data, "c", font, sized, error);
    // The flags combine, so one call can report both the ignored size and the ignored style.
    EXPECT_EQ(error, uint32_t(kFontIgnoredSize | kFontIgnoredStyle));

    // The data was valid after the previous call, so this also shows that a failed populate clears
    // the flag.
    PopulateTextGenerator(data, "c", nullptr, settings, error);
    EXPECT_EQ(error, uint32_t(kTextGeneratorNoFont));
    EXPECT_FALSE(data.valid);
    DestroyAndFreeObject(font);
}

TEST(TextGenerator, BestFitSettlesOnTheLargestSizeThatFits)
{
    Font* font = MakeDynamicFont(16);
    const std::string text = "Every word of this sentence must fit the box";
    struct Case
    {
        float width, height;
    };
    for (const Case& c : {Case{200.0f, 60.0f}, Case{120.0f, 200.0f}, Case{40.0f, 20.0f}, Case{2000.0f, 400.0f}})
    {
        TextGeneratorSettings settings = Box(c.width, c.height);
        settings.fontSize = 30;
        settings.bestFit = true;
        settings.minSize = 10;
        settings.maxSize = 40;
        TextGeneratorData data;
        uint32_t error = 0;
        PopulateTextGenerator(data, text.c_str(), font, settings, error);
        ASSERT_TRUE(data.valid);
        const int size = data.fontSizeUsed;
        EXPECT_GE(size, 10);
        EXPECT_LE(size, 40);
        // A result strictly between the limits must fit while the next size up must not: for 23,
        // FitsAt holds at 23 and fails at 24. At the minimum the text may still not fit, and at
        // the maximum no larger size is allowed, so those ends are exempt.
        EXPECT_TRUE(size == 10 || FitsAt(*font, text, settings, size)) << c.width << "x" << c.height << " at " << size;
        EXPECT_TRUE(size == 40 || !FitsAt(*font, text, settings, size + 1)) << c.width << "x" << c.height << " at " << size;
    }

    // Both directions overflowing: no search, the requested size.
    TextGeneratorSettings free = Box(40.0f, 20.0f);
    free.fontSize = 30;
    free.bestFit = true;
    free.minSize = 10;
    free.maxSize = 20;
    free.widthOverflowMode = free.heightOverflowMode = kTextOverflowOverflow;
    TextGeneratorData data;
    uint32_t error = 0;
    PopulateTextGenerator(data, text.c_str(), font, free, error);
    // The result 30 lies above maxSize 20, so the limits are not applied to the requested size
    // either.
    EXPECT_EQ(data.fontSizeUsed, 30);
    DestroyFont(font);
}
