/*
 * Packs glyphs into a dynamic font's texture on an OpenGL ES device, samples the texture back and
 * compares it with bitmaps rendered straight by FreeType. Characters are requested first; then the
 * glyph's uv is turned into the texel corner of its cell and the differing texels are counted.
 * Texture size and uv are read after the last request, because growth changes the size and packs
 * the glyphs again. The last part looks at grey levels instead, to see which rendering mode a
 * glyph was made in.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Text/Font.h"
#include "Runtime/Text/FreeTypeGlue.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

using namespace TextRendering;

namespace
{
// FreeType's own bitmap of a character, rendered as the font renders it (no hinting, 8-bit grey).
struct ReferenceGlyph
{
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> texels;
    uint8_t At(int x, int y) const { return texels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Opens a library and face of its own, so the result owes nothing to the font's cached faces.
// FreeType reads the file bytes in place, so they must stay alive until the face is closed.
ReferenceGlyph RenderWithFreeType(const std::vector<uint8_t>& file, uint32_t code, int size)
{
    ReferenceGlyph glyph;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(InitEngineFreeType(&library, GetEngineFreeTypeMemory()), 0);
    EXPECT_EQ(FT_New_Memory_Face(library, file.data(), static_cast<FT_Long>(file.size()), 0, &face), 0);
    // Sizes are in 1/64 point and at 72 dpi a point is one pixel: size 24 passes 1536 and gives 24
    // pixels to the em.
    FT_Set_Char_Size(face, 0, size * 64, 72, 72);
    EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    // Copies row by row because the pitch may be larger than the width. The copy must come before
    // the face is closed, since the bitmap belongs to the face's glyph slot.
    for (int y = 0; y < glyph.rows; ++y)
        glyph.texels.insert(glyph.texels.end(), bitmap.buffer + y * bitmap.pitch, bitmap.buffer + y * bitmap.pitch + glyph.width);
    FT_Done_Face(face);
    DoneEngineFreeType(library);
    return glyph;
}
} // namespace

class DynamicFontTextureGLESTest : public GfxDeviceGLESTest
{
protected:
    // The texture's one channel as sampled (alpha of Alpha8), indexed by texel row and column.
    std::vector<uint8_t> SampleFontTexture(const Font& font)
    {
        const Texture2D* texture = PPtr<Texture2D>(font.GetTexture());
        EXPECT_NE(texture, nullptr);
        const int width = static_cast<int>(font.Impl().textureWidth);
        const int height = static_cast<int>(font.Impl().textureHeight);
        const std::vector<Pixel> pixels = SampleTexture(texture->GetTextureID(), width, height);
        std::vector<uint8_t> alpha(pixels.size());
        // Alpha8 samples its value into the fourth component, so index 3 is the one that carries
        // the glyph.
        for (size_t i = 0; i < pixels.size(); ++i)
            alpha[i] = pixels[i][3];
        return alpha;
    }
};

TEST_F(DynamicFontTextureGLESTest, APackedGlyphReadsBackAsFreeTypesOwnBitmap)
{
    ASSERT_NE(Start(), nullptr);
    Font* font = MakeDynamicFont(24);
    const std::vector<uint16_t> text = Units("g_");
    ASSERT_TRUE(font->RequestCharacters(text.data(), 2, 0, 0, nullptr, 0, 1.0f));
    const std::vector<uint8_t> sampled = SampleFontTexture(*font);
    const int textureWidth = static_cast<int>(font->Impl().textureWidth);
    const int textureHeight = static_cast<int>(font->Impl().textureHeight);
    const auto texel = [&](int x, int y) { return sampled[size_t(y) * size_t(textureWidth) + size_t(x)]; };
    const std::vector<uint8_t> file = ReadFontFile("DejaVuSans.ttf");

    for (uint16_t code : text)
    {
        const ReferenceGlyph reference = RenderWithFreeType(file, code, 24);
        // An empty reference would leave nothing but padding to compare, and the test would prove
        // little.
        ASSERT_GT(reference.width * reference.rows, 0);
        Rectf vert, uv;
        bool flipped = false;
        ASSERT_TRUE(font->GetCharacterInfo(code, 24, 0, nullptr, 1.0f, vert, uv, flipped));
        // Only a glyph strictly wider than it is tall is turned; a square one stays upright.
        EXPECT_EQ(flipped, reference.width > reference.rows) << char(code);
        const int storedWidth = flipped ? reference.rows : reference.width;
        const int storedRows = flipped ? reference.width : reference.rows;
        // The cell's corner from its uv; the glyph sits inside one texel of padding.
        const int cellX = static_cast<int>(uv.x * textureWidth + 0.5f);
        // The uv height is negative, so uv.y marks the edge with the highest row. With 18 stored
        // rows and a cell starting at row 0, uv.y is at row 20, and 20 - 18 - 2 gives 0 again.
        const int cellY = static_cast<int>(uv.y * textureHeight + 0.5f) - storedRows - 2;
        int mismatches = 0;
        // Runs one texel past the glyph on every side, so the padding ring is checked to be zero
        // as well. At x = -1 the texel read is cellX itself.
        for (int y = -1; y <= storedRows; ++y)
        {
            for (int x = -1; x <= storedWidth; ++x)
            {
                const bool inside = x >= 0 && y >= 0 && x < storedWidth && y < storedRows;
                uint8_t expected = 0;
                // A turned glyph is mirrored across its other diagonal. For a bitmap 12 wide and 2
                // high, stored texel (0, 0) is reference (11, 1) and stored (1, 11) is reference
                // (0, 0).
                if (inside)
                    expected = flipped ? reference.At(reference.width - 1 - y, reference.rows - 1 - x) : reference.At(x, y);
                mismatches += texel(cellX + 1 + x, cellY + 1 + y) != expected;
            }
        }
        EXPECT_EQ(mismatches, 0) << char(code) << " at " << cellX << "," << cellY;
    }
    DestroyFont(font);
}

TEST_F(DynamicFontTextureGLESTest, GrowthRemakesTheDeviceTextureAndRefillsIt)
{
    ASSERT_NE(Start(), nullptr);
    Font* font = MakeDynamicFont(16);
    const std::string ascii = PrintableAscii();
    for (int size : {20, 40, 60})
    {
        const std::vector<uint16_t> units = Units(ascii);
        ASSERT_TRUE(font->RequestCharacters(units.data(), static_cast<int>(units.size()), size, 0, nullptr, 0, 1.0f));
    }
    const Texture2D* texture = PPtr<Texture2D>(font->GetTexture());
    ASSERT_NE(texture, nullptr);
    // The texture starts at 256 x 256, so a larger area proves that it grew at least once.
    EXPECT_GT(font->Impl().textureWidth * font->Impl().textureHeight, 256u * 256u);
    EXPECT_EQ(static_cast<uint32_t>(texture->GetDataWidth()), font->Impl().textureWidth);
    ASSERT_NE(TextureRecord(texture->GetTextureID()), nullptr);

    // A glyph added after the last rebuild is on the device where its uv says.
    const ReferenceGlyph reference = RenderWithFreeType(ReadFontFile("DejaVuSans.ttf"), 'g', 60);
    Rectf vert, uv;
    bool flipped = false;
    ASSERT_TRUE(font->GetCharacterInfo('g', 60, 0, nullptr, 1.0f, vert, uv, flipped));
    // The comparison below reads the reference unturned, so it holds only for a glyph stored
    // upright.
    ASSERT_FALSE(flipped);
    const std::vector<uint8_t> sampled = SampleFontTexture(*font);
    const int width = static_cast<int>(font->Impl().textureWidth);
    const int cellX = static_cast<int>(uv.x * width + 0.5f);
    const int cellY = static_cast<int>(uv.y * font->Impl().textureHeight + 0.5f) - reference.rows - 2;
    int mismatches = 0;
    for (int y = 0; y < reference.rows; ++y)
    {
        for (int x = 0; x < reference.width; ++x)
            mismatches += sampled[size_t(cellY + 1 + y) * size_t(width) + size_t(cellX + 1 + x)] != reference.At(x, y);
    }
    EXPECT_EQ(mismatches, 0);
    DestroyFont(font);
}

namespace
{
// Texels of a glyph's cell in a sampled texture that differ from the reference (reflected when the
// font stored it so).
int CellMismatches(const Font& font, const std::vector<uint8_t>& sampled, uint32_t code, int size, const ReferenceGlyph& reference)
{
    Rectf vert, uv;
    bool flipped = false;
    // A glyph the font does not have gives -1 rather than 0, so a caller expecting no mismatches
    // fails instead of passing by accident.
    if (!font.GetCharacterInfo(code, size, 0, nullptr, 1.0f, vert, uv, flipped))
        return -1;
    const int textureWidth = static_cast<int>(font.Impl().textureWidth);
    const int textureHeight = static_cast<int>(font.Impl().textureHeight);
    const int storedWidth = flipped ? reference.rows : reference.width;
    const int storedRows = flipped ? reference.width : reference.rows;
    const int cellX = static_cast<int>(uv.x * textureWidth + 0.5f);
    const int cellY = static_cast<int>(uv.y * textureHeight + 0.5f) - storedRows - 2;
    int mismatches = 0;
    // Covers the glyph's own texels only; the padding ring is not looked at here.
    for (int y = 0; y < storedRows; ++y)
    {
        for (int x = 0; x < storedWidth; ++x)
        {
            const uint8_t expected = flipped ? reference.At(reference.width - 1 - y, reference.rows - 1 - x) : reference.At(x, y);
            mismatches += sampled[size_t(cellY + 1 + y) * size_t(textureWidth) + size_t(cellX + 1 + x)] != expected;
        }
    }
    return mismatches;
}
} // namespace

// Growth packs the glyphs of the earlier requests again: they read back as rasterised, and one whose
// rendering mode changed in the meantime is rasterised anew.
TEST_F(DynamicFontTextureGLESTest, GlyphsPackedAgainAfterGrowthAreTheirOwnBitmapsUnderTheCurrentRenderingMode)
{
    ASSERT_NE(Start(), nullptr);
    const std::vector<uint8_t> file = ReadFontFile("DejaVuSans.ttf");
    Font* font = MakeDynamicFont(16);
    const std::vector<uint16_t> ascii = Units(PrintableAscii());
    for (int size : {20, 40, 60})
        ASSERT_TRUE(font->RequestCharacters(ascii.data(), static_cast<int>(ascii.size()), size, 0, nullptr, 0, 1.0f));
    ASSERT_GT(font->Impl().textureWidth * font->Impl().textureHeight, 256u * 256u) << "the requests grew the texture";
    std::vector<uint8_t> sampled = SampleFontTexture(*font);
    // Size 60 is left out because it is the last request; the two earlier sizes are the ones later
    // growth can have packed again.
    for (int size : {20, 40})
    {
        for (uint32_t code : {uint32_t('g'), uint32_t('_'), uint32_t('W'), uint32_t('%')})
            EXPECT_EQ(CellMismatches(*font, sampled, code, size, RenderWithFreeType(file, code, size)), 0) << char(code) << " " << size;
    }
    DestroyFont(font);

    font = MakeDynamicFont(16);
    const std::vector<uint16_t> ring = Units("O");
    ASSERT_TRUE(font->RequestCharacters(ring.data(), 1, 24, 0, nullptr, 0, 1.0f));
    // The mode must change after the O is rasterised smooth and before the request that grows the
    // texture, otherwise there would be no old bitmap to replace.
    font->Impl().m_FontRenderingMode = kFontRenderingHintedRaster;
    const uint32_t area = font->Impl().textureWidth * font->Impl().textureHeight;
    ASSERT_TRUE(font->RequestCharacters(ascii.data(), static_cast<int>(ascii.size()), 60, 0, nullptr, 0, 1.0f));
    // Without growth the O at 24 would keep its first bitmap, as the request above asks for size
    // 60 only.
    ASSERT_GT(font->Impl().textureWidth * font->Impl().textureHeight, area);
    Rectf vert, uv;
    bool flipped = false;
    ASSERT_TRUE(font->GetCharacterInfo('O', 24, 0, nullptr, 1.0f, vert, uv, flipped));
    sampled = SampleFontTexture(*font);
    const int width = static_cast<int>(font->Impl().textureWidth);
    const int x0 = static_cast<int>(uv.x * width + 0.5f);
    const int y1 = static_cast<int>(uv.y * font->Impl().textureHeight + 0.5f);
    // The height is negative and the cast cuts towards zero, so half is subtracted to round: -20
    // becomes -20.5 and then -20, and y1 = 20 gives y0 = 0.
    const int y0 = y1 + static_cast<int>(uv.height * font->Impl().textureHeight - 0.5f);
    const int x1 = x0 + static_cast<int>(uv.width * width + 0.5f);
    int grey = 0;
    int full = 0;
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            const uint8_t value = sampled[size_t(y) * size_t(width) + size_t(x)];
            grey += value != 0 && value != 255;
            full += value == 255;
        }
    }
    // Guards the next check, which a blank region would pass too.
    EXPECT_GT(full, 10);
    EXPECT_EQ(grey, 0) << "the ring is rasterised again in mono, not packed from its smooth bitmap";
    DestroyFont(font);
}
