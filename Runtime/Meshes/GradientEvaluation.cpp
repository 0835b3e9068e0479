// Gradient sampling at four times, blend and fixed, as the line, trail and particle renderers use it.
#include "Runtime/Foundation/Curves/Gradient.h"

namespace
{
// t in [0, 1] to the 16-bit key axis (t · 65535 + 0.5, truncated), held between the first and last
// key time. Times outside [0, 1] and NaN are clamped first, so the conversion stays defined.
int ScaleToKeyTime(float t, const uint16_t* keyTimes, int keyCount)
{
    float scaled = t * 65535.0f + 0.5f;
    scaled = !(scaled > 0.0f) ? 0.0f : (scaled > 65535.0f ? 65535.0f : scaled);
    const int time = static_cast<int>(scaled);
    const int first = keyTimes[0];
    const int last = keyTimes[keyCount - 1];
    if (time < first)
        return first;
    return time > last ? last : time;
}

// The key segment [i − 1, i] that brackets time; keys are sorted by time.
int BracketingKey(int time, const uint16_t* keyTimes, int keyCount)
{
    int i = 1;
    while (i < keyCount - 1 && keyTimes[i] < time)
        ++i;
    return i;
}

uint8_t LerpByte(uint8_t from, uint8_t to, float f)
{
    return static_cast<uint8_t>(from + (static_cast<float>(to) - static_cast<float>(from)) * f + 0.5f);
}

// Linear weight of key i against key i − 1 at time: 0 at or before i − 1, 1 at or after i.
float BlendWeight(int time, const uint16_t* keyTimes, int i)
{
    const int t0 = keyTimes[i - 1];
    const int t1 = keyTimes[i];
    if (time <= t0)
        return 0.0f;
    if (time >= t1)
        return 1.0f;
    return static_cast<float>(time - t0) / static_cast<float>(t1 - t0);
}

// The first key whose time is at or after time.
int FixedKey(int time, const uint16_t* keyTimes, int keyCount)
{
    int i = 0;
    while (i < keyCount - 1 && keyTimes[i] < time)
        ++i;
    return i;
}
}

void Gradient::EvaluateBlend4(const float time[4], ColorRGBA32 out[4]) const
{
    const int colorCount = GetColorKeyCount();
    const int alphaCount = GetAlphaKeyCount();
    for (int k = 0; k < 4; ++k)
    {
        ColorRGBA32 result = m_Keys[0];
        if (colorCount > 1)
        {
            const int t = ScaleToKeyTime(time[k], m_ColorTimes, colorCount);
            const int i = BracketingKey(t, m_ColorTimes, colorCount);
            const float f = BlendWeight(t, m_ColorTimes, i);
            result.r = LerpByte(m_Keys[i - 1].r, m_Keys[i].r, f);
            result.g = LerpByte(m_Keys[i - 1].g, m_Keys[i].g, f);
            result.b = LerpByte(m_Keys[i - 1].b, m_Keys[i].b, f);
        }
        if (alphaCount > 1)
        {
            const int t = ScaleToKeyTime(time[k], m_AlphaTimes, alphaCount);
            const int i = BracketingKey(t, m_AlphaTimes, alphaCount);
            result.a = LerpByte(m_Keys[i - 1].a, m_Keys[i].a, BlendWeight(t, m_AlphaTimes, i));
        }
        out[k] = result;
    }
}

void Gradient::EvaluateFixed4(const float time[4], ColorRGBA32 out[4]) const
{
    const int colorCount = GetColorKeyCount();
    const int alphaCount = GetAlphaKeyCount();
    for (int k = 0; k < 4; ++k)
    {
        const int colorKey = FixedKey(ScaleToKeyTime(time[k], m_ColorTimes, colorCount), m_ColorTimes, colorCount);
        const int alphaKey = FixedKey(ScaleToKeyTime(time[k], m_AlphaTimes, alphaCount), m_AlphaTimes, alphaCount);
        out[k] = ColorRGBA32(m_Keys[colorKey].r, m_Keys[colorKey].g, m_Keys[colorKey].b, m_Keys[alphaKey].a);
    }
}
