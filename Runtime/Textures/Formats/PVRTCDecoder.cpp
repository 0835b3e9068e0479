/*
 * Decodes a PVRTC level by rebuilding two low-resolution images, one from each colour of a block,
 * and mixing them per pixel with the weights stored in the block. DecodePVRTC visits each group of
 * four neighbouring blocks, found through PVRTCTwiddleIndex, unpacks their weights into a shared
 * two-by-two window and writes the pixels that lie between the four block centres.
 * UnpackModulations must fill the whole window before ModulationValue reads it, because a pixel's
 * weight may be averaged from neighbours in another block. The result goes to a whole-block buffer
 * first and is then cropped into the destination.
 */
#include "Runtime/Textures/Formats/PVRTCDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Channels are ints because the same type carries 5-bit colours with 4-bit alpha, the scaled sums
// and negative differences of Interpolate, and its 8-bit results.
struct Color
{
    int r, g, b, a;
};

// One 8-byte block: the first four bytes hold the pixel weights, the last four both colours, with
// bit 0 of the colour word selecting the weight mode.
struct Word
{
    uint32_t modulation;
    uint32_t colour;
};

// The colour of the low 16 bits (mode bit cleared): 5/5/4 opaque or 4/4/3 + 3-bit alpha, widened
// to 5 bits per colour channel and 4 bits of alpha.
Color LowColour(uint32_t data)
{
    // Blue has four bits here, stored in bits 1 to 4 next to the mode bit, so its top bit is
    // repeated in bit 0: 1000 becomes 10001, which is 17.
    if (data & 0x8000)
        return {int((data & 0x7C00) >> 10), int((data & 0x3E0) >> 5), int((data & 0x1E) | ((data & 0x1E) >> 4)), 0xF};
    // Blue is down to three bits abc and widens to abcab, so 4 becomes 18. Alpha lands in bits 1
    // to 3 and reaches at most 14, which Interpolate turns into 238: a block colour of this kind
    // is never fully opaque.
    return {int(((data & 0xF00) >> 7) | ((data & 0xF00) >> 11)), int(((data & 0xF0) >> 3) | ((data & 0xF0) >> 7)),
            int(((data & 0xE) << 1) | ((data & 0xE) >> 2)), int((data & 0x7000) >> 11)};
}

// The colour of the high 16 bits: 5/5/5 opaque or 4/4/4 + 3-bit alpha.
Color HighColour(uint32_t data)
{
    // Both colours choose their layout by their own top bit, so one block can pair an opaque
    // colour with a translucent one.
    if (data & 0x80000000u)
        return {int((data & 0x7C000000) >> 26), int((data & 0x3E00000) >> 21), int((data & 0x1F0000) >> 16), 0xF};
    return {int(((data & 0xF000000) >> 23) | ((data & 0xF000000) >> 27)), int(((data & 0xF00000) >> 19) | ((data & 0xF00000) >> 23)),
            int(((data & 0xF0000) >> 15) | ((data & 0xF0000) >> 19)), int((data & 0x70000000) >> 27)};
}

// Bilinear interpolation of the four block colours over the pixels between the block centres.
void Interpolate(Color p, Color q, Color r, Color s, Color* out, int wordWidth)
{
    // Fixed point avoids divisions: scaling by wordWidth here and by 4 below makes each step a
    // plain addition of a difference. The total scale is 16 for 4-pixel blocks and 32 for 8-pixel
    // blocks.
    Color hp = {p.r * wordWidth, p.g * wordWidth, p.b * wordWidth, p.a * wordWidth};
    Color hr = {r.r * wordWidth, r.g * wordWidth, r.b * wordWidth, r.a * wordWidth};
    const Color qp = {q.r - p.r, q.g - p.g, q.b - p.b, q.a - p.a};
    const Color sr = {s.r - r.r, s.g - r.g, s.b - r.b, s.a - r.a};
    for (int x = 0; x < wordWidth; ++x)
    {
        Color result = {4 * hp.r, 4 * hp.g, 4 * hp.b, 4 * hp.a};
        const Color dy = {hr.r - hp.r, hr.g - hp.g, hr.b - hp.b, hr.a - hp.a};
        for (int y = 0; y < 4; ++y)
        {
            Color& o = out[y * wordWidth + x];
            // Removes the scale and widens to 8 bits at once by repeating the top bits. In a
            // 4-wide block, red 31 arrives as 496 and gives 7 + 248 = 255; alpha 15 arrives as 240
            // and gives 15 + 240 = 255.
            if (wordWidth == 8)
                o = {(result.r >> 7) + (result.r >> 2), (result.g >> 7) + (result.g >> 2), (result.b >> 7) + (result.b >> 2),
                     (result.a >> 5) + (result.a >> 1)};
            else
                o = {(result.r >> 6) + (result.r >> 1), (result.g >> 6) + (result.g >> 1), (result.b >> 6) + (result.b >> 1),
                     (result.a >> 4) + result.a};
            result.r += dy.r;
            result.g += dy.g;
            result.b += dy.b;
            result.a += dy.a;
        }
        hp.r += qp.r;
        hp.g += qp.g;
        hp.b += qp.b;
        hp.a += qp.a;
        hr.r += sr.r;
        hr.g += sr.g;
        hr.b += sr.b;
        hr.a += sr.a;
    }
}

