/*
 * Decodes ETC2 and EAC blocks to RGBA32 on the CPU. Whole-image functions go through WalkBlocks,
 * which calls a block function for each clipped 4 x 4 block. A colour block is read as one
 * big-endian 64-bit word, and DecodeColour picks its mode from the flag bit and from whether the
 * base colour plus its delta leaves the 5-bit range. An RGBA8 block is an EAC alpha half followed
 * by a colour half, and the two halves write separate channels.
 */
#include "Runtime/Textures/Formats/ETCDecoder.h"

#include <algorithm>

#include "Runtime/Textures/Formats/BlockWalk.h"

namespace
{
// The row is the 3-bit table number of a half block, the column the texel's 2-bit index. The high
// index bit selects the negative columns: in row 0, index 1 adds 8 and index 3 subtracts 8.
const int kModifiers[8][4] = {{2, 8, -2, -8},       {5, 17, -5, -17},     {9, 29, -9, -29},     {13, 42, -13, -42},
                              {18, 60, -18, -60},   {24, 80, -24, -80},   {33, 106, -33, -106}, {47, 183, -47, -183}};
// Offsets that the T and H modes add to and subtract from their base colours.
const int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// The row is the block's table number, the column the texel's 3-bit index; the entry is multiplied
// before it is added to the base.
const int kAlphaModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12}, {-2, -4, -6, -13, 1, 3, 5, 12},
    {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},  {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},
    {-2, -6, -8, -10, 1, 5, 7, 9},  {-2, -5, -8, -10, 1, 4, 7, 9},   {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},   {-3, -5, -7, -9, 2, 4, 6, 8}};

// The first byte lands in bits 63 to 56; the shifts passed to Bits all count on this order.
uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
inline int Bits(uint64_t word, int shift, int mask) { return static_cast<int>((word >> shift) & static_cast<uint64_t>(mask)); }
// The Extend functions repeat the high bits in the low ones, so the largest input of each width
// gives exactly 255 and zero stays zero.
inline int Extend4(int v) { return v * 17; }
inline int Extend5(int v) { return (v << 3) | (v >> 2); }
inline int Extend6(int v) { return (v << 2) | (v >> 4); }
inline int Extend7(int v) { return (v << 1) | (v >> 6); }

struct RGB
{
    int r, g, b;
};

// Texels are numbered down the columns, and the two index bits lie 16 apart. Texel x = 2, y = 1 is
// number 9: low bit at 9, high bit at 25.
inline int TexelIndex(uint64_t word, int x, int y)
{
    const int bit = x * 4 + y;
    return (Bits(word, bit + 16, 1) << 1) | Bits(word, bit, 1);
}

// Clamps, so callers may pass sums outside 0 to 255. The alpha byte isn't touched.
inline void Put(uint8_t* dst, int pitch, int x, int y, int r, int g, int b)
{
    uint8_t* p = dst + y * pitch + x * 4;
    p[0] = Clamp255(r);
    p[1] = Clamp255(g);
    p[2] = Clamp255(b);
}

