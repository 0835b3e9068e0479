#include <algorithm>
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_BITMAP_H

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichTextMarkup.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace TextRendering
{
namespace
{
constexpr uint32_t kMaxDynamicTextureSize = 4096;
constexpr size_t kStackClearBytes = 2000;
// 16.16 factors of the synthetic styles.
constexpr FT_Fixed kFixedOne = 0x10000;
constexpr FT_Fixed kSyntheticBoldWidth = 0x14000;
constexpr FT_Fixed kSyntheticItalicShear = 0x4000;
constexpr int kConversionAlignment = 4;
constexpr int kGreyLevels = 256;
// Growth leaves this much room over the estimated glyph area.
constexpr double kGrowthMargin = 1.1;
constexpr double kDensityWithoutGlyphs = 2.0;
// No glyph needs a block larger than this many texels across; keeps the pixel-size maths in range.
constexpr double kMaxGlyphPixelSize = 1 << 20;

int g_RebuildNesting = 0;
int g_RebuildNotifications = 0;

int CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

uint32_t NextPowerOfTwo(uint64_t value)
{
    uint64_t power = 1;
    while (power < value && power < (uint64_t(1) << 31))
        power <<= 1;
    return static_cast<uint32_t>(power);
}

uint32_t MaxDynamicTextureSize()
{
    const TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    const int device = bridge != nullptr ? bridge->GetMaxTextureSize() : static_cast<int>(kMaxDynamicTextureSize);
    return std::min(kMaxDynamicTextureSize, static_cast<uint32_t>(std::max(device, 1)));
}

FT_Int32 LoadFlagsForMode(int32_t mode)
{
    switch (mode)
    {
    case kFontRenderingSmooth: return FT_LOAD_NO_HINTING;
    case kFontRenderingHintedSmooth: return FT_LOAD_DEFAULT;
    case kFontRenderingHintedRaster: return FT_LOAD_TARGET_MONO;
    case kFontRenderingOSDefault: return FT_LOAD_NO_HINTING;
    default: ErrorString("Unknown font rendering mode."); return FT_LOAD_NO_HINTING;
    }
}

// Whether LoadFlagsForMode's flags for the mode load without hinting (an unknown mode among them).
bool LoadsUnhinted(int32_t mode)
{
    return mode != kFontRenderingHintedSmooth && mode != kFontRenderingHintedRaster;
}

// Writes width x height texels (rows of width bytes) at (x, y) of the texture's device copy.
void UploadTexels(Texture2D& texture, const uint8_t* texels, int x, int y, int width, int height)
{
    if (!IsGfxDevicePresent() || width <= 0 || height <= 0)
        return;
    const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? texture.GetStoredColorSpace() : 0;
    GetGfxDevice().UploadTextureSubData2D(texture.GetTextureID(), texels, size_t(width) * size_t(height), 0, x, y, width, height,
                                          kTexFormatAlpha8, colorSpace);
}

// The font's own texture when it is a Texture2D (one reference lookup; a material's texture is not
// written into).
Texture2D* ResolveTexture2D(const Font& font)
{
    Texture* texture = font.GetTextureReference();
    return texture != nullptr && texture->Is<Texture2D>() ? static_cast<Texture2D*>(texture) : nullptr;
}

bool AlwaysRecreatesTexture()
{
    if (!IsGfxDevicePresent())
        return false;
    const GfxDeviceRenderer renderer = GetGfxDevice().GetRenderer();
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore ||
           renderer == kGfxRendererMetal;
}

bool InsertKey(dynamic_array<CharacterInfo>& keys, const CharacterInfo& key)
{
    // Text in key order (a run of letters, a character set) appends.
    if (keys.empty() || GlyphCompare(keys.back(), key))
    {
        keys.push_back(key);
        return true;
    }
    const auto at = std::lower_bound(keys.begin(), keys.end(), key, GlyphCompare);
    if (at != keys.end() && !GlyphCompare(key, *at))
        return false;
    keys.insert(static_cast<size_t>(at - keys.begin()), key);
    return true;
}

// Kept glyphs stop being kept past this many texels (a 1024 x 1024 texture's worth): beyond it a
// rebuild rasterises the rest again.
constexpr size_t kMaxKeptTexelBytes = size_t(1) << 20;
constexpr size_t kFirstKeptGlyphs = 128;

uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

bool KeptBefore(const KeptGlyph& a, const KeptGlyph& b)
{
    if (a.code != b.code)
        return a.code < b.code;
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return a.style < b.style;
    if (a.scaleBits != b.scaleBits)
        return a.scaleBits < b.scaleBits;
    if (a.renderStyle != b.renderStyle)
        return a.renderStyle < b.renderStyle;
    return a.renderingMode < b.renderingMode;
}

// The glyph rasterised for exactly this request and these settings before the last rebuild; null when
// there is none.
const KeptGlyph* FindKeptGlyph(const KeptGlyphs& kept, const KeptGlyph& key)
{
    const KeptGlyph* first = kept.glyphs.begin();
    const KeptGlyph* last = first + kept.sorted;
    const KeptGlyph* at = std::lower_bound(first, last, key, KeptBefore);
    return at != last && !KeptBefore(key, *at) ? at : nullptr;
}

void SortKeptGlyphs(KeptGlyphs& kept)
{
    std::sort(kept.glyphs.begin(), kept.glyphs.end(), KeptBefore);
    kept.sorted = kept.glyphs.size();
}

bool IsGlyphHeld(const KeptGlyph& glyph, const FontImpl& impl)
{
    CharacterInfo key;
    key.index = glyph.code - static_cast<uint32_t>(impl.m_AsciiStartOffset);
    key.size = glyph.size;
    key.style = static_cast<int32_t>(glyph.style);
    std::memcpy(&key.scale, &glyph.scaleBits, sizeof(key.scale));
    const CharacterInfo* at = std::lower_bound(impl.glyphLookup.begin(), impl.glyphLookup.end(), key, GlyphCompare);
    return at != impl.glyphLookup.end() && !GlyphCompare(key, *at);
}

// Keeps only the glyphs the font's lookup still holds (a rebuild drops the others), texels compacted.
void DropGlyphsNoLongerHeld(KeptGlyphs& kept, const FontImpl& impl)
{
    // Usually every glyph is still held: then only the ones added since the rebuild need sorting in.
    if (std::all_of(kept.glyphs.begin(), kept.glyphs.end(), [&](const KeptGlyph& glyph) { return IsGlyphHeld(glyph, impl); }))
    {
        SortKeptGlyphs(kept);
        return;
    }
    KeptGlyphs held;
    held.glyphs.reserve(kept.glyphs.size());
    held.texels.reserve(kept.texels.size());
    for (const KeptGlyph& glyph : kept.glyphs)
    {
        if (!IsGlyphHeld(glyph, impl))
            continue;
        KeptGlyph moved = glyph;
        if (glyph.hasTexels)
        {
            const size_t bytes = size_t(glyph.width) * size_t(glyph.rows);
            moved.texelOffset = held.texels.size();
            held.texels.resize_uninitialized(held.texels.size() + bytes);
            std::memcpy(held.texels.data() + moved.texelOffset, kept.texels.data() + glyph.texelOffset, bytes);
        }
        held.glyphs.push_back(moved);
    }
    SortKeptGlyphs(held);
    kept = std::move(held);
}

// Adds a free position unless it is there; one placed before the cursor's keeps the cursor on its point.
void InsertFreePosition(FontImpl& impl, FontPoint point)
{
    FontImpl::FreePositions& points = impl.freePositions;
    const FontPoint* at = std::lower_bound(points.begin(), points.end(), point, FontPointLess());
    if (at != points.end() && !FontPointLess()(point, *at))
        return;
    const size_t index = static_cast<size_t>(at - points.begin());
    points.insert(index, point);
    if (index <= impl.cursor)
        ++impl.cursor;
}

void RestartFreePositions(FontImpl& impl)
{
    impl.freePositions.clear();
    impl.freePositions.push_back(FontPoint{0, 0});
    impl.cursor = 0;
}

// Bands are 16 texels or more, at most 32 to a block side.
constexpr int kMinCellBandShift = 4;
constexpr int kMaxCellBandsLog2 = 5;

struct BandRange
{
    size_t first;
    size_t last;
};

// A span overlapping another, on one axis, shares a point with its closed range [start, start + length]
// whatever the signs; both ranges reach that point's band.
inline BandRange BandsOfSpan(const PlacedCellBands& bands, size_t bandCount, int64_t start, int64_t length)
{
    const int64_t end = start + length;
    const int64_t lastBand = int64_t(bandCount) - 1;
    return BandRange{static_cast<size_t>(std::clamp<int64_t>(std::min(start, end) >> bands.bandShift, 0, lastBand)),
                     static_cast<size_t>(std::clamp<int64_t>(std::max(start, end) >> bands.bandShift, 0, lastBand))};
}

// Brings the bands up to the placed cells of a block of this side.
void SyncCellBands(FontImpl& impl, int64_t side)
{
    PlacedCellBands& bands = impl.cellBands;
    if (bands.side != side || bands.indexed > impl.placedCells.size())
    {
        int shift = kMinCellBandShift;
        while (((side - 1) >> shift) >= (int64_t(1) << kMaxCellBandsLog2))
            ++shift;
        const size_t bandCount = static_cast<size_t>(std::max<int64_t>(1, ((side - 1) >> shift) + 1));
        bands.side = side;
        bands.bandShift = shift;
        bands.entries.clear();
        bands.rowHeads.resize_uninitialized(bandCount);
        bands.columnHeads.resize_uninitialized(bandCount);
        std::fill(bands.rowHeads.begin(), bands.rowHeads.end(), PlacedCellBands::kEnd);
        std::fill(bands.columnHeads.begin(), bands.columnHeads.end(), PlacedCellBands::kEnd);
        bands.indexed = 0;
    }
    const auto add = [&](uint32_t* heads, size_t bandCount, uint32_t cell, int64_t start, int64_t length) {
        const BandRange range = BandsOfSpan(bands, bandCount, start, length);
        for (size_t band = range.first; band <= range.last; ++band)
        {
            const uint32_t next = heads[band];
            heads[band] = static_cast<uint32_t>(bands.entries.size());
            bands.entries.push_back(PlacedCellBands::Entry{cell, next});
        }
    };
    for (; bands.indexed < impl.placedCells.size(); ++bands.indexed)
    {
        const RectInt& cell = impl.placedCells[bands.indexed];
        add(bands.rowHeads.data(), bands.rowHeads.size(), static_cast<uint32_t>(bands.indexed), cell.y, cell.height);
        add(bands.columnHeads.data(), bands.columnHeads.size(), static_cast<uint32_t>(bands.indexed), cell.x, cell.width);
    }
}

// Asks visit(cell index) of the cells in the bands a span reaches (a cell in two of them twice) until
// it answers true; whether it did.
template <class Visit>
bool AnyInBands(const PlacedCellBands& bands, const dynamic_array<uint32_t>& heads, int64_t start, int64_t length, Visit&& visit)
{
    const BandRange range = BandsOfSpan(bands, heads.size(), start, length);
    const PlacedCellBands::Entry* entries = bands.entries.data();
    for (size_t band = range.first; band <= range.last; ++band)
    {
        for (uint32_t entry = heads[band]; entry != PlacedCellBands::kEnd; entry = entries[entry].next)
        {
            if (visit(entries[entry].cell))
                return true;
        }
    }
    return false;
}

int GlyphPixelSize(int maxSize, float scale)
{
    const double size = std::floor(static_cast<double>(maxSize) * scale + 0.5);
    if (!(size > 0.0))
        return 0;
    return static_cast<int>(std::min(size, kMaxGlyphPixelSize));
}
} // namespace

// 1. Size 0 is the font's size. 2. The face: the font's names and fallbacks, else the built-in font's.
// 3. Synthetic bold and italic through the transform when the face lacks them. 4-7. Size, load and
// render with the rendering mode's flags. 8. Other pixel modes become 8-bit grey. 9. The results.
bool Font::RenderGlyph(uint32_t code, int size, uint32_t style, float scale, RenderedGlyph& glyph)
{
    glyph = RenderedGlyph{};
    if (size == 0)
        size = m_FontSize;
    FontImpl& impl = *m_Impl;
    FT_Face face = FindFaceForCharacter(*impl.faceCache, impl.m_FontNames, impl.m_FallbackFonts, style, code);
    if (face == nullptr)
    {
        Font* builtin = GetBuiltinFont();
        if (builtin != nullptr && builtin != this)
            face = FindFaceForCharacter(*builtin->m_Impl->faceCache, builtin->m_Impl->m_FontNames, builtin->m_Impl->m_FallbackFonts, style,
                                        code);
    }
    if (face == nullptr)
        return false;

    const uint32_t faceStyle = FaceStyle(face);
    FT_Matrix transform;
    transform.xx = (style & kFontStyleBold) != 0 && (faceStyle & kFontStyleBold) == 0 ? kSyntheticBoldWidth : kFixedOne;
    transform.xy = (style & kFontStyleItalic) != 0 && (faceStyle & kFontStyleItalic) == 0 ? kSyntheticItalicShear : 0;
    transform.yx = 0;
    transform.yy = kFixedOne;
    FT_Set_Transform(face, &transform, nullptr);

    const double height = static_cast<double>(size) * scale * 64.0;
    if (!(height >= 1.0 && height < 2147483647.0))
        return false;
    if (SetFaceCharHeight(face, static_cast<FT_F26Dot6>(height), LoadsUnhinted(impl.m_FontRenderingMode)) != 0)
        return false;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0)
        return false;
    const FT_Int32 loadFlags = LoadFlagsForMode(impl.m_FontRenderingMode);
    if (FT_Load_Glyph(face, index, loadFlags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, static_cast<FT_Render_Mode>((loadFlags >> 16) & 15)) != 0)
        return false;

    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        FT_Bitmap& converted = GetFontConversionBitmap();
        if (FT_Bitmap_Convert(GetFontLibrary(), bitmap, &converted, kConversionAlignment) != 0)
            return false;
        if (converted.num_grays != kGreyLevels && converted.num_grays > 1)
        {
            const float factor = 1.0f / static_cast<float>(converted.num_grays - 1) * 255.0f;
            // A row's padding past its width keeps whatever the reused buffer held: only the
            // glyph's own texels are levels to scale.
            const size_t pitch = size_t(std::abs(converted.pitch));
            for (size_t row = 0; row < size_t(converted.rows); ++row)
                for (size_t x = 0; x < size_t(converted.width); ++x)
                {
                    uint8_t& level = converted.buffer[row * pitch + x];
                    level = static_cast<uint8_t>(factor * std::min<float>(level, static_cast<float>(converted.num_grays - 1)));
                }
        }
        bitmap = &converted;
    }
    glyph.width = static_cast<int>(bitmap->width);
    glyph.rows = static_cast<int>(bitmap->rows);
    glyph.pitch = bitmap->pitch;
    glyph.vert = Rectf(static_cast<float>(slot->bitmap_left) / scale, static_cast<float>(slot->bitmap_top) / scale,
                       static_cast<float>(glyph.width) / scale, -static_cast<float>(glyph.rows) / scale);
    glyph.advance = std::floor(static_cast<float>(slot->advance.x) / 64.0f / scale + 0.5f);
    glyph.bitmap = glyph.width * glyph.rows != 0 ? bitmap->buffer : nullptr;
    return true;
}

