/*
 * Keeps a font's glyph records and answers queries for their rectangles, advances and presence.
 * The records live in a serialized list, and a second array sorted by GlyphCompare holds copies
 * that the queries binary-search. Loading converts old grid data, rebuilds the sorted array and,
 * for a dynamic font, sets up faces and a texture; glyphs added later go into both containers.
 * Queries funnel through FindGlyph, which normalizes the request before searching.
 */
#include "Runtime/Text/Font.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/BuiltinResourceLookup.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Textures/Texture.h"

namespace TextRendering
{
TAVIX_IMPLEMENT_OBJECT(Font, 128, .classNamespace = "TextRendering", .initialize = FontManagerStartup, .cleanup = FontManagerCleanup)

namespace
{
constexpr int kImplAlignment = 16;
constexpr const char* kDefaultFontName = "Arial";

int CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    // Frame 0 is reported while there is no time manager, so callers need no check of their own.
    return time != nullptr ? time->GetFrameCount() : 0;
}
} // namespace

int GetTextFrameCount()
{
    return CurrentFrame();
}

Font* GetBuiltinFont()
{
    const BuiltinResourceLookup* resources = GetBuiltinResourceLookup();
    if (resources == nullptr)
        return nullptr;
    // Through the reference, so the font loads on demand without the manager's missing-resource error.
    return PPtr<Font>(resources->GetResourceInstanceID(TypeOf<Font>(), kBuiltinFontName));
}

// faceCache is a raw owning pointer that Font::DestroyImpl deletes before it runs this object's
// destructor.
FontImpl::FontImpl(Font& font, MemoryLabel label)
    : kerning(label)
    , m_CharacterRects(label)
    , glyphLookup(MemoryLabel::Font)
    , owner(&font)
    , m_FontData(label)
    , m_FontNames(LabelAllocator<core::string>(label))
    , m_FallbackFonts(LabelAllocator<PPtr<Font>>(label))
    , placedCells(MemoryLabel::Font)
    , freePositions(MemoryLabel::Font)
    , faceCache(TAVIX_NEW(FontFaceCache, MemoryLabel::Font))
{
    // Packing starts with the texture's origin as the single free position.
    freePositions.push_back(FontPoint{0, 0});
    cursor = 0;
}

Font::Font(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    void* storage = MemAlloc(sizeof(FontImpl), kImplAlignment, label, kAllocateOptionNone, "", __LINE__);
    // Placement new into memory from MemAlloc means plain delete can't be used; DestroyImpl has to
    // call the destructor and then free the block under the object's label.
    m_Impl = new (storage) FontImpl(*this, label);
}

Font::~Font()
{
    DestroyImpl();
}

// The faces go first: faces opened from the font data point into it.
void Font::DestroyImpl()
{
    if (m_Impl == nullptr)
        return;
    TAVIX_DELETE(m_Impl->faceCache, MemoryLabel::Font);
    m_Impl->faceCache = nullptr;
    m_Impl->~FontImpl();
    MemFree(m_Impl, GetMemoryLabel());
    // Clearing the pointer makes a second call return at the null check.
    m_Impl = nullptr;
}

void Font::Reset()
{
    Super::Reset();
    // Tracking multiplies every advance, so 1 leaves the spacing unchanged.
    m_Impl->m_Tracking = 1.0f;
    m_Impl->m_AsciiStartOffset = 0;
    m_Impl->m_ConvertCase = 0;
    m_LineSpacing = 0.1f;
}

