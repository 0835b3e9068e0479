#pragma once

// The font asset. Files: Font.h (the class, its glyph record and implementation record), Font.cpp
// (registration, lookups, after-load), FontTransfer.cpp (the stored form and the old-version
// conversions), FontManager.h (faces), DynamicFontTexture.cpp (rasterising into the texture),
// FreeTypeGlue.h (the library on the engine's memory).

#include <cstdint>
#include <set>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/FontManager.h"
#include "Runtime/Text/TextFormatChange.h"
#include "Runtime/Textures/Texture.h"

class ConvertingBinaryReader;

namespace TextRendering
{
// One glyph: where it lies in the texture and where its quad goes relative to the pen.
struct CharacterInfo
{
    static constexpr uint32_t kIndexFromPosition = 0xFFFFFFFFu; // stored: the record's array position
    static constexpr int kStoredVersion = 2;

    uint32_t index = kIndexFromPosition;
    Rectf uv{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf vert{0.0f, 0.0f, 0.0f, 0.0f};
    float advance = 0.0f;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1.0f;
    int32_t lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The order of the glyph lookup: index, size ascending, style descending, scale ascending.
inline bool GlyphCompare(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return static_cast<uint32_t>(a.style) > static_cast<uint32_t>(b.style);
    return a.scale < b.scale;
}

// One kerning pair, stored as a "pair" of ("pair" of two "UInt16") and "float".
struct KerningEntry
{
    uint16_t first = 0;
    uint16_t second = 0;
    float value = 0.0f;
};

struct FontPoint
{
    int32_t x = 0;
    int32_t y = 0;
};
// Free positions in order of x + y, ties by x.
struct FontPointLess
{
    bool operator()(const FontPoint& a, const FontPoint& b) const
    {
        const int64_t sumA = int64_t(a.x) + a.y, sumB = int64_t(b.x) + b.y;
        return sumA != sumB ? sumA < sumB : a.x < b.x;
    }
};

enum FontRenderingMode : int32_t
{
    kFontRenderingSmooth = 0,
    kFontRenderingHintedSmooth = 1,
    kFontRenderingHintedRaster = 2,
    kFontRenderingOSDefault = 3,
};

enum FontConvertCase : int32_t
{
    kDynamicFont = -2,
    kUpperCase = 1,
    kLowerCase = 2,
};

constexpr int kMaxFontSize = 500;
constexpr const char* kBuiltinFontName = "Arial.ttf";

class Font;

// A glyph as it went into the texture (reflected when wide, rows packed, no padding) and the request
// and settings it was rasterised for (DynamicFontTexture.cpp).
struct KeptGlyph
{
    uint32_t code = 0;
    int32_t size = 0;
    uint32_t style = 0;
    uint32_t scaleBits = 0;
    uint32_t renderStyle = 0;
    int32_t renderingMode = 0;
    int32_t width = 0;
    int32_t rows = 0;
    bool flipped = false;
    bool hasTexels = false;
    Rectf vert{0.0f, 0.0f, 0.0f, 0.0f};
    float advance = 0.0f;
    size_t texelOffset = 0;
};

// The glyphs in the texture as rasterised, so that a rebuild of the texture packs them again without
// rasterising them again. Sorted up to `sorted`; later ones were added since the last rebuild.
struct KeptGlyphs
{
    KeptGlyphs() : glyphs(MemoryLabel::Font), texels(MemoryLabel::Font) {}

    dynamic_array<KeptGlyph> glyphs;
    dynamic_array<uint8_t> texels;
    size_t sorted = 0;
};

// The placed cells of the block listed by the bands of rows and of columns they reach, so that the
// packing tests only the cells near a corner (DynamicFontTexture.cpp). It follows `placedCells`: a
// change of block side or fewer cells than it holds makes it start again.
struct PlacedCellBands
{
    struct Entry
    {
        uint32_t cell;
        uint32_t next;
    };
    static constexpr uint32_t kEnd = UINT32_MAX;

    PlacedCellBands() : entries(MemoryLabel::Font), rowHeads(MemoryLabel::Font), columnHeads(MemoryLabel::Font) {}

    dynamic_array<Entry> entries;
    dynamic_array<uint32_t> rowHeads;
    dynamic_array<uint32_t> columnHeads;
    int64_t side = -1;
    int bandShift = 0;
    size_t indexed = 0;
};

// The font's state; the Font object owns it. Field order as stored in memory by the engine.
struct FontImpl
{
    // In FontPointLess order, each point once, in one array: a glyph inserts two and erases one, and
    // the search walks them in order. The cursor is an index that inserts before it move on.
    using FreePositions = dynamic_array<FontPoint>;

    FontImpl(Font& owner, MemoryLabel label);

    dynamic_array<KerningEntry> kerning;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    dynamic_array<CharacterInfo> glyphLookup;
    Font* owner;
    dynamic_array<uint8_t> m_FontData;
    FontNameList m_FontNames;
    FontReferenceList m_FallbackFonts;
    dynamic_array<RectInt> placedCells;
    FreePositions freePositions;
    size_t cursor = 0;
    uint32_t textureWidth = 256;
    uint32_t textureHeight = 256;
    uint32_t blockSide = 1;
    uint32_t blockIndex = 0;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    float m_Descent = 0.0f;
    int32_t m_FontRenderingMode = 0;
    FontFaceCache* faceCache;
    KeptGlyphs keptGlyphs;
    PlacedCellBands cellBands;
};

// Request-normalisation flags: a static font ignored the size (1) or the style (2).
enum FontRequestFlags : uint32_t
{
    kFontIgnoredSize = 1,
    kFontIgnoredStyle = 2,
};

// A rasterised glyph (Font::RenderGlyph); bitmap null for an empty glyph or none at all.
struct RenderedGlyph
{
    const uint8_t* bitmap = nullptr;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    Rectf vert{0.0f, 0.0f, 0.0f, 0.0f};
    float advance = 0.0f;
};

class Font : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Font, NamedObject)
    TAVIX_DECLARE_TRANSFER(Font)

public:
    static constexpr int kClassVersion = 5;