// Rasterises one character and packs its cell into the current block (see the numbered steps).
bool Font::AddCharacterToTexture(uint32_t code, int size, uint32_t style, float scale)
{
    FontImpl& impl = *m_Impl;
    KeptGlyph request;
    request.code = code;
    request.size = size == 0 ? m_FontSize : size;
    request.style = style;
    request.scaleBits = FloatBits(scale);
    request.renderStyle = style | impl.m_DefaultStyle;
    request.renderingMode = impl.m_FontRenderingMode;
    // A glyph packed again after a rebuild: the same rasterising gave these texels before.
    if (const KeptGlyph* kept = FindKeptGlyph(impl.keptGlyphs, request))
    {
        const KeptGlyph glyph = *kept;
        return PackCharacter(code, size, style, scale, glyph,
                             glyph.hasTexels ? impl.keptGlyphs.texels.data() + glyph.texelOffset : nullptr);
    }

    RenderedGlyph glyph;
    if (!RenderGlyph(code, size, request.renderStyle, scale, glyph))
        glyph = RenderedGlyph{};

    // 2. Wide glyphs are stored reflected across the anti-diagonal; others as packed rows. They are
    // written into the kept glyphs while those have room, else into a buffer of their own.
    const bool flipped = glyph.width > glyph.rows;
    const int width = flipped ? glyph.rows : glyph.width;
    const int rows = flipped ? glyph.width : glyph.rows;
    const size_t bytes = size_t(width) * size_t(rows);
    KeptGlyphs& store = impl.keptGlyphs;
    const bool keep = glyph.bitmap == nullptr || store.texels.size() + bytes <= kMaxKeptTexelBytes;
    // What is kept fits in the texture: room for its area from the first glyph on.
    if (store.texels.capacity() == 0)
    {
        store.texels.reserve(std::min(kMaxKeptTexelBytes, size_t(impl.textureWidth) * impl.textureHeight));
        store.glyphs.reserve(kFirstKeptGlyphs);
    }
    dynamic_array<uint8_t> packed(MemoryLabel::TempAlloc);
    uint8_t* texels = nullptr;
    if (glyph.bitmap != nullptr)
    {
        if (keep)
        {
            store.texels.resize_uninitialized(store.texels.size() + bytes);
            texels = store.texels.data() + store.texels.size() - bytes;
        }
        else
        {
            packed.resize_uninitialized(bytes);
            texels = packed.data();
        }
        const auto sourceRow = [&](int y) {
            return glyph.pitch >= 0 ? glyph.bitmap + size_t(y) * size_t(glyph.pitch)
                                    : glyph.bitmap + size_t(glyph.rows - 1 - y) * size_t(-glyph.pitch);
        };
        if (flipped)
        {
            // Source texel (x, y) goes to column rows - 1 - y of row width - 1 - x (in source terms).
            for (int y = 0; y < glyph.rows; ++y)
            {
                const uint8_t* row = sourceRow(y);
                for (int x = 0; x < glyph.width; ++x)
                    texels[size_t(glyph.width - 1 - x) * size_t(glyph.rows) + size_t(glyph.rows - 1 - y)] = row[x];
            }
        }
        else
        {
            for (int y = 0; y < rows; ++y)
                std::memcpy(texels + size_t(y) * size_t(width), sourceRow(y), size_t(width));
        }
    }

    KeptGlyph kept = request;
    kept.width = width;
    kept.rows = rows;
    kept.flipped = flipped;
    kept.vert = glyph.vert;
    kept.advance = glyph.advance;
    kept.hasTexels = texels != nullptr;
    if (keep)
    {
        kept.texelOffset = store.texels.size() - (kept.hasTexels ? bytes : 0);
        store.glyphs.push_back(kept);
    }
    return PackCharacter(code, size, style, scale, kept, texels);
}

