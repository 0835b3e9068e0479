#pragma once

// The text layout engine: one run turns UTF-16 text, a font and settings into one quad of four
// vertices per character, laid out in lines (kerning, tabs, wrapping, alignment about x = 0, a
// vertical limit), y growing downwards. TextGenerator.h (scripts) and TextMeshGenerator.h (cached
// meshes) drive it.

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Text/TextFormatChange.h"

namespace TextRendering
{
class Font;
class TextMeshGenerator;
struct CharacterInfo;

// The 60-byte vertex shared with the UI and copied verbatim into script arrays.
struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
    Vector4f tangent;
};
static_assert(sizeof(UIVertex) == 60, "UIVertex is exchanged as 60 bytes");
// What new output entries hold: facing (0, 0, -1), opaque white, tangent (1, 0, 0, -1).
extern const UIVertex kDefaultUIVertex;

// Per character: the pen x, the top of its line and its advance.
struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo is exchanged as 12 bytes");

// Per line: its first character, its height (the line's scaled line spacing, truncated) and its top.
struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
};
static_assert(sizeof(UILineInfo) == 12, "UILineInfo is exchanged as 12 bytes");

enum TextAlignment : int32_t
{
    kTextAlignLeft = 0,
    kTextAlignCenter = 1,
    kTextAlignRight = 2,
    kTextAlignFromAnchor = 3, // the cached generators' request: the anchor's column
};

constexpr int kMaxTextMaterials = 8;
constexpr int kMaxTextCharacters = 16382; // four vertices each stay inside 16-bit indices

// The settings of one layout run (TextLayoutState::Init).
struct TextLayoutSettings
{
    ColorRGBA32 color = ColorRGBA32::white;
    int32_t fontSize = 0; // 0: the font's own size
    Vector2f extents{0.0f, 0.0f}; // wrap width (<= 0: no wrapping) and maximum height
    bool richText = false;
    int32_t style = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    float pixelsPerUnit = 1.0f;
    float sizeRatio = 1.0f;
    int32_t alignment = kTextAlignLeft;
    int32_t tabSize = 4; // in spaces
    bool pixelCorrect = true;
    bool keepOverflowingLines = false;
    bool measureByGlyphQuads = false;
    bool buildIndices = false; // the mesh path's triangle lists
};

class TextLayoutState
{
public:
    explicit TextLayoutState(MemoryLabel label = MemoryLabel::DynamicArray);

    // output's size bounds the characters laid out (four vertices each, plus the implicit line feed's).
    void Init(const uint16_t* text, int length, Font& font, const TextLayoutSettings& settings, dynamic_array<UIVertex>& output);
    // Markup, material checks, glyph requests, tab width, per-character arrays.
    void Prepare(uint32_t* errorFlags);
    // True when the text fitted.
    bool Layout();
    Rectf GetTextRect() const;
    // The mesh path: the generator's mesh (made on first use) and cursor positions from this run.
    void FillMesh(TextMeshGenerator& generator) const;

    int GetMaxChars() const { return m_MaxChars; }
    int GetMaterialCount() const { return m_MaterialCount; }
    int GetFontSize() const { return m_FontSize; }
    int GetVertexCount() const { return static_cast<int>(m_VertexCursor - m_VertexBase); }
    const dynamic_array<Vector2f>& GetCharPositions() const { return m_CharPositions; }
    const dynamic_array<float>& GetCharAdvances() const { return m_CharAdvances; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }
    const dynamic_array<uint16_t>& GetIndices(int material) const { return m_IndexLists[material]; }
    const dynamic_array<TextFormatChange>& GetFormatChanges() const { return m_FormatChanges; }

private:
    float Round(float v) const;
    const CharacterInfo* LookupGlyph(uint16_t c, int size, uint32_t style);
    float Scaled(float metric, float size) const;
    const TextFormatState& Top() const { return m_Formats.back(); }
    UIVertex* CharVertices(int i) { return m_VertexBase + 4 * i; }
    void WriteFlatQuad(float x, float y, float width);
    void AppendIndices(int i, int material);
    void MoveCharacters(int first, int last, float dx, float dy);
    bool ApplyFormatChanges(int& i);
    bool PlaceQuadImage(int i, const TextFormatChange& change);
    void SkipTagCharacter(int i);
    bool PlaceGlyph(int i, uint16_t c);
    void PlaceSpace(int i);
    bool PlaceTab(int i);
    bool NewLine(int i);
    bool WrapLine(int i);
    void AlignLine(int first, int last, int shiftThrough);
    bool FinishLine(int first, int end, float& height);

    dynamic_array<TextFormatChange> m_FormatChanges;
    dynamic_array<uint16_t> m_IndexLists[kMaxTextMaterials];
    dynamic_array<UIVertex>* m_Output = nullptr;
    Font* m_Font = nullptr;
    int32_t m_FontSize = 0;
    float m_ScaleFactor = 1.0f;
    dynamic_array<uint16_t> m_Text;
    int32_t m_Alignment = 0;
    float m_WrapWidth = 0.0f;
    float m_MaxHeight = 0.0f;
    bool m_RichText = false;
    bool m_PixelCorrect = true;
    int32_t m_Style = 0;
    int32_t m_TabWidth = 4;
    float m_LineSpacing = 1.0f;
    float m_SizeRatio = 1.0f;
    float m_PixelsPerUnit = 1.0f;
    bool m_KeepOverflowingLines = false;
    bool m_MeasureByGlyphQuads = false;
    bool m_BuildIndices = false;
    int32_t m_NextFormatChange = 0;
    int32_t m_CharIndex = 0;
    int32_t m_PreviousChar = -1;
    int32_t m_WordStart = 0;
    int32_t m_LineStart = 0;
    int32_t m_LineEnd = 0;
    int32_t m_MaxChars = 0;
    int32_t m_MaterialCount = 1;
    float m_PreviousDescent = 0.0f;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    float m_WordStartX = 0.0f;
    int32_t m_SpaceCount = 0;
    float m_MaxLineWidth = 0.0f;
    float m_Top = 0.0f;
    float m_Bottom = 0.0f;
    Vector3f m_Cursor{0.0f, 0.0f, 0.0f};
    dynamic_array<TextFormatState> m_Formats;
    bool m_Fits = true;
    bool m_HasRoom = false; // the output holds at least the implicit line feed's quad
    dynamic_array<Vector2f> m_CharPositions;
    dynamic_array<float> m_CharAdvances;
    dynamic_array<float> m_CharSizes;
    dynamic_array<UILineInfo> m_Lines;
    UIVertex* m_VertexCursor = nullptr;
    UIVertex* m_VertexBase = nullptr;
    uint32_t* m_ErrorFlags = nullptr;
    uint32_t m_IgnoredFlags = 0; // where the font's flags go when the caller takes none
    int32_t m_AscentSize = 0;      // the size m_RoundedAscent was computed for
    float m_RoundedAscent = 0.0f;

    // Glyph records of this run by code unit (the font's glyphs do not change while it lays out).
    struct GlyphCacheEntry
    {
        const CharacterInfo* glyph;
        int32_t size;
        uint32_t style;
        uint32_t flags;
        uint16_t code;
        bool valid;
    };
    static constexpr int kGlyphCacheSize = 256;
    GlyphCacheEntry m_GlyphCache[kGlyphCacheSize];
};
} // namespace TextRendering