// 1. Converted grid fonts (negative pixel scale) are scaled to the texture's width.
// 2. The glyph lookup is rebuilt from the stored records.
// 3. A dynamic font gets names, faces, metrics and a fresh texture, and tells the scripts.
// 4. Unless bit 0 of the mode is set, cached text is flushed.
void Font::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    FontImpl& impl = *m_Impl;
    // This has to run before the lookup is rebuilt, because the lookup holds copies and would
    // otherwise keep the unscaled rectangles and advances.
    if (impl.m_PixelScale < 0.0f)
        ConvertGridFont(impl.m_PixelScale);
    RebuildGlyphLookup();
    if (IsDynamic())
    {
        if (impl.m_FontNames.empty())
        {
            ErrorString("Font does not contain font names!");
            // The fallback name is added before the faces are loaded, so the name list is never
            // empty at that point.
            impl.m_FontNames.push_back(core::string(kDefaultFontName));
        }
        LoadFontFaces();
        ResetDynamicTexture();
        if (modeFlags == kAfterLoadFromCopy || (modeFlags & kAfterLoadFromDisk) != 0)
            NotifyTextureRebuilt();
    }
    if ((modeFlags & kAfterLoadFromDisk) == 0)
        RefreshTextAfterFontChange();
}

// Example: a pixel scale of -16 with a 256-wide texture gives a scale of 16 / 256 = 0.0625. Each
// glyph then gets a 16 by -16 rectangle, and an advance of 0.5 becomes 8. Without a usable width
// the scale is 1, so advances and line spacing keep their values.
void Font::ConvertGridFont(float pixelScale)
{
    FontImpl& impl = *m_Impl;
    const Texture* texture = PPtr<Texture>(GetTexture());
    const int width = texture != nullptr ? texture->GetDataWidth() : 0;
    const float scale = width > 0 ? -pixelScale / static_cast<float>(width) : 1.0f;
    // The stored scale is now positive when a width was found, so a later load doesn't convert the
    // same records again.
    impl.m_PixelScale = scale;
    for (CharacterInfo& info : impl.m_CharacterRects)
    {
        info.vert = Rectf(0.0f, 0.0f, 1.0f / scale, -1.0f / scale);
        info.advance /= scale;
    }
    m_LineSpacing /= scale;
}

void Font::RebuildGlyphLookup()
{
    FontImpl& impl = *m_Impl;
    impl.glyphLookup.clear();
    for (size_t i = 0; i < impl.m_CharacterRects.size(); ++i)
    {
        // A reference, so the index and size filled in below are written back to the stored record
        // as well as copied into the lookup.
        CharacterInfo& info = impl.m_CharacterRects[i];
        if (info.index == CharacterInfo::kIndexFromPosition)
            info.index = static_cast<uint32_t>(i);
        if (info.size == 0)
            info.size = m_FontSize;
        const auto at = std::lower_bound(impl.glyphLookup.begin(), impl.glyphLookup.end(), info, GlyphCompare);
        // lower_bound yields the first entry not less than info; if info isn't less than it
        // either, the two are equal. The earliest of several duplicates therefore wins, and
        // inserting at this spot keeps the array sorted.
        if (at == impl.glyphLookup.end() || GlyphCompare(info, *at))
            impl.glyphLookup.insert(static_cast<size_t>(at - impl.glyphLookup.begin()), info);
    }
}

void Font::AddCharacterInfo(const CharacterInfo& info)
{
    FontImpl& impl = *m_Impl;
    // A reset frees the records but keeps the lookup's room: the glyphs packed again need as much.
    if (impl.m_CharacterRects.capacity() == 0)
        impl.m_CharacterRects.reserve(impl.glyphLookup.capacity());
    // The record is appended even when the lookup already has an equal key; in that case the
    // lookup keeps its older entry.
    impl.m_CharacterRects.push_back(info);
    const auto at = std::lower_bound(impl.glyphLookup.begin(), impl.glyphLookup.end(), info, GlyphCompare);
    if (at == impl.glyphLookup.end() || GlyphCompare(info, *at))
        impl.glyphLookup.insert(static_cast<size_t>(at - impl.glyphLookup.begin()), info);
}

