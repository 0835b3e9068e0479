// Rich-text markup, the text layout, the script generator's populate and the cached text meshes on
// arbitrary text with settings taken from the input. The first 16 bytes are settings (sizes, wrap width,
// height, anchor and alignment, tab size, line spacing, style, flags for rich text, best fit, both
// overflow modes, fitting the rectangle, keeping overflowing lines and measuring by glyph quads); the rest is
// UTF-16 text (two bytes a code unit), also handed to the populate as UTF-8 bytes. Every input runs on
// a static font with kerning and, for shorter texts at modest sizes, on a dynamic font.
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichTextMarkup.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
using namespace TextRendering;

// ReadSettings indexes the input without a bounds check, so this must stay above the highest
// offset it reads (13) and the size test in LLVMFuzzerTestOneInput must come first.
constexpr size_t kSettingsBytes = 16;
constexpr int kMaxDynamicSize = 64;        // rasterising stays quick per input
// Bounds the UTF-16 unit count and also, in bytes, the UTF-8 copy with its terminator.
constexpr size_t kMaxDynamicUnits = 64; // glyphs up to 500 pixels through size tags
constexpr unsigned kAfterLoadMode = 2;     // no script notification: the fuzzer runs no scripts
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kMaxCachedGenerators = 64;

// Bits of settings byte 12. All eight are taken, so a further flag needs another settings byte.
enum Flags : uint8_t
{
    kRichText = 1,
    kBestFit = 2,
    kHeightOverflow = 4,
    kWidthOverflow = 8,
    kFitRect = 16,
    kKeepOverflowing = 32,
    kByGlyphQuads = 64,
    kPixelCorrect = 128,
};

// A font whose glyph table is filled by hand, with no font file behind it: only codes 0 to 255
// have a record, so higher units take the missing-glyph path.
Font* MakeStaticFont()
{
    Font* font = NewObject<Font>();
    font->Reset();
    font->SetFontSize(10);
    font->SetLineSpacing(12.0f);
    FontImpl& impl = font->Impl();
    impl.m_Ascent = 8.0f;
    impl.m_Descent = -2.0f;
    impl.m_CharacterPadding = 0; // the texel padding path
    impl.kerning.push_back(KerningEntry{'A', 'V', -2.0f});
    impl.kerning.push_back(KerningEntry{0, 'a', 3.0f}); // after a quad image
    for (uint32_t code = 0; code < 256; ++code)
    {
        CharacterInfo glyph;
        glyph.index = code;
        glyph.advance = float(code % 9);
        // The remainders mix ordinary, empty and negative boxes. For 'A' (65) the advance is 2, x
        // is 1, the width 2 and the height -10; code 0 has no advance and no area.
        glyph.vert = Rectf(float(code % 3) - 1.0f, 8.0f, float(code % 7), -float(code % 11));
        glyph.uv = Rectf(float(code) / 256.0f, 0.5f, 1.0f / 256.0f, -0.5f);
        glyph.flipped = (code & 1) != 0;
        impl.m_CharacterRects.push_back(glyph);
    }
    font->SetTexture(NewObject<Texture2D>());
    font->OnAfterLoad(kAfterLoadMode);
    return font;
}

Font* MakeDynamicFont()
{
    std::ifstream in(kFontFile, std::ios::binary);
    // If the file cannot be opened this is empty, and the font is completed without font data.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Font* font = NewObject<Font>();
    font->Reset();
    font->SetFontSize(16);
    FontImpl& impl = font->Impl();
    impl.m_ConvertCase = kDynamicFont;
    impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    impl.m_FontNames.push_back(core::string("Arial"));
    font->SetTexture(NewObject<Texture2D>());
    font->OnAfterLoad(kAfterLoadMode);
    return font;
}

struct Settings
{
    int fontSize, minSize, maxSize;
    float wrapWidth, height, lineSpacing, scaleFactor;
    int anchor, alignment, tabSize, style;
    uint8_t flags;
};

// Values are left unordered and partly out of range: minSize may exceed maxSize, and sizes may be
// 0. fontSize reaches 1020, the other two 510.
Settings ReadSettings(const uint8_t* d)
{
    Settings s;
    s.fontSize = d[0] * 4;
    s.minSize = d[1] * 2;
    s.maxSize = d[2] * 2;
    // Signed little-endian quarters, from -8192 to 8191.75: bytes 0x90 0x01 give 400, so 100.0,
    // and 0xFF 0xFF gives -0.25.
    s.wrapWidth = float(int16_t(d[3] | (d[4] << 8))) / 4.0f;
    s.height = float(int16_t(d[5] | (d[6] << 8))) / 4.0f;
    s.lineSpacing = float(int8_t(d[7])) / 32.0f;
    s.scaleFactor = float(d[8]) / 64.0f;
    // The subtraction lets negative values through: anchor covers -1 to 10, alignment -1 to 4 and
    // tabSize -2 to 17.
    s.anchor = int(d[9] % 12) - 1;
    s.alignment = int(d[10] % 6) - 1;
    s.tabSize = int(d[11] % 20) - 2;
    s.flags = d[12];
    s.style = d[13] & 3;
    return s;
}

