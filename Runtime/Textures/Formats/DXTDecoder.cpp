/*
 * Decodes DXT blocks to RGBA32 on the CPU. The three entry points pass their block size and a
 * small lambda to WalkBlocks, which calls it per block with the clipped output area. DXT1 is a
 * colour half alone; DXT3 and DXT5 blocks hold 8 bytes of alpha followed by 8 bytes of colour. The
 * colour step writes all four channels, so the alpha step has to run after it.
 */
#include "Runtime/Textures/Formats/DXTDecoder.h"

#include "Runtime/Textures/Formats/BlockWalk.h"

namespace
{
constexpr int kBlockSide = 4;

struct Color
{
    int r, g, b, a;
};

// Repeats the top bits in the freed low bits so that the range ends are exact: red 31 gives 248 |
// 7 = 255, red 16 gives 128 | 4 = 132.
Color Expand565(uint16_t packed)
{
    const int r = (packed >> 11) & 31, g = (packed >> 5) & 63, b = packed & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
}

// weightFirst parts of first and weightSecond of second, out of their sum.
Color Mix(const Color& first, const Color& second, int weightFirst, int weightSecond)
{
    // The division truncates: 255 and 0 mixed 2 to 1 give 170, mixed 1 to 2 give 85.
    const int total = weightFirst + weightSecond;
    return {(first.r * weightFirst + second.r * weightSecond) / total, (first.g * weightFirst + second.g * weightSecond) / total,
            (first.b * weightFirst + second.b * weightSecond) / total, 255};
}

// Low byte first, whatever the byte order of the machine.
uint16_t ReadU16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The colour half of a block: two 565 end points and 2-bit indices. With the first end point not above
// the second (DXT1 only), index 2 is their midpoint and index 3 transparent black.
void DecodeColourBlock(const uint8_t* block, uint8_t* dst, int pitch, int clipW, int clipH, bool allowTransparent)
{
    const uint16_t first = ReadU16(block), second = ReadU16(block + 2);
    const Color c0 = Expand565(first), c1 = Expand565(second);
    Color palette[4] = {c0, c1, Mix(c0, c1, 2, 1), Mix(c0, c1, 1, 2)};
    // The packed values are compared, not the expanded colours, and equal end points count as the
    // transparent case. DXT3 and DXT5 keep the four-colour palette whatever the order.
    if (allowTransparent && first <= second)
    {
        palette[2] = Mix(c0, c1, 1, 1);
        palette[3] = {0, 0, 0, 0};
    }
    // The last byte is widened first, since shifting a value of 128 or more by 24 would reach the
    // sign bit of an int.
    const uint32_t indices = block[4] | (block[5] << 8) | (block[6] << 16) | (static_cast<uint32_t>(block[7]) << 24);
    for (int y = 0; y < clipH; ++y)
        for (int x = 0; x < clipW; ++x)
        {
            // Uses the full block side, not clipW, so clipping doesn't shift the indices. Texel x
            // = 1, y = 2 is number 9, at bits 18 and 19.
            const Color& c = palette[(indices >> (2 * (kBlockSide * y + x))) & 3];
            uint8_t* texel = dst + y * pitch + x * 4;
            texel[0] = static_cast<uint8_t>(c.r);
            texel[1] = static_cast<uint8_t>(c.g);
            texel[2] = static_cast<uint8_t>(c.b);
            texel[3] = static_cast<uint8_t>(c.a);
        }
}

// DXT3's alpha: 4 bits a texel, scaled to 8.
void DecodeExplicitAlpha(const uint8_t* block, uint8_t* dst, int pitch, int clipW, int clipH)
{
    for (int y = 0; y < clipH; ++y)
        for (int x = 0; x < clipW; ++x)
        {
            const int i = kBlockSide * y + x;
            // The even texel has the low nibble; times 17 maps 15 to 255 and 8 to 136.
            const int nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
            dst[y * pitch + x * 4 + 3] = static_cast<uint8_t>(nibble * 17);
        }
}

// DXT5's alpha: two end points and 3-bit indices; eight steps between them when the first is above the
// second, else six steps and the values 0 and 255.
void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t* dst, int pitch, int clipW, int clipH)
{
    const int a0 = block[0], a1 = block[1];
    int palette[8] = {a0, a1};
    if (a0 > a1)
    {
        // Fills entries 2 to 7: end points 255 and 0 give 218 down to 36.
        for (int i = 1; i < 7; ++i)
            palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    }
    else
    {
        // Fills entries 2 to 5: end points 0 and 255 give 51, 102, 153 and 204.
        for (int i = 1; i < 5; ++i)
            palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    // Sixteen 3-bit indices take 48 bits, and texel 10 straddles bit 32, so one 64-bit word is
    // used.
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int y = 0; y < clipH; ++y)
        for (int x = 0; x < clipW; ++x)
            dst[y * pitch + x * 4 + 3] = static_cast<uint8_t>(palette[(indices >> (3 * (kBlockSide * y + x))) & 7]);
}
} // namespace

void DecodeDXT1(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight)
{
    WalkBlocks(dst, src, width, height, dstWidth, dstHeight, 8, [](const uint8_t* block, uint8_t* out, int pitch, int w, int h) {
        DecodeColourBlock(block, out, pitch, w, h, true);
    });
}

void DecodeDXT3(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight)
{
    WalkBlocks(dst, src, width, height, dstWidth, dstHeight, 16, [](const uint8_t* block, uint8_t* out, int pitch, int w, int h) {
        DecodeColourBlock(block + 8, out, pitch, w, h, false);
        DecodeExplicitAlpha(block, out, pitch, w, h);
    });
}

void DecodeDXT5(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight)
{
    WalkBlocks(dst, src, width, height, dstWidth, dstHeight, 16, [](const uint8_t* block, uint8_t* out, int pitch, int w, int h) {
        DecodeColourBlock(block + 8, out, pitch, w, h, false);
        DecodeInterpolatedAlpha(block, out, pitch, w, h);
    });
}