// Steps 3-11 for a rasterised glyph (its texels as step 2 left them, null for none).
bool Font::PackCharacter(uint32_t code, int size, uint32_t style, float scale, const KeptGlyph& glyph, const uint8_t* texels)
{
    FontImpl& impl = *m_Impl;
    const int width = glyph.width;
    const int rows = glyph.rows;
    const bool flipped = glyph.flipped;
    // 3. The quad grows by the padding on every side.
    const int padding = impl.m_CharacterPadding;
    const float p = static_cast<float>(padding) / scale;
    Rectf vert = glyph.vert;
    vert.x -= p;
    vert.y += p;
    vert.width += 2.0f * p;
    vert.height -= 2.0f * p;

    // 4-7. The first free position the cell fits, slid left and up; a full block moves to the next.
    const int64_t cellWidth = int64_t(width) + impl.m_CharacterSpacing + 2 * int64_t(padding);
    const int64_t cellHeight = int64_t(rows) + impl.m_CharacterSpacing + 2 * int64_t(padding);
    const int64_t side = impl.blockSide;
    // The cell that stopped the last position tried is asked first: neighbouring positions are mostly
    // stopped by the same one. Then only the cells sharing a band of rows with the cell can overlap
    // it; the order of the cells cannot change whether one does.
    size_t blocker = 0;
    const auto overlaps = [&](int64_t x, int64_t y, uint32_t i) {
        const RectInt& cell = impl.placedCells[i];
        return x < cell.x + cell.width && cell.x < x + cellWidth && y < cell.y + cell.height && cell.y < y + cellHeight;
    };
    const auto fits = [&](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x + cellWidth > side || y + cellHeight > side)
            return false;
        if (blocker < impl.placedCells.size() && overlaps(x, y, static_cast<uint32_t>(blocker)))
            return false;
        return !AnyInBands(impl.cellBands, impl.cellBands.rowHeads, y, cellHeight, [&](uint32_t i) {
            if (!overlaps(x, y, i))
                return false;
            blocker = i;
            return true;
        });
    };
    // A cell larger than a block fits none: walking every empty block would find the same, and a
    // small block in a large texture makes that walk millions long.
    if (cellWidth > side || cellHeight > side)
        return false;
    int64_t x = 0;
    int64_t y = 0;
    for (;;)
    {
        SyncCellBands(impl, side);
        const bool fromFirst = impl.cursor == 0;
        size_t position = impl.cursor;
        const size_t positions = impl.freePositions.size();
        while (position < positions && !fits(impl.freePositions[position].x, impl.freePositions[position].y))
            ++position;
        if (position < positions)
        {
            x = impl.freePositions[position].x;
            y = impl.freePositions[position].y;
            impl.freePositions.erase(position, position + 1);
            impl.cursor = position;
            break;
        }
        if (fromFirst)
        {
            const uint64_t blocks = uint64_t(impl.textureHeight / impl.blockSide) * (impl.textureWidth / impl.blockSide);
            if (uint64_t(impl.blockIndex) + 1 >= blocks)
                return false;
            ++impl.blockIndex;
            impl.placedCells.clear();
            RestartFreePositions(impl);
        }
        impl.cursor = 0;
    }
    // Slid left, then up, as far as it still fits: to the nearest edge of a cell beside it, or the
    // block's edge (the same place one-texel steps reach, found in one pass over the cells).
    // Only cells sharing rows with the cell can stop it going left, and only cells sharing columns can
    // stop it going up. Every edge counted is at or before the corner, so one flush with it ends the
    // walk (mostly the cell that made the free position), and a corner on the block's edge stays.
    int64_t left = 0;
    if (x > 0)
        AnyInBands(impl.cellBands, impl.cellBands.rowHeads, y, cellHeight, [&](uint32_t i) {
            const RectInt& cell = impl.placedCells[i];
            const int64_t right = int64_t(cell.x) + cell.width;
            if (right <= x && y < cell.y + cell.height && cell.y < y + cellHeight)
                left = std::max(left, right);
            return left == x;
        });
    x = left;
    int64_t top = 0;
    if (y > 0)
        AnyInBands(impl.cellBands, impl.cellBands.columnHeads, x, cellWidth, [&](uint32_t i) {
            const RectInt& cell = impl.placedCells[i];
            const int64_t bottom = int64_t(cell.y) + cell.height;
            if (bottom <= y && x < cell.x + cell.width && cell.x < x + cellWidth)
                top = std::max(top, bottom);
            return top == y;
        });
    y = top;
    impl.placedCells.push_back(RectInt{int32_t(x), int32_t(y), int32_t(cellWidth), int32_t(cellHeight)});
    SyncCellBands(impl, side);
    if (x + cellWidth < side)
        InsertFreePosition(impl, FontPoint{int32_t(x + cellWidth), int32_t(y)});
    if (y + cellHeight < side)
        InsertFreePosition(impl, FontPoint{int32_t(x), int32_t(y + cellHeight)});

    // 8-10. Texel position of the cell, its texels, its texture rectangle.
    const uint64_t blockStart = uint64_t(impl.blockSide) * impl.blockIndex;
    const int64_t tx = x + int64_t(blockStart % impl.textureWidth);
    const int64_t ty = y + int64_t(impl.blockSide) * int64_t(blockStart / impl.textureWidth);
    // Without a device there is nothing to write the texels to.
    if (texels != nullptr && IsGfxDevicePresent())
    {
        // Inside the texture unless a stored padding or spacing is out of range.
        const int64_t left = tx + padding;
        const int64_t top = ty + padding;
        Texture2D* texture = ResolveTexture2D(*this);
        if (texture != nullptr && left >= 0 && top >= 0 && left + width <= int64_t(impl.textureWidth) &&
            top + rows <= int64_t(impl.textureHeight))
            UploadTexels(*texture, texels, int(left), int(top), width, rows);
    }
    const float textureWidth = static_cast<float>(impl.textureWidth);
    const float textureHeight = static_cast<float>(impl.textureHeight);
    const int64_t paddedWidth = int64_t(width) + 2 * int64_t(padding);
    const int64_t paddedRows = int64_t(rows) + 2 * int64_t(padding);
    CharacterInfo info;
    info.index = static_cast<uint32_t>(code - static_cast<uint32_t>(impl.m_AsciiStartOffset));
    info.uv = Rectf(static_cast<float>(tx) / textureWidth, static_cast<float>(ty + paddedRows) / textureHeight,
                    static_cast<float>(paddedWidth) / textureWidth, -static_cast<float>(paddedRows) / textureHeight);
    info.vert = vert;
    info.advance = glyph.advance;
    info.size = size == 0 ? m_FontSize : size;
    info.style = static_cast<int32_t>(style);
    info.scale = scale;
    info.lastUsedFrame = CurrentFrame();
    info.flipped = flipped;
    AddCharacterInfo(info);
    return true;
}

