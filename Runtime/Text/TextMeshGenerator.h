#pragma once

// The process-wide cache of laid-out text meshes: one TextMeshGenerator per combination of text and
// settings, shared by every user that asks for the same, dropped when unused for more than 5 frames
// and flushed whenever glyphs move in a font texture. A pointer from GetTextMeshGenerator is valid
// until the next release or flush.

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

class Mesh;
struct StaticMeshVertexFormat;

namespace TextRendering
{
class Font;

constexpr int kTextMeshGeneratorUnusedFrames = 5;
constexpr int kTextAnchorAny = 9; // a request that matches any anchor and alignment

class TextMeshGenerator
{
public:
    TextMeshGenerator();
    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    // Lays the text out into the mesh, once.
    void BuildMesh();

    // The cursor before character index, at the rectangle's text origin.
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    // The character nearest the point, searched line by line.
    int GetCursorIndex(const Rectf& rect, const Vector2f& point) const;

    // Null for a generator without a font: its users draw nothing.
    Mesh* GetMesh() const { return m_Mesh; }
    const Rectf& GetRect() const { return m_Rect; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    int GetAnchor() const { return m_Anchor; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    int GetFontSize() const { return m_FontSize; }
    int GetStyle() const { return m_Style; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    int32_t GetFontInstanceID() const { return m_Font; }

private:
    friend TextMeshGenerator* GetTextMeshGenerator(const uint16_t*, int, Font*, int, int, bool, bool, ColorRGBA32, int, float,
                                                   float, float, float, int);
    friend class TextLayoutState;

    Mesh* m_Mesh = nullptr;
    int32_t m_Font = 0;
    Rectf m_Rect{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_Anchor = 0;
    bool m_PixelCorrect = false;
    float m_WrapWidth = 0.0f;
    int32_t m_Alignment = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_RichText = false;
    int32_t m_FontSize = 0;
    float m_PixelsPerUnit = 1.0f;
    int32_t m_Style = 0;
    ColorRGBA32 m_Color = ColorRGBA32::white;
    dynamic_array<uint16_t> m_Text;
    uint32_t m_TextHash = 0; // compared before the text itself
    dynamic_array<Vector2f> m_CursorPositions;
    int32_t m_LastUsedFrame = 0;
};

// The cached generator for the request, built on a miss. A null font means the built-in font; with
// neither, a generator without a mesh. Never null.
TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int length, Font* font, int anchor, int alignment, bool richText,
                                        bool pixelCorrect, ColorRGBA32 color, int fontSize, float wrapWidth, float tabSize,
                                        float lineSpacing, float pixelsPerUnit, int style);
// Drops generators unused for more than 5 frames (once per frame).
void ReleaseUnusedTextMeshGenerators();
// Drops every generator.
void FlushTextMeshGenerators();
int GetTextMeshGeneratorCount();

// The vertex format cached text meshes are drawn with (channel mask 13).
StaticMeshVertexFormat& GetTextVertexFormat();

// Where a generator's text starts inside a rectangle, by its anchor.
Vector2f TextOrigin(const TextMeshGenerator& generator, const Rectf& rect);

// The text module's hooks: the per-frame release and the flushes on scene unloads and device events.
void InstallTextMeshGeneratorHooks();
void UninstallTextMeshGeneratorHooks();
} // namespace TextRendering
