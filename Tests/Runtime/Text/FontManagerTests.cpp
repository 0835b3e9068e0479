/*
 * Checks how font faces are found and opened: from font data held in memory, from installed
 * families by name and style, and from the global fallback names when those give nothing. Faces
 * are kept in a cache keyed by family and style, while the record of families the platform lacks
 * is shared between caches. The expected names assume that the DejaVu families are installed and
 * that Arial is not. Most checks read the cache or the font's state after loading, so a font's
 * data and names must be set before OnAfterLoad.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontManager.h"
#include "Runtime/Text/FreeTypeGlue.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

using namespace TextRendering;

namespace
{
FontNameList Names(std::initializer_list<const char*> names)
{
    FontNameList list{LabelAllocator<core::string>(MemoryLabel::Font)};
    for (const char* name : names)
        list.push_back(core::string(name));
    return list;
}

// One static empty list serves all callers, so the returned reference stays valid.
const FontReferenceList& NoFallbacks()
{
    static const FontReferenceList s_None{LabelAllocator<PPtr<Font>>(MemoryLabel::Font)};
    return s_None;
}

// Gives family and style as one string, such as "DejaVu Sans/Bold". A null face becomes "none", so
// a failed search shows up as a readable mismatch and not as a crash.
std::string FaceFile(FT_Face face)
{
    return face != nullptr ? std::string(face->family_name) + "/" + face->style_name : std::string("none");
}
} // namespace

TEST(FreeTypeGlue, TheLibraryRunsOnTheEngineMemoryAndOpensFaces)
{
    FT_Library library = nullptr;
    ASSERT_EQ(InitEngineFreeType(&library, GetEngineFreeTypeMemory()), 0);
    ASSERT_NE(library, nullptr);
    const std::vector<uint8_t> data = ReadFontFile("DejaVuSans.ttf");
    FT_Face face = nullptr;
    // The face reads from the vector's memory, which must outlive it; the face is also closed
    // before its library.
    ASSERT_EQ(FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &face), 0);
    EXPECT_STREQ(face->family_name, "DejaVu Sans");
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, 32), 0);
    EXPECT_EQ(FT_Load_Char(face, 'A', FT_LOAD_RENDER), 0);
    EXPECT_GT(face->glyph->bitmap.rows, 10u);
    FT_Done_Face(face);
    EXPECT_EQ(DoneEngineFreeType(library), 0);
    // Shutting down a null library is accepted and reports success.
    EXPECT_EQ(DoneEngineFreeType(nullptr), 0);
    EXPECT_NE(GetFontLibrary(), nullptr) << "the font class started its own library";
}

TEST(FontManager, TheFallbackListIsFixedNamesThenThePlatformsThenLastResort)
{
    const FontNameList& names = GetFallbackFontNames();
    const std::vector<std::string> expected = {"Arial",    "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
                                               "Gulim",    "Malgun Gothic",    "MS Gothic",      "Nirmala UI",           "DejaVu Sans",
                                               "DejaVu Sans Mono", "LastResort"};
    ASSERT_EQ(names.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(names[i].c_str(), expected[i]) << i;
    // The same address on a second call shows that the list is built once and then reused.
    EXPECT_EQ(&GetFallbackFontNames(), &names);
}

TEST(FontManager, AMissingFamilyIsAskedOfThePlatformOnce)
{
    FontFaceCache cache;
    // The counters are not tied to one cache and other tests may have raised them, so only the
    // difference is checked.
    const int before = GetSystemFontLookupStats().platformQueries;
    EXPECT_EQ(LoadSystemFace(cache, FontFaceKey{core::string("No Such Family"), 0}), nullptr);
    EXPECT_EQ(GetSystemFontLookupStats().platformQueries, before + 1);
    // A second, empty cache shows that the missing family is remembered outside the cache: neither
    // way of asking reaches the platform again.
    FontFaceCache other;
    EXPECT_EQ(LoadSystemFace(other, FontFaceKey{core::string("No Such Family"), 0}), nullptr);
    EXPECT_EQ(Font::GetFace(other, FontFaceKey{core::string("No Such Family"), 0}, NoFallbacks()), nullptr);
    EXPECT_EQ(GetSystemFontLookupStats().platformQueries, before + 1) << "recorded as missing, never asked again";
    EXPECT_TRUE(other.Empty()) << "a missing face does not touch the cache";
}

TEST(FontManager, InstalledFacesAreFoundByFamilyStyleAndName)
{
    FontFaceCache cache;
    struct Case
    {
        const char* name;
        uint32_t style;
        const char* face;
    };
    const Case cases[] = {
        {"DejaVu Sans", 0, "DejaVu Sans/Book"},
        {"DejaVu Sans", kFontStyleBold, "DejaVu Sans/Bold"},
        // No face under the whole name: the words become styles.
        {"DejaVu Sans Bold Italic", 0, "DejaVu Sans/Bold Oblique"},
        {"DejaVu Sans Bold", 0, "DejaVu Sans/Bold"},
        // A regular-only family: nothing for the bold key, then its regular face (bold is synthesised).
        {"DejaVu Sans Mono", kFontStyleBold, "DejaVu Sans Mono/Book"},
    };
    // All cases share one cache, so faces opened for one case are there for the next and must not
    // change its answer.
    for (const Case& c : cases)
    {
        FT_Face face = FindFaceForCharacter(cache, Names({c.name}), NoFallbacks(), c.style, 'A');
        EXPECT_EQ(FaceFile(face), c.face) << c.name << " " << c.style;
    }
    // The regular face that answered the bold request above was not stored under the bold key; the
    // caller can still tell that bold has to be synthesised.
    EXPECT_EQ(Font::GetFace(cache, FontFaceKey{core::string("DejaVu Sans Mono"), kFontStyleBold}, NoFallbacks()), nullptr);
    // Names that give nothing fall through to the global list, whose first installed family answers.
    EXPECT_EQ(FaceFile(FindFaceForCharacter(cache, Names({" Bold", "Arial"}), NoFallbacks(), 0, 'A')), "DejaVu Sans/Book");
    // The named family exists, but a face counts only if it holds the character, and the global
    // names do not help here either.
    EXPECT_EQ(FindFaceForCharacter(cache, Names({"DejaVu Sans"}), NoFallbacks(), 0, 0x10FFFD), nullptr) << "no face has it";
}

TEST(FontManager, AnEmbeddedBoldFaceAnswersBoldAndRegularRequests)
{
    Font* font = MakeDynamicFont(16, "DejaVuSans-Bold.ttf", 1);
    FontImpl& impl = font->Impl();
    ASSERT_FALSE(impl.m_FontNames.empty());
    ASSERT_EQ(impl.m_FontNames.size(), 2u);
    EXPECT_EQ(impl.m_FontNames[0], "DejaVu Sans") << "the face's family goes first";
    EXPECT_EQ(impl.m_FontNames[1], "Arial");
    // The embedded data is a bold face only, yet the cache must hold an entry under both styles.
    EXPECT_NE(impl.faceCache->Find(FontFaceKey{core::string("DejaVu Sans"), kFontStyleBold}), nullptr);
    EXPECT_NE(impl.faceCache->Find(FontFaceKey{core::string("DejaVu Sans"), 0}), nullptr);
    // Metrics from the face: FreeType's own numbers at 16 pixels.
    FT_Face face = impl.faceCache->Find(FontFaceKey{core::string("DejaVu Sans"), 0});
    FT_Set_Pixel_Sizes(face, 16, 0);
    // Design units are scaled by pixel size over units per em: an ascender of 1920 in an em of
    // 2048 gives 15 at size 16.
    EXPECT_FLOAT_EQ(impl.m_Ascent, static_cast<float>(face->ascender) * 16.0f / static_cast<float>(face->units_per_EM));
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), static_cast<float>(face->height) * 16.0f / static_cast<float>(face->units_per_EM));
    DestroyFont(font);
}

TEST(FontManager, UnreadableFontDataIsReportedAndTheNamesStillServe)
{
    LogCapture log;
    Font* font = NewObject<Font>();
    font->Reset();
    font->SetFontSize(12);
    FontImpl& impl = font->Impl();
    impl.m_ConvertCase = kDynamicFont;
    const uint8_t junk[64] = {1, 2, 3};
    impl.m_FontData.assign(junk, junk + sizeof(junk));
    // This name is what the font falls back on once its data cannot be opened.
    impl.m_FontNames.push_back(core::string("DejaVu Sans Mono"));
    // Loading opens the data, resolves the names and computes the metrics, so the fields above
    // have to be filled first.
    font->OnAfterLoad(1);
    EXPECT_EQ(log.CountContaining("Failed to load font from memory"), 1u);
    EXPECT_GT(impl.m_Ascent, 0.0f) << "metrics from the installed family";
    RenderedGlyph glyph;
    EXPECT_TRUE(font->RenderGlyph('W', 12, 0, 1.0f, glyph));
    EXPECT_NE(glyph.bitmap, nullptr);
    DestroyAndFreeObject(font);

    // This font has neither data nor names, so loading reports it and puts in Arial as the single
    // name.
    Font* unnamed = NewObject<Font>();
    unnamed->Impl().m_ConvertCase = kDynamicFont;
    unnamed->OnAfterLoad(1);
    EXPECT_EQ(log.CountContaining("Font does not contain font names!"), 1u);
    ASSERT_EQ(unnamed->Impl().m_FontNames.size(), 1u);
    EXPECT_EQ(unnamed->Impl().m_FontNames[0], "Arial");
    DestroyAndFreeObject(unnamed);
}
