#include "Runtime/Particles/MinMaxGradient.h"

namespace
{
uint8_t BlendChannel(uint8_t lo, uint8_t hi, int weight)
{
    const int difference = int(hi) - int(lo);
    // An arithmetic shift floors the negative differences too.
    return static_cast<uint8_t>(int(lo) + ((difference * weight + 128) >> 8));
}
} // namespace

ColorRGBA32 BlendPackedColors(ColorRGBA32 lo, ColorRGBA32 hi, float r)
{
    const int weight = static_cast<int>(r * 255.0f);
    return ColorRGBA32(BlendChannel(lo.r, hi.r, weight), BlendChannel(lo.g, hi.g, weight), BlendChannel(lo.b, hi.b, weight),
                       BlendChannel(lo.a, hi.a, weight));
}

void MinMaxGradient::BuildOptimizedGradients(OptimizedGradient& maxForm, OptimizedGradient& minForm) const
{
    maxGradient.BuildOptimized(maxForm);
    if (minMaxState == kMinMaxGradientRandomBetweenTwoGradients)
        minGradient.BuildOptimized(minForm);
}

void MinMaxGradient::Evaluate4(const float t[4], const float r[4], ColorRGBA32 out[4]) const
{
    switch (minMaxState)
    {
        case kMinMaxGradientColor:
            for (int lane = 0; lane < 4; ++lane)
                out[lane] = maxColor;
            return;
        case kMinMaxGradientRandomBetweenTwoColors:
            for (int lane = 0; lane < 4; ++lane)
                out[lane] = BlendPackedColors(minColor, maxColor, r[lane]);
            return;
        case kMinMaxGradientRandomBetweenTwoGradients:
        {
            ColorRGBA32 lo[4];
            minGradient.Evaluate4(t, lo);
            maxGradient.Evaluate4(t, out);
            for (int lane = 0; lane < 4; ++lane)
                out[lane] = BlendPackedColors(lo[lane], out[lane], r[lane]);
            return;
        }
        case kMinMaxGradientGradient:
            maxGradient.Evaluate4(t, out);
            return;
        default:
            // A random colour: the weights stand for the times.
            maxGradient.Evaluate4(r, out);
            return;
    }
}