// Takes one text through the tag parser, the layout, the populate and the mesh cache in turn. A
// sizeLimit of 0 leaves the sizes as read.
void Run(Font& font, const Settings& s, const std::vector<uint16_t>& units, const std::vector<char>& utf8, int sizeLimit)
{
    // The modulus is one above the limit so that the limit itself can occur: with 64, size 64
    // stays 64 and 100 becomes 35.
    const auto limit = [&](int size) { return sizeLimit > 0 ? size % (sizeLimit + 1) : size; };

    dynamic_array<TextFormatChange> changes(MemoryLabel::TempAlloc);
    ParseRichTextTags(units.data(), int(units.size()), changes);

    dynamic_array<UIVertex> output(MemoryLabel::TempAlloc);
    // Four vertices a unit plus one to four spare, depending on the rich-text and best-fit bits:
    // ten units with both set get 41. Even an empty text has at least one.
    output.resize_initialized(units.size() * 4 + 4 - (s.flags & 3), kDefaultUIVertex); // sometimes short
    TextLayoutSettings layout;
    layout.fontSize = limit(s.fontSize);
    layout.extents = Vector2f(s.wrapWidth, (s.flags & kHeightOverflow) != 0 ? FLT_MAX : s.height);
    layout.richText = (s.flags & kRichText) != 0;
    layout.style = s.style;
    layout.scaleFactor = s.scaleFactor;
    layout.lineSpacing = s.lineSpacing;
    layout.alignment = s.alignment;
    layout.tabSize = s.tabSize;
    layout.pixelCorrect = (s.flags & kPixelCorrect) != 0;
    layout.keepOverflowingLines = (s.flags & kKeepOverflowing) != 0;
    layout.measureByGlyphQuads = (s.flags & kByGlyphQuads) != 0;
    layout.buildIndices = true;
    TextLayoutState state(MemoryLabel::TempAlloc);
    state.Init(units.data(), int(units.size()), font, layout, output);
    uint32_t errors = 0;
    state.Prepare(&errors);
    state.Layout();
    state.GetTextRect();

    TextGeneratorSettings populate;
    populate.fontSize = limit(s.fontSize);
    populate.style = layout.style;
    populate.richText = layout.richText;
    populate.bestFit = (s.flags & kBestFit) != 0;
    populate.scaleFactor = sizeLimit > 0 ? 1.0f : s.scaleFactor;
    populate.lineSpacing = s.lineSpacing;
    populate.minSize = limit(s.minSize);
    populate.maxSize = limit(s.maxSize);
    // Here overflow travels as a mode and the extents keep the real height, whereas the layout
    // above expresses it as an FLT_MAX height.
    populate.heightOverflowMode = (s.flags & kHeightOverflow) != 0 ? kTextOverflowOverflow : kTextOverflowLimit;
    populate.widthOverflowMode = (s.flags & kWidthOverflow) != 0 ? kTextOverflowOverflow : kTextOverflowLimit;
    populate.fitRectToText = (s.flags & kFitRect) != 0;
    populate.anchor = s.anchor;
    populate.extents = Vector2f(s.wrapWidth, s.height);
    populate.pivot = Vector2f(0.5f, 0.5f);
    populate.keepOverflowingLines = layout.keepOverflowingLines;
    populate.measureByGlyphQuads = layout.measureByGlyphQuads;
    TextGeneratorData data;
    // No length is passed, so the text ends at its first zero byte: the UTF-16 bytes 41 00 42 00
    // arrive as just "A".
    PopulateTextGenerator(data, utf8.data(), &font, populate, errors);

    TextMeshGenerator* generator =
        GetTextMeshGenerator(units.data(), int(units.size()), &font, s.anchor, s.alignment, layout.richText, layout.pixelCorrect,
                             ColorRGBA32::white, limit(s.fontSize), s.wrapWidth, float(s.tabSize), s.lineSpacing, 1.0f, layout.style);
    const Rectf rect(0.0f, 0.0f, s.wrapWidth, s.height);
    generator->GetCursorPosition(rect, int(units.size() / 2));
    generator->GetCursorIndex(rect, Vector2f(s.wrapWidth / 2.0f, s.height / 2.0f));
    // The cache outlives a single input, so it is emptied once it holds more than 64 generators.
    // This has to follow the last use of generator, which the cache owns.
    if (GetTextMeshGeneratorCount() > kMaxCachedGenerators)
        FlushTextMeshGenerators();
}

// Built once at start-up and shared by all inputs, so Run must leave them usable for the next one.
Font* s_Static = nullptr;
Font* s_Dynamic = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    s_Static = MakeStaticFont();
    s_Dynamic = MakeDynamicFont();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly 16 bytes is accepted and runs with an empty text.
    if (size < kSettingsBytes)
        return 0;
    const Settings settings = ReadSettings(data);
    data += kSettingsBytes;
    size -= kSettingsBytes;
    // An odd last byte is dropped here but kept in the UTF-8 copy: five bytes make two units and,
    // with the terminator, six chars.
    std::vector<uint16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = uint16_t(data[2 * i] | (data[2 * i + 1] << 8));
    std::vector<char> utf8(data, data + size);
    utf8.push_back('\0');

    Run(*s_Static, settings, units, utf8, 0);
    if (units.size() <= kMaxDynamicUnits)
    {
        // Shortened only after the static font has seen the whole text. At most 63 bytes remain
        // before the terminator, and the cut may split a multi-byte sequence. The vector is never
        // empty, since a terminator was pushed above, so back() is valid.
        utf8.resize(std::min(utf8.size(), kMaxDynamicUnits));
        utf8.back() = '\0';
        Run(*s_Dynamic, settings, units, utf8, kMaxDynamicSize);
    }
    return 0;
}
