/*
 * Lays out short strings with a metric font of fixed numbers, so expected pens and rectangles can
 * be worked out by hand: the letters used advance 6, a space 4, a glyph quad is 5 by 8, a line's
 * box is 10 high and lines are 12 apart. Most tests go through RunLayout, which runs Init, Prepare
 * and Layout in that order on a fresh state and copies the outcome into a LayoutResult. The tests
 * then compare pens, rectangle, vertices and the fits flag. The last test needs no font and checks
 * the anchor arithmetic directly.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextLayout.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

using namespace TextRendering;

namespace
{
struct LayoutResult
{
    bool fits = false;
    std::vector<Vector2f> positions;
    std::vector<float> advances;
    std::vector<UILineInfo> lines;
    std::vector<UIVertex> vertices; // the written ones
    Rectf rect;
};

// The outcome is copied into vectors because the state, the units and the output buffer end with
// this call. An outputSize of 0 asks for a buffer that holds the whole text; another value sets
// the vertex count, to test a short buffer.
LayoutResult RunLayout(Font& font, const std::string& text, TextLayoutSettings settings = {}, size_t outputSize = 0)
{
    const std::vector<uint16_t> units = Units(text);
    dynamic_array<UIVertex> output;
    // Four vertices per character and four for the implicit line feed: "cd" gets 2 * 4 + 4 = 12.
    output.resize_initialized(outputSize != 0 ? outputSize : units.size() * 4 + 4, kDefaultUIVertex);
    TextLayoutState state;
    state.Init(units.data(), static_cast<int>(units.size()), font, settings, output);
    state.Prepare(nullptr);
    LayoutResult result;
    result.fits = state.Layout();
    result.positions.assign(state.GetCharPositions().begin(), state.GetCharPositions().end());
    result.advances.assign(state.GetCharAdvances().begin(), state.GetCharAdvances().end());
    result.lines.assign(state.GetLines().begin(), state.GetLines().end());
    // The buffer may be longer than what was laid out, so the copy stops at the written count and
    // leaves out the default vertices behind it.
    result.vertices.assign(output.begin(), output.begin() + state.GetVertexCount());
    result.rect = state.GetTextRect();
    return result;
}

// A width of 0 means no wrapping: "cd e" at width 0 stays on one line. The default height of
// FLT_MAX keeps the vertical limit out of play.
TextLayoutSettings Wrapped(float width, int alignment = kTextAlignLeft, float height = FLT_MAX)
{
    TextLayoutSettings settings;
    settings.extents = Vector2f(width, height);
    settings.alignment = alignment;
    return settings;
}

// Gives each pen as "x,y" with blanks between, so a whole layout compares as one string. The casts
// cut fractions towards zero, which is harmless while the expected pens are whole numbers.
std::string Xs(const LayoutResult& r)
{
    std::string out;
    for (const Vector2f& p : r.positions)
        out += (out.empty() ? "" : " ") + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
    return out;
}

class TextLayout : public testing::Test
{
protected:
    // The one kerning pair pulls b one unit towards a preceding a; texts without that pair keep
    // the plain advances.
    void SetUp() override { m_Font = MakeMetricFont({{'a', 'b', -1.0f}}); }
    void TearDown() override { DestroyAndFreeObject(m_Font); }
    Font* m_Font = nullptr;
};
} // namespace

// Positions are (pen x, line top); the implicit line feed is the last entry.
TEST_F(TextLayout, PensLinesAndAlignmentFollowTheMetrics)
{
    struct Case
    {
        const char* text;
        TextLayoutSettings settings;
        const char* positions;
        Rectf rect;
        bool fits;
    };
    TextLayoutSettings tabs10 = Wrapped(0.0f);
    tabs10.tabSize = 10; // 40 units with a space of 4
    TextLayoutSettings tabs0 = Wrapped(0.0f);
    tabs0.tabSize = 0;
    // Two lines give a rectangle 12 + 10 = 22 high. In "cd ef" at width 20, e would end past 20,
    // so it moves down; the space left behind still counts in the width, 12 + 4 = 16, but not in
    // the alignment, hence pens from -12 in a rectangle from -16. A tab goes to the next multiple
    // of its width: with 4 spaces of 4, pen 6 moves to 16. "cdef" has no space to break at, so it
    // is split and reported as not fitting, though no character is lost.
    const Case cases[] = {
        {"", Wrapped(0.0f), "0,0", Rectf(0, 0, 0, 10), true},
        {"cd e", Wrapped(0.0f), "0,0 6,0 12,0 16,0 22,0", Rectf(0, 0, 22, 10), true},
        {"ab", Wrapped(0.0f), "0,0 6,0 11,0", Rectf(0, 0, 11, 10), true},           // kerning moves b's quad, not its pen
        {"a  b", Wrapped(0.0f), "0,0 6,0 10,0 14,0 19,0", Rectf(0, 0, 19, 10), true}, // across spaces
        {"cd", Wrapped(0.0f, kTextAlignCenter), "-6,0 0,0 6,0", Rectf(-6, 0, 12, 10), true},
        {"cd", Wrapped(0.0f, kTextAlignRight), "-12,0 -6,0 0,0", Rectf(-12, 0, 12, 10), true},
        {"c\nde", Wrapped(0.0f), "0,0 6,0 0,12 6,12 12,12", Rectf(0, 0, 12, 22), true},
        {"cd ef", Wrapped(20.0f), "0,0 6,0 12,0 0,12 6,12 12,12", Rectf(0, 0, 16, 22), true},
        {"cd ef", Wrapped(20.0f, kTextAlignRight), "-12,0 -6,0 0,0 -12,12 -6,12 0,12", Rectf(-16, 0, 16, 22), true},
        {"cdef", Wrapped(15.0f), "0,0 6,0 0,12 6,12 12,12", Rectf(0, 0, 12, 22), false}, // one word broken
        {"c   d", Wrapped(10.0f), "0,0 6,0 10,0 14,0 0,12 6,12", Rectf(0, 0, 18, 22), true}, // spaces never wrap
        {"c\td", Wrapped(0.0f), "0,0 6,0 16,0 22,0", Rectf(0, 0, 22, 10), true},
        {"\t\tc", tabs10, "0,0 40,0 80,0 86,0", Rectf(0, 0, 86, 10), true},
        {"c\td", tabs0, "0,0 6,0 6,0 12,0", Rectf(0, 0, 12, 10), true}, // a tab width of 0 advances nothing
    };
    for (const Case& c : cases)
    {
        const LayoutResult r = RunLayout(*m_Font, c.text, c.settings);
        EXPECT_EQ(Xs(r), c.positions) << c.text;
        EXPECT_EQ(r.rect, c.rect) << c.text << ": " << r.rect.x << " " << r.rect.y << " " << r.rect.width << " " << r.rect.height;
        EXPECT_EQ(r.fits, c.fits) << c.text;
        // Spaces, tabs and line feeds take four vertices too, so a character's quad starts at its
        // index times four. The texts are ASCII, so bytes count as characters.
        EXPECT_EQ(r.vertices.size(), (std::string(c.text).size() + 1) * 4) << c.text;
    }
}

TEST_F(TextLayout, GlyphQuadsLinesAndTheVerticalLimit)
{
    TextLayoutSettings settings = Wrapped(0.0f);
    settings.color = ColorRGBA32(10, 20, 30, 40);
    const LayoutResult one = RunLayout(*m_Font, "c", settings);
    ASSERT_EQ(one.vertices.size(), 8u);
    const Vector3f corners[] = {{0, 0, 0}, {5, 0, 0}, {5, 8, 0}, {0, 8, 0}}; // top at the line's top, baseline at 8
    // The test font gives a character code its own column, 1/128 of the texture wide: c is code
    // 99, so u runs from 99/128 to 100/128.
    const float u = float('c') / 128.0f, w = 1.0f / 128.0f;
    const Vector2f uvs[] = {{u, 0.0f}, {u + w, 0.0f}, {u + w, 0.5f}, {u, 0.5f}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(one.vertices[size_t(k)].position, corners[k]) << k;
        EXPECT_EQ(one.vertices[size_t(k)].uv0, uvs[k]) << k;
        EXPECT_EQ(one.vertices[size_t(k)].color, ColorRGBA32(10, 20, 30, 40));
    }
    ASSERT_EQ(one.lines.size(), 1u);
    // The line's height is the distance to the next line, 12, not the 10 that the text rectangle
    // counts for it.
    EXPECT_EQ(one.lines[0].height, 12);
    EXPECT_EQ(one.lines[0].topY, 0.0f);

    // The third line passes the height: it and everything after it are dropped, but the quad of its
    // first character stays in the vertices.
    const LayoutResult cut = RunLayout(*m_Font, "c\nd\ne\nf", Wrapped(0.0f, kTextAlignLeft, 25.0f));
    // The line boxes end at 10, 22 and 34, and 34 is the first beyond 25.
    EXPECT_FALSE(cut.fits);
    EXPECT_EQ(cut.lines.size(), 2u);
    EXPECT_EQ(cut.positions.size(), 4u);
    // Four kept characters, "c\nd\n", make 16 vertices, and the quad of e adds 4.
    EXPECT_EQ(cut.vertices.size(), 20u);
    EXPECT_EQ(cut.rect, Rectf(0, 0, 6, 22));

    TextLayoutSettings keep = Wrapped(0.0f, kTextAlignLeft, 25.0f);
    keep.keepOverflowingLines = true;
    const LayoutResult kept = RunLayout(*m_Font, "c\nd\ne\nf", keep);
    // Keeping the lines does not change the verdict: the text is still reported as too tall. Seven
    // characters and the line feed then give 8 * 4 = 32 vertices.
    EXPECT_FALSE(kept.fits);
    EXPECT_EQ(kept.lines.size(), 4u);
    EXPECT_EQ(kept.vertices.size(), 32u);
    EXPECT_EQ(kept.lines[3].topY, 36.0f);

    // Line spacing scales every advance after the first.
    TextLayoutSettings spaced = Wrapped(0.0f);
    spaced.lineSpacing = 2.0f;
    EXPECT_EQ(Xs(RunLayout(*m_Font, "c\nd", spaced)), "0,0 6,0 0,24 6,24");

    // Measured by glyph quads, alignment uses the quads' edges.
    TextLayoutSettings byQuads = Wrapped(0.0f, kTextAlignRight);
    byQuads.measureByGlyphQuads = true;
    // d starts at 6 and its quad ends at 11, so the line shifts by -11, where pen measurement
    // would shift it by -12. The closing pen lands on 12 - 11 = 1.
    EXPECT_EQ(Xs(RunLayout(*m_Font, "cd", byQuads)), "-11,0 -5,0 1,0") << "the right edge is the last quad's, 5 wide";
}

TEST_F(TextLayout, MarkupStylesSkipsTagsAndPlacesQuads)
{
    TextLayoutSettings rich = Wrapped(0.0f);
    rich.richText = true;
    const LayoutResult colored = RunLayout(*m_Font, "c<color=#ff0000>d</color>", rich);
    // The opening tag fills indices 1 to 15, which puts d at index 16. Tag characters keep their
    // entries and vertices, so indices into the source text stay valid for the results.
    EXPECT_EQ(colored.positions[1].x, 6.0f);
    EXPECT_EQ(colored.advances[1], 0.0f) << "tag characters take no space";
    EXPECT_EQ(colored.positions[16].x, 6.0f) << "d follows c directly";
    EXPECT_EQ(colored.vertices[16 * 4].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(colored.vertices[0].color, ColorRGBA32::white);

    rich.richText = false;
    EXPECT_EQ(RunLayout(*m_Font, "c<b>d</b>", rich).positions[1].x, 6.0f);
    // Four plain characters come before d, 4 * 6 = 24.
    EXPECT_EQ(RunLayout(*m_Font, "c<b>d</b>", rich).positions[4].x, 24.0f) << "without markup the tags are text";

    // A quad of width 0.5 at size 20: 10 wide, 20 high, on the baseline.
    rich.richText = true;
    // The tag is 24 characters long, so c has index 24. The tag's first character carries the
    // whole advance, 20 * 0.5 = 10.
    const LayoutResult quad = RunLayout(*m_Font, "<quad size=20 width=0.5>c", rich);
    EXPECT_EQ(quad.advances[0], 10.0f);
    EXPECT_EQ(quad.positions[24].x, 10.0f);
    // Here v falls from 1 at the top to 0 at the bottom, the reverse of the glyph quads above.
    EXPECT_EQ(quad.vertices[0].uv0, Vector2f(0.0f, 1.0f));
    EXPECT_EQ(quad.vertices[2].uv0, Vector2f(0.5f, 0.0f));
    EXPECT_EQ(quad.vertices[2].position.x - quad.vertices[0].position.x, 10.0f);
    EXPECT_EQ(quad.vertices[2].position.y - quad.vertices[0].position.y, 20.0f);

    // Size tags scale by the scale factor; 0 means the base size. Materials stay in 0-7.
    const std::vector<uint16_t> units = Units("<size=0>a</size><size=7>b</size><material=9>c</material>");
    dynamic_array<UIVertex> output;
    output.resize_initialized(units.size() * 4 + 4, kDefaultUIVertex);
    TextLayoutSettings scaled = rich;
    scaled.scaleFactor = 2.0f;
    // The state is driven directly because LayoutResult does not hold format changes. Prepare
    // alone fills them in, so no Layout call follows.
    TextLayoutState state;
    state.Init(units.data(), int(units.size()), *m_Font, scaled, output);
    // The capture has to exist before Prepare, which is where the material message is logged.
    LogCapture log;
    state.Prepare(nullptr);
    EXPECT_EQ(log.CountContaining("Only 8 materials are allowed per TextMesh."), 1u);
    // An opening and a closing tag each make one change, so the opening tags are at 0, 2 and 4.
    // Size 7 becomes 7 * 2 = 14, and size 0 becomes the base 10 * 2 = 20. Material 9 falls back to
    // 0, which leaves the material count at 1.
    EXPECT_EQ(state.GetFormatChanges()[0].size, 20);
    EXPECT_EQ(state.GetFormatChanges()[2].size, 14);
    EXPECT_EQ(state.GetFormatChanges()[4].material, 0);
    EXPECT_EQ(state.GetMaterialCount(), 1);
}

TEST_F(TextLayout, AnOutputTooShortForOneQuadGivesNoCharacters)
{
    for (size_t size : {1u, 2u, 3u})
    {
        const LayoutResult r = RunLayout(*m_Font, "cd", Wrapped(0.0f), size);
        EXPECT_TRUE(r.positions.empty()) << size;
        EXPECT_TRUE(r.vertices.empty()) << size;
    }
    const LayoutResult four = RunLayout(*m_Font, "cd", Wrapped(0.0f), 4);
    // The line feed's quad is reserved first, so with four vertices neither c nor d is laid out.
    EXPECT_EQ(four.positions.size(), 1u) << "room for the implicit line feed only";
}

TEST(TextAnchor, OffsetsPlaceTheTextRectangleAtItsAnchor)
{
    const Rectf text(0.0f, 2.0f, 30.0f, 10.0f);
    const Vector2f pivot(0.0f, 1.0f);
    struct Case
    {
        int anchor;
        Vector3f offset;
        int alignment;
    };
    // Anchors 0 to 8 run row by row, three columns each. Down the rows the free height is 50 - 10
    // = 40, so the text's top goes to 0, 20 or 40, less its own y of 2: -2, 18, 38. Across, the
    // text's width plays no part, since the matching alignment already places the lines about x =
    // 0. Anchor 9 moves nothing.
    const Case cases[] = {
        {0, {0, -2, 0}, 0},  {1, {50, -2, 0}, 1},  {2, {100, -2, 0}, 2}, {3, {0, 18, 0}, 0},   {4, {50, 18, 0}, 1},
        {5, {100, 18, 0}, 2}, {6, {0, 38, 0}, 0},  {7, {50, 38, 0}, 1},  {8, {100, 38, 0}, 2}, {9, {0, 0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ComputeAnchorOffset(Vector2f(100.0f, 50.0f), text, c.anchor, pivot, true), c.offset) << c.anchor;
        EXPECT_EQ(AlignmentFromAnchor(c.anchor), c.alignment) << c.anchor;
    }
    // With the pivot in the centre, the text's middle, 2 + 10 / 2 = 7, is brought to 0.
    EXPECT_EQ(ComputeAnchorOffset(Vector2f(100.0f, 50.0f), text, 4, Vector2f(0.5f, 0.5f), false), Vector3f(0, -7, 0));
    EXPECT_EQ(ComputeAnchorOffset(Vector2f(3.0f, 3.0f), Rectf(0, 0, 0, 0), 1, Vector2f(0, 1), true), Vector3f(2, 0, 0))
        << "whole units: 1.5 rounds up";
}
