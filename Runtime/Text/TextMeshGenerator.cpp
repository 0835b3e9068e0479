/*
 * Lays out text once per combination of text, font and settings, keeps the mesh and cursor
 * positions in a shared list, and answers caret and hit-test queries from them.
 * GetTextMeshGenerator normalises its arguments, searches the list and, on a miss, has a new
 * generator run TextLayoutState, whose FillMesh writes the mesh. TextOrigin places the finished
 * text in a rectangle, and both cursor queries go through it. The list owns its generators: an
 * upkeep hook frees idle ones, and scene unloads and graphics device events empty it, so a
 * returned pointer should not be kept beyond its immediate use.
 */
#include "Runtime/Text/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/FloatToInt.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/StaticContainer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"

namespace TextRendering
{
namespace
{
using GeneratorList = std::vector<TextMeshGenerator*, LabelAllocator<TextMeshGenerator*>>;

// Generators() creates the list on demand, while the release, flush and count functions use Get()
// and treat a null list as empty.
constinit StaticContainer<GeneratorList> s_Generators = {{nullptr, MemoryLabel::Utility, 16}};
StaticContainerRegistrar s_GeneratorsRegistrar(s_Generators, "TextMeshGenerators", "", kStaticContainerCreateAtInit, 0);

// Room for 16383 quads: the 16382 characters of kMaxTextCharacters plus the implicit line feed.
// The highest vertex index is then 65531, which fits 16 bits.
constexpr uint32_t kMaxMeshVertices = 65532;
constexpr unsigned kTextMeshHideFlags = 61;
// Assumed x of a neighbour that lies on another line, for GetCursorIndex. For a line starting at x
// = 0 the left midpoint becomes -5000, so a point a little left of the text still finds the line's
// first character.
constexpr float kOtherLineLeft = -10000.0f;
constexpr float kOtherLineRight = 10000.0f;
constexpr int kAnchorColumns = 3;

constexpr int kPositionChannel = int(VertexChannel::Position);
constexpr int kColorChannel = int(VertexChannel::Color);
constexpr int kUVChannel = int(VertexChannel::TexCoord0);

// The layout GUI text draws with: position, colour and first texture coordinate.
constexpr uint32_t kTextVertexChannels = (1u << kPositionChannel) | (1u << kColorChannel) | (1u << kUVChannel);
StaticMeshVertexFormat s_TextVertexFormat;
// Registration happens in this initialiser, so the definition has to stay below
// s_TextVertexFormat: dynamic initialisation within a source file follows the order of definition.
const bool s_TextVertexFormatRegistered = StaticMeshVertexFormat::Register(s_TextVertexFormat, kTextVertexChannels);

GeneratorList& Generators()
{
    return *CreateStaticContainer(s_Generators);
}

// The built-in font, looked up once (by id, so a font destroyed since is not reused).
Font* BuiltinFontOnce()
{
    static int32_t s_BuiltinFont = 0;
    if (s_BuiltinFont == 0)
    {
        // Only a successful lookup is remembered; otherwise the id stays 0 and the next call tries
        // again.
        if (Font* font = GetBuiltinFont())
            s_BuiltinFont = font->GetInstanceID();
    }
    return s_BuiltinFont != 0 ? static_cast<Font*>(PPtr<Font>(s_BuiltinFont)) : nullptr;
}

// The answer when there is no font at all: no mesh, no characters; never in the cache.
TextMeshGenerator& EmptyGenerator()
{
    static TextMeshGenerator* s_Empty = TAVIX_NEW(TextMeshGenerator, MemoryLabel::Font);
    return *s_Empty;
}

// FNV-1a over the code units: one word compared per cached generator before any text.
uint32_t HashText(const uint16_t* text, int length)
{
    uint32_t hash = 2166136261u;
    for (int i = 0; i < length; ++i)
        hash = (hash ^ text[i]) * 16777619u;
    return hash;
}

void DestroyGenerator(TextMeshGenerator* generator)
{
    // The label has to match the one given to TAVIX_NEW in GetTextMeshGenerator.
    TAVIX_DELETE(generator, MemoryLabel::Font);
}

void FlushOnDeviceEvent(int /*eventType*/)
{
    FlushTextMeshGenerators();
}

void FlushOnFontChange()
{
    FlushTextMeshGenerators();
}
} // namespace

TextMeshGenerator::TextMeshGenerator() : m_Text(MemoryLabel::UTF16String), m_CursorPositions(MemoryLabel::DynamicArray)
{
}

TextMeshGenerator::~TextMeshGenerator()
{
    // The mesh goes with its generator, so a user of GetMesh has to copy what it wants to keep.
    if (m_Mesh != nullptr)
        DestroyAndFreeObject(m_Mesh);
}

// 1-3. The layout of the text at the generator's settings, no height limit. 4-5. Layout, rectangle and
// mesh; the layout's fit is of no interest here.
void TextMeshGenerator::BuildMesh()
{
    // The font is held by id. If it no longer resolves, the generator is left without a mesh or
    // cursor positions.
    Font* font = PPtr<Font>(m_Font);
    if (font == nullptr)
        return;
    const int length = static_cast<int>(m_Text.size());
    // Four vertices per code unit plus four for the implicit line feed: 3 units need 16. The
    // layout writes into this array and FillMesh reads from it, so it has to live until the end of
    // this method.
    dynamic_array<UIVertex> vertices(size_t(length) * 4 + 4, MemoryLabel::TempAlloc);
    TextLayoutSettings settings;
    settings.color = m_Color;
    settings.fontSize = m_FontSize;
    settings.extents = Vector2f(m_WrapWidth, FLT_MAX);
    settings.richText = m_RichText;
    settings.style = m_Style;
    settings.scaleFactor = 1.0f;
    settings.lineSpacing = m_LineSpacing;
    settings.pixelsPerUnit = m_PixelsPerUnit;
    settings.sizeRatio = 1.0f;
    settings.alignment = m_Alignment;
    // The fraction is dropped: a tab size of 4.9 counts as 4 spaces.
    settings.tabSize = FloatToInt32Truncated(m_TabSize);
    settings.pixelCorrect = m_PixelCorrect;
    settings.buildIndices = true;
    TextLayoutState state(MemoryLabel::TempAlloc);
    state.Init(m_Text.data(), length, *font, settings, vertices);
    state.Prepare(nullptr);
    state.Layout();
    // Has to be stored before FillMesh, which derives the mesh bounds from it.
    m_Rect = state.GetTextRect();
    state.FillMesh(*this);
}

// 1. The mesh is emptied, or made. 2. Positions, colours and first texture coordinates of at most
// 65532 vertices. 3. One sub-mesh per material. 4. Bounds from the text rectangle. 5. Cursor positions.
void TextLayoutState::FillMesh(TextMeshGenerator& generator) const
{
    Mesh* mesh = generator.m_Mesh;
    if (mesh != nullptr)
        mesh->Clear(true);
    else
    {
        mesh = NewObject<Mesh>(MemoryLabel::BaseObject);
        mesh->Reset();
        mesh->OnAfterLoad(kAfterLoadCreated);
        mesh->SetHideFlags(kTextMeshHideFlags);
        generator.m_Mesh = mesh;
    }
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(GetVertexCount()), kMaxMeshVertices);
    const uint32_t channels = kTextVertexChannels;
    if (mesh->ResizeVertices(n, channels) && n > 0)
    {
        mesh->SyncDeviceColorOrder(false);
        const VertexData& data = mesh->GetVertexData();
        VertexChannelIterator position = data.GetChannelIterator(kPositionChannel, 0);
        VertexChannelIterator color = data.GetChannelIterator(kColorChannel, 0);
        VertexChannelIterator uv = data.GetChannelIterator(kUVChannel, 0);
        // Normals, tangents and second texture coordinates are not copied. Each channel advances
        // by its own stride, so the loop does not depend on how the mesh arranges its vertex data.
        for (uint32_t v = 0; v < n && position.pointer != nullptr && color.pointer != nullptr && uv.pointer != nullptr; ++v)
        {
            const UIVertex& source = m_VertexBase[v];
            std::memcpy(position.pointer, &source.position, sizeof(Vector3f));
            std::memcpy(color.pointer, &source.color, sizeof(ColorRGBA32));
            std::memcpy(uv.pointer, &source.uv0, sizeof(Vector2f));
            position.pointer += position.stride;
            color.pointer += color.stride;
            uv.pointer += uv.stride;
        }
    }
    mesh->SetSubMeshCount(m_MaterialCount, false);
    for (int k = 0; k < m_MaterialCount; ++k)
    {
        const dynamic_array<uint16_t>& indices = m_IndexLists[k];
        // A material without characters gets no indices but keeps its sub-mesh, so sub-mesh k
        // still belongs to material k.
        if (!indices.empty())
            mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), k, kPrimitiveTriangles, Mesh::kIndices16Bit);
    }
    const Rectf& r = generator.m_Rect;
    // Centre and half size of a flat box: x = 10 and width = 100 give a centre of 60 and an extent
    // of 50.
    const Vector3f center((r.x + (r.x + r.width)) / 2.0f, (r.y + (r.y + r.height)) / 2.0f, 0.0f);
    const Vector3f extent(((r.x + r.width) - r.x) / 2.0f, ((r.y + r.height) - r.y) / 2.0f, 0.0f);
    mesh->SetLocalAABB(AABB(center, extent));
    mesh->SetChangedFlags(channels, true);
    // Copied, because the layout state ends with BuildMesh while cursor queries come later.
    generator.m_CursorPositions = m_CharPositions;
}