void Font::GrowTexture(int glyphPixelSize)
{
    FontImpl& impl = *m_Impl;
    // Doubling stops short of wrapping; the reset refuses sizes past the maximum anyway.
    uint32_t& edge = impl.textureWidth < impl.textureHeight ? impl.textureWidth : impl.textureHeight;
    if (edge < (uint32_t(1) << 31))
        edge *= 2;
    impl.blockSide = std::min(impl.textureWidth, std::max(impl.blockSide, NextPowerOfTwo(4 * uint64_t(std::max(glyphPixelSize, 0)))));
}

// 1. Sizes past the maximum are refused with the message. 2-3. Glyphs go; the texture resolves.
// 5. The texture is made again at the size when needed. 6. It is cleared. 7-8. Packing starts over.
bool Font::ResetDynamicTexture()
{
    if (!IsDynamic())
        return true;
    FontImpl& impl = *m_Impl;
    const uint32_t maxSize = MaxDynamicTextureSize();
    if (impl.textureWidth > maxSize || impl.textureHeight > maxSize)
    {
        char message[320];
        std::snprintf(message, sizeof(message),
                      "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single texture "
                      "(max size %i). Try using less text or a smaller font size.",
                      GetName(), static_cast<int>(maxSize));
        ErrorStringObject(message, GetInstanceID());
        impl.textureWidth = impl.textureHeight = maxSize;
        return false;
    }
    impl.m_CharacterRects.clear_dealloc();
    impl.glyphLookup.clear();
    impl.keptGlyphs = KeptGlyphs();
    Texture2D* texture = ResolveTexture2D(*this);
    if (texture == nullptr)
        return false;
    // The texture's pixels live on the device only; a reload would lose the glyphs written since.
    texture->MarkNotReloadable();
    const int width = static_cast<int>(impl.textureWidth);
    const int height = static_cast<int>(impl.textureHeight);
    if (texture->GetDataWidth() != width || texture->GetDataHeight() != height || !texture->IsUploaded() || AlwaysRecreatesTexture())
    {
        if (!texture->InitTexture(width, height, kTexFormatAlpha8, 0, 1))
            return false;
        texture->Apply(false, false);
    }

    const size_t bytes = size_t(width) * size_t(height);
    if (!IsGfxDevicePresent())
    {
        // Nothing to clear: the upload would drop the zeros.
    }
    else if (bytes < kStackClearBytes)
    {
        uint8_t zeros[kStackClearBytes] = {};
        UploadTexels(*texture, zeros, 0, 0, width, height);
    }
    else
    {
        void* zeros = MemAlloc(bytes, 16, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__);
        std::memset(zeros, 0, bytes);
        UploadTexels(*texture, static_cast<const uint8_t*>(zeros), 0, 0, width, height);
        MemFree(zeros, MemoryLabel::TempAlloc);
    }

    impl.placedCells.clear();
    RestartFreePositions(impl);
    impl.blockIndex = 0;
    impl.blockSide =
        std::min(impl.textureWidth, std::max(impl.blockSide, NextPowerOfTwo(8 * uint64_t(std::max(m_FontSize, 0)))));
    return true;
}

