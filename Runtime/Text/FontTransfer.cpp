#include <cmath>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Text/Font.h"

namespace TextRendering
{
namespace
{
// Fields the stored form declares with meta flag 1.
constexpr TransferMetaFlags kFontFieldFlag = 1;
// Versions whose files differ: 1 kept the line spacing one unit short; up to 4 stored no descent; up
// to 3 could describe the glyphs as a grid over the texture.
constexpr int kVersionWithShortLineSpacing = 1;
constexpr int kLastVersionWithoutDescent = 4;
constexpr int kLastVersionWithGridFonts = 3;
// Glyph indices are 16-bit codes, so a grid never needs more cells.
constexpr int64_t kMaxGridCells = 65536;

template <class TransferFunction>
void TransferRect(TransferFunction& transfer, Rectf& rect, const char* name)
{
    TransferNestedRecord(transfer, name, "Rectf", &rect, kNoTransferMetaFlags, [&](auto& t) {
        t.Transfer(rect.x, "x");
        t.Transfer(rect.y, "y");
        t.Transfer(rect.width, "width");
        t.Transfer(rect.height, "height");
    });
}

// A stored float size read back as an integer, truncated toward zero; values no integer holds read as 0.
int32_t TruncateFontSize(float value)
{
    if (!(std::fabs(value) < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(value);
}

// The font file: a "vector" of "char", kept as bytes (the stream forms move it in one piece).
template <class TransferFunction>
void TransferFontData(TransferFunction& transfer, dynamic_array<uint8_t>& data)
{
    if constexpr (kIsStreamReadTransfer<TransferFunction> || std::is_same_v<TransferFunction, StreamWriter>)
        transfer.Transfer(data, "m_FontData", kFontFieldFlag);
    else
        TransferArrayOf(transfer, data, "m_FontData", "vector",
                        [](auto& t, uint8_t& byte) { t.Transfer(reinterpret_cast<char&>(byte), "data"); });
}

struct GridKerning
{
    int32_t code = 0;
    float advance = 0.0f;
};
} // namespace

template <class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(index, "index");
    TransferRect(transfer, uv, "uv");
    TransferRect(transfer, vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (!transfer.StoredVersionEquals(kStoredVersion))
            advance = vert.width;
    }
}

template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kFontFieldFlag);
    if constexpr (kIsReadTransfer<TransferFunction>)
        m_FontSize = TruncateFontSize(fontSize);
    transfer.Transfer(m_Texture, "m_Texture", kFontFieldFlag);
    transfer.Align();
    TransferImpl(transfer);
}