// A dynamic font takes any size and style, so its request passes unchanged. For other fonts, a
// size or style the font doesn't have is zeroed and reported by OR-ing a bit into flags, which
// leaves bits already set there intact. flags may be null.
void Font::NormalizeRequest(int& size, uint32_t& style, uint32_t* flags) const
{
    if (IsDynamic())
        return;
    if (size != m_FontSize)
    {
        size = 0;
        if (flags != nullptr)
            *flags |= kFontIgnoredSize;
    }
    if (style != 0)
    {
        style = 0;
        if (flags != nullptr)
            *flags |= kFontIgnoredStyle;
    }
}

// Returns null on a miss. The result points into the sorted lookup array, so use it before
// anything inserts into or rebuilds that array, since either can move the entries.
const CharacterInfo* Font::FindGlyph(uint32_t code, int size, uint32_t style, uint32_t* flags, float scale) const
{
    // Size 0 asks for the font's own size. It is resolved before normalization, so it doesn't
    // count as an ignored size.
    if (size == 0)
        size = m_FontSize;
    size = std::min(size, kMaxFontSize);
    NormalizeRequest(size, style, flags);
    CharacterInfo key;
    key.index = static_cast<uint32_t>(MapCharacter(code));
    key.size = size;
    key.style = static_cast<int32_t>(style);
    key.scale = scale;
    const dynamic_array<CharacterInfo>& lookup = m_Impl->glyphLookup;
    const auto at = std::lower_bound(lookup.begin(), lookup.end(), key, GlyphCompare);
    if (at == lookup.end() || GlyphCompare(key, *at))
        return nullptr;
    return at;
}

bool Font::GetCharacterInfo(uint32_t code, int size, uint32_t style, uint32_t* flags, float scale, Rectf& vert, Rectf& uv,
                            bool& flipped) const
{
    const CharacterInfo* glyph = FindGlyph(code, size, style, flags, scale);
    if (glyph == nullptr)
    {
        // The outputs are cleared on a miss, so a caller that ignores the return value still reads
        // an empty rectangle.
        vert = uv = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        flipped = false;
        return false;
    }
    vert = glyph->vert;
    uv = glyph->uv;
    flipped = glyph->flipped;
    return true;
}

float Font::GetCharacterAdvance(uint32_t code, int size, uint32_t style, uint32_t* flags, float scale) const
{
    const CharacterInfo* glyph = FindGlyph(code, size, style, flags, scale);
    // An advance of 8 with a tracking of 1.5 gives 12; a missing glyph takes up no width.
    return glyph != nullptr ? glyph->advance * m_Impl->m_Tracking : 0.0f;
}

bool Font::IsCharacterCached(uint32_t code, int size, uint32_t style, uint32_t* flags, float scale)
{
    const CharacterInfo* glyph = FindGlyph(code, size, style, flags, scale);
    if (glyph == nullptr)
        return false;
    // A hit also stamps the glyph with the current frame, which the const lookups don't do. The
    // stamp goes to the lookup's copy, not to the record in m_CharacterRects.
    const_cast<CharacterInfo*>(glyph)->lastUsedFrame = CurrentFrame();
    return true;
}

bool Font::HasCharacter(uint32_t code, int size, uint32_t style)
{
    // A dynamic font is not searched here: code 32 and above counts as present even before its
    // glyph is cached, while control codes 0 to 31 do not.
    if (IsDynamic())
        return code > 31;
    return IsCharacterCached(code, size, style, nullptr, 1.0f);
}

int32_t Font::GetTexture() const
{
    if (const Texture* texture = m_Texture)
        return texture->GetInstanceID();
    // A material's "_MainTex" answers once materials keep texture properties; until then a font
    // without its own texture has none.
    return 0;
}

void Font::VisitAllFonts(void (*visit)(Font& font, void* context), void* context)
{
    // The fonts are gathered into a temporary list of raw pointers first, so the callback must not
    // destroy a font that is still to be visited.
    dynamic_array<Object*> fonts(MemoryLabel::TempAlloc);
    Object::FindObjectsOfType(TypeOf<Font>(), fonts, false);
    for (Object* object : fonts)
        visit(*static_cast<Font*>(object), context);
}
} // namespace TextRendering