namespace
{
// Walks the characters of a request through its format changes: visit(code unit, top state) for
// each character a tag does not cover.
template <class Visit>
void WalkRequest(const uint16_t* chars, int count, int size, uint32_t style, const TextFormatChange* changes, int changeCount,
                 Visit&& visit)
{
    if (changeCount <= 0)
    {
        TextFormatState base;
        base.style = style;
        base.size = size;
        for (int i = 0; i < count; ++i)
        {
            if (!visit(chars[i], base))
                return;
        }
        return;
    }
    dynamic_array<TextFormatState> formats(MemoryLabel::TempAlloc);
    TextFormatState base;
    base.style = style;
    base.size = size;
    formats.push_back(base);
    int change = 0;
    for (int i = 0; i < count; ++i)
    {
        while (change < changeCount && changes[change].start <= i)
        {
            const TextFormatChange& record = changes[change++];
            ApplyFormatChange(formats, record);
            const int64_t end = int64_t(record.start) + record.length;
            if (end > i)
                i = static_cast<int>(std::min<int64_t>(end, count));
        }
        if (i >= count)
            break;
        if (!visit(chars[i], formats.back()))
            return;
    }
}
} // namespace

// The common case of text drawn again: every glyph is there. Stamps them as a full request would.
bool Font::AllCharactersCached(const uint16_t* chars, int count, int size, uint32_t style, const TextFormatChange* changes,
                               int changeCount, float scale)
{
    FontImpl& impl = *m_Impl;
    const int frame = CurrentFrame();
    bool all = true;
    WalkRequest(chars, count, size, style, changes, changeCount, [&](uint16_t unit, const TextFormatState& top) {
        CharacterInfo key;
        key.index = static_cast<uint32_t>(MapCharacter(unit));
        key.size = std::min(top.size != 0 ? top.size : m_FontSize, kMaxFontSize);
        key.style = static_cast<int32_t>(top.style);
        key.scale = scale;
        if (((key.index + static_cast<uint32_t>(impl.m_AsciiStartOffset)) & 0xFFFFu) <= 31)
            return true;
        CharacterInfo* at = std::lower_bound(impl.glyphLookup.begin(), impl.glyphLookup.end(), key, GlyphCompare);
        if (at == impl.glyphLookup.end() || GlyphCompare(key, *at))
        {
            all = false;
            return false;
        }
        at->lastUsedFrame = frame;
        return true;
    });
    return all;
}

