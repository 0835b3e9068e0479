// Gradient sampling at four times, blend and fixed, as the line, trail and particle renderers use it.
// Times live on the 16-bit key axis and colours blend in 8-bit steps, so four particles evaluate
// without floating-point colour maths.
#include <algorithm>
#include <cstdint>

#include "Runtime/Foundation/Curves/Gradient.h"

namespace
{
constexpr float kMinKeySpan = 0.00001f;

struct KeyAxis
{
    const uint16_t* times;
    int count;
};

// Keys in use as the evaluation reads them: at most eight, even for unvalidated data.
int UsableKeyCount(uint8_t stored)
{
    return std::min<int>(stored, Gradient::kMaxKeys);
}

// g = t * 65535 + 0.5, held between the first and the last key time (NaN reads as the first).
float ScaleToKeyAxis(float t, const KeyAxis& axis)
{
    const float first = axis.times[0];
    const float last = axis.times[axis.count - 1];
    const float g = t * 65535.0f + 0.5f;
    if (!(g > first))
        return first;
    return g > last ? last : g;
}

// The first key i >= 1 whose time is at or after g.
int SegmentEnd(float g, const KeyAxis& axis)
{
    int i = 1;
    while (i < axis.count - 1 && float(axis.times[i]) < g)
        ++i;
    return i;
}

// c(i-1) + f8 * (c(i) - c(i-1)) / 255 to the nearest step: f8 255 lands on the end key itself (a shift
// by 8 in place of the division stops one short, so a ramp to white never reached white). No product
// lies halfway between two steps, 255 being odd.
uint8_t BlendByte(uint8_t from, uint8_t to, int f8)
{
    const int product = f8 * (int(to) - int(from));
    const int steps = product >= 0 ? (product + 127) / 255 : -((127 - product) / 255);
    return uint8_t(int(from) + steps);
}

int BlendFactor(float g, const KeyAxis& axis, int i)
{
    const float t0 = axis.times[i - 1];
    const float span = std::max(float(axis.times[i]) - t0, kMinKeySpan);
    // Keys out of order (damaged data) put g before t0: the factor still stays within the segment.
    const float f = std::clamp((g - t0) / span, 0.0f, 1.0f);
    return int(f * 255.0f);
}

// Fixed mode steps on whole key times (g truncated), so a time equal to a key's time takes that key.
int FixedKey(float g, const KeyAxis& axis)
{
    const float whole = float(int(g));
    int i = 0;
    while (i < axis.count - 1 && float(axis.times[i]) < whole)
        ++i;
    return i;
}
} // namespace

void Gradient::EvaluateBlend4(const float time[4], ColorRGBA32 out[4]) const
{
    const KeyAxis colors{m_ColorTimes, UsableKeyCount(m_NumColorKeys)};
    const KeyAxis alphas{m_AlphaTimes, UsableKeyCount(m_NumAlphaKeys)};
    for (int k = 0; k < 4; ++k)
    {
        ColorRGBA32 result = ColorRGBA32::white;
        if (colors.count >= 2)
        {
            const float g = ScaleToKeyAxis(time[k], colors);
            const int i = SegmentEnd(g, colors);
            const int f8 = BlendFactor(g, colors, i);
            const ColorRGBA32 a = m_Keys[i - 1], b = m_Keys[i];
            result = ColorRGBA32(BlendByte(a.r, b.r, f8), BlendByte(a.g, b.g, f8), BlendByte(a.b, b.b, f8), BlendByte(a.a, b.a, f8));
        }
        if (alphas.count >= 2)
        {
            const float g = ScaleToKeyAxis(time[k], alphas);
            const int i = SegmentEnd(g, alphas);
            result.a = BlendByte(m_Keys[i - 1].a, m_Keys[i].a, BlendFactor(g, alphas, i));
        }
        out[k] = result;
    }
}

void Gradient::EvaluateFixed4(const float time[4], ColorRGBA32 out[4]) const
{
    const KeyAxis colors{m_ColorTimes, UsableKeyCount(m_NumColorKeys)};
    const KeyAxis alphas{m_AlphaTimes, UsableKeyCount(m_NumAlphaKeys)};
    for (int k = 0; k < 4; ++k)
    {
        ColorRGBA32 result = ColorRGBA32::white;
        if (colors.count >= 2)
            result = m_Keys[FixedKey(ScaleToKeyAxis(time[k], colors), colors)];
        if (alphas.count >= 2)
            result.a = m_Keys[FixedKey(ScaleToKeyAxis(time[k], alphas), alphas)].a;
        out[k] = result;
    }
}
