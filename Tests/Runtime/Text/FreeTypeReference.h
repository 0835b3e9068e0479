/*
 * Renders one character with FreeType alone, from the bytes of a font file, as the reference that
 * drawn text is compared with; the texels are copied out, so the result outlives the face.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Text/FreeTypeGlue.h"

// FreeType's own bitmap of a character as the font renders it (no hinting, 8-bit grey), with its bearings.
struct ReferenceGlyph
{
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> texels;
};

inline ReferenceGlyph RenderWithFreeType(const std::vector<uint8_t>& file, uint32_t code, int size)
{
    ReferenceGlyph glyph;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(InitEngineFreeType(&library, GetEngineFreeTypeMemory()), 0);
    EXPECT_EQ(FT_New_Memory_Face(library, file.data(), static_cast<FT_Long>(file.size()), 0, &face), 0);
    // Sizes are in 1/64 point and 72 dpi makes a point one pixel: 12 is passed as 768.
    FT_Set_Char_Size(face, 0, size * 64, 72, 72);
    EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
    const FT_GlyphSlot slot = face->glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.rows = static_cast<int>(slot->bitmap.rows);
    // Copied row by row, since pitch can exceed width.
    for (int y = 0; y < glyph.rows; ++y)
        glyph.texels.insert(glyph.texels.end(), slot->bitmap.buffer + y * slot->bitmap.pitch,
                            slot->bitmap.buffer + y * slot->bitmap.pitch + glyph.width);
    FT_Done_Face(face);
    DoneEngineFreeType(library);
    return glyph;
}
