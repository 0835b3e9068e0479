/*
 * Lays UTF-16 text out as one quad per character, with a position, an advance and a size for each
 * and a list of lines. Init, Prepare and Layout run once, in that order; Layout then walks the
 * text with a cursor on the baseline, y growing downwards. Glyphs are first written on the
 * unfinished line at the old baseline; when a line feed or a wrap ends the line, AlignLine shifts
 * it sideways and FinishLine moves it down and checks the height. Character i owns the vertices
 * from 4 * i on, so each path through a character must advance m_VertexCursor by exactly four.
 */
#include "Runtime/Text/TextLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/FloatToInt.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/ScriptCallbackGuard.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichTextMarkup.h"
#include "Runtime/Textures/Texture.h"

namespace TextRendering
{
const UIVertex kDefaultUIVertex = {
    Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), ColorRGBA32::white, Vector2f(0.0f, 0.0f),
    Vector2f(0.0f, 0.0f),       Vector4f(1.0f, 0.0f, 0.0f, -1.0f),
};

namespace
{
constexpr uint16_t kTab = 9;
constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kSpace = 32;
// Stands in for a space advance of 0: a tab size of 4 then makes tabs 16 wide.
constexpr float kTabAdvanceWithoutSpace = 4.0f;
// Comparing the masked flags with kFormatQuad alone is true for an opening quad and false for a
// closing one.
constexpr uint32_t kQuadOpeningMask = kFormatClosing | kFormatQuad;
constexpr uint32_t kMaxIndexedVertices = 65536;

// The font's kerning for a pair; the first entry of the pair counts.
bool FindKerning(const FontImpl& impl, uint16_t first, uint16_t second, float& value)
{
    for (const KerningEntry& entry : impl.kerning)
    {
        if (entry.first == first && entry.second == second)
        {
            value = entry.value;
            return true;
        }
    }
    return false;
}
} // namespace

TextLayoutState::TextLayoutState(MemoryLabel label)
    : m_FormatChanges(label)
    , m_Text(MemoryLabel::UTF16String)
    , m_Formats(label)
    , m_CharPositions(label)
    , m_CharAdvances(label)
    , m_CharSizes(label)
    , m_Lines(label)
{
    for (dynamic_array<uint16_t>& list : m_IndexLists)
        list.set_label(label);
    for (GlyphCacheEntry& entry : m_GlyphCache)
        entry.valid = false;
}

// The text is copied, but the font and the output array are kept by pointer and must outlive the
// state.
void TextLayoutState::Init(const uint16_t* text, int length, Font& font, const TextLayoutSettings& settings,
                           dynamic_array<UIVertex>& output)
{
    m_Output = &output;
    m_Font = &font;
    const float size = static_cast<float>(settings.fontSize != 0 ? settings.fontSize : font.GetFontSize());
    // Rounding recovers the trial size from the ratio: 14 * (17 / 14) gives 17 even when the float
    // product falls just short. The scale factor is not applied here, so fontSize must already
    // contain it.
    m_FontSize = FloatToInt32Truncated(std::floor(size * settings.sizeRatio + 0.5f));
    m_ScaleFactor = settings.scaleFactor;
    m_Text.assign(text, text + std::max(length, 0));
    m_Alignment = settings.alignment;
    m_WrapWidth = settings.extents.x;
    m_MaxHeight = settings.extents.y;
    m_RichText = settings.richText;
    m_PixelCorrect = settings.pixelCorrect;
    m_Style = settings.style;
    // Counts columns until Prepare multiplies it by the space advance, one reason why Prepare must
    // not run twice.
    m_TabWidth = settings.tabSize;
    m_LineSpacing = settings.lineSpacing;
    m_SizeRatio = settings.sizeRatio;
    m_PixelsPerUnit = settings.pixelsPerUnit;
    m_KeepOverflowingLines = settings.keepOverflowingLines;
    m_MeasureByGlyphQuads = settings.measureByGlyphQuads;
    m_BuildIndices = settings.buildIndices;
    TextFormatState base;
    base.style = static_cast<uint32_t>(settings.style);
    base.color[0] = settings.color.r;
    base.color[1] = settings.color.g;
    base.color[2] = settings.color.b;
    base.color[3] = settings.color.a;
    base.size = m_FontSize;
    base.material = 0;
    m_Formats.clear();
    // The bottom entry carries the settings' own style; closing tags do not pop it, so Top() has
    // an entry to return throughout the layout.
    m_Formats.push_back(base);
    m_PreviousChar = -1;
    m_Fits = true;
}

