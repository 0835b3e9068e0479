/*
 * Checks a Font once loaded and in its stored forms, current and old. Static fonts are made by
 * filling FontImpl directly and calling OnAfterLoad, which turns the records into the lookup that
 * the queries read. Old fonts come from one OldFont that is turned into a type tree and a byte
 * buffer; both have to list the same fields in the same order. ReadOldFont stops before
 * OnAfterLoad, so a test sees the converted values first and can then finish the load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Text/Font.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

using namespace TextRendering;

namespace
{
// An index of kIndexFromPosition or a size of 0 is a placeholder that the load replaces.
CharacterInfo Glyph(uint32_t index, int size, float advance)
{
    CharacterInfo info;
    info.index = index;
    info.size = size;
    info.advance = advance;
    info.vert = Rectf(0.0f, 0.0f, advance, -10.0f);
    return info;
}

// A static font with stored glyph records, completed as a load does.
Font* MakeStaticFont(int fontSize, std::initializer_list<CharacterInfo> glyphs, int convertCase = 0, int asciiStart = 0)
{
    Font* font = NewObject<Font>();
    font->Reset();
    font->SetFontSize(fontSize);
    font->Impl().m_ConvertCase = convertCase;
    font->Impl().m_AsciiStartOffset = asciiStart;
    for (const CharacterInfo& glyph : glyphs)
        font->Impl().m_CharacterRects.push_back(glyph);
    // Has to come last: it resolves the placeholders and builds glyphLookup from the records
    // pushed so far. The caller destroys the font.
    font->OnAfterLoad(1);
    return font;
}

} // namespace

// Four records give three keys. The first and last take their array positions 0 and 3 as index;
// the third has size 0, becomes (65, 14) and collides with the second. The earlier one stays, so
// code 65 answers 7 and not 9.
TEST(Font, StoredRecordsBuildTheGlyphLookup)
{
    Font* font = MakeStaticFont(14, {Glyph(CharacterInfo::kIndexFromPosition, 0, 5.0f), Glyph(65, 14, 7.0f), Glyph(65, 0, 9.0f),
                                     Glyph(CharacterInfo::kIndexFromPosition, 0, 3.0f)});
    const FontImpl& impl = font->Impl();
    EXPECT_EQ(impl.m_CharacterRects[0].index, 0u) << "the array position";
    EXPECT_EQ(impl.m_CharacterRects[3].index, 3u);
    EXPECT_EQ(impl.m_CharacterRects[2].size, 14) << "size 0 is the font's size";
    ASSERT_EQ(impl.glyphLookup.size(), 3u) << "two equal records: the first only";
    EXPECT_EQ(font->GetCharacterAdvance(65, 14, 0, nullptr, 1.0f), 7.0f);
    EXPECT_EQ(font->GetCharacterAdvance(3, 0, 0, nullptr, 1.0f), 3.0f);
    // Set after the load: tracking is applied when the advance is asked for, 7 x 2 = 14.
    font->Impl().m_Tracking = 2.0f;
    EXPECT_EQ(font->GetCharacterAdvance(65, 14, 0, nullptr, 1.0f), 14.0f) << "tracking scales advances";
    EXPECT_EQ(font->GetCharacterAdvance(66, 14, 0, nullptr, 1.0f), 0.0f);
    Rectf vert, uv;
    // Starts as true, so the check below proves that a failed lookup writes it too.
    bool flipped = true;
    EXPECT_FALSE(font->GetCharacterInfo(66, 14, 0, nullptr, 1.0f, vert, uv, flipped));
    EXPECT_EQ(vert, Rectf(0, 0, 0, 0));
    EXPECT_FALSE(flipped);
    DestroyAndFreeObject(font);
}

// The flags report what a static font could not honour: 1 for the size, 2 for the style, 3 for
// both. Another style still gets the glyph (bold at size 14 advances 7), another size does not
// (size 20 advances 0).
TEST(Font, StaticFontsAnswerEveryRequestWithTheirOnlyGlyphsAndSayWhatTheyIgnored)
{
    Font* font = MakeStaticFont(14, {Glyph(65, 14, 7.0f)});
    struct Case
    {
        int size;
        uint32_t style;
        uint32_t flags;
    };
    for (const Case& c : {Case{14, 0, 0u}, Case{0, 0, 0u}, Case{20, 0, 1u}, Case{14, kFontStyleBold, 2u}, Case{600, kFontStyleItalic, 3u}})
    {
        uint32_t flags = 0;
        EXPECT_EQ(font->GetCharacterAdvance(65, c.size, c.style, &flags, 1.0f), c.size == 0 || c.size == 14 ? 7.0f : 0.0f)
            << "a size other than the font's is looked up as 0, which no stored glyph has";
        EXPECT_EQ(flags, c.flags) << c.size << " " << c.style;
    }
    EXPECT_TRUE(font->HasCharacter(65, 14, 0));
    EXPECT_FALSE(font->HasCharacter(66, 14, 0));
    DestroyAndFreeObject(font);
}

TEST(Font, CaseConversionAndTheStartOffsetMapCodes)
{
    struct Case
    {
        int convertCase;
        int start;
        uint32_t code;
        int mapped;
    };
    // The case is converted before the offset is taken off: 'b' (98) becomes 'B' (66), then 66 -
    // 32 = 34; the other way round the result would be 66. With a conversion set, only the low
    // byte counts and it is read as signed, so 0xE9 is 233 - 256 = -23. Without one, and for
    // dynamic fonts, the code passes whole.
    const Case cases[] = {
        {kLowerCase, 0, 'A', 'a'},       {kLowerCase, 0, 'a', 'a'},     {kUpperCase, 0, 'a', 'A'}, {kUpperCase, 32, 'b', 'B' - 32},
        {kLowerCase, 0, 0x00E9, -23},    {kLowerCase, 10, 0x00E9, -33}, {0, 0, 0x00E9, 0xE9},      {kDynamicFont, 0, 0x4E2D, 0x4E2D},
        {kLowerCase, 0, 0x0141, 'A' + 32}, // low byte 0x41
    };
    for (const Case& c : cases)
    {
        Font* font = MakeStaticFont(10, {}, c.convertCase, c.start);
        EXPECT_EQ(font->MapCharacter(c.code), c.mapped) << c.convertCase << " " << c.code;
        DestroyAndFreeObject(font);
    }
}

TEST(Font, DynamicFontsHaveEveryCharacterAboveTheControlCodes)
{
    Font* font = MakeDynamicFont(16);
    EXPECT_TRUE(font->HasCharacter('A', 0, 0));
    EXPECT_TRUE(font->HasCharacter(0x10FF, 0, 0));
    EXPECT_FALSE(font->HasCharacter(10, 0, 0));
    EXPECT_FALSE(font->HasCharacter(31, 0, 0));
    EXPECT_TRUE(font->Impl().glyphLookup.empty()) << "answered without rasterising";
    DestroyFont(font);
}

TEST(Font, TheStoredFormHasItsFieldsInOrder)
{
    Font* font = NewObject<Font>();
    TypeTree tree(MemoryLabel::Test);
    GenerateTypeTree(*font, tree, 0);
    // The order is part of the format: the byte stream holds values without names, so a field that
    // moves would be read from another field's bytes.
    const std::vector<std::string> expected = {
        "m_Name:string",        "m_LineSpacing:float",     "m_DefaultMaterial:PPtr<Material>", "m_FontSize:float",
        "m_Texture:PPtr<Texture>", "m_AsciiStartOffset:int", "m_Tracking:float",                "m_CharacterSpacing:int",
        "m_CharacterPadding:int", "m_ConvertCase:int",      "m_CharacterRects:vector",          "m_KerningValues:map",
        "m_PixelScale:float",   "m_FontData:vector",       "m_Ascent:float",                   "m_Descent:float",
        "m_DefaultStyle:unsigned int", "m_FontNames:vector", "m_FallbackFonts:vector",        "m_FontRenderingMode:int"};
    EXPECT_EQ(ChildFields(tree), expected);
    EXPECT_EQ(tree.Root().GetNode().m_Version, Font::kClassVersion);
    const TypeTreeIterator glyph = tree.Root().FindChild("m_CharacterRects.Array.data");
    ASSERT_TRUE(glyph);
    EXPECT_STREQ(glyph.Type(), "CharacterInfo");
    EXPECT_EQ(glyph.GetNode().m_Version, 2);
    EXPECT_STREQ(tree.Root().FindChild("m_FontData.Array.data").Type(), "char");
    EXPECT_STREQ(tree.Root().FindChild("m_KerningValues.Array.data.first.second").Type(), "UInt16");
    DestroyAndFreeObject(font);
}

TEST(Font, TheStreamFormRoundTripsAndDropsDynamicGlyphs)
{
    Font* source = MakeStaticFont(13, {Glyph(65, 13, 7.0f)});
    source->Impl().kerning.push_back(KerningEntry{65, 86, -1.5f});
    source->Impl().m_FontNames.push_back(core::string("Family"));
    source->Impl().m_FallbackFonts.push_back(PPtr<Font>(source));
    source->Impl().m_FontData.push_back(0x42);
    source->Impl().m_Descent = -3.0f;
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    WriteObjectToBuffer(*source, bytes, 0);

    Font* target = NewObject<Font>();
    ReadObjectFromBuffer(*target, bytes, 0);
    const FontImpl& impl = target->Impl();
    EXPECT_EQ(target->GetFontSize(), 13);
    ASSERT_EQ(impl.m_CharacterRects.size(), 1u);
    EXPECT_EQ(impl.m_CharacterRects[0].advance, 7.0f);
    ASSERT_EQ(impl.kerning.size(), 1u);
    EXPECT_EQ(impl.kerning[0].second, 86);
    EXPECT_EQ(impl.kerning[0].value, -1.5f);
    ASSERT_EQ(impl.m_FontNames.size(), 1u);
    EXPECT_EQ(impl.m_FontNames[0], "Family");
    ASSERT_EQ(impl.m_FallbackFonts.size(), 1u);
    EXPECT_EQ(impl.m_FallbackFonts[0].GetInstanceID(), source->GetInstanceID());
    ASSERT_EQ(impl.m_FontData.size(), 1u);
    EXPECT_EQ(impl.m_Descent, -3.0f);

    // Dynamic: the records are written empty and dropped when read.
    source->Impl().m_ConvertCase = kDynamicFont;
    // The buffer is used a second time; if the static form were still at its start, IsDynamic
    // below would be false.
    WriteObjectToBuffer(*source, bytes, 0);
    Font* dynamic = NewObject<Font>();
    ReadObjectFromBuffer(*dynamic, bytes, 0);
    EXPECT_TRUE(dynamic->IsDynamic());
    EXPECT_TRUE(dynamic->Impl().m_CharacterRects.empty());
    for (Font* font : {source, target, dynamic})
        DestroyAndFreeObject(font);
}

TEST(Font, ReadingIntoALiveDynamicFontClosesItsFacesFirst)
{
    Font* live = MakeDynamicFont(16);
    ASSERT_FALSE(live->Impl().faceCache->Empty());
    Font* other = MakeDynamicFont(16, "DejaVuSansMono.ttf");
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    WriteObjectToBuffer(*other, bytes, 0);
    // A FreeType face opened from memory keeps reading from that buffer, and this read replaces
    // m_FontData, so the faces have to be closed before the new bytes arrive.
    ReadObjectFromBuffer(*live, bytes, 0);
    EXPECT_TRUE(live->Impl().faceCache->Empty()) << "no face points into the replaced data";
    live->OnAfterLoad(1);
    const std::vector<uint16_t> text = Units("Mono");
    EXPECT_TRUE(live->RequestCharacters(text.data(), 4, 0, 0, nullptr, 0, 1.0f));
    EXPECT_EQ(live->Impl().m_FontNames[0], "DejaVu Sans Mono");
    DestroyFont(live);
    DestroyFont(other);
}

namespace
{
// A stored Font of an old version: the fields named here only.
struct OldFont
{
    int version = 5;
    float lineSpacing = 14.0f;
    float fontSize = 13.9f;
    int asciiStart = 0;
    float ascent = 11.0f;
    bool gridFields = false;
    bool grid = true;
    int countX = 2;
    int countY = 2;
    // A list and not a map, so that a code can appear twice, in a known order.
    std::vector<std::pair<int, float>> kerning;
};

TypeTree MakeOldFontTree(const OldFont& font)
{
    // The first value is the depth in the tree, the fourth the size in bytes, -1 where it varies.
    // MakeOldFontBytes writes the same fields in this order, so change both together.
    std::vector<StoredNode> nodes = {
        {0, "Font", "Base", -1, 0, false, static_cast<int16_t>(font.version)},
        {1, "float", "m_LineSpacing", 4},
        {1, "float", "m_FontSize", 4, 1},
        {1, "int", "m_AsciiStartOffset", 4},
        {1, "float", "m_Ascent", 4, 1},
        {1, "int", "m_FontRenderingMode", 4},
    };
    if (font.gridFields)
    {
        const std::vector<StoredNode> grid = {
            {1, "bool", "m_GridFont", 1, 0x4000},
            {1, "int", "m_FontCountX", 4},
            {1, "int", "m_FontCountY", 4},
            {1, "vector", "m_PerCharacterKerning", -1},
            {2, "Array", "Array", -1, 0, true},
            {3, "int", "size", 4},
            {3, "pair", "data", 8},
            {4, "int", "first", 4},
            {4, "float", "second", 4},
        };
        nodes.insert(nodes.end(), grid.begin(), grid.end());
    }
    return MakeStoredTreeFrom(nodes);
}

std::vector<uint8_t> MakeOldFontBytes(const OldFont& font)
{
    StoredBytes bytes;
    bytes.Add(font.lineSpacing).Add(font.fontSize).Add<int32_t>(font.asciiStart).Add(font.ascent).Add<int32_t>(0);
    if (font.gridFields)
    {
        // The flag takes one byte and three of padding. In all there are 20 bytes of plain fields,
        // 4 + 8 + 4 for the grid and 8 per kerning entry: 68 for four entries.
        bytes.Add<uint8_t>(font.grid ? 1 : 0).AlignTo4().Add<int32_t>(font.countX).Add<int32_t>(font.countY);
        bytes.Add<int32_t>(static_cast<int32_t>(font.kerning.size()));
        for (const auto& [code, advance] : font.kerning)
            bytes.Add<int32_t>(code).Add(advance);
    }
    return bytes.Bytes();
}

// Returns the font as converted, without OnAfterLoad. Reset runs first, so fields the old tree
// does not have start from their defaults.
Font* ReadOldFont(const OldFont& stored)
{
    Font* font = NewObject<Font>();
    font->Reset();
    const TypeTree tree = MakeOldFontTree(stored);
    EXPECT_TRUE(ReadConverted(tree, MakeOldFontBytes(stored), *font, "Font"));
    return font;
}
} // namespace

// The conversions build on each other: for version 1 the line spacing 14 first becomes 15, and the
// descent is then 11 - 15 = -4. Taken from the stored 14 it would be -3.
TEST(Font, OlderVersionsAreConvertedWhenRead)
{
    struct Case
    {
        int version;
        float lineSpacing;
        float descent;
    };
    // Version 1 kept the line spacing one short; up to version 4 the descent is ascent - line spacing.
    for (const Case& c : {Case{1, 15.0f, 11.0f - 15.0f}, Case{4, 14.0f, 11.0f - 14.0f}, Case{5, 14.0f, 0.0f}})
    {
        OldFont stored;
        stored.version = c.version;
        Font* font = ReadOldFont(stored);
        EXPECT_EQ(font->GetLineSpacing(), c.lineSpacing) << c.version;
        EXPECT_EQ(font->Impl().m_Descent, c.descent) << c.version;
        EXPECT_EQ(font->GetFontSize(), 13) << "13.9 is truncated";
        DestroyAndFreeObject(font);
    }
}

// The 2 x 2 cells are numbered row by row, so column 1, row 1 is 1 + 1 x 2 = 3. Rows count from
// the top while uv.y runs upward, so that cell starts at y = 0. Kerning codes lose the start
// offset 32: 33 is cell 1, 34 is cell 2, and 1000 would be cell 968, which does not exist. Cell 0
// has no entry and advances 1.
TEST(Font, GridFontsBecomeGlyphRecordsScaledToTheirTexture)
{
    OldFont stored;
    stored.version = 3;
    stored.gridFields = true;
    stored.asciiStart = 32;
    stored.kerning = {{33, 0.5f}, {34, 0.25f}, {33, 0.75f}, {1000, 9.0f}};
    Font* font = ReadOldFont(stored);
    FontImpl& impl = font->Impl();
    ASSERT_EQ(impl.m_CharacterRects.size(), 4u);
    // No texture is known while reading, so the scale holds the number of cells across as a
    // negative value until OnAfterLoad can resolve it.
    EXPECT_EQ(impl.m_PixelScale, -2.0f);
    const CharacterInfo& last = impl.m_CharacterRects[3]; // column 1, row 1
    EXPECT_EQ(last.index, 3u);
    EXPECT_FLOAT_EQ(last.uv.x, 0.5f);
    EXPECT_FLOAT_EQ(last.uv.y, 0.0f);
    EXPECT_FLOAT_EQ(last.uv.width, 0.5f);
    EXPECT_FLOAT_EQ(last.uv.height, 0.5f);
    EXPECT_EQ(impl.m_CharacterRects[1].advance, 0.75f) << "the last entry of a code wins";
    EXPECT_EQ(impl.m_CharacterRects[2].advance, 0.25f);
    EXPECT_EQ(impl.m_CharacterRects[0].advance, 1.0f);

    // No texture: the pixel scale becomes 1 and the records keep unit quads.
    font->OnAfterLoad(1);
    EXPECT_EQ(impl.m_PixelScale, 1.0f);
    EXPECT_EQ(impl.m_CharacterRects[3].vert, Rectf(0.0f, 0.0f, 1.0f, -1.0f));
    EXPECT_EQ(font->GetCharacterAdvance(33, 0, 0, nullptr, 1.0f), 0.75f) << "code 33 is cell 1";
    DestroyAndFreeObject(font);

    // With a 64-texel texture the scale is 2 / 64.
    Font* textured = ReadOldFont(stored);
    Texture2D* texture = NewObject<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatAlpha8, 0));
    // Has to be set before OnAfterLoad, which takes the scale from it. A cell is 64 / 2 = 32
    // texels wide, so unit quads grow to 32 and the line spacing 14 to 448.
    textured->SetTexture(texture);
    textured->OnAfterLoad(1);
    EXPECT_FLOAT_EQ(textured->Impl().m_PixelScale, 2.0f / 64.0f);
    EXPECT_FLOAT_EQ(textured->Impl().m_CharacterRects[0].vert.width, 32.0f);
    EXPECT_FLOAT_EQ(textured->GetLineSpacing(), 14.0f * 32.0f);
    DestroyFont(textured);
}

// The product alone is not enough to judge a grid: -2 x -2 is a plausible 4, and in 32 bits 70000
// x 70000 wraps to 605032704 and 0x40000000 x 4 to 0. 65537 x 1 does not overflow and is refused
// for its number of cells.
TEST(Font, GridsWithoutCellsOrWithTooManyAreRefused)
{
    struct Case
    {
        int countX, countY;
    };
    for (const Case& c : {Case{0, 4}, Case{4, 0}, Case{-2, -2}, Case{70000, 70000}, Case{65537, 1}, Case{0x40000000, 4}})
    {
        LogCapture log;
        OldFont stored;
        stored.version = 2;
        stored.gridFields = true;
        stored.countX = c.countX;
        stored.countY = c.countY;
        Font* font = ReadOldFont(stored);
        EXPECT_TRUE(font->Impl().m_CharacterRects.empty()) << c.countX << "x" << c.countY;
        // A negative scale would stand for a cell count that still waits for its texture.
        EXPECT_GT(font->Impl().m_PixelScale, 0.0f);
        EXPECT_EQ(log.CountContaining("has an invalid character grid"), 1u);
        font->OnAfterLoad(1);
        DestroyAndFreeObject(font);
    }
}
