/*
 * Produces packed particle colours from times and random weights, and tints one colour by another.
 * Evaluate and Evaluate4 both go through EvaluateBatch, which switches on the mode once and fills
 * the output from fixed colours or from the gradients' four-wide kernels. The random pair modes
 * then mix the min and max colours per particle with BlendPackedColors.
 */
#include "Runtime/Particles/MinMaxGradient.h"

namespace
{
// The weight runs from 0 to 255 and 128 rounds the shift. From 0 to 100 at weight 127, (12700 +
// 128) >> 8 gives 50; from 100 to 0 the shift gives -50, again 50.
uint8_t BlendChannel(uint8_t lo, uint8_t hi, int weight)
{
    const int difference = int(hi) - int(lo);
    // An arithmetic shift floors the negative differences too.
    return static_cast<uint8_t>(int(lo) + ((difference * weight + 128) >> 8));
}
} // namespace

ColorRGBA32 BlendPackedColors(ColorRGBA32 lo, ColorRGBA32 hi, float r)
{
    // Truncates, so r = 0.5 becomes 127. An r outside [0, 1] could push a channel past its byte.
    const int weight = static_cast<int>(r * 255.0f);
    return ColorRGBA32(BlendChannel(lo.r, hi.r, weight), BlendChannel(lo.g, hi.g, weight), BlendChannel(lo.b, hi.b, weight),
                       BlendChannel(lo.a, hi.a, weight));
}

void MinMaxGradient::BuildOptimizedGradients(OptimizedGradient& maxForm, OptimizedGradient& minForm) const
{
    maxGradient.BuildOptimized(maxForm);
    // In the other modes minForm is left as the caller passed it.
    if (minMaxState == kMinMaxGradientRandomBetweenTwoGradients)
        minGradient.BuildOptimized(minForm);
}

namespace
{
uint8_t MultiplyChannelRounded(uint8_t c, uint8_t g)
{
    // Divides by 255 with rounding but without a division: 200 · 255 + 128 = 51128, plus 199 is
    // 51327, and the shift gives 200, so a full tint keeps the channel.
    const uint32_t x = uint32_t(c) * uint32_t(g) + 128u;
    return static_cast<uint8_t>((x + (x >> 8)) >> 8);
}

uint8_t MultiplyChannelSingle(uint8_t c, uint8_t g)
{
    // Adding 1 makes a tint of 255 exact, but the rest rounds down: c = 1 with g = 128 gives 0
    // here and 1 in the rounded form, so the two are not interchangeable.
    return static_cast<uint8_t>((uint32_t(c) * (uint32_t(g) + 1u)) >> 8);
}

// The gradient's mode picks the loop once, not per group.
void EvaluateGradientBatch(const Gradient& gradient, const float* t, ColorRGBA32* out, int count)
{
    if (gradient.m_Mode != Gradient::kModeBlend)
    {
        for (int i = 0; i < count; i += 4)
            gradient.EvaluateFixed4(t + i, out + i);
        return;
    }
    for (int i = 0; i < count; i += 4)
        gradient.EvaluateBlend4(t + i, out + i);
}
} // namespace

ColorRGBA32 MultiplyColorsRounded(ColorRGBA32 color, ColorRGBA32 tint)
{
    return ColorRGBA32(MultiplyChannelRounded(color.r, tint.r), MultiplyChannelRounded(color.g, tint.g),
                       MultiplyChannelRounded(color.b, tint.b), MultiplyChannelRounded(color.a, tint.a));
}

ColorRGBA32 MultiplyColorsSingle(ColorRGBA32 color, ColorRGBA32 tint)
{
    return ColorRGBA32(MultiplyChannelSingle(color.r, tint.r), MultiplyChannelSingle(color.g, tint.g),
                       MultiplyChannelSingle(color.b, tint.b), MultiplyChannelSingle(color.a, tint.a));
}

void MinMaxGradient::Evaluate4(const float t[4], const float r[4], ColorRGBA32 out[4]) const
{
    EvaluateBatch(t, r, out, 4);
}

ColorRGBA32 MinMaxGradient::Evaluate(float t, float r) const
{
    const float t4[4] = {t, t, t, t};
    const float r4[4] = {r, r, r, r};
    ColorRGBA32 out[4];
    EvaluateBatch(t4, r4, out, 4);
    return out[0];
}

void MinMaxGradient::EvaluateBatch(const float* t, const float* r, ColorRGBA32* out, int count) const
{
    switch (minMaxState)
    {
        case kMinMaxGradientColor:
            for (int i = 0; i < count; ++i)
                out[i] = maxColor;
            return;
        case kMinMaxGradientRandomBetweenTwoColors:
            for (int i = 0; i < count; ++i)
                out[i] = BlendPackedColors(minColor, maxColor, r[i]);
            return;
        case kMinMaxGradientRandomBetweenTwoGradients:
        {
            // The max colours wait in out until the loop below replaces them with the blend, which
            // saves a second batch-sized buffer.
            EvaluateGradientBatch(maxGradient, t, out, count);
            ColorRGBA32 lo[4];
            const bool loFixed = minGradient.m_Mode != Gradient::kModeBlend;
            for (int i = 0; i < count; i += 4)
            {
                if (loFixed)
                    minGradient.EvaluateFixed4(t + i, lo);
                else
                    minGradient.EvaluateBlend4(t + i, lo);
                for (int lane = 0; lane < 4; ++lane)
                    out[i + lane] = BlendPackedColors(lo[lane], out[i + lane], r[i + lane]);
            }
            return;
        }
        case kMinMaxGradientGradient:
            EvaluateGradientBatch(maxGradient, t, out, count);
            return;
        // UsesRandomValue is true for these modes as well, so callers that follow it have drawn r.
        default:
            // A random colour: the weights stand for the times.
            EvaluateGradientBatch(maxGradient, r, out, count);
            return;
    }
}
