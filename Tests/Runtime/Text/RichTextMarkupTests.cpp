/*
 * Checks how rich text markup turns into format records and how those records drive a stack of
 * format states. Parse feeds a string to ParseRichTextTags, and the tests look either at the
 * compact text Describe makes of the records or at single fields. ParseTagName and ParseTagValue
 * are also called directly, with a position that they advance in place. The last test replays
 * parsed records through ApplyFormatChange, which covers the path from markup to the effective
 * style, colour and size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Text/RichTextMarkup.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

using namespace TextRendering;

namespace
{
// Starts and lengths in the records count 16-bit units of the converted text, which for these
// ASCII strings is the character index.
dynamic_array<TextFormatChange> Parse(const std::string& text)
{
    const std::vector<uint16_t> units = Units(text);
    dynamic_array<TextFormatChange> changes;
    ParseRichTextTags(units.data(), static_cast<int>(units.size()), changes);
    return changes;
}

// "start+length:flags" per record.
std::string Describe(const dynamic_array<TextFormatChange>& changes)
{
    std::string out;
    for (const TextFormatChange& c : changes)
    {
        char buffer[48];
        // The first record gets no leading space, so an empty list gives an empty string. Flags
        // print in hex: an opening b is 1, and its closing record is 8001 because the closing bit
        // is added.
        std::snprintf(buffer, sizeof(buffer), "%s%d+%d:%x", out.empty() ? "" : " ", c.start, c.length, c.flags);
        out += buffer;
    }
    return out;
}
} // namespace

TEST(RichTextMarkup, TagsBecomeRecordsOrTheWholeMarkupIsDropped)
{
    struct Case
    {
        const char* text;
        const char* records;
    };
    // In the nested size and material case the opening tags cover units 0 to 8 and 9 to 20, x is
    // unit 21, and the closing tags start at 22 and 33. An empty expectation means that no record
    // survives, not even one for a tag that was well formed before the fault.
    const Case cases[] = {
        {"<b>x</b>", "0+3:1 4+4:8001"},
        {"<B>x</B><I>y</i>", "0+3:1 4+4:8001 8+3:2 12+4:8002"},
        {"<b><i>x</i></b>", "0+3:1 3+3:2 7+4:8002 11+4:8001"},
        {"<b><i>x</b></i>", ""},                        // crossed
        {"<b>x", ""},                                    // left open
        {"x</b>", ""},                                   // closing without opening
        {"<x>a</x>", ""},                                // x, y, width, height are never valid tags
        {"<width>a", ""},
        {"<quad>", "0+6:20 0+0:8020"},                   // quads close themselves
        {"<quad></quad>", ""},                           // a closing quad has nothing to close
        {"<bold>x", ""},                                 // not a known name: plain text
        {"a < b > c", ""},
        {"</b=1>", ""},                                  // a closing tag with a value is no tag
        {"<b=5>x</b>", "0+3:1 6+4:8001"},                // an opening b ends at its '='
        {"<color=red>x</color>", "0+11:4 12+8:8004"},
        {"<size=20><material=2>x</material></size>", "0+9:8 9+12:10 22+11:8010 33+7:8008"},
        {"<color=red", ""},                              // the value takes the rest: left open
        {"<", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(Parse(c.text)), c.records) << c.text;
}

TEST(RichTextMarkup, ValuesColoursAndQuadAttributes)
{
    struct ColorCase
    {
        const char* text;
        ColorRGBA32 color;
    };
    // Short hex forms double each digit: #0f84 reads as 00, ff, 88, 44, which is 0, 255, 136, 68.
    // Without alpha digits the alpha is 255.
    const ColorCase colors[] = {
        {"<color=red>x</color>", {255, 0, 0, 255}},
        {"<color=DarkBlue>x</color>", {0, 0, 160, 255}},
        {"<color=lightblue>x</color>", {173, 216, 230, 255}},
        {"<color=#0f8>x</color>", {0, 255, 136, 255}},
        {"<color=#0f84>x</color>", {0, 255, 136, 68}},
        {"<color=#102030>x</color>", {16, 32, 48, 255}},
        {"<color=#10203040>x</color>", {16, 32, 48, 64}},
        {"<color='#102030'>x</color>", {16, 32, 48, 255}},
        {"<color=\"olive\">x</color>", {128, 128, 0, 255}},
        {"<color=#12345>x</color>", {255, 255, 255, 255}}, // five digits: white
        {"<color=nope>x</color>", {255, 255, 255, 255}},
        {"<color=''>x</color>", {255, 255, 255, 255}},     // two characters keep their quotes
    };
    for (const ColorCase& c : colors)
    {
        const dynamic_array<TextFormatChange> changes = Parse(c.text);
        // One opening and one closing record are expected even when the value is unusable: a bad
        // colour falls back to white and does not invalidate the tag. The assert also guards the
        // index below.
        ASSERT_EQ(changes.size(), 2u) << c.text;
        EXPECT_EQ(ColorRGBA32(changes[0].color[0], changes[0].color[1], changes[0].color[2], changes[0].color[3]), c.color) << c.text;
    }

    // Records come in text order, so index 0 opens size, 1 closes it, and 2 opens material. A
    // value that is no number still leaves a valid tag.
    const dynamic_array<TextFormatChange> sizes = Parse("<size=abc>x</size><material=-3>y</material>");
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0].size, 0) << "not a number";
    EXPECT_EQ(sizes[2].material, -3);

    // Position and extent attributes fill quadRect in the order x, y, width, height and set no
    // flag of their own, unlike material, size and colour.
    const dynamic_array<TextFormatChange> quad = Parse("<QUAD material=3 size=40 x=0.25 y=bad width=0.5 color=#ff0000 height = 2>z");
    ASSERT_EQ(quad.size(), 2u);
    EXPECT_EQ(quad[0].flags, uint32_t(kFormatQuad | kFormatMaterial | kFormatSize | kFormatColor));
    EXPECT_EQ(quad[0].material, 3);
    EXPECT_EQ(quad[0].size, 40);
    EXPECT_FLOAT_EQ(quad[0].quadRect[0], 0.25f);
    EXPECT_FLOAT_EQ(quad[0].quadRect[1], 0.0f) << "not a number keeps the default";
    EXPECT_FLOAT_EQ(quad[0].quadRect[2], 0.5f);
    EXPECT_FLOAT_EQ(quad[0].quadRect[3], 1.0f) << "spaces around '=' skip the attribute";
    EXPECT_EQ(quad[0].color[0], 255);
    EXPECT_EQ(quad[0].color[1], 0);
    EXPECT_EQ(quad[0].length, 73) << "the tag through its '>'";
    EXPECT_EQ(quad[1].flags, quad[0].flags | kFormatClosing);
    EXPECT_EQ(quad[1].length, 0);
}

TEST(RichTextMarkup, NamesFoldTheLowByteAndNeedTheirTerminator)
{
    // The unit 0x142 has the low byte 0x42, 'B', which then folds to lower case. Starting closing
    // at true proves that the parser writes it, and position ends on the '>' at index 2.
    const std::vector<uint16_t> text = {'<', uint16_t(0x100 | 'B'), '>', 'x'};
    int position = 0;
    bool closing = true;
    EXPECT_EQ(ParseTagName(text.data(), 4, position, closing), kTagBold) << "the high byte is ignored";
    EXPECT_FALSE(closing);
    EXPECT_EQ(position, 2);

    const std::vector<uint16_t> cut = Units("<b");
    position = 0;
    EXPECT_EQ(ParseTagName(cut.data(), 2, position, closing), kTagNone) << "the terminator must lie inside the text";
    EXPECT_EQ(position, 0);

    // The position starts on the '='. With true the value ends at the space and loses its quotes;
    // with false it runs to the end, and since its last character is x, the quotes stay.
    const std::vector<uint16_t> value = Units("=\"ab\" x");
    position = 0;
    EXPECT_EQ(ParseTagValue(value.data(), 7, position, true), "ab");
    EXPECT_EQ(position, 5) << "on the space";
    position = 0;
    EXPECT_EQ(ParseTagValue(value.data(), 7, position, false), "\"ab\" x") << "quotes only around the whole value";
    EXPECT_EQ(position, 7);
}

TEST(RichTextMarkup, TheFormatStackKeepsItsBase)
{
    dynamic_array<TextFormatState> formats;
    TextFormatState base;
    base.size = 12;
    formats.push_back(base);
    // Each opening record pushes a copy of the top state with one property changed, so the
    // innermost state combines bold, green and size 30, and the stack holds 1 + 3 entries.
    const dynamic_array<TextFormatChange> changes = Parse("<b><color=#00ff00><size=30>x</size></color></b>");
    ApplyFormatChange(formats, changes[0]);
    ApplyFormatChange(formats, changes[1]);
    ApplyFormatChange(formats, changes[2]);
    ASSERT_EQ(formats.size(), 4u);
    EXPECT_EQ(formats.back().style, uint32_t(kFontStyleBold));
    EXPECT_EQ(formats.back().color[1], 255);
    EXPECT_EQ(formats.back().color[0], 0);
    EXPECT_EQ(formats.back().size, 30);
    // The same closing size record is applied five times: three calls pop the size, colour and
    // bold states, whatever tag opened them, and the last two find only the base.
    for (int i = 0; i < 5; ++i)
        ApplyFormatChange(formats, changes[3]);
    ASSERT_EQ(formats.size(), 1u) << "closing records never remove the base";
    EXPECT_EQ(formats.back().size, 12);
}