StaticMeshVertexFormat& GetTextVertexFormat()
{
    (void)s_TextVertexFormatRegistered;
    return s_TextVertexFormat;
}

// Returns the offset to add to the generator's coordinates. Only the text's height is needed:
// lines are already aligned about x = 0, so x is just the rectangle's left, middle or right edge
// line. That fits a text whose alignment equals its anchor's column; with another alignment the
// caller has to shift x itself. An anchor out of range gives (0, 0).
Vector2f TextOrigin(const TextMeshGenerator& generator, const Rectf& rect)
{
    const int anchor = generator.GetAnchor();
    if (anchor < 0 || anchor >= kTextAnchorAny)
        return Vector2f(0.0f, 0.0f);
    const float textHeight = generator.GetRect().height;
    const int column = anchor % kAnchorColumns, row = anchor / kAnchorColumns;
    float x = column == 0 ? rect.x : column == 1 ? rect.x + rect.width * 0.5f : rect.x + rect.width;
    // For the middle row, a rectangle with y = 10 and height = 100 and a text 40 high give (10 +
    // 110 - 40) / 2 = 40, leaving 30 above and below.
    float y = row == 0   ? rect.y
              : row == 1 ? (rect.y + (rect.y + rect.height) - textHeight) * 0.5f
                         : rect.y + rect.height - textHeight;
    if (generator.GetPixelCorrect())
    {
        // Rounds to the nearest whole number with halves going up: 2.5 becomes 3 and -2.5 becomes
        // -2.
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector2f(x, y);
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int index) const
{
    const Vector2f origin = TextOrigin(*this, rect);
    if (m_CursorPositions.empty())
        return origin;
    // An index equal to the text length is allowed: it is the caret after the last character. From
    // 16383 on, four vertices per index would reach 65536, so the index falls back to 16382. The
    // clamp after that covers a position array shorter than the text.
    int k = index < 0 ? 0 : std::min(static_cast<int>(m_Text.size()), index);
    if (int64_t(k) * 4 + 4 >= 65536)
        k = kMaxTextCharacters;
    k = std::min(k, static_cast<int>(m_CursorPositions.size()) - 1);
    const Vector2f& at = m_CursorPositions[size_t(k)];
    return Vector2f(at.x + origin.x, at.y + origin.y);
}

// Binary search by line (y), then by the midpoints to the neighbours on the same line.
int TextMeshGenerator::GetCursorIndex(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f origin = TextOrigin(*this, rect);
    const float x = point.x - origin.x, y = point.y - origin.y;
    float lineHeight = 0.0f;
    if (const Font* font = PPtr<Font>(m_Font))
    {
        // Scales the font's line spacing to the text's size: a spacing of 20 at font size 16
        // becomes 40 at size 32. The size is capped as in GetTextMeshGenerator.
        lineHeight = font->GetLineSpacing();
        if (m_FontSize != 0 && font->GetFontSize() != 0)
            lineHeight = lineHeight * static_cast<float>(std::min(m_FontSize, kMaxFontSize)) / static_cast<float>(font->GetFontSize());
    }
    if (m_PixelCorrect)
        lineHeight = std::floor(lineHeight + 0.5f);
    const int count = static_cast<int>(m_CursorPositions.size());
    int lo = 0, hi = count - 1;
    // Relies on the positions being ordered by line and then by x. A line matches when its top
    // lies above or at y by less than lineHeight.
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const Vector2f& at = m_CursorPositions[size_t(mid)];
        if (at.y <= y - lineHeight)
        {
            lo = mid + 1;
            continue;
        }
        if (at.y > y)
        {
            hi = mid - 1;
            continue;
        }
        // Past either end of the array the character counts as its own neighbour. A point beyond
        // the first or last position then ends the loop, and the return below yields 0 or the last
        // index.
        const auto neighbourX = [&](int other, float otherLine) {
            if (other < 0 || other >= count)
                return at.x;
            const Vector2f& n = m_CursorPositions[size_t(other)];
            return n.y == at.y ? n.x : otherLine;
        };
        // With positions 0, 10 and 30 on one line, the middle character takes x from 5 to 20.
        const float leftMid = (neighbourX(mid - 1, kOtherLineLeft) + at.x) / 2.0f;
        const float rightMid = (at.x + neighbourX(mid + 1, kOtherLineRight)) / 2.0f;
        if (x < leftMid)
            hi = mid - 1;
        else if (x > rightMid)
            lo = mid + 1;
        else
            return mid;
    }
    // Without a match, hi is the last position before the point, or -1 when there is none, as with
    // an empty array.
    return std::max(hi, 0);
}