// Writes one block's weights and modes at its offset in the window, indexed [x][y]. In the 2-bit
// checkerboard modes the values are still raw 2-bit codes that StoredWeight maps later; in the
// other cases they are final.
void UnpackModulations(const Word& word, int offsetX, int offsetY, int values[16][8], int modes[16][8], bool twoBpp)
{
    uint32_t mode = word.colour & 1;
    uint32_t bits = word.modulation;
    if (twoBpp)
    {
        if (mode)
        {
            if (bits & 1)
            {
                // Bit 0 set means the missing pixels average along one axis, and bit 20 picks it:
                // 3 vertical, 2 horizontal. Bit 20 is also the low bit of pixel (4, 2), so it is
                // refilled from bit 21 and that pixel can be only 0 or 3.
                mode = (bits & (1u << 20)) ? 3 : 2;
                if (bits & (1u << 21))
                    bits |= 1u << 20;
                else
                    bits &= ~(1u << 20);
            }
            // Bit 0 was the flag read above, so pixel (0, 0) likewise keeps just its high bit.
            // This must follow the test of bit 0.
            if (bits & 2)
                bits |= 1;
            else
                bits &= ~1u;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    modes[x + offsetX][y + offsetY] = int(mode);
                    // 16 of the 32 pixels carry a code. The others keep whatever an earlier group
                    // left in values, which is harmless because ModulationValue computes them from
                    // neighbours, and the even block offsets preserve the checkerboard across
                    // blocks.
                    if (((x ^ y) & 1) == 0)
                    {
                        values[x + offsetX][y + offsetY] = int(bits & 3);
                        bits >>= 2;
                    }
                }
        }
        else
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    modes[x + offsetX][y + offsetY] = 0;
                    values[x + offsetX][y + offsetY] = (bits & 1) ? 8 : 0;
                    bits >>= 1;
                }
        return;
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            modes[x + offsetX][y + offsetY] = int(mode);
            int v = int(bits & 3);
            if (mode)
                v = v == 1 ? 4 : v == 2 ? 14 : v == 3 ? 8 : 0; // 14: weight 4 with alpha punched out
            else
                v = v * 3 > 3 ? v * 3 - 1 : v * 3;             // 0, 3, 5, 8
            values[x + offsetX][y + offsetY] = v;
            bits >>= 2;
        }
}

// A pixel's weight; a neighbour from a block in one-bit mode already holds its weight (0 or 8).
int StoredWeight(int values[16][8], int modes[16][8], int x, int y)
{
    static const int kRep[4] = {0, 3, 5, 8};
    return modes[x][y] == 0 ? values[x][y] : kRep[values[x][y] & 3];
}

// Callers stay in the middle of the window, x from 4 to 11 and y from 2 to 5 at 2 bits per pixel,
// so the neighbour reads below stay inside the arrays.
int ModulationValue(int values[16][8], int modes[16][8], int x, int y, bool twoBpp)
{
    if (!twoBpp || modes[x][y] == 0 || ((x ^ y) & 1) == 0)
        return twoBpp ? StoredWeight(values, modes, x, y) : values[x][y];
    // The + 2 rounds to nearest: weights 8, 8, 3 and 0 give 21 / 4 = 5.
    if (modes[x][y] == 1)
        return (StoredWeight(values, modes, x, y - 1) + StoredWeight(values, modes, x, y + 1) + StoredWeight(values, modes, x - 1, y) +
                StoredWeight(values, modes, x + 1, y) + 2) / 4;
    if (modes[x][y] == 2)
        return (StoredWeight(values, modes, x - 1, y) + StoredWeight(values, modes, x + 1, y) + 1) / 2;
    return (StoredWeight(values, modes, x, y - 1) + StoredWeight(values, modes, x, y + 1) + 1) / 2;
}

inline uint32_t Load32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
} // namespace

// Interleaves the bits of y (even positions) and x (odd positions) up to the smaller dimension,
// then puts the remaining bits of the longer axis on top. In an 8 x 4 grid, x = 5 and y = 2 give 2
// + 4 from the interleaving and 1 << 4 from the rest of x, so 22.
uint32_t PVRTCTwiddleIndex(uint32_t xSize, uint32_t ySize, uint32_t x, uint32_t y)
{
    uint32_t minDimension = xSize, maxValue = y, twiddled = 0, srcBit = 1, dstBit = 1;
    int shift = 0;
    if (ySize < xSize)
    {
        minDimension = ySize;
        maxValue = x;
    }
    while (srcBit < minDimension)
    {
        if (y & srcBit)
            twiddled |= dstBit;
        if (x & srcBit)
            twiddled |= dstBit << 1;
        srcBit <<= 1;
        dstBit <<= 2;
        ++shift;
    }
    return twiddled | ((maxValue >> shift) << (2 * shift));
}