// 1. Static fonts are done; a dynamic one needs its texture. 2-3. The request set, through the format
// stack. 4. Missing glyphs are added. 5. A full texture grows by the estimated glyph area (or one step
// after the first failure), is reset and the pass restarts. 6. A rebuild flushes text and tells the
// scripts once.
bool Font::RequestCharacters(const uint16_t* chars, int count, int size, uint32_t style, const TextFormatChange* changes,
                             int changeCount, float scale)
{
    if (!IsDynamic())
        return true;
    FontImpl& impl = *m_Impl;
    if (ResolveTexture2D(*this) == nullptr && !ResetDynamicTexture())
        return false;
    if (AllCharactersCached(chars, count, size, style, changes, changeCount, scale))
        return true;

    dynamic_array<CharacterInfo> keys(MemoryLabel::TempAlloc);
    keys.reserve(static_cast<size_t>(std::max(count, 0)));
    int maxSize = 0;
    double sum = 0.0;
    const auto addKey = [&](const CharacterInfo& key) {
        if (!InsertKey(keys, key))
            return;
        maxSize = std::max(maxSize, key.size);
        sum += double(key.size) * key.size;
    };
    WalkRequest(chars, count, size, style, changes, changeCount, [&](uint16_t unit, const TextFormatState& top) {
        CharacterInfo key;
        key.index = static_cast<uint32_t>(MapCharacter(unit));
        key.size = std::min(top.size != 0 ? top.size : m_FontSize, kMaxFontSize);
        key.style = static_cast<int32_t>(top.style);
        key.scale = scale;
        addKey(key);
        return true;
    });

    const uint32_t maxTexture = MaxDynamicTextureSize();
    bool firstFailure = true;
    int rebuilds = 0;
    for (size_t k = 0; k < keys.size(); ++k)
    {
        const CharacterInfo key = keys[k];
        const uint32_t code = (key.index + static_cast<uint32_t>(impl.m_AsciiStartOffset)) & 0xFFFFu;
        if (code <= 31 || IsCharacterCached(code, key.size, static_cast<uint32_t>(key.style), nullptr, key.scale))
            continue;
        if (AddCharacterToTexture(code, key.size, static_cast<uint32_t>(key.style), key.scale))
            continue;

        if (firstFailure)
        {
            // Glyphs used this frame are kept: they join the request.
            const int frame = CurrentFrame();
            double total = 0.0;
            for (const CharacterInfo& glyph : impl.glyphLookup)
            {
                total += double(glyph.size) * glyph.size;
                if (glyph.lastUsedFrame == frame)
                    addKey(glyph);
            }
            const double texels = double(impl.textureWidth) * impl.textureHeight;
            const double density = total > 0.0 ? total / texels : kDensityWithoutGlyphs;
            const double needed = std::floor(sum / density * kGrowthMargin + 0.5);
            while (needed > double(impl.textureWidth) * impl.textureHeight && impl.textureWidth <= maxTexture &&
                   impl.textureHeight <= maxTexture)
                GrowTexture(GlyphPixelSize(maxSize, scale));
            firstFailure = false;
        }
        else
            GrowTexture(GlyphPixelSize(maxSize, scale));
        // The glyphs packed again after the reset need not be rasterised again.
        KeptGlyphs kept = std::move(impl.keptGlyphs);
        const bool reset = ResetDynamicTexture();
        impl.keptGlyphs = std::move(kept);
        if (!reset)
            return false;
        SortKeptGlyphs(impl.keptGlyphs);
        ++rebuilds;
        k = size_t(-1); // the pass starts over
    }

    if (rebuilds > 0)
    {
        DropGlyphsNoLongerHeld(impl.keptGlyphs, impl);
        ++g_RebuildNesting;
        RefreshTextAfterFontChange();
        --g_RebuildNesting;
        if (g_RebuildNesting == 0)
            NotifyTextureRebuilt();
    }
    return true;
}