// 1. Null: the built-in font. 2. Sizes and styles only for dynamic fonts. 3. Alignment from the
// anchor's column. 4. The cache in order. 5. A new generator, built at once.
TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int length, Font* font, int anchor, int alignment, bool richText,
                                        bool pixelCorrect, ColorRGBA32 color, int fontSize, float wrapWidth, float tabSize,
                                        float lineSpacing, float pixelsPerUnit, int style)
{
    if (font == nullptr)
        font = BuiltinFontOnce();
    if (font == nullptr)
        return &EmptyGenerator();
    // Noted before the values are cleared, so that the warning below still knows an override was
    // requested.
    const bool overridden = fontSize != 0 || style != 0;
    // Cleared before the lookup, so that requests differing only in values the font ignores share
    // one generator.
    if (!font->IsDynamic())
        fontSize = style = 0;
    if (alignment == kTextAlignFromAnchor && anchor >= 0 && anchor < kTextAnchorAny)
        alignment = anchor % kAnchorColumns;
    // Generators store the clamped size, so the lookup has to compare with it too; the raw size
    // would miss above kMaxFontSize.
    const int clampedSize = std::min(fontSize, kMaxFontSize);
    length = std::max(length, 0);
    const int32_t fontID = font->GetInstanceID();
    const uint32_t textHash = HashText(text, length);
    GeneratorList& generators = Generators();
    for (TextMeshGenerator* g : generators)
    {
        // Equal hashes do not prove equal texts, so length and code units are still compared
        // below. With kTextAnchorAny a generator of another anchor or alignment is accepted as
        // well.
        if (g->m_TextHash != textHash || g->m_Font != fontID ||
            (anchor != kTextAnchorAny && (g->m_Anchor != anchor || g->m_Alignment != alignment)))
            continue;
        if (g->m_WrapWidth != wrapWidth || g->m_TabSize != tabSize || g->m_LineSpacing != lineSpacing)
            continue;
        // The length check keeps memcmp away from an empty text, whose pointer may be null.
        if (static_cast<int>(g->m_Text.size()) != length || (length > 0 && std::memcmp(g->m_Text.data(), text, size_t(length) * 2) != 0))
            continue;
        if (g->m_FontSize != clampedSize || g->m_PixelsPerUnit != pixelsPerUnit || g->m_Style != style ||
            g->m_RichText != richText || g->m_PixelCorrect != pixelCorrect || g->m_Color != color)
            continue;
        // A hit counts as use and restarts the idle time that ReleaseUnusedTextMeshGenerators
        // measures.
        g->m_LastUsedFrame = GetTextFrameCount();
        return g;
    }

    // Reached only on a miss, so a text answered from the cache frame after frame does not repeat
    // the warning.
    if (!font->IsDynamic() && overridden)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    TextMeshGenerator* g = TAVIX_NEW(TextMeshGenerator, MemoryLabel::Font);
    g->m_Font = fontID;
    g->m_Anchor = anchor == kTextAnchorAny ? 0 : anchor;
    g->m_PixelCorrect = pixelCorrect;
    g->m_WrapWidth = wrapWidth;
    g->m_Alignment = alignment;
    g->m_LineSpacing = lineSpacing;
    g->m_TabSize = tabSize;
    g->m_RichText = richText;
    g->m_FontSize = clampedSize;
    g->m_PixelsPerUnit = pixelsPerUnit;
    g->m_Style = style;
    g->m_Color = color;
    g->m_Text.assign(text, text + length);
    g->m_TextHash = textHash;
    // BuildMesh reads the fields set above. The generator is not in the list yet, so a flush or
    // lookup during the build cannot reach it.
    g->BuildMesh();
    g->m_LastUsedFrame = GetTextFrameCount();
    Generators().push_back(g);
    return g;
}

