/*
 * Checks how a dynamic font rasterises, packs and looks up glyphs, mostly by reading the font's
 * internal state after requests. A request adds the glyphs that are missing, each in a padded cell
 * inside the current square block of the texture; when they do not fit, the texture grows, is
 * rebuilt and the scripts are told. The tests therefore read texture size, uv and cells only after
 * the request they belong to. The last test replays the font's cells, in order, through a plain
 * model packer and expects the same corners and the same final packing state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Font.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

using namespace TextRendering;

namespace
{
// Shared by all fonts that get the callback and not reset between tests, so a test takes the value
// beforehand and compares differences.
int s_RebuildCallbacks = 0;

// The managed font's rebuild callback counts the engine's notifications.
void CountRebuilds(Font& font)
{
    // The callback sits on the managed object, so the font must already have its wrapper. A failed
    // assertion here leaves only this helper, not the calling test.
    auto* wrapper = static_cast<TavixEngine::Font*>(GetScriptingObjectForNative(&font));
    ASSERT_NE(wrapper, nullptr);
    wrapper->m_RebuildCallback = VortanDelegateForCallable<TavixEngine::Font::FontRebuildCallback, void>([]() { ++s_RebuildCallbacks; });
}

bool Request(Font& font, const std::string& text, int size, uint32_t style = 0, float scale = 1.0f)
{
    // The UTF-16 units live in this local vector, which outlasts the call that reads them.
    const std::vector<uint16_t> units = Units(text);
    return font.RequestCharacters(units.data(), static_cast<int>(units.size()), size, style, nullptr, 0, scale);
}

// Compares the stored size, so pass the real size and not 0, which a request takes as the font's
// own. The pointer leads into the font's table; use it before another request changes that table.
const CharacterInfo* Find(const Font& font, uint32_t code, int size, uint32_t style = 0)
{
    for (const CharacterInfo& glyph : font.Impl().glyphLookup)
    {
        if (glyph.index == code && glyph.size == size && static_cast<uint32_t>(glyph.style) == style)
            return &glyph;
    }
    return nullptr;
}
} // namespace

TEST(DynamicFontTexture, ANewFontStartsAt256WithABlockForItsSizeAndGrowsEdgeByEdge)
{
    Font* font = MakeDynamicFont(16);
    const FontImpl& impl = font->Impl();
    EXPECT_EQ(impl.textureWidth, 256u);
    EXPECT_EQ(impl.textureHeight, 256u);
    EXPECT_EQ(impl.blockSide, 128u) << "the power of two at or above 8 x 16";
    const Texture2D* texture = PPtr<Texture2D>(font->GetTexture());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 256);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    // Growth doubles one edge at a time, the height first while both are equal: 256 x 256, then
    // 256 x 512, then 512 x 512.
    font->GrowTexture(16);
    EXPECT_EQ(impl.textureWidth, 256u);
    EXPECT_EQ(impl.textureHeight, 512u);
    font->GrowTexture(16);
    EXPECT_EQ(impl.textureWidth, 512u);
    EXPECT_EQ(impl.textureHeight, 512u);
    EXPECT_EQ(impl.blockSide, 128u) << "4 x 16 is below the block already chosen";
    // The block follows the larger size now: 4 x 100 is 400, and the next power of two is 512.
    font->GrowTexture(100);
    EXPECT_EQ(impl.blockSide, 512u);
    DestroyFont(font);
}

TEST(DynamicFontTexture, RequestsAddOnlyMissingPrintableGlyphs)
{
    Font* font = MakeDynamicFont(16);
    // Null text is accepted when the count is 0, and the request succeeds without adding anything.
    EXPECT_TRUE(font->RequestCharacters(nullptr, 0, 0, 0, nullptr, 0, 1.0f));
    EXPECT_TRUE(font->Impl().glyphLookup.empty());
    EXPECT_TRUE(Request(*font, std::string("\n\t\x1f", 3), 0));
    EXPECT_TRUE(font->Impl().glyphLookup.empty()) << "control codes are never rasterised";
    EXPECT_TRUE(Request(*font, "Hello", 0));
    EXPECT_EQ(font->Impl().glyphLookup.size(), 4u) << "H e l o";
    EXPECT_TRUE(Request(*font, "Hello", 16));
    EXPECT_EQ(font->Impl().m_CharacterRects.size(), 4u) << "size 0 is the font's size: nothing new";
    // Room for one large glyph (a small texture's growth estimate, scaled from small glyphs, runs past
    // the maximum size).
    font->Impl().textureWidth = font->Impl().textureHeight = 2048;
    // The reset makes the texture anew at the size just written, so it has to come before the
    // large request.
    ASSERT_TRUE(font->ResetDynamicTexture());
    EXPECT_TRUE(Request(*font, "H", 600));
    EXPECT_NE(Find(*font, 'H', kMaxFontSize), nullptr) << "sizes above 500 are 500";
    // The texture has no H at 900, so this lookup has to come down to the same limit as the
    // request at 600 did.
    EXPECT_GT(font->GetCharacterAdvance('H', 900, 0, nullptr, 1.0f), 0.0f);
    EXPECT_TRUE(Request(*font, " ", 16));
    const CharacterInfo* space = Find(*font, ' ', 16);
    ASSERT_NE(space, nullptr) << "an empty glyph is still added";
    EXPECT_GT(space->advance, 0.0f);
    DestroyFont(font);
}

TEST(DynamicFontTexture, CellsCarryPaddingAndWideGlyphsAreStoredTransposed)
{
    // 8 x 20 is 160, so the block side is 256 and fills the whole 256 x 256 texture. This is why
    // uv times 256 gives texels throughout this test.
    Font* font = MakeDynamicFont(20);
    ASSERT_TRUE(Request(*font, "I", 20));
    RenderedGlyph rendered;
    // Gives the bare glyph before packing, the measure against which padding and turning are
    // checked.
    ASSERT_TRUE(font->RenderGlyph('I', 20, 0, 1.0f, rendered));
    const CharacterInfo* tall = Find(*font, 'I', 20);
    ASSERT_NE(tall, nullptr);
    EXPECT_FALSE(tall->flipped);
    // Padding 1, spacing 0: the cell's uv spans the glyph and one texel on each side.
    EXPECT_FLOAT_EQ(tall->uv.width * 256.0f, static_cast<float>(rendered.width + 2));
    // The uv height is negative, as the cell's rows run against the uv's y, so the sign is turned
    // before comparing.
    EXPECT_FLOAT_EQ(-tall->uv.height * 256.0f, static_cast<float>(rendered.rows + 2));
    EXPECT_FLOAT_EQ(tall->vert.x, rendered.vert.x - 1.0f);
    EXPECT_FLOAT_EQ(tall->vert.width, rendered.vert.width + 2.0f);
    // The quad's height is negative too, so growing it by a texel on both sides subtracts 2: -15
    // would become -17.
    EXPECT_FLOAT_EQ(tall->vert.height, rendered.vert.height - 2.0f);
    EXPECT_EQ(font->Impl().placedCells[0].width, rendered.width + 2);
    EXPECT_EQ(font->Impl().placedCells[0].x, 0) << "slid to the corner";

    ASSERT_TRUE(Request(*font, "_", 20));
    ASSERT_TRUE(font->RenderGlyph('_', 20, 0, 1.0f, rendered));
    ASSERT_GT(rendered.width, rendered.rows);
    const CharacterInfo* wide = Find(*font, '_', 20);
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(wide->flipped);
    // Turning swaps the uv's extents: its width now comes from the glyph's rows and its height
    // from the glyph's width, each still with 2 texels of padding.
    EXPECT_FLOAT_EQ(wide->uv.width * 256.0f, static_cast<float>(rendered.rows + 2)) << "stored rows wide";
    EXPECT_FLOAT_EQ(-wide->uv.height * 256.0f, static_cast<float>(rendered.width + 2));
    DestroyFont(font);
}

TEST(DynamicFontTexture, SyntheticStylesAndFormatChangesReachTheGlyphs)
{
    Font* font = MakeDynamicFont(16, "DejaVuSansMono.ttf");
    RenderedGlyph regular, bold, italic;
    ASSERT_TRUE(font->RenderGlyph('M', 32, 0, 1.0f, regular));
    ASSERT_TRUE(font->RenderGlyph('M', 32, kFontStyleBold, 1.0f, bold));
    ASSERT_TRUE(font->RenderGlyph('M', 32, kFontStyleItalic, 1.0f, italic));
    EXPECT_GT(bold.width, regular.width) << "bold widens the outline by a quarter";
    EXPECT_GT(italic.width, regular.width) << "italic shears it";

    // <b>M</b>M with a closing record too many: the base state stays.
    const std::vector<uint16_t> text = Units("<b>M</b>M");
    // Units 0 to 2 are the opening tag, 3 is the bold M, 4 to 7 the closing tag and 8 the plain M.
    // Both closing records cover the same four units, and the second one finds nothing left to
    // close.
    TextFormatChange changes[3];
    changes[0].start = 0;
    changes[0].length = 3;
    changes[0].flags = kFormatBold;
    changes[1].start = 4;
    changes[1].length = 4;
    changes[1].flags = kFormatBold | kFormatClosing;
    changes[2].start = 4;
    changes[2].length = 4;
    changes[2].flags = kFormatClosing;
    ASSERT_TRUE(font->RequestCharacters(text.data(), static_cast<int>(text.size()), 16, kFontStyleItalic, changes, 3, 1.0f));
    EXPECT_NE(Find(*font, 'M', 16, kFontStyleItalic | kFontStyleBold), nullptr);
    EXPECT_NE(Find(*font, 'M', 16, kFontStyleItalic), nullptr) << "after the closes the base style holds";
    EXPECT_EQ(Find(*font, '<', 16, kFontStyleItalic), nullptr) << "tag text is skipped";
    // Two entries in all, one for each M, so no letter of either tag got in under another style.
    EXPECT_EQ(font->Impl().glyphLookup.size(), 2u);
    DestroyFont(font);
}

TEST(DynamicFontTexture, AFullTextureGrowsRebuildsAndTellsTheScriptsOncePerRequest)
{
    Font* font = MakeDynamicFont(16);
    CountRebuilds(*font);
    const int before = s_RebuildCallbacks;
    const std::string ascii = PrintableAscii();
    int rebuildingRequests = 0;
    for (int size = 12; size <= 72; size += 12)
    {
        // Area and callback count are taken anew before each request; a changed area afterwards is
        // the sign that this request rebuilt the texture.
        const uint32_t area = font->Impl().textureWidth * font->Impl().textureHeight;
        const int callbacks = s_RebuildCallbacks;
        ASSERT_TRUE(Request(*font, ascii, size)) << size;
        if (font->Impl().textureWidth * font->Impl().textureHeight != area)
        {
            ++rebuildingRequests;
            // A request may have to grow the texture more than once, yet the scripts hear of it a
            // single time.
            EXPECT_EQ(s_RebuildCallbacks, callbacks + 1) << "one notification per rebuilding request";
        }
        // Glyphs used this frame survive the rebuild; all of this request is there.
        for (char c : ascii)
        {
            if (c != ' ')
            {
                EXPECT_NE(Find(*font, static_cast<uint8_t>(c), size), nullptr) << c << " " << size;
            }
        }
    }
    EXPECT_GT(rebuildingRequests, 0);
    EXPECT_GE(font->Impl().textureWidth, 512u);
    // Over the whole run the callbacks equal the rebuilding requests, so requests that fitted sent
    // none.
    EXPECT_EQ(s_RebuildCallbacks - before, rebuildingRequests);
    // No two cells of a block overlap.
    const dynamic_array<RectInt>& cells = font->Impl().placedCells;
    // Edges are half open, so cells that only touch pass: one at x 0 with width 10 and one at x 10
    // do not overlap.
    for (size_t a = 0; a < cells.size(); ++a)
    {
        for (size_t b = a + 1; b < cells.size(); ++b)
        {
            EXPECT_FALSE(cells[a].x < cells[b].x + cells[b].width && cells[b].x < cells[a].x + cells[a].width &&
                         cells[a].y < cells[b].y + cells[b].height && cells[b].y < cells[a].y + cells[a].height);
        }
    }

    // Resetting every font empties the texture and keeps its size.
    const uint32_t width = font->Impl().textureWidth;
    RebuildAllFontTextures();
    EXPECT_TRUE(font->Impl().glyphLookup.empty());
    EXPECT_EQ(font->Impl().textureWidth, width);
    DestroyFont(font);
}

TEST(DynamicFontTexture, TextThatCannotFitStopsAtTheMaximumSizeWithTheMessage)
{
    LogCapture log;
    Font* font = MakeDynamicFont(16);
    // The growth estimate once wrapped in 32 bits at 65536 x 65536 and never ended.
    font->Impl().textureWidth = 65536;
    font->Impl().textureHeight = 32768;
    // The oversized dimensions are brought down to the 4096 limit, and the reset reports failure
    // although no glyph was requested.
    EXPECT_FALSE(font->ResetDynamicTexture());
    EXPECT_EQ(log.CountContaining("Failed to update dynamic font (Test Font) texture; all the needed characters do not fit onto a "
                                  "single texture (max size 4096). Try using less text or a smaller font size."),
              1u);
    EXPECT_EQ(font->Impl().textureWidth, 4096u);
    EXPECT_EQ(font->Impl().textureHeight, 4096u);
    // From 4096 x 4096 the same reset succeeds, which gives the failing request below a sound
    // texture to start from.
    ASSERT_TRUE(font->ResetDynamicTexture());

    log.Clear();
    std::vector<uint16_t> units;
    // This makes 559 codes. At size 400 only about ten em squares fit along an edge of 4096,
    // roughly a hundred in the texture, so the request cannot succeed.
    for (uint16_t c = 0x21; c < 0x250; ++c)
        units.push_back(c);
    EXPECT_FALSE(font->RequestCharacters(units.data(), static_cast<int>(units.size()), 400, 0, nullptr, 0, 1.0f));
    EXPECT_EQ(log.CountContaining("Failed to update dynamic font"), 1u) << "once per failing reset";
    EXPECT_LE(font->Impl().textureWidth, 4096u);
    DestroyFont(font);
}

TEST(DynamicFontTexture, FittingCharactersInAWidth)
{
    Font* font = MakeDynamicFont(16);
    const std::vector<uint16_t> text = Units("WWWW");
    // Requests the W before asking for its advance. The request's own result is dropped; the check
    // that the advance is above 0 catches a failure.
    const float advance = [&] {
        Request(*font, "W", 16);
        return font->GetCharacterAdvance('W', 16, 0, nullptr, 1.0f);
    }();
    ASSERT_GT(advance, 0.0f);
    EXPECT_EQ(font->FitCharactersInWidth(text.data(), 4, 16, 0, 0.0f), 0);
    // Only whole characters count: two W take 2 advances, a third would need 3, and 2.5 are given.
    EXPECT_EQ(font->FitCharactersInWidth(text.data(), 4, 16, 0, advance * 2.5f), 2);
    EXPECT_EQ(font->FitCharactersInWidth(text.data(), 4, 16, 0, advance * 10.0f), 4);
    // The width of 1000 is ample, so the -1 comes from the control code between the two letters
    // and not from lack of room.
    const std::vector<uint16_t> withControl = {'W', 10, 'W'};
    EXPECT_EQ(font->FitCharactersInWidth(withControl.data(), 3, 16, 0, 1000.0f), -1) << "a character without a glyph";
    DestroyFont(font);
}

// A glyph comes out at the size asked whatever size the shared face was set to in between: by another
// glyph's size or by the metrics of another font size.
TEST(DynamicFontTexture, AGlyphKeepsItsSizeWhateverSizeTheFaceWasSetToInBetween)
{
    Font* font = MakeDynamicFont(16);
    FontImpl& impl = font->Impl();
    // Copies the pixels out row by row, leaving out the pitch's extra bytes, because the same
    // glyph variable is filled again by later renders.
    auto texels = [](const RenderedGlyph& glyph) {
        std::vector<uint8_t> rows;
        for (int y = 0; y < glyph.rows; ++y)
            rows.insert(rows.end(), glyph.bitmap + y * glyph.pitch, glyph.bitmap + y * glyph.pitch + glyph.width);
        return rows;
    };
    RenderedGlyph glyph;
    ASSERT_TRUE(font->RenderGlyph('A', 24, 0, 1.0f, glyph));
    ASSERT_NE(glyph.bitmap, nullptr);
    const std::vector<uint8_t> first = texels(glyph);
    const int width = glyph.width;
    const float advance = glyph.advance;
    ASSERT_TRUE(font->RenderGlyph('A', 24, 0, 1.0f, glyph));
    EXPECT_EQ(texels(glyph), first) << "the same size again";

    float ascent = 0.0f;
    float lineSpacing = 0.0f;
    // Computing metrics for size 60 works on the same face cache, so the next render at 24 must
    // set the face's size again instead of trusting the last one it used.
    ASSERT_TRUE(ComputeFontMetrics(*impl.faceCache, impl.m_FontNames, 60, impl.m_FallbackFonts, ascent, lineSpacing));
    ASSERT_TRUE(font->RenderGlyph('A', 24, 0, 1.0f, glyph));
    EXPECT_EQ(glyph.width, width) << "after the metrics of size 60";
    EXPECT_EQ(glyph.advance, advance);
    EXPECT_EQ(texels(glyph), first);

    // This time a smaller glyph sets the face's size; the render at 24 after it must still match
    // the first bitmap.
    ASSERT_TRUE(font->RenderGlyph('A', 12, 0, 1.0f, glyph));
    EXPECT_LT(glyph.width, width);
    ASSERT_TRUE(font->RenderGlyph('A', 24, 0, 1.0f, glyph));
    EXPECT_EQ(texels(glyph), first) << "after size 12";
    DestroyFont(font);
}

TEST(DynamicFontTexture, MonoRenderingIsConvertedToFullGrey)
{
    Font* font = MakeDynamicFont(16);
    font->Impl().m_FontRenderingMode = kFontRenderingHintedRaster;
    RenderedGlyph glyph;
    ASSERT_TRUE(font->RenderGlyph('O', 24, 0, 1.0f, glyph));
    ASSERT_NE(glyph.bitmap, nullptr);
    bool onlyTwoLevels = true;
    int full = 0;
    for (int y = 0; y < glyph.rows; ++y)
    {
        for (int x = 0; x < glyph.width; ++x)
        {
            const uint8_t value = glyph.bitmap[y * glyph.pitch + x];
            // One grey value anywhere clears the flag for good, so it stays true only if every
            // texel is 0 or 255.
            onlyTwoLevels = onlyTwoLevels && (value == 0 || value == 255);
            full += value == 255;
        }
    }
    EXPECT_TRUE(onlyTwoLevels);
    // A blank bitmap would also have no greys, so some full texels are required.
    EXPECT_GT(full, 10);

    LogCapture log;
    // An unknown mode is reported once, and the glyph is rendered all the same.
    font->Impl().m_FontRenderingMode = 9;
    ASSERT_TRUE(font->RenderGlyph('O', 24, 0, 1.0f, glyph));
    EXPECT_EQ(log.CountContaining("Unknown font rendering mode."), 1u);
    DestroyFont(font);
}

namespace
{
// The packing as the one-texel walks describe it: every free position tried against every cell, the
// found corner slid left and then up a texel at a time.
class StepwisePacker
{
public:
    StepwisePacker(uint32_t textureWidth, uint32_t textureHeight, uint32_t side)
        : m_TextureWidth(textureWidth), m_TextureHeight(textureHeight), m_Side(side)
    {
    }

    // The cell's texel corner in the texture; false when the texture is full.
    bool Pack(int64_t width, int64_t height, int64_t& tx, int64_t& ty)
    {
        int64_t x = 0;
        int64_t y = 0;
        for (;;)
        {
            // Remembers whether this pass covers the whole list. A pass that began at a later
            // cursor has skipped the earlier positions, so its failure only leads to a second pass
            // from 0.
            const bool fromFirst = m_Cursor == 0;
            size_t at = m_Cursor;
            while (at < m_Points.size() && !Fits(m_Points[at].x, m_Points[at].y, width, height))
                ++at;
            if (at < m_Points.size())
            {
                x = m_Points[at].x;
                y = m_Points[at].y;
                // The position is used up. With it erased, the same index names the position after
                // it, where the next search begins.
                m_Points.erase(m_Points.begin() + static_cast<std::ptrdiff_t>(at));
                m_Cursor = at;
                break;
            }
            if (fromFirst)
            {
                // Blocks are numbered across the texture. A 512 x 256 texture with side 128 has 2
                // x 4 = 8 of them, so at block 7 there is no next one and the packing fails.
                if (uint64_t(m_Block) + 1 >= uint64_t(m_TextureHeight / m_Side) * (m_TextureWidth / m_Side))
                    return false;
                ++m_Block;
                // A new block starts without cells and with its corner as the only free position;
                // what was left free in the old block is given up.
                m_Cells.clear();
                m_Points.assign(1, FontPoint{0, 0});
            }
            m_Cursor = 0;
        }
        // Left comes first and up second; the other order could end in a different corner. Both
        // loops stop at the block's edge because Fits refuses negative coordinates.
        while (Fits(x - 1, y, width, height))
            --x;
        while (Fits(x, y - 1, width, height))
            --y;
        m_Cells.push_back(RectInt{int32_t(x), int32_t(y), int32_t(width), int32_t(height)});
        // The cell opens a position to its right and one below it, unless it reaches the block's
        // edge. An empty cell yields its own corner twice, and Insert drops the repeat.
        if (x + width < m_Side)
            Insert(FontPoint{int32_t(x + width), int32_t(y)});
        if (y + height < m_Side)
            Insert(FontPoint{int32_t(x), int32_t(y + height)});
        // Turns the block number into a texel offset. With side 128, width 512 and block 5, start
        // is 640, which gives 128 across and 1 x 128 down.
        const uint64_t start = uint64_t(m_Side) * m_Block;
        tx = x + int64_t(start % m_TextureWidth);
        ty = y + int64_t(m_Side) * int64_t(start / m_TextureWidth);
        return true;
    }

    const std::vector<RectInt>& Cells() const { return m_Cells; }
    const std::vector<FontPoint>& Points() const { return m_Points; }
    size_t Cursor() const { return m_Cursor; }

private:
    bool Fits(int64_t x, int64_t y, int64_t width, int64_t height) const
    {
        // A cell may end exactly on the block's side, since the far edge is not part of it.
        if (x < 0 || y < 0 || x + width > m_Side || y + height > m_Side)
            return false;
        for (const RectInt& cell : m_Cells)
        {
            if (x < cell.x + cell.width && cell.x < x + width && y < cell.y + cell.height && cell.y < y + height)
                return false;
        }
        return true;
    }

    void Insert(FontPoint point)
    {
        // Keeps the positions sorted and free of duplicates, which the binary search relies on.
        const auto at = std::lower_bound(m_Points.begin(), m_Points.end(), point, FontPointLess());
        if (at != m_Points.end() && !FontPointLess()(point, *at))
            return;
        // The index is taken before inserting, because the insertion may invalidate the iterator.
        const size_t index = static_cast<size_t>(at - m_Points.begin());
        m_Points.insert(at, point);
        // Keeps the cursor on the position it named before: with cursor 2, an insertion at index 1
        // moves it to 3. A position put in right at the cursor is thus passed over until a search
        // starts from 0.
        if (index <= m_Cursor)
            ++m_Cursor;
    }

    uint32_t m_TextureWidth;
    uint32_t m_TextureHeight;
    int64_t m_Side;
    uint32_t m_Block = 0;
    std::vector<RectInt> m_Cells;
    std::vector<FontPoint> m_Points{FontPoint{0, 0}};
    size_t m_Cursor = 0;
};
} // namespace

// Every glyph packed since the last rebuild sits where the stepwise packing of the same cells, in the
// same order, puts it; the block's cells, free positions and cursor end the same.
TEST(DynamicFontTexture, GlyphsLandWhereTheStepwisePackingPutsThem)
{
    struct Case
    {
        int padding;
        int spacing;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {1, 0, {12, 24, 48}},
        {0, 0, {16, 40}}, // a space is an empty cell
        {2, 3, {20, 64, 11}},
    };
    const std::string ascii = PrintableAscii();
    for (const Case& test : cases)
    {
        Font* font = MakeDynamicFont(16);
        FontImpl& impl = font->Impl();
        // Padding and spacing are set before the first request, so all glyphs of the case are
        // packed under the same values.
        impl.m_CharacterPadding = test.padding;
        impl.m_CharacterSpacing = test.spacing;
        for (int size : test.sizes)
            ASSERT_TRUE(Request(*font, ascii, size)) << size;
        ASSERT_FALSE(impl.m_CharacterRects.empty());

        const float width = static_cast<float>(impl.textureWidth);
        const float height = static_cast<float>(impl.textureHeight);
        // Uses the size and block side after the last request, as these are what the glyphs since
        // the last rebuild were packed with.
        StepwisePacker model(impl.textureWidth, impl.textureHeight, impl.blockSide);
        for (const CharacterInfo& glyph : impl.m_CharacterRects)
        {
            // The uv spans glyph and padding but not the spacing, which is added when packing.
            // With padding 2 and spacing 3, a glyph stored 10 wide has a uv of 14 texels and a
            // cell of 17.
            const int64_t paddedWidth = std::llround(glyph.uv.width * width);
            const int64_t paddedRows = std::llround(-glyph.uv.height * height);
            int64_t tx = 0;
            int64_t ty = 0;
            ASSERT_TRUE(model.Pack(paddedWidth + test.spacing, paddedRows + test.spacing, tx, ty));
            EXPECT_EQ(std::llround(glyph.uv.x * width), tx) << glyph.index << " size " << glyph.size << " padding " << test.padding;
            // uv.y is the edge with the highest row, so the padded rows are taken off to reach the
            // corner the model returns.
            EXPECT_EQ(std::llround(glyph.uv.y * height) - paddedRows, ty) << glyph.index << " size " << glyph.size;
        }
        ASSERT_EQ(impl.placedCells.size(), model.Cells().size());
        for (size_t i = 0; i < model.Cells().size(); ++i)
        {
            EXPECT_EQ(impl.placedCells[i].x, model.Cells()[i].x) << i;
            EXPECT_EQ(impl.placedCells[i].y, model.Cells()[i].y) << i;
        }
        ASSERT_EQ(impl.freePositions.size(), model.Points().size());
        for (size_t i = 0; i < model.Points().size(); ++i)
        {
            EXPECT_EQ(impl.freePositions[i].x, model.Points()[i].x) << i;
            EXPECT_EQ(impl.freePositions[i].y, model.Points()[i].y) << i;
        }
        // Cells and positions alone would not show a cursor gone astray, yet the next glyph's
        // place depends on it.
        EXPECT_EQ(impl.cursor, model.Cursor());
        DestroyFont(font);
    }
}