int32_t Font::FitCharactersInWidth(const uint16_t* chars, int count, int size, uint32_t style, float width)
{
    RequestCharacters(chars, count, size, style, nullptr, 0, 1.0f);
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float advance = GetCharacterAdvance(chars[i], size, style, nullptr, 1.0f);
        if (advance == 0.0f)
            return -1;
        sum += advance;
        if (sum > width)
            return i;
    }
    return count;
}

void Font::NotifyTextureRebuilt()
{
    // Without scripts there is no wrapper, and nothing is looked up.
    ScriptingObject* wrapper = GetScriptingObjectForNative(this);
    if (wrapper == nullptr)
        return;
    ScriptingMethod* method = GetTextScriptingClasses().fontInvokeTextureRebuiltInternal;
    if (method == nullptr)
        return;
    ++g_RebuildNotifications;
    ScriptingInvocation invocation(method);
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.AddObject(wrapper);
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
}

int GetFontRebuildNotificationCount()
{
    return g_RebuildNotifications;
}

void RefreshTextAfterFontChange()
{
    // Cached text meshes hold texture coordinates of glyphs that may have moved, and so do the
    // components' copies of them.
    FlushTextMeshGenerators();
    TextRenderingPrivate::TextMesh::ApplyToAllTextMeshes();
}

void RebuildAllFontTextures()
{
    Font::VisitAllFonts([](Font& font, void*) { font.ResetDynamicTexture(); }, nullptr);
    RefreshTextAfterFontChange();
}
} // namespace TextRendering