bool DecodePVRTC(const uint8_t* source, size_t sourceSize, int width, int height, bool twoBpp, int destinationWidth, int destinationHeight,
                 uint8_t* destination)
{
    if (width <= 0 || height <= 0 || destinationWidth < 1 || destinationHeight < 1)
        return false;
    const int wordWidth = twoBpp ? 8 : 4, wordHeight = 4;
    // Edges that are no multiple of the block (never in valid data) round up so that the grid covers
    // the level.
    const int wordsX = std::max(2, (width + wordWidth - 1) / wordWidth), wordsY = std::max(2, (height + wordHeight - 1) / wordHeight);
    // Dividing the size instead of multiplying the block count by 8 also ignores a trailing
    // partial block.
    if (sourceSize / 8 < static_cast<size_t>(wordsX) * static_cast<size_t>(wordsY))
        return false;
    const int fullWidth = wordsX * wordWidth, fullHeight = wordsY * wordHeight;
    std::vector<uint8_t> image(static_cast<size_t>(fullWidth) * fullHeight * 4);

    // A grid that is no power of two twiddles to indices past the data: those blocks read as zero.
    const size_t wordCount = sourceSize / 8;
    auto wordAt = [&](int x, int y) {
        const size_t index = PVRTCTwiddleIndex(wordsX, wordsY, x, y);
        if (index >= wordCount)
            return Word{0, 0};
        const uint8_t* p = source + index * 8;
        return Word{Load32(p), Load32(p + 4)};
    };
    int values[16][8] = {};
    int modes[16][8] = {};
    Color upA[32], upB[32];
    // Starting at -1 makes the first group straddle the edge: the grid wraps, so the last column
    // and row are interpolated with the first. Each group fills one block-sized area, and together
    // they cover the whole buffer.
    for (int wy = -1; wy < wordsY - 1; ++wy)
        for (int wx = -1; wx < wordsX - 1; ++wx)
        {
            const int px = (wx + wordsX) % wordsX, py = (wy + wordsY) % wordsY;
            const int qx = (wx + 1) % wordsX, ry = (wy + 1) % wordsY;
            const Word p = wordAt(px, py), q = wordAt(qx, py), r = wordAt(px, ry), s = wordAt(qx, ry);
            UnpackModulations(p, 0, 0, values, modes, twoBpp);
            UnpackModulations(q, wordWidth, 0, values, modes, twoBpp);
            UnpackModulations(r, 0, wordHeight, values, modes, twoBpp);
            UnpackModulations(s, wordWidth, wordHeight, values, modes, twoBpp);
            Interpolate(LowColour(p.colour), LowColour(q.colour), LowColour(r.colour), LowColour(s.colour), upA, wordWidth);
            Interpolate(HighColour(p.colour), HighColour(q.colour), HighColour(r.colour), HighColour(s.colour), upB, wordWidth);
            for (int y = 0; y < wordHeight; ++y)
                for (int x = 0; x < wordWidth; ++x)
                {
                    int mod = ModulationValue(values, modes, x + wordWidth / 2, y + wordHeight / 2, twoBpp);
                    // Only the 4-bit mode yields 14; taking off 10 leaves the colour weight 4,
                    // while the alpha is forced to 0 below.
                    const bool punch = mod > 10;
                    if (punch)
                        mod -= 10;
                    const Color& a = upA[y * wordWidth + x];
                    const Color& b = upB[y * wordWidth + x];
                    // Output starts at the centre of block p, half a block in, and wraps at the
                    // far edge back to column 0.
                    const int ox = (px * wordWidth + x + wordWidth / 2) % fullWidth;
                    const int oy = (py * wordHeight + y + wordHeight / 2) % fullHeight;
                    uint8_t* out = image.data() + (static_cast<size_t>(oy) * fullWidth + ox) * 4;
                    // Weights count eighths from a to b: from 0 to 255, weight 3 gives 765 >> 3 =
                    // 95. The sum equals a * (8 - mod) + b * mod, so it is never negative.
                    out[0] = uint8_t(((b.r - a.r) * mod + 8 * a.r) >> 3);
                    out[1] = uint8_t(((b.g - a.g) * mod + 8 * a.g) >> 3);
                    out[2] = uint8_t(((b.b - a.b) * mod + 8 * a.b) >> 3);
                    out[3] = punch ? 0 : uint8_t(((b.a - a.a) * mod + 8 * a.a) >> 3);
                }
        }
    // Destination pixels beyond the decoded level are left untouched.
    const int rows = std::min(height, destinationHeight), columns = std::min(width, destinationWidth);
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + static_cast<size_t>(y) * destinationWidth * 4, image.data() + static_cast<size_t>(y) * fullWidth * 4,
                    static_cast<size_t>(columns) * 4);
    return true;
}
