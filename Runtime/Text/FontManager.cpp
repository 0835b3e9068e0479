/*
 * Finds an open FreeType face for a family, style and character, and derives a font's vertical
 * metrics from such faces. A character request walks family names in `FindFaceForCharacter`; each
 * name goes through `Font::GetFace`, which tries the font's own cache, then the caches of its
 * fallback fonts, then the installed fonts. Installed fonts are indexed in one process-wide map
 * that holds only paths and face indices, while open faces belong to the `FontFaceCache` they were
 * inserted in. `Font::LoadFontFaces` puts an embedded font file into that cache first, so its
 * faces are found before installed ones. Misses are remembered at both levels, so a failed lookup
 * stays cheap but also stays failed until the cache or the map is cleared.
 */
#include "Runtime/Text/FontManager.h"

#include <set>

#include FT_BITMAP_H

#include "Platform/Shell/SystemFonts.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FreeTypeGlue.h"

namespace TextRendering
{
namespace
{
constexpr MemoryLabel kFontLabel = MemoryLabel::Font;

// Where an installed face can be opened from. An empty path marks a key that was looked up and not
// found.
struct SystemFontEntry
{
    core::string path;
    int32_t faceIndex = 0;
};
using SystemFontMap =
    std::map<FontFaceKey, SystemFontEntry, std::less<FontFaceKey>, LabelAllocator<std::pair<const FontFaceKey, SystemFontEntry>>>;
using ScannedFontFiles = std::set<core::string, std::less<core::string>, LabelAllocator<core::string>>;

FT_Library g_Library = nullptr;
bool g_LibraryReady = false;
SystemFontMap* g_SystemFonts = nullptr;
ScannedFontFiles* g_ScannedFiles = nullptr;
FontNameList* g_FallbackNames = nullptr;
FT_Bitmap g_ConversionBitmap;
bool g_ConversionBitmapCreated = false;
SystemFontLookupStats g_LookupStats;

// The names the global fallback list starts with, before the platform's own.
constexpr const char* kLeadingFallbackNames[] = {"Arial", "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
                                                 "Gulim", "Malgun Gothic", "MS Gothic", "Nirmala UI"};
constexpr const char* kLastFallbackName = "LastResort";
constexpr const char* kBoldSuffix = " Bold";
constexpr const char* kItalicSuffix = " Italic";
// Lengths without the terminator but with the leading space; they must change together with the
// suffix strings, as `erase` cuts exactly this many characters.
constexpr size_t kBoldSuffixLength = 5;
constexpr size_t kItalicSuffixLength = 7;
// FreeType's style flags: italic bit 0, bold bit 1; ours are the other way round.
constexpr long kFreeTypeItalicFlag = FT_STYLE_FLAG_ITALIC;
constexpr long kFreeTypeBoldFlag = FT_STYLE_FLAG_BOLD;

void RecordMissing(const FontFaceKey& key)
{
    (*g_SystemFonts)[key] = SystemFontEntry{};
}

// Registers every scalable face of the file under (family, style); the first face under a key wins.
void ScanFontFile(const core::string& path)
{
    ++g_LookupStats.scannedFiles;
    long faceCount = 1;
    // The face count is only known once a face is open, so the bound starts at 1 and grows from
    // the first success: a collection of four faces sets it to 4 at i = 0. If face 0 fails to
    // open, the loop ends there.
    for (long i = 0; i < faceCount; ++i)
    {
        FT_Face face = nullptr;
        if (g_Library == nullptr || FT_New_Face(g_Library, path.c_str(), i, &face) != 0)
            continue;
        faceCount = face->num_faces;
        // A face without a family name has nothing to be keyed by, and faces with fixed bitmap
        // sizes only are left out.
        if (face->family_name != nullptr && (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0)
        {
            FontFaceKey key{core::string(face->family_name), FaceStyle(face)};
            g_SystemFonts->emplace(key, SystemFontEntry{path, static_cast<int32_t>(i)});
        }
        // The face was opened just to read its name and style; `LoadSystemFace` opens it again by
        // path and index for each cache that needs it.
        FT_Done_Face(face);
    }
}

// The requested key takes the entry of the platform's match, when the scan registered one.
void AliasKey(const FontFaceKey& key, const SystemFontInfo& match)
{
    // The key is built from the family and style the platform reported, not those requested,
    // because that is how the scan registered the face.
    const FontFaceKey alias{core::string(match.familyName.c_str()),
                            (match.bold ? kFontStyleBold : 0u) | (match.italic ? kFontStyleItalic : 0u)};
    const auto found = g_SystemFonts->find(alias);
    if (found != g_SystemFonts->end())
    {
        const SystemFontEntry entry = found->second;
        (*g_SystemFonts)[key] = entry;
        return;
    }
    // Both keys are marked, so a later request for the matched family itself is answered from the
    // map too.
    RecordMissing(alias);
    RecordMissing(key);
}

// The key with " Bold" and " Italic" taken out of its name and turned into style bits.
FontFaceKey StyleFromName(const core::string& name, uint32_t style)
{
    // Works on a copy and adds to the style passed in: "Arial Bold Italic" with style 0 becomes
    // "Arial" with style 3. A name with neither word comes back unchanged.
    FontFaceKey key{name, style};
    if (key.name.size() >= kBoldSuffixLength)
    {
        const size_t at = key.name.find(kBoldSuffix);
        if (at != core::string::npos)
        {
            key.name.erase(at, kBoldSuffixLength);
            key.style |= kFontStyleBold;
        }
    }
    if (key.name.size() >= kItalicSuffixLength)
    {
        const size_t at = key.name.find(kItalicSuffix);
        if (at != core::string::npos)
        {
            key.name.erase(at, kItalicSuffixLength);
            key.style |= kFontStyleItalic;
        }
    }
    return key;
}
} // namespace

// Translates rather than copies the flags, since the bit positions differ: an italic-only face has
// FreeType flag 1 and gives 2 here.
uint32_t FaceStyle(FT_Face face)
{
    uint32_t style = 0;
    if ((face->style_flags & kFreeTypeBoldFlag) != 0)
        style |= kFontStyleBold;
    if ((face->style_flags & kFreeTypeItalicFlag) != 0)
        style |= kFontStyleItalic;
    return style;
}

FontFaceCache::FontFaceCache() : m_Faces(std::less<FontFaceKey>(), LabelAllocator<std::pair<const FontFaceKey, FT_Face>>(kFontLabel))
{
}

FontFaceCache::~FontFaceCache()
{
    Clear();
}

FT_Face FontFaceCache::Find(const FontFaceKey& key) const
{
    const auto found = m_Faces.find(key);
    return found != m_Faces.end() ? found->second : nullptr;
}

bool FontFaceCache::Lookup(const FontFaceKey& key, FT_Face& face) const
{
    const auto found = m_Faces.find(key);
    if (found == m_Faces.end())
        return false;
    face = found->second;
    return true;
}

void FontFaceCache::Insert(const FontFaceKey& key, FT_Face face)
{
    // The cache owns face from here on. When the key already exists the handle passed in may be
    // closed, so callers that need the face afterwards must fetch it with `Find`. Passing the
    // handle already stored is harmless, as it is compared before closing.
    const auto inserted = m_Faces.emplace(key, face);
    if (!inserted.second && face != nullptr && face != inserted.first->second)
        FT_Done_Face(face);
}

void FontFaceCache::Clear()
{
    // Fonts that use this one as a fallback borrow these handles through `GetFace`, so none may be
    // used after this.
    for (auto& entry : m_Faces)
    {
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    }
    m_Faces.clear();
}

void FontManagerStartup()
{
    if (g_FallbackNames == nullptr)
        g_FallbackNames = TAVIX_NEW(FontNameList, kFontLabel, LabelAllocator<core::string>(kFontLabel));
    if (InitEngineFreeType(&g_Library, GetEngineFreeTypeMemory()) != 0)
    {
        g_Library = nullptr;
        ErrorString("Could not initialize FreeType");
    }
    // Set after a failure too, so clean-up always shuts the library down.
    g_LibraryReady = true;
    RegisterFieldRename("CharacterInfo", "width", "advance");
}

void FontManagerCleanup()
{
    // `FT_Bitmap_Done` frees through the library, so it has to come before the library is shut
    // down.
    if (g_ConversionBitmapCreated)
    {
        FT_Bitmap_Done(g_Library, &g_ConversionBitmap);
        g_ConversionBitmapCreated = false;
    }
    if (g_LibraryReady)
    {
        DoneEngineFreeType(g_Library);
        g_Library = nullptr;
        g_LibraryReady = false;
    }
    TAVIX_DELETE(g_SystemFonts, kFontLabel);
    g_SystemFonts = nullptr;
    TAVIX_DELETE(g_ScannedFiles, kFontLabel);
    g_ScannedFiles = nullptr;
    TAVIX_DELETE(g_FallbackNames, kFontLabel);
    g_FallbackNames = nullptr;
    g_LookupStats = SystemFontLookupStats{};
}

FT_Library GetFontLibrary()
{
    return g_Library;
}

// One bitmap serves every conversion, so its pixels last only until the next glyph is converted
// into it.
FT_Bitmap& GetFontConversionBitmap()
{
    if (!g_ConversionBitmapCreated)
    {
        FT_Bitmap_Init(&g_ConversionBitmap);
        g_ConversionBitmapCreated = true;
    }
    return g_ConversionBitmap;
}

const SystemFontLookupStats& GetSystemFontLookupStats()
{
    return g_LookupStats;
}

// 1. The maps are made when missing. 2. A known key (missing ones included) is used as it is.
// 3. Else the platform is asked once: no match records the key as missing; a new file is scanned;
//    the same family name takes the scan's entry, another family is aliased to the match.
// 4. A known path opens the face into the font's cache.
FT_Face LoadSystemFace(FontFaceCache& cache, const FontFaceKey& key)
{
    if (g_SystemFonts == nullptr)
        g_SystemFonts = TAVIX_NEW(SystemFontMap, kFontLabel, std::less<FontFaceKey>(),
                                  LabelAllocator<std::pair<const FontFaceKey, SystemFontEntry>>(kFontLabel));
    if (g_ScannedFiles == nullptr)
        g_ScannedFiles = TAVIX_NEW(ScannedFontFiles, kFontLabel, std::less<core::string>(), LabelAllocator<core::string>(kFontLabel));

    auto entry = g_SystemFonts->find(key);
    if (entry == g_SystemFonts->end())
    {
        // Every branch below leaves an entry for key, so the platform is not asked about it again
        // before clean-up, even if the answer was a miss.
        ++g_LookupStats.platformQueries;
        const SystemFontInfo match = FindSystemFont(std::string(key.name.c_str()), (key.style & kFontStyleBold) != 0,
                                                    (key.style & kFontStyleItalic) != 0);
        const core::string path(match.path.c_str());
        // Only the family is compared, not the style. If the platform offers the right family but
        // its file has no face of the requested style, the key is recorded as missing and
        // `FindFaceWithCharacter` goes on to the regular style.
        const bool sameName = key.name == match.familyName.c_str();
        if (path.empty())
            RecordMissing(key);
        else if (g_ScannedFiles->find(path) == g_ScannedFiles->end())
        {
            ScanFontFile(path);
            // Recorded even if no face could be opened, so an unreadable file is not scanned
            // twice.
            g_ScannedFiles->insert(path);
            if (!sameName)
                AliasKey(key, match);
            else if (g_SystemFonts->find(key) == g_SystemFonts->end())
                RecordMissing(key);
        }
        else if (sameName)
            RecordMissing(key);
        else
            AliasKey(key, match);
        entry = g_SystemFonts->find(key);
    }
    if (entry == g_SystemFonts->end() || entry->second.path.empty())
        return nullptr;
    if (!cache.Contains(key))
    {
        FT_Face face = nullptr;
        if (g_Library == nullptr || FT_New_Face(g_Library, entry->second.path.c_str(), entry->second.faceIndex, &face) != 0)
            face = nullptr;
        // A null face is stored as well, which keeps this font from trying the file again; other
        // fonts have their own caches and make their own attempt.
        cache.Insert(key, face);
    }
    return cache.Find(key);
}

const FontNameList& GetFallbackFontNames()
{
    if (g_FallbackNames == nullptr)
        g_FallbackNames = TAVIX_NEW(FontNameList, kFontLabel, LabelAllocator<core::string>(kFontLabel));
    // Emptiness serves as the "not built yet" mark. The last name is always appended, so a built
    // list is never empty.
    if (g_FallbackNames->empty())
    {
        for (const char* name : kLeadingFallbackNames)
            g_FallbackNames->push_back(core::string(name));
        for (const std::string& name : GetSystemFallbackFontNames())
            g_FallbackNames->push_back(core::string(name.c_str()));
        g_FallbackNames->push_back(core::string(kLastFallbackName));
    }
    return *g_FallbackNames;
}

// A null entry in the font's own cache counts as an answer and ends the search before the
// fallbacks are asked. A face found in a fallback's cache is not copied into this one: it stays
// owned by that font, and a size set on it is seen by both. Only the direct fallbacks are
// searched, not their own fallback lists.
FT_Face Font::GetFace(FontFaceCache& cache, const FontFaceKey& key, const FontReferenceList& fallbacks)
{
    FT_Face face = nullptr;
    if (cache.Lookup(key, face))
        return face;
    for (const PPtr<Font>& reference : fallbacks)
    {
        const Font* fallback = reference;
        if (fallback != nullptr && fallback->m_Impl != nullptr && fallback->m_Impl->faceCache->Lookup(key, face))
            return face;
    }
    return LoadSystemFace(cache, key);
}

FT_Face Font::FindFaceWithCharacter(FontFaceCache& cache, const FontFaceKey& key, const FontReferenceList& fallbacks, uint32_t code)
{
    FT_Face face = GetFace(cache, key, fallbacks);
    // Glyph index 0 is FreeType's answer for a character the face does not map.
    if (face != nullptr && FT_Get_Char_Index(face, code) != 0)
        return face;
    // Bold italic (3) drops straight to 0 without trying 1 or 2, so the face returned may lack the
    // requested style.
    if (key.style != 0)
    {
        const FontFaceKey regular{key.name, 0};
        face = GetFace(cache, regular, fallbacks);
        if (face != nullptr && FT_Get_Char_Index(face, code) != 0)
            return face;
    }
    return nullptr;
}

FT_Face FindFaceForCharacter(FontFaceCache& cache, const FontNameList& names, const FontReferenceList& fallbacks, uint32_t style,
                             uint32_t code)
{
    // Each name is tried as written before its suffixes are read as style, so a family really
    // called "X Bold" wins over the bold face of "X". With style 2, "Arial Bold" is tried as
    // itself with styles 2 and 0, then as "Arial" with 3 and 0. All the font's names are exhausted
    // before the global list.
    for (const core::string& name : names)
    {
        if (FT_Face face = Font::FindFaceWithCharacter(cache, FontFaceKey{name, style}, fallbacks, code))
            return face;
        if (FT_Face face = Font::FindFaceWithCharacter(cache, StyleFromName(name, style), fallbacks, code))
            return face;
    }
    for (const core::string& name : GetFallbackFontNames())
    {
        if (FT_Face face = Font::FindFaceWithCharacter(cache, FontFaceKey{name, style}, fallbacks, code))
            return face;
    }
    return nullptr;
}

// The height is kept in the client slot of the face's size object, which FreeType makes zeroed and
// never reads; a set height is at least 1, so an empty slot matches none.
FT_Error SetFaceCharHeight(FT_Face face, FT_F26Dot6 height, bool unhinted)
{
    void* const held = reinterpret_cast<void*>(static_cast<uintptr_t>(height));
    if (unhinted && face->size != nullptr && face->size->generic.data == held)
        return 0;
    // At 72 dpi a point is a pixel, so height is the pixel size times 64: 16 pixels is 1024. A
    // hinted load always reaches this call.
    const FT_Error error = FT_Set_Char_Size(face, 0, height, 72, 72);
    // A failure empties the slot, so the next call sets the size again instead of trusting an
    // unknown one.
    if (face->size != nullptr)
        face->size->generic.data = error == 0 ? held : nullptr;
    return error;
}

void ForgetFaceCharHeight(FT_Face face)
{
    if (face->size != nullptr)
        face->size->generic.data = nullptr;
}

bool ComputeFontMetrics(FontFaceCache& cache, const FontNameList& names, int size, const FontReferenceList& fallbacks, float& ascent,
                        float& lineSpacing)
{
    for (const core::string& name : names)
    {
        FT_Face face = Font::GetFace(cache, FontFaceKey{name, 0}, fallbacks);
        if (face == nullptr)
            continue;
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(size), 0);
        // The pixel size just set bypassed `SetFaceCharHeight`; without this, a later unhinted
        // load could match the old height and render at the wrong scale.
        ForgetFaceCharHeight(face);
        const float unitsPerEm = face->units_per_EM != 0 ? static_cast<float>(face->units_per_EM) : 1.0f;
        const float pixelsPerEm = face->size != nullptr ? static_cast<float>(face->size->metrics.y_ppem) : 0.0f;
        // Font units are scaled to pixels: an ascender of 1854 in a 2048-unit em at 16 pixels
        // gives 1854 * 16 / 2048, about 14.48. The substitute of 1 above avoids a division by
        // zero.
        ascent = static_cast<float>(face->ascender) * pixelsPerEm / unitsPerEm;
        lineSpacing = static_cast<float>(face->height) * pixelsPerEm / unitsPerEm;
        return true;
    }
    return false;
}

// 1. The embedded file opens once, under its family name and style (and also as style 0).
// 2. Missing metrics come from the font's names, the global fallbacks, or the built-in font.
void Font::LoadFontFaces()
{
    FontImpl& impl = *m_Impl;
    // The embedded file is opened only into an empty cache, so this has to run before any lookup
    // stores a system face there.
    if (!impl.m_FontData.empty() && impl.faceCache->Empty())
    {
        FT_Face face = nullptr;
        // FreeType reads from this buffer for as long as the face is open and does not copy it, so
        // `m_FontData` must not be changed or freed before the cache is cleared.
        const auto* data = reinterpret_cast<const FT_Byte*>(impl.m_FontData.data());
        const auto size = static_cast<FT_Long>(impl.m_FontData.size());
        if (g_Library == nullptr || FT_New_Memory_Face(g_Library, data, size, 0, &face) != 0)
            ErrorString("Failed to load font from memory");
        else
        {
            const core::string family(face->family_name != nullptr ? face->family_name : "Unreadeable font name.");
            // The family goes to the front because names are tried in order, which makes the
            // embedded face the first choice.
            if (impl.m_FontNames.empty() || impl.m_FontNames.front() != family)
                impl.m_FontNames.insert(impl.m_FontNames.begin(), family);
            const uint32_t style = FaceStyle(face);
            impl.faceCache->Insert(FontFaceKey{family, style}, face);
            FT_Face regular = nullptr;
            // A second handle is opened rather than storing the first under two keys, since
            // `Clear` closes each entry and would close a shared one twice.
            if (style != 0 && FT_New_Memory_Face(g_Library, data, size, 0, &regular) == 0)
                impl.faceCache->Insert(FontFaceKey{family, 0}, regular);
        }
    }
    // A nonzero ascent means the metrics are already there, and the line spacing is then kept as
    // well.
    if (impl.m_Ascent != 0.0f)
        return;
    float ascent = 0.0f;
    float lineSpacing = 0.0f;
    if (ComputeFontMetrics(*impl.faceCache, impl.m_FontNames, m_FontSize, impl.m_FallbackFonts, ascent, lineSpacing) ||
        ComputeFontMetrics(*impl.faceCache, GetFallbackFontNames(), m_FontSize, impl.m_FallbackFonts, ascent, lineSpacing))
    {
        impl.m_Ascent = ascent;
        m_LineSpacing = lineSpacing;
        return;
    }
    // The built-in font can get here itself and has nothing to copy from. If no source is found
    // the ascent stays 0, so the next call tries again.
    if (const Font* builtin = GetBuiltinFont(); builtin != nullptr && builtin != this)
    {
        impl.m_Ascent = builtin->m_Impl->m_Ascent;
        m_LineSpacing = builtin->m_LineSpacing;
    }
}
} // namespace TextRendering