void ReleaseUnusedTextMeshGenerators()
{
    GeneratorList* generators = s_Generators.Get();
    if (generators == nullptr)
        return;
    const int frame = GetTextFrameCount();
    // Runs backwards, so that erasing entry i shifts only entries already visited.
    for (size_t i = generators->size(); i-- > 0;)
    {
        TextMeshGenerator* g = (*generators)[i];
        if (frame - g->GetLastUsedFrame() > kTextMeshGeneratorUnusedFrames)
        {
            generators->erase(generators->begin() + static_cast<std::ptrdiff_t>(i));
            DestroyGenerator(g);
        }
    }
}

void FlushTextMeshGenerators()
{
    GeneratorList* generators = s_Generators.Get();
    if (generators == nullptr)
        return;
    // Emptied first: destroying a mesh must not find half-destroyed generators.
    GeneratorList doomed(std::move(*generators));
    // A moved-from vector has unspecified content, so it is emptied explicitly before the list is
    // used again.
    generators->clear();
    for (size_t i = doomed.size(); i-- > 0;)
        DestroyGenerator(doomed[i]);
}

int GetTextMeshGeneratorCount()
{
    const GeneratorList* generators = s_Generators.Get();
    return generators != nullptr ? static_cast<int>(generators->size()) : 0;
}