// punchThrough: the block has the RGBA1 layout with its opaque flag clear. alphaOut: write alpha.
void DecodeColour(uint64_t word, uint8_t* dst, int pitch, int clipW, int clipH, bool punchRGBA1, bool writeAlpha)
{
    // Bit 33 has two meanings: it selects differential mode in plain blocks and marks an opaque
    // block in the RGBA1 layout. RGBA1 therefore has no individual mode and is handled as
    // differential throughout.
    const bool flagBit = Bits(word, 33, 1) != 0;
    const bool transparentMode = punchRGBA1 && !flagBit; // opaque flag clear
    const bool differential = punchRGBA1 ? true : flagBit;
    const bool flip = Bits(word, 32, 1) != 0;

    auto putAlpha = [&](int x, int y, int a) {
        if (writeAlpha)
            dst[y * pitch + x * 4 + 3] = static_cast<uint8_t>(a);
    };

    if (!differential)
    {
        // Individual mode: two independent 4-bit colours, one for each half of the block.
        const RGB c[2] = {{Extend4(Bits(word, 60, 15)), Extend4(Bits(word, 52, 15)), Extend4(Bits(word, 44, 15))},
                          {Extend4(Bits(word, 56, 15)), Extend4(Bits(word, 48, 15)), Extend4(Bits(word, 40, 15))}};
        const int table[2] = {Bits(word, 37, 7), Bits(word, 34, 7)};
        for (int y = 0; y < clipH; ++y)
            for (int x = 0; x < clipW; ++x)
            {
                // With flip set the halves are the upper and lower two rows, otherwise the left
                // and right two columns.
                const int sub = flip ? (y >= 2) : (x >= 2);
                const int m = kModifiers[table[sub]][TexelIndex(word, x, y)];
                Put(dst, pitch, x, y, c[sub].r + m, c[sub].g + m, c[sub].b + m);
                putAlpha(x, y, 255);
            }
        return;
    }

    const int r1 = Bits(word, 59, 31), g1 = Bits(word, 51, 31), b1 = Bits(word, 43, 31);
    // Turns a 3-bit two's complement field into -4 to 3: 7 gives 3 - 4 = -1, 4 gives 0 - 4 = -4.
    const int dr = (Bits(word, 56, 7) ^ 4) - 4, dg = (Bits(word, 48, 7) ^ 4) - 4, db = (Bits(word, 40, 7) ^ 4) - 4;
    const int r2 = r1 + dr, g2 = g1 + dg, b2 = b1 + db;

    // A sum outside 0 to 31 can't be a colour and selects another mode instead. Red is tested
    // first (T), then green (H), then blue (planar), and this order decides when several are out
    // of range. Red 30 with delta 3 gives 33, hence T mode.
    if (r2 < 0 || r2 > 31 || g2 < 0 || g2 > 31)
    {
        RGB paint[4];
        if (r2 < 0 || r2 > 31)
        {
            // T mode
            const RGB c1 = {Extend4((Bits(word, 59, 3) << 2) | Bits(word, 56, 3)), Extend4(Bits(word, 52, 15)), Extend4(Bits(word, 48, 15))};
            const RGB c2 = {Extend4(Bits(word, 44, 15)), Extend4(Bits(word, 40, 15)), Extend4(Bits(word, 36, 15))};
            // Bit 33 lies between the parts of the distance index and is skipped, because it is
            // the flag read above.
            const int d = kDistances[(Bits(word, 34, 3) << 1) | Bits(word, 32, 1)];
            paint[0] = c1;
            paint[1] = {c2.r + d, c2.g + d, c2.b + d};
            paint[2] = c2;
            paint[3] = {c2.r - d, c2.g - d, c2.b - d};
        }
        else
        {
            // H mode
            const int hr1 = Bits(word, 59, 15), hg1 = (Bits(word, 56, 7) << 1) | Bits(word, 52, 1),
                      hb1 = (Bits(word, 51, 1) << 3) | Bits(word, 47, 7);
            const int hr2 = Bits(word, 43, 15), hg2 = Bits(word, 39, 15), hb2 = Bits(word, 35, 15);
            // The lowest bit of the distance index isn't stored but follows from the order of the
            // two colours, compared as 12-bit numbers before they are widened; equal colours give
            // 1. Bit 34 set, bit 32 clear and order 1 give index 5, a distance of 32.
            const int order = ((hr1 << 8) | (hg1 << 4) | hb1) >= ((hr2 << 8) | (hg2 << 4) | hb2) ? 1 : 0;
            const int d = kDistances[(Bits(word, 34, 1) << 2) | (Bits(word, 32, 1) << 1) | order];
            const RGB c1 = {Extend4(hr1), Extend4(hg1), Extend4(hb1)};
            const RGB c2 = {Extend4(hr2), Extend4(hg2), Extend4(hb2)};
            paint[0] = {c1.r + d, c1.g + d, c1.b + d};
            paint[1] = {c1.r - d, c1.g - d, c1.b - d};
            paint[2] = {c2.r + d, c2.g + d, c2.b + d};
            paint[3] = {c2.r - d, c2.g - d, c2.b - d};
        }
        for (int y = 0; y < clipH; ++y)
            for (int x = 0; x < clipW; ++x)
            {
                const int index = TexelIndex(word, x, y);
                // Index 2 means a transparent texel when the opaque flag is clear; its colour is
                // written as black.
                if (transparentMode && index == 2)
                {
                    Put(dst, pitch, x, y, 0, 0, 0);
                    putAlpha(x, y, 0);
                    continue;
                }
                Put(dst, pitch, x, y, paint[index].r, paint[index].g, paint[index].b);
                putAlpha(x, y, 255);
            }
        return;
    }

    if (b2 < 0 || b2 > 31)
    {
        // Planar mode
        const int ro = Extend6(Bits(word, 57, 63));
        // Planar fields are split around the bits that force blue out of range, so the pieces are
        // joined before they are widened.
        const int go = Extend7((Bits(word, 56, 1) << 6) | Bits(word, 49, 63));
        const int bo = Extend6((Bits(word, 48, 1) << 5) | (Bits(word, 43, 3) << 3) | Bits(word, 39, 7));
        const int rh = Extend6((Bits(word, 34, 31) << 1) | Bits(word, 32, 1));
        const int gh = Extend7(Bits(word, 25, 127));
        const int bh = Extend6(Bits(word, 19, 63));
        const int rv = Extend6(Bits(word, 13, 63));
        const int gv = Extend7(Bits(word, 6, 127));
        const int bv = Extend6(Bits(word, 0, 63));
        for (int y = 0; y < clipH; ++y)
            for (int x = 0; x < clipW; ++x)
            {
                // Interpolates from the origin colour towards the ones four texels right and four
                // down; the 2 rounds the division by 4. From 0 to 255 along x, x = 3 gives (765 +
                // 2) >> 2 = 191. Results may leave the byte range and rely on the clamp in Put.
                Put(dst, pitch, x, y, (x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2, (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                    (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2);
                // Planar blocks have no transparent texels, even with the opaque flag clear.
                putAlpha(x, y, 255);
            }
        return;
    }

    // Differential mode
    const RGB c[2] = {{Extend5(r1), Extend5(g1), Extend5(b1)}, {Extend5(r2), Extend5(g2), Extend5(b2)}};
    const int table[2] = {Bits(word, 37, 7), Bits(word, 34, 7)};
    for (int y = 0; y < clipH; ++y)
        for (int x = 0; x < clipW; ++x)
        {
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int index = TexelIndex(word, x, y);
            if (transparentMode && index == 2)
            {
                Put(dst, pitch, x, y, 0, 0, 0);
                putAlpha(x, y, 0);
                continue;
            }
            // With the opaque flag clear, index 0 takes the base colour unchanged; indices 1 and 3
            // keep their modifiers.
            const int m = (transparentMode && (index & 1) == 0) ? 0 : kModifiers[table[sub]][index];
            Put(dst, pitch, x, y, c[sub].r + m, c[sub].g + m, c[sub].b + m);
            putAlpha(x, y, 255);
        }
}

} // namespace

void DecodeETC2RGBBlock(const uint8_t* block, uint8_t* dst, int pitch, int clipW, int clipH)
{
    DecodeColour(ReadBigEndian64(block), dst, pitch, clipW, clipH, false, true);
}

void DecodeETC2RGBA1Block(const uint8_t* block, uint8_t* dst, int pitch, int clipW, int clipH)
{
    DecodeColour(ReadBigEndian64(block), dst, pitch, clipW, clipH, true, true);
}

// Alpha writing is off, so an RGBA8 block may decode its two halves in either order.
void DecodeETC2ColourBlock(const uint8_t* block, uint8_t* dst, int pitch, int clipW, int clipH)
{
    DecodeColour(ReadBigEndian64(block), dst, pitch, clipW, clipH, false, false);
}

void DecodeEACAlphaBlock(const uint8_t* block, uint8_t* dst, int pitch, int clipW, int clipH)
{
    const uint64_t word = ReadBigEndian64(block);
    const int base = Bits(word, 56, 255), multiplier = Bits(word, 52, 15), table = Bits(word, 48, 15);
    for (int y = 0; y < clipH; ++y)
        for (int x = 0; x < clipW; ++x)
        {
            // Indices run from the top of the low 48 bits, down the columns: texel 0 at bits 47 to
            // 45, texel 15 at bits 2 to 0.
            const int index = Bits(word, 45 - 3 * (4 * x + y), 7);
            // Base 128, multiplier 2, table 0 and index 7 give 128 + 14 * 2 = 156. A multiplier of
            // 0 leaves the base everywhere.
            dst[y * pitch + x * 4 + 3] = Clamp255(base + kAlphaModifiers[table][index] * multiplier);
        }
}

void DecodeETC2RGB(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight)
{
    WalkBlocks(dst, src, width, height, dstWidth, dstHeight, 8, DecodeETC2RGBBlock);
}

void DecodeETC2RGBA1(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight)
{
    WalkBlocks(dst, src, width, height, dstWidth, dstHeight, 8, DecodeETC2RGBA1Block);
}

void DecodeETC2RGBA8(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight)
{
    WalkBlocks(dst, src, width, height, dstWidth, dstHeight, 16, [](const uint8_t* block, uint8_t* out, int pitch, int w, int h) {
        DecodeETC2ColourBlock(block + 8, out, pitch, w, h);
        DecodeEACAlphaBlock(block, out, pitch, w, h);
    });
}