template <class TransferFunction>
void Font::TransferImpl(TransferFunction& transfer)
{
    constexpr bool kReading = kIsReadTransfer<TransferFunction>;
    constexpr bool kConverting = std::is_same_v<TransferFunction, ConvertingBinaryReader>;
    FontImpl& impl = *m_Impl;
    // Faces opened from the font data point into it: they close before it is replaced.
    if constexpr (kReading)
        impl.faceCache->Clear();

    transfer.Transfer(impl.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(impl.m_Tracking, "m_Tracking");
    transfer.Transfer(impl.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(impl.m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(impl.m_ConvertCase, "m_ConvertCase");

    // A dynamic font's glyphs belong to its texture of the moment: read and dropped, written empty.
    dynamic_array<CharacterInfo> dropped(MemoryLabel::TempAlloc);
    dynamic_array<CharacterInfo>& rects = IsDynamic() ? dropped : impl.m_CharacterRects;
    TransferArrayOf(transfer, rects, "m_CharacterRects", "vector", [](auto& t, CharacterInfo& info) { t.Transfer(info, "data"); });

    TransferArrayOf(transfer, impl.kerning, "m_KerningValues", "map", [](auto& t, KerningEntry& entry) {
        TransferNestedRecord(t, "data", "pair", &entry, kNoTransferMetaFlags, [&](auto& pairTransfer) {
            TransferNestedRecord(pairTransfer, "first", "pair", &entry.first, kNoTransferMetaFlags, [&](auto& keyTransfer) {
                keyTransfer.Transfer(entry.first, "first");
                keyTransfer.Transfer(entry.second, "second");
            });
            pairTransfer.Transfer(entry.value, "second");
        });
    });
    transfer.Transfer(impl.m_PixelScale, "m_PixelScale", kFontFieldFlag);
    transfer.Align();
    TransferFontData(transfer, impl.m_FontData);
    transfer.Align();
    transfer.Transfer(impl.m_Ascent, "m_Ascent", kFontFieldFlag);
    bool descentStored = true;
    if constexpr (kConverting)
        descentStored = !transfer.StoredVersionAtMost(kLastVersionWithoutDescent);
    if (descentStored)
        transfer.Transfer(impl.m_Descent, "m_Descent", kFontFieldFlag);
    transfer.Transfer(impl.m_DefaultStyle, "m_DefaultStyle", kFontFieldFlag);
    TransferStringArray(transfer, impl.m_FontNames, "m_FontNames");
    TransferArrayOf(transfer, impl.m_FallbackFonts, "m_FallbackFonts", "vector",
                    [](auto& t, PPtr<Font>& reference) { t.Transfer(reference, "data"); });
    transfer.Align();
    transfer.Transfer(impl.m_FontRenderingMode, "m_FontRenderingMode");

    if constexpr (kConverting)
    {
        if (transfer.StoredVersionAtMost(kLastVersionWithGridFonts))
            ReadGridFont(transfer);
        if (transfer.StoredVersionAtMost(kVersionWithShortLineSpacing))
            m_LineSpacing += 1.0f;
        if (!descentStored)
            impl.m_Descent = impl.m_Ascent - m_LineSpacing;
    }
}

// A grid font described its glyphs as cx by cy cells over the texture: one record per cell, advances
// from the per-character kerning list; OnAfterLoad scales them to the texture (negative pixel scale).
void Font::ReadGridFont(ConvertingBinaryReader& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    int32_t countX = 0;
    int32_t countY = 0;
    transfer.Transfer(countX, "m_FontCountX");
    transfer.Transfer(countY, "m_FontCountY");
    dynamic_array<GridKerning> advances(MemoryLabel::TempAlloc);
    TransferArrayOf(transfer, advances, "m_PerCharacterKerning", "vector", [](auto& t, GridKerning& entry) {
        TransferNestedRecord(t, "data", "pair", &entry, kNoTransferMetaFlags, [&](auto& pairTransfer) {
            pairTransfer.Transfer(entry.code, "first");
            pairTransfer.Transfer(entry.advance, "second");
        });
    });
    if (countX <= 0 || countY <= 0 || int64_t(countX) * countY > kMaxGridCells)
    {
        ErrorStringObject(core::string("Font ") + GetName() + " has an invalid character grid; its glyphs are not converted.",
                          GetInstanceID());
        return;
    }
    FontImpl& impl = *m_Impl;
    impl.m_PixelScale = -static_cast<float>(countX);
    const int cells = countX * countY;
    const float cellWidth = 1.0f / static_cast<float>(countX);
    const float cellHeight = 1.0f / static_cast<float>(countY);
    for (int i = 0; i < cells; ++i)
    {
        const int16_t column = static_cast<int16_t>(i % countX);
        const int16_t row = static_cast<int16_t>(i / countX);
        const float x = static_cast<float>(column) / static_cast<float>(countX);
        const float top = 1.0f - static_cast<float>(row) / static_cast<float>(countY);
        const float bottom = top - cellHeight;
        CharacterInfo info;
        info.index = static_cast<uint32_t>(i);
        info.uv = Rectf(x, bottom, (cellWidth + x) - x, top - bottom);
        info.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        info.advance = 1.0f;
        impl.m_CharacterRects.push_back(info);
    }
    // The last entry of a code wins.
    CharacterInfo* grid = impl.m_CharacterRects.end() - cells;
    for (const GridKerning& entry : advances)
    {
        const int64_t cell = int64_t(entry.code) - impl.m_AsciiStartOffset;
        if (cell >= 0 && cell < cells)
            grid[cell].advance = entry.advance;
    }
}

TAVIX_IMPLEMENT_TRANSFER(Font)
} // namespace TextRendering
