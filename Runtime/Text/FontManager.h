#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Objects/PPtr.h"

// The FreeType side of text: the one library, the faces each font opens (its face cache), installed
// faces found through the platform's font layer and cached per key, and the order in which faces are
// tried for a character. Main thread; nothing is locked.
namespace TextRendering
{
class Font;

// Style bits of every face key and glyph request.
enum FontStyleBits : uint32_t
{
    kFontStyleBold = 1,
    kFontStyleItalic = 2,
};

// A face by family name and style. Order: name by bytes (a proper prefix is less), then style.
struct FontFaceKey
{
    core::string name;
    uint32_t style = 0;

    bool operator<(const FontFaceKey& other) const
    {
        const int byName = name.compare(other.name);
        return byName != 0 ? byName < 0 : style < other.style;
    }
};

using FontNameList = std::vector<core::string, LabelAllocator<core::string>>;
using FontReferenceList = std::vector<PPtr<Font>, LabelAllocator<PPtr<Font>>>;

// The faces one font opened, by key; a key may hold null (the opening failed and is not retried).
// Destroying the cache closes every face.
class FontFaceCache
{
public:
    using Map = std::map<FontFaceKey, FT_Face, std::less<FontFaceKey>, LabelAllocator<std::pair<const FontFaceKey, FT_Face>>>;

    FontFaceCache();
    ~FontFaceCache();
    FontFaceCache(const FontFaceCache&) = delete;
    FontFaceCache& operator=(const FontFaceCache&) = delete;

    bool Contains(const FontFaceKey& key) const { return m_Faces.find(key) != m_Faces.end(); }
    // The cached face (null included); null when the key is absent.
    FT_Face Find(const FontFaceKey& key) const;
    // Whether the key is there, its face (null included) in face: one search for both questions.
    bool Lookup(const FontFaceKey& key, FT_Face& face) const;
    // Stores face under key (an existing entry keeps its face; the new one is closed).
    void Insert(const FontFaceKey& key, FT_Face face);
    bool Empty() const { return m_Faces.empty(); }
    size_t Size() const { return m_Faces.size(); }
    // Closes every face and forgets every key.
    void Clear();

private:
    Map m_Faces;
};

// The font class's start-up and clean-up callbacks.
void FontManagerStartup();
void FontManagerCleanup();

// The library every face is opened with; null when FreeType did not start.
FT_Library GetFontLibrary();
// The shared bitmap glyphs in other pixel modes are converted into (made on first use).
FT_Bitmap& GetFontConversionBitmap();

// An installed face for key, asked of the platform once per key and once per font file.
FT_Face LoadSystemFace(FontFaceCache& cache, const FontFaceKey& key);
// The global fallback family list, built on first use.
const FontNameList& GetFallbackFontNames();
// The first face for code through the names (" Bold" and " Italic" read as styles), then the global
// fallback list.
FT_Face FindFaceForCharacter(FontFaceCache& cache, const FontNameList& names, const FontReferenceList& fallbacks, uint32_t style,
                             uint32_t code);
// Ascent and line spacing, in pixels at size, of the first name that gives a face; false when none.
bool ComputeFontMetrics(FontFaceCache& cache, const FontNameList& names, int size, const FontReferenceList& fallbacks, float& ascent,
                        float& lineSpacing);
// The style bits of a face's own style flags.
uint32_t FaceStyle(FT_Face face);
// FT_Set_Char_Size (face, 0, height, 72, 72), left out before an unhinted load when the face's size
// already holds that height from the last call here: faces are shared, and an unhinted glyph comes out
// of the same scale either way. Every other size change of a face goes through ForgetFaceCharHeight.
FT_Error SetFaceCharHeight(FT_Face face, FT_F26Dot6 height, bool unhinted);
void ForgetFaceCharHeight(FT_Face face);

// What the system font lookups did (tests): platform queries made and files scanned.
struct SystemFontLookupStats
{
    int platformQueries = 0;
    int scannedFiles = 0;
};
const SystemFontLookupStats& GetSystemFontLookupStats();
} // namespace TextRendering