void InstallTextMeshGeneratorHooks()
{
    GetPlayerLoopCallbacks().entries[kHookTextMeshUpkeep] = &ReleaseUnusedTextMeshGenerators;
    EngineCallbackTable& callbacks = EngineCallbackTable::Instance();
    // Each of these events drops the whole cache, whatever its details; later requests build their
    // generators anew.
    callbacks.didUnloadSceneObjects().Register(&FlushOnFontChange, nullptr, nullptr);
    callbacks.gfxDeviceEventCallbacks().Register(&FlushOnDeviceEvent, nullptr, nullptr);
}

void UninstallTextMeshGeneratorHooks()
{
    PlayerLoopCallback& entry = GetPlayerLoopCallbacks().entries[kHookTextMeshUpkeep];
    // The slot is cleared only while it still holds this function, so a callback installed since
    // stays in place.
    if (entry == &ReleaseUnusedTextMeshGenerators)
        entry = nullptr;
    EngineCallbackTable& callbacks = EngineCallbackTable::Instance();
    callbacks.didUnloadSceneObjects().Unregister(&FlushOnFontChange, nullptr);
    callbacks.gfxDeviceEventCallbacks().Unregister(&FlushOnDeviceEvent, nullptr);
    // With the upkeep hook gone, idle generators would no longer be freed, so the cache is emptied
    // here.
    FlushTextMeshGenerators();
}
} // namespace TextRendering