    Font(MemoryLabel label, ObjectCreationMode mode);
    ~Font() override;

    void OnAfterLoad(unsigned modeFlags) override;
    void Reset() override;

    // Lookups (the layout's, GUI text's and the internal calls').
    int MapCharacter(uint32_t code) const;
    void NormalizeRequest(int& size, uint32_t& style, uint32_t* flags) const;
    bool GetCharacterInfo(uint32_t code, int size, uint32_t style, uint32_t* flags, float scale, Rectf& vert, Rectf& uv,
                          bool& flipped) const;
    float GetCharacterAdvance(uint32_t code, int size, uint32_t style, uint32_t* flags, float scale) const;
    bool IsCharacterCached(uint32_t code, int size, uint32_t style, uint32_t* flags, float scale);
    bool HasCharacter(uint32_t code, int size, uint32_t style);
    // The glyph record of a lookup (the key as GetCharacterInfo forms it); null when missing. Valid
    // until the font's glyphs change (a request or a texture reset).
    const CharacterInfo* FindGlyph(uint32_t code, int size, uint32_t style, uint32_t* flags, float scale) const;
    int32_t GetTexture() const;
    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    bool IsDynamic() const { return m_Impl->m_ConvertCase == kDynamicFont; }

    // Faces (FontManager.cpp).
    static FT_Face GetFace(FontFaceCache& cache, const FontFaceKey& key, const FontReferenceList& fallbacks);
    static FT_Face FindFaceWithCharacter(FontFaceCache& cache, const FontFaceKey& key, const FontReferenceList& fallbacks,
                                         uint32_t code);
    void LoadFontFaces();

    // The dynamic texture (DynamicFontTexture.cpp).
    bool RequestCharacters(const uint16_t* chars, int count, int size, uint32_t style, const TextFormatChange* changes,
                           int changeCount, float scale);
    bool ResetDynamicTexture();
    bool AddCharacterToTexture(uint32_t code, int size, uint32_t style, float scale);
    bool PackCharacter(uint32_t code, int size, uint32_t style, float scale, const KeptGlyph& glyph, const uint8_t* texels);
    bool RenderGlyph(uint32_t code, int size, uint32_t style, float scale, RenderedGlyph& glyph);
    void GrowTexture(int glyphPixelSize);
    int32_t FitCharactersInWidth(const uint16_t* chars, int count, int size, uint32_t style, float width);
    void NotifyTextureRebuilt();

    void RebuildGlyphLookup();
    void AddCharacterInfo(const CharacterInfo& info);

    // Fields.
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float value) { m_LineSpacing = value; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    PPtr<Texture> GetTextureReference() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    FontImpl& Impl() { return *m_Impl; }
    const FontImpl& Impl() const { return *m_Impl; }

    // Every live font (RebuildAllFontTextures).
    static void VisitAllFonts(void (*visit)(Font& font, void* context), void* context);

private:
    template <class TransferFunction>
    void TransferImpl(TransferFunction& transfer);
    bool AllCharactersCached(const uint16_t* chars, int count, int size, uint32_t style, const TextFormatChange* changes,
                             int changeCount, float scale);
    void ConvertGridFont(float pixelScale);
    void ReadGridFont(ConvertingBinaryReader& transfer);
    void DestroyImpl();

    float m_LineSpacing = 0.1f;
    int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    FontImpl* m_Impl = nullptr;
};

// The frame count glyphs and cached text meshes are stamped with (0 without a time manager).
int GetTextFrameCount();

// The built-in "Arial.ttf", loaded on demand; null when the resources hold none.
Font* GetBuiltinFont();

// Inline: every glyph lookup of a request maps its character first.
inline int Font::MapCharacter(uint32_t code) const
{
    const FontImpl& impl = *m_Impl;
    int mapped = static_cast<int>(code);
    if (impl.m_ConvertCase == kLowerCase || impl.m_ConvertCase == kUpperCase)
    {
        mapped = static_cast<signed char>(code & 0xFF);
        if (impl.m_ConvertCase == kLowerCase && mapped >= 'A' && mapped <= 'Z')
            mapped += 'a' - 'A';
        else if (impl.m_ConvertCase == kUpperCase && mapped >= 'a' && mapped <= 'z')
            mapped -= 'a' - 'A';
    }
    // Wraps like the 32-bit arithmetic it stands for, whatever offset a file stored.
    return static_cast<int>(static_cast<uint32_t>(mapped) - static_cast<uint32_t>(impl.m_AsciiStartOffset));
}

// Clears the text caches after glyphs moved: the text generator's cache, then every text mesh rebuilt.
void RefreshTextAfterFontChange();
// Resets the texture of every live font, then refreshes the text.
void RebuildAllFontTextures();
// How many times the scripts were told of a rebuild (tests).
int GetFontRebuildNotificationCount();
} // namespace TextRendering