// Snaps to whole pixels, halves upwards: with 2 pixels per unit, 1.3 becomes floor(3.1) / 2 = 1.5.
float TextLayoutState::Round(float v) const
{
    if (!m_PixelCorrect)
        return v;
    return std::floor(v * m_PixelsPerUnit + 0.5f) / m_PixelsPerUnit;
}

// Font metrics are stated at the font's own size: an ascent of 18 at own size 20 becomes 36 at
// size 40. If either size is 0 the metric passes through unscaled.
float TextLayoutState::Scaled(float metric, float size) const
{
    const int fontSize = m_Font->GetFontSize();
    if (size != 0.0f && fontSize != 0)
        return metric * std::min(size, static_cast<float>(kMaxFontSize)) / static_cast<float>(fontSize);
    return metric;
}

// 1. Markup. 2. Size tags scale with the scale factor and best-fit ratio; materials stay in 0-7.
// 3. Glyph requests (space first) while objects may not be destroyed. 4. The tab width in units.
// 5-7. Counters and per-character arrays; at most 16382 characters.
void TextLayoutState::Prepare(uint32_t* errorFlags)
{
    m_ErrorFlags = errorFlags != nullptr ? errorFlags : &m_IgnoredFlags;
    const int length = static_cast<int>(m_Text.size());
    m_FormatChanges.clear();
    if (m_RichText)
        ParseRichTextTags(m_Text.data(), length, m_FormatChanges);

    m_MaterialCount = 1;
    for (TextFormatChange& change : m_FormatChanges)
    {
        if ((change.flags & kFormatClosing) != 0)
            continue;
        if ((change.flags & kFormatSize) != 0)
        {
            change.size = change.size != 0 ? FloatToInt32Truncated(static_cast<float>(change.size) * m_ScaleFactor * m_SizeRatio)
                                           : FloatToInt32Truncated(static_cast<float>(m_FontSize) * m_ScaleFactor);
        }
        if ((change.flags & (kFormatMaterial | kFormatQuad)) != 0)
        {
            // The cast turns negative numbers into huge ones, so one test covers both ends. The
            // range matters because AppendIndices uses the material as an index into m_IndexLists.
            if (static_cast<uint32_t>(change.material) >= kMaxTextMaterials)
            {
                WarningString(Format("Only %d materials are allowed per TextMesh.", kMaxTextMaterials));
                change.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }

    {
        // The requests read the sizes stored in m_FormatChanges, so they have to follow the loop
        // above; otherwise glyphs would be requested at other sizes than Layout looks up.
        ScriptCallbackGuardScope noDestroy(kDisallowImmediateDestroy);
        const uint16_t space = kSpace;
        const uint32_t style = static_cast<uint32_t>(m_Style);
        m_Font->RequestCharacters(&space, 1, m_FontSize, style, nullptr, 0, m_PixelsPerUnit);
        m_Font->RequestCharacters(m_Text.data(), length, m_FontSize, style, m_FormatChanges.data(),
                                  static_cast<int>(m_FormatChanges.size()), m_PixelsPerUnit);
    }

    float spaceAdvance = m_Font->GetCharacterAdvance(kSpace, m_FontSize, static_cast<uint32_t>(m_Style), m_ErrorFlags, m_PixelsPerUnit);
    if (spaceAdvance == 0.0f)
        spaceAdvance = kTabAdvanceWithoutSpace;
    // The width is cut to a whole number: four columns of 3.6 give 14.
    m_TabWidth = FloatToInt32Truncated(static_cast<float>(m_TabWidth) * spaceAdvance);

    m_PreviousDescent = 0.0f;
    m_Bottom = 0.0f;
    // FLT_MAX marks that no line has been finished, which GetTextRect tests for.
    m_Top = FLT_MAX;
    m_Cursor = Vector3f(0.0f, 0.0f, 0.0f);

    // Fewer than four output vertices leave no room even for the implicit line feed: no characters.
    const int64_t outputSize = static_cast<int64_t>(m_Output->size());
    m_HasRoom = outputSize >= 4;
    m_MaxChars = m_HasRoom ? static_cast<int32_t>(std::min<int64_t>((outputSize - 4) / 4, length)) : 0;
    // Indices are 16-bit. 16382 characters and the line feed use 65532 vertices and pass, while
    // 16383 would use 65536 and are cut.
    if (int64_t(m_MaxChars) * 4 + 4 >= kMaxIndexedVertices)
    {
        ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
        m_MaxChars = kMaxTextCharacters;
    }
    // One entry more than the characters, for the implicit line feed.
    const size_t entries = m_HasRoom ? size_t(m_MaxChars) + 1 : 0;
    m_CharPositions.resize_initialized(entries, Vector2f(0.0f, 0.0f));
    m_CharAdvances.resize_initialized(entries, 0.0f);
    m_CharSizes.resize_initialized(entries, 0.0f);
    // These point into the output array, so it must not be resized until the layout's results have
    // been read.
    m_VertexBase = m_VertexCursor = m_Output->data();
    m_Fits = true;
    for (GlyphCacheEntry& entry : m_GlyphCache)
        entry.valid = false;
    m_AscentSize = m_FontSize;
    m_RoundedAscent = Round(Scaled(m_Font->Impl().m_Ascent, static_cast<float>(m_FontSize)));
}

// Each code has one slot, and another code, size or style that lands there replaces the entry. A
// null glyph is cached like any other result. The flags are stored with the entry so that a hit
// reports them just as the first lookup did.
const CharacterInfo* TextLayoutState::LookupGlyph(uint16_t c, int size, uint32_t style)
{
    GlyphCacheEntry& entry = m_GlyphCache[c % kGlyphCacheSize];
    if (!entry.valid || entry.code != c || entry.size != size || entry.style != style)
    {
        entry.flags = 0;
        entry.glyph = m_Font->FindGlyph(c, size, style, &entry.flags, m_PixelsPerUnit);
        entry.code = c;
        entry.size = size;
        entry.style = style;
        entry.valid = true;
    }
    *m_ErrorFlags |= entry.flags;
    return entry.glyph;
}

// A quad of no height on the baseline draws nothing but keeps the character's four vertices in
// place. Only positions are written.
void TextLayoutState::WriteFlatQuad(float x, float y, float width)
{
    UIVertex* v = m_VertexCursor;
    v[0].position = Vector3f(x, y, 0.0f);
    v[1].position = Vector3f(x + width, y, 0.0f);
    v[2].position = Vector3f(x + width, y, 0.0f);
    v[3].position = Vector3f(x, y, 0.0f);
    m_VertexCursor += 4;
}

// Two triangles per quad: character 2 adds 9, 10, 8 and 10, 11, 8. The character limit set in
// Prepare keeps base + offset within 16 bits.
void TextLayoutState::AppendIndices(int i, int material)
{
    if (!m_BuildIndices)
        return;
    dynamic_array<uint16_t>& list = m_IndexLists[material];
    const uint16_t base = static_cast<uint16_t>(4 * i);
    for (uint16_t offset : {1, 2, 0, 2, 3, 0})
        list.push_back(static_cast<uint16_t>(base + offset));
}

// Vertices and positions of characters first..last (inclusive).
void TextLayoutState::MoveCharacters(int first, int last, float dx, float dy)
{
    // Clamping makes an empty or reversed range a no-op, so callers need not check for one.
    const int end = std::min(last, static_cast<int>(m_CharPositions.size()) - 1);
    for (int c = std::max(first, 0); c <= end; ++c)
    {
        UIVertex* v = CharVertices(c);
        for (int k = 0; k < 4; ++k)
        {
            v[k].position.x += dx;
            v[k].position.y += dy;
        }
        m_CharPositions[size_t(c)].x += dx;
        m_CharPositions[size_t(c)].y += dy;
    }
}

// Visits 0..maxChars; the last position is the implicit line feed.
bool TextLayoutState::Layout()
{
    if (!m_HasRoom)
        return m_Fits;
    const int length = static_cast<int>(m_Text.size());
    // "ab" visits 0, 1 and 2, the last as a line feed, so the final line is finished by the same
    // code as the others. Text that ends in a line feed therefore gets one more, empty line.
    for (int i = 0; i <= m_MaxChars; ++i)
    {
        // Takes i by reference and leaves it on the first character after the tags, or on
        // m_MaxChars when they reach the end.
        if (!ApplyFormatChanges(i))
            return false;
        if (i > m_MaxChars)
            break;
        m_CharIndex = i;
        const uint16_t c = i < m_MaxChars && i < length ? m_Text[size_t(i)] : kLineFeed;
        if (Top().size != m_AscentSize)
        {
            m_AscentSize = Top().size;
            m_RoundedAscent = Round(Scaled(m_Font->Impl().m_Ascent, static_cast<float>(m_AscentSize)));
        }
        // The cursor is on the baseline, so subtracting the ascent gives the character's top.
        // FinishLine and AlignLine later move this position along with the quad.
        m_CharPositions[size_t(i)] = Vector2f(m_Cursor.x, m_Cursor.y - m_RoundedAscent);
        bool placed = true;
        switch (c)
        {
        case kTab:
            placed = PlaceTab(i);
            break;
        case kSpace:
            PlaceSpace(i);
            break;
        case kLineFeed:
            placed = NewLine(i);
            if (!placed)
                m_Fits = false;
            break;
        default:
            placed = PlaceGlyph(i, c);
            break;
        }
        if (!placed)
            return false;
    }
    return m_Fits;
}

// Applies every change starting at or before i. An opening quad places its image at i; the rest of
// each tag's characters are skipped (i moves past them).
bool TextLayoutState::ApplyFormatChanges(int& i)
{
    // Testing start <= i handles adjacent tags in one call: for "<b><i>x" the first tag moves i to
    // 3, where the second starts, and the loop ends with i at 6.
    while (m_NextFormatChange < static_cast<int>(m_FormatChanges.size()) && m_FormatChanges[size_t(m_NextFormatChange)].start <= i)
    {
        const TextFormatChange& change = m_FormatChanges[size_t(m_NextFormatChange++)];
        // Must come before the image is placed, since PlaceQuadImage takes its size, colour and
        // material from the top entry.
        ApplyFormatChange(m_Formats, change);
        if ((change.flags & kQuadOpeningMask) == kFormatQuad && i < m_MaxChars)
        {
            if (!PlaceQuadImage(i, change))
                return false;
            // The image has used the slot of the tag's '<', so a tag of 20 code units gives one
            // image and 19 skipped characters.
            ++i;
        }
        const int64_t end = int64_t(change.start) + change.length;
        for (; i < end && i < m_MaxChars; ++i)
            SkipTagCharacter(i);
    }
    // The size is stored after the tags are applied, so it is the one this character is drawn
    // with; FinishLine takes the line's largest.
    if (i <= m_MaxChars)
        m_CharSizes[size_t(i)] = static_cast<float>(Top().size);
    return true;
}

bool TextLayoutState::PlaceQuadImage(int i, const TextFormatChange& change)
{
    // Layout has not set this for i yet, and FinishLine winds the vertex cursor back from it if
    // the image's wrap ends the layout.
    m_CharIndex = i;
    const FontImpl& impl = m_Font->Impl();
    float h = Round(static_cast<float>(Top().size));
    if (h == 0.0f)
        h = m_Font->GetFontSize() != 0 ? Round(static_cast<float>(m_Font->GetFontSize())) : Round(impl.m_Ascent);
    const float qx = change.quadRect[0], qy = change.quadRect[1], qw = change.quadRect[2], qh = change.quadRect[3];
    // The height is the text size and the width follows the rectangle's proportions: a 1 x 0.5
    // rectangle at size 20 is 40 wide.
    const float w = Round(h * (qw / qh));
    const float x = m_Cursor.x, y = m_Cursor.y;
    const ColorRGBA32 color(Top().color[0], Top().color[1], Top().color[2], Top().color[3]);
    UIVertex* v = m_VertexCursor;
    // The image stands on the baseline. Its upper vertices take the larger v, because v runs up
    // while the layout's y runs down.
    v[0].position = Vector3f(x, y - h, 0.0f);
    v[0].uv0 = Vector2f(qx, qy + qh);
    v[1].position = Vector3f(x + w, y - h, 0.0f);
    v[1].uv0 = Vector2f(qx + qw, qy + qh);
    v[2].position = Vector3f(x + w, y, 0.0f);
    v[2].uv0 = Vector2f(qx + qw, qy);
    v[3].position = Vector3f(x, y, 0.0f);
    v[3].uv0 = Vector2f(qx, qy);
    for (int k = 0; k < 4; ++k)
        v[k].color = color;
    m_VertexCursor += 4;
    AppendIndices(i, Top().material);
    m_CharPositions[size_t(i)] = Vector2f(x, y);
    m_CharAdvances[size_t(i)] = w;
    m_CharSizes[size_t(i)] = h;
    if (m_SpaceCount >= 1)
    {
        m_SpaceCount = 0;
        m_WordStart = i;
        m_WordStartX = m_Cursor.x;
    }
    if (m_WrapWidth > 0.0f && m_Cursor.x + w > m_WrapWidth && !WrapLine(i))
        return false;
    m_WordWidth += w;
    m_Cursor.x += w;
    m_LineWidth += w;
    // Keeps the next glyph from being kerned with the glyph before the image.
    m_PreviousChar = 0;
    return true;
}

// Collapses the character to a point at the cursor. Its size of 0 keeps tag characters from adding
// to the line's height.
void TextLayoutState::SkipTagCharacter(int i)
{
    UIVertex* v = m_VertexCursor;
    for (int k = 0; k < 4; ++k)
    {
        v[k] = kDefaultUIVertex;
        v[k].position = m_Cursor;
    }
    m_VertexCursor += 4;
    m_CharPositions[size_t(i)] = Vector2f(m_Cursor.x, m_Cursor.y);
    m_CharAdvances[size_t(i)] = 0.0f;
    m_CharSizes[size_t(i)] = 0.0f;
}

// 1-3. Glyph quad edges (pixel-snapped), zero-width glyphs as flat quads of their advance. 4. Kerning
// with the last glyph placed. 5. Half a texel of padding for fonts packed without any. 6-9. Quad,
// indices, word bookkeeping and the wrap check.
bool TextLayoutState::PlaceGlyph(int i, uint16_t c)
{
    const FontImpl& impl = m_Font->Impl();
    const TextFormatState& top = Top();
    const float p = m_PixelsPerUnit;
    const CharacterInfo* glyph = LookupGlyph(c, top.size, top.style);
    Rectf vert = glyph != nullptr ? glyph->vert : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Rectf uv = glyph != nullptr ? glyph->uv : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const bool flipped = glyph != nullptr && glyph->flipped;
    const float a = Round(glyph != nullptr ? glyph->advance * impl.m_Tracking : 0.0f);
    m_CharAdvances[size_t(i)] = a;
    // A missing glyph also ends up here: with no advance it becomes an empty quad, but still takes
    // its four vertices.
    if (vert.width == 0.0f)
    {
        vert.width = a;
        vert.height = 0.0f;
    }
    // The glyph rectangle's y runs upwards, hence the signs: y 12 with height -14 puts the top
    // edge at -12 and the bottom edge at 2, below the baseline.
    float edgeTop = -vert.y, edgeBottom = -(vert.y + vert.height), left = vert.x, right = vert.x + vert.width;
    if (m_PixelCorrect)
    {
        edgeTop = Round(-vert.y);
        edgeBottom = std::floor(0.5f - (vert.y + vert.height) * p) / p;
        left = Round(vert.x);
        right = Round(vert.x + vert.width);
    }

    float kerning = 0.0f;
    if (!impl.kerning.empty() && m_PreviousChar != -1 &&
        FindKerning(impl, static_cast<uint16_t>(m_PreviousChar), c, kerning))
    {
        if (m_FontSize != 0)
        {
            const int ownSize = m_Font->GetFontSize();
            // Kerning values are stated at the font's own size: -2 at own size 20 becomes -4 at
            // size 40.
            kerning *= top.size != 0 && ownSize != 0 ? static_cast<float>(top.size) / static_cast<float>(ownSize) : 1.0f;
        }
        kerning = Round(kerning);
        // Applied before the quad is written, and to both widths as well, so that the wrap and
        // alignment figures agree with the cursor.
        m_Cursor.x += kerning;
        m_LineWidth += kerning;
        m_WordWidth += kerning;
    }

    if (impl.m_CharacterPadding == 0)
    {
        if (const Texture* texture = PPtr<Texture>(m_Font->GetTexture()))
        {
            const float t = 0.5f / p;
            left -= t;
            right += t;
            edgeTop -= t;
            edgeBottom += t;
            const float gpuWidth = static_cast<float>(texture->GetGLWidth());
            const float gpuHeight = static_cast<float>(texture->GetGLHeight());
            if (gpuWidth > 0.0f && gpuHeight > 0.0f)
            {
                // The sign makes a rectangle of negative extent grow outwards too. On a texture
                // 256 wide, x moves by 1/512 and the width grows by 1/256, which is half a texel
                // on either side.
                const float du = (uv.width < 0.0f ? -1.0f : 1.0f) / gpuWidth;
                const float dv = (uv.height < 0.0f ? -1.0f : 1.0f) / gpuHeight;
                uv.x -= du / 2.0f;
                uv.width += du;
                uv.y -= dv / 2.0f;
                uv.height += dv;
            }
        }
    }

    const float x = m_Cursor.x, y = m_Cursor.y;
    const ColorRGBA32 color(top.color[0], top.color[1], top.color[2], top.color[3]);
    UIVertex* v = m_VertexCursor;
    v[0].position = Vector3f(x + left, y + edgeTop, 0.0f);
    v[1].position = Vector3f(x + right, y + edgeTop, 0.0f);
    v[2].position = Vector3f(x + right, y + edgeBottom, 0.0f);
    v[3].position = Vector3f(x + left, y + edgeBottom, 0.0f);
    v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
    v[3].uv0 = Vector2f(uv.x, uv.y);
    // Vertices 1 and 3 have the same corners either way; exchanging those of 0 and 2 mirrors the
    // glyph about its diagonal.
    if (!flipped)
    {
        v[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
        v[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
    }
    else
    {
        v[0].uv0 = Vector2f(uv.x + uv.width, uv.y);
        v[2].uv0 = Vector2f(uv.x, uv.y + uv.height);
    }
    for (int k = 0; k < 4; ++k)
        v[k].color = color;
    m_VertexCursor += 4;
    AppendIndices(i, top.material);

    // The first glyph after a run of spaces or tabs opens a word. This has to precede the wrap
    // check, so that a glyph overflowing right after a space is itself the word that moves down.
    if (m_SpaceCount >= 1)
    {
        m_SpaceCount = 0;
        m_WordStart = i;
        m_WordStartX = m_Cursor.x;
    }
    // The quad and its position are already written, because WrapLine moves them to the new line
    // with the rest of the word. The test is made once, so a glyph wider than the limit stays on
    // its new line and overhangs.
    if (m_WrapWidth > 0.0f && m_Cursor.x + a > m_WrapWidth && !WrapLine(i))
        return false;
    // Added after the wrap check: WrapLine restarts the line width from the word's width without
    // this glyph.
    m_WordWidth += a;
    m_Cursor.x += a;
    m_LineWidth += a;
    m_PreviousChar = c;
    return true;
}

// A flat quad of the space's advance; spaces never wrap.
void TextLayoutState::PlaceSpace(int i)
{
    const TextFormatState& top = Top();
    const CharacterInfo* glyph = LookupGlyph(kSpace, top.size, top.style);
    const float a = Round(glyph != nullptr ? glyph->advance * m_Font->Impl().m_Tracking : 0.0f);
    WriteFlatQuad(m_Cursor.x, m_Cursor.y, a);
    m_CharAdvances[size_t(i)] = a;
    // The first space of a run marks the character before it as the line's last, so a wrapped line
    // is aligned without its trailing spaces. In "ab  cd" that is index 1.
    if (m_SpaceCount == 0)
        m_LineEnd = i - 1;
    ++m_SpaceCount;
    m_LineWidth += a;
    m_WordWidth = 0.0f;
    m_Cursor.x += a;
}

// To the next multiple of the tab width; the tab counts in the line's width. A tab width of 0
// advances nothing.
bool TextLayoutState::PlaceTab(int i)
{
    if (m_SpaceCount == 0)
        m_LineEnd = i;
    ++m_SpaceCount;
    if (m_TabWidth <= 0)
    {
        m_CharAdvances[size_t(i)] = 0.0f;
        WriteFlatQuad(m_Cursor.x, m_Cursor.y, 0.0f);
        m_WordWidth = 0.0f;
        return true;
    }
    const float tabWidth = static_cast<float>(m_TabWidth);
    // A cursor already on a stop goes on to the next one: with a tab width of 14, both 14 and 20
    // lead to 28.
    const float n = std::floor(m_Cursor.x / tabWidth) + 1.0f;
    const float next = Round(n * tabWidth);
    m_CharAdvances[size_t(i)] = next - m_Cursor.x;
    // Assigned, not added: a tab stop is measured from the start of the line, so the line width
    // equals the cursor.
    m_Cursor.x = m_LineWidth = next;
    WriteFlatQuad(m_Cursor.x, m_Cursor.y, 0.0f);
    m_WordWidth = 0.0f;
    if (m_WrapWidth > 0.0f && n * tabWidth > m_WrapWidth)
        return WrapLine(i);
    return true;
}

bool TextLayoutState::NewLine(int i)
{
    // The line feed gets its quad before the line is aligned and finished, since both steps move
    // the characters up to i.
    WriteFlatQuad(m_Cursor.x, m_Cursor.y, 0.0f);
    m_CharAdvances[size_t(i)] = 0.0f;
    AlignLine(m_LineStart, i - 1, i);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    float height = 0.0f;
    // The end is i + 1 so that the line feed's own size counts, which gives an empty line its
    // height.
    if (!FinishLine(m_LineStart, i + 1, height))
        return false;
    m_Cursor.x = 0.0f;
    m_LineWidth = 0.0f;
    m_SpaceCount = 0;
    m_LineStart = m_WordStart = m_LineEnd = i + 1;
    return true;
}

// Breaks before the current word, or at the current character when the line is one word.
bool TextLayoutState::WrapLine(int i)
{
    // Splitting a word counts as not fitting, which makes best fit try a smaller size even if all
    // lines stay within the height.
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = i;
        m_WordWidth = 0.0f;
        m_WordStartX = m_Cursor.x;
        m_LineEnd = i - 1;
        m_Fits = false;
    }
    // Measures up to the last character before the spaces, but shifts the spaces too, so that they
    // stay attached to their line.
    AlignLine(m_LineStart, m_LineEnd, m_WordStart - 1);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
    float height = 0.0f;
    if (!FinishLine(m_LineStart, m_WordStart, height))
        return false;
    // The word was placed on the old line. If "hello world" overflows at index 9, characters 6 to
    // 9 move left by the word's start and down by the height of the line just finished.
    MoveCharacters(m_WordStart, i, -m_WordStartX, height);
    m_Cursor.x -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_LineEnd = m_WordStart;
    m_WordStartX = 0.0f;
    return true;
}

// Places characters first..last about x = 0 by the alignment and moves first..shiftThrough with them.
void TextLayoutState::AlignLine(int first, int last, int shiftThrough)
{
    if (last < first)
        return;
    // Measured either by the outer quad edges or by positions and advances; the two differ where a
    // glyph's quad does not start at its cursor or end at its advance.
    float left, right;
    if (m_MeasureByGlyphQuads)
    {
        left = CharVertices(first)[0].position.x;
        right = CharVertices(last)[1].position.x;
    }
    else
    {
        left = m_CharPositions[size_t(first)].x;
        right = m_CharPositions[size_t(last)].x + m_CharAdvances[size_t(last)];
    }
    float offset;
    switch (m_Alignment)
    {
    case kTextAlignLeft:
        offset = -Round(left);
        break;
    // A line from 0 to 31 moves by -Round(15.5) = -16, so it lands on whole pixels when pixel
    // correction is on.
    case kTextAlignCenter:
        offset = -Round((left + right) * 0.5f);
        break;
    case kTextAlignRight:
        offset = -Round(right);
        break;
    default:
        return;
    }
    MoveCharacters(first, shiftThrough, offset, 0.0f);
}

// Moves the line down by its advance and records it; false (the line dropped unless overflowing lines
// are kept) when it ends below the maximum height.
bool TextLayoutState::FinishLine(int first, int end, float& height)
{
    // The largest character on the line sets its metrics, so a single bigger word pushes the whole
    // line down.
    float m = 0.0f;
    for (int c = first; c < end; ++c)
        m = std::max(m, m_CharSizes[size_t(c)]);
    const FontImpl& impl = m_Font->Impl();
    const float ascent = Round(Scaled(impl.m_Ascent, m));
    const float descent = Round(Scaled(impl.m_Descent, m));
    const float lineSpacing = Round(Scaled(m_Font->GetLineSpacing(), m));
    // The first line drops by its ascent, which puts its top at 0. Later lines add the gap, their
    // ascent and the depth of the line above: with ascent 18, descent -5, spacing 26 and factor 1
    // that is 26 - 23 + 18 + 5 = 26, the plain line spacing.
    height = m_Lines.empty() ? ascent
                             : Round(m_LineSpacing * (lineSpacing - (ascent - descent) + (ascent - m_PreviousDescent)));
    MoveCharacters(first, end - 1, 0.0f, height);
    m_Cursor.y += height;

    // The descent is negative below the baseline, so this is the line's bottom edge. With the
    // metrics above and a maximum of 40, the second line ends at 44 + 5 = 49 and is over. Unlike
    // the wrap width, a maximum of 0 is a real limit here.
    if (m_Cursor.y - descent > m_MaxHeight)
    {
        m_Fits = false;
        if (!m_KeepOverflowingLines)
        {
            // The current character's quad stays: the kept vertices end one quad past the kept characters.
            m_VertexCursor -= 4 * (m_CharIndex - first);
            // Drops the line's characters from the results. Returning before the code below also
            // keeps the line out of m_Lines and the text's vertical extent.
            m_CharPositions.resize_uninitialized(size_t(first));
            m_CharAdvances.resize_uninitialized(size_t(first));
            m_CharSizes.resize_uninitialized(size_t(first));
            return false;
        }
    }

    if (m_MeasureByGlyphQuads)
    {
        for (int c = first; c < end; ++c)
        {
            const UIVertex* v = CharVertices(c);
            for (int k = 0; k < 4; ++k)
            {
                m_Top = std::min(m_Top, v[k].position.y);
                m_Bottom = std::max(m_Bottom, v[k].position.y);
            }
        }
    }
    else
    {
        m_Top = std::min(m_Top, m_Cursor.y - ascent);
        m_Bottom = std::max(m_Bottom, m_Cursor.y - descent);
    }
    // Stored only now, because the height above needs the value of the previous line.
    m_PreviousDescent = descent;
    // Both callers move m_LineStart after this returns, so it still names the line being recorded.
    // The recorded height is the font's spacing at the line's size, without the m_LineSpacing
    // factor.
    m_Lines.push_back(UILineInfo{m_LineStart, FloatToInt32Truncated(Scaled(m_Font->GetLineSpacing(), m)), m_Cursor.y - ascent});
    return true;
}

// Without any finished line the text has no vertical extent: the rectangle starts at 0.
Rectf TextLayoutState::GetTextRect() const
{
    const bool anyLine = m_Top != FLT_MAX;
    const float t = anyLine ? Round(m_Top) : 0.0f;
    const float b = anyLine ? Round(m_Bottom) : 0.0f;
    const float w = Round(m_MaxLineWidth);
    // The x matches where AlignLine put the lines: from 0 for left, about 0 for centre and ending
    // at 0 for right. A width of 31 gives -16 for centre, the same rounding as there.
    switch (m_Alignment)
    {
    case kTextAlignLeft:
        return Rectf(0.0f, t, w, b - t);
    case kTextAlignCenter:
        return Rectf(-Round(m_MaxLineWidth * 0.5f), t, w, b - t);
    case kTextAlignRight:
        return Rectf(-w, t, std::fabs(w), b - t);
    default:
        return Rectf(0.0f, t, 0.0f, b - t);
    }
}
} // namespace TextRendering
