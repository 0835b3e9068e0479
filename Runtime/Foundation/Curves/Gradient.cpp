/*
 * Keeps colour and alpha keys as bytes on a 16-bit time axis and samples them into a table for
 * fast lookup. The setters quantise their input, sort it, then complete it to at least two keys.
 * Colour key i and alpha key i share m_Keys[i] but have separate times and counts, so the two
 * kinds are written, swapped and validated apart. BuildOptimized merges the times of both kinds
 * and has Evaluate4 colour them according to m_Mode.
 */
#include "Runtime/Foundation/Curves/Gradient.h"

#include <utility>

#include "Runtime/Foundation/Logging/LogMessage.h"

namespace
{
constexpr uint16_t kEndTime = 65535;
// One step of the 16-bit time axis, 1 / 65535 in single precision.
constexpr float kTimeStep = 1.5259022e-05f;
constexpr int kOptimizedSamples = 16;

// Into [0, 1]; NaN gives 0, so that the byte conversions below stay defined.
float ClampUnit(float value)
{
    return !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, which truncates to
// 255.
uint8_t UnitToByte(float value)
{
    return static_cast<uint8_t>(ClampUnit(value) * 255.0f + 0.5f);
}

uint16_t UnitToKeyTime(float time)
{
    return static_cast<uint16_t>(ClampUnit(time) * 65535.0f + 0.5f);
}

// Gnome sort on neighbouring pairs: a swap steps back one place, so each key sinks to its place.
template <class Greater, class Swap>
void GnomeSort(int count, Greater greater, Swap swap)
{
    int i = 0;
    // Times 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. Equal neighbours are not swapped, so they
    // keep their input order.
    while (i + 1 < count)
    {
        if (greater(i, i + 1))
        {
            swap(i, i + 1);
            if (i > 0)
                --i;
        }
        else
        {
            ++i;
        }
    }
}

bool IsKeyIndex(int i)
{
    return i >= 0 && i < Gradient::kMaxKeys;
}
}

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = i < 2 ? ColorRGBA32::white : ColorRGBA32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_ColorTimes[1] = kEndTime;
    m_AlphaTimes[1] = kEndTime;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
    m_Mode = kModeBlend;
}

void Gradient::SwapColorKeys(int i, int j)
{
    if (!IsKeyIndex(i) || !IsKeyIndex(j))
    {
        ErrorString("Gradient::SwapColorKeys: key index out of range");
        return;
    }
    // The a byte stays where it is: it belongs to the alpha key of that index, which is sorted by
    // its own time.
    std::swap(m_Keys[i].r, m_Keys[j].r);
    std::swap(m_Keys[i].g, m_Keys[j].g);
    std::swap(m_Keys[i].b, m_Keys[j].b);
    std::swap(m_ColorTimes[i], m_ColorTimes[j]);
}

void Gradient::SwapAlphaKeys(int i, int j)
{
    if (!IsKeyIndex(i) || !IsKeyIndex(j))
    {
        ErrorString("Gradient::SwapAlphaKeys: key index out of range");
        return;
    }
    std::swap(m_Keys[i].a, m_Keys[j].a);
    std::swap(m_AlphaTimes[i], m_AlphaTimes[j]);
}

void Gradient::SetColorKeys(const GradientColorKey* keys, unsigned count)
{
    if (keys == nullptr && count != 0)
    {
        ErrorString("Gradient::SetColorKeys: null keys");
        return;
    }
    // Compared as unsigned before the cast, so a huge count cannot turn negative. The cut comes
    // before the sort: of ten keys the first eight given are kept, not the earliest eight.
    const int n = count < static_cast<unsigned>(kMaxKeys) ? static_cast<int>(count) : kMaxKeys;
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = UnitToByte(keys[i].color.r);
        m_Keys[i].g = UnitToByte(keys[i].color.g);
        m_Keys[i].b = UnitToByte(keys[i].color.b);
        m_ColorTimes[i] = UnitToKeyTime(keys[i].time);
    }
    m_NumColorKeys = static_cast<uint8_t>(n);
    GnomeSort(
        n, [this](int i, int j) { return m_ColorTimes[i] > m_ColorTimes[j]; },
        [this](int i, int j) { SwapColorKeys(i, j); });
    ValidateColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, unsigned count)
{
    // A null pointer with count 0 passes: no key is written, and validation builds a constant from
    // the alpha already in key 0.
    if (keys == nullptr && count != 0)
    {
        ErrorString("Gradient::SetAlphaKeys: null keys");
        return;
    }
    const int n = count < static_cast<unsigned>(kMaxKeys) ? static_cast<int>(count) : kMaxKeys;
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = UnitToByte(keys[i].alpha);
        m_AlphaTimes[i] = UnitToKeyTime(keys[i].time);
    }
    m_NumAlphaKeys = static_cast<uint8_t>(n);
    GnomeSort(
        n, [this](int i, int j) { return m_AlphaTimes[i] > m_AlphaTimes[j]; },
        [this](int i, int j) { SwapAlphaKeys(i, j); });
    ValidateAlphaKeys();
}

// A single key (or none) becomes a constant gradient: key 0's colour at both ends.
void Gradient::ValidateColorKeys()
{
    if (m_NumColorKeys > kMaxKeys)
    {
        ErrorString("Gradient: more than 8 colour keys; the first 8 are used");
        m_NumColorKeys = kMaxKeys;
    }
    if (m_NumColorKeys > 1)
        return;
    // Key 0's own time is dropped: a single key at 0.5 moves to 0 and its copy goes to 65535.
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = kEndTime;
}

void Gradient::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys > kMaxKeys)
    {
        ErrorString("Gradient: more than 8 alpha keys; the first 8 are used");
        m_NumAlphaKeys = kMaxKeys;
    }
    if (m_NumAlphaKeys > 1)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = kEndTime;
}

void Gradient::Evaluate4(const float time[4], ColorRGBA32 out[4]) const
{
    if (m_Mode != kModeBlend) // any other mode steps
        EvaluateFixed4(time, out);
    else
        EvaluateBlend4(time, out);
}

// 1. Every key time, colour then alpha, on the [0, 1] axis.
// 2. Drop duplicates; in fixed mode sample one step before each key, where its value still holds.
// 3. Sort, end with 1.0 (at most 16 samples), pad to a multiple of four with 1.0.
// 4. Colours four at a time; reciprocals of the sample distances.
void Gradient::BuildOptimized(OptimizedGradient& out) const
{
    // Room for every key: both counts are clamped to 8, so at most 16 times are gathered.
    float times[kOptimizedSamples];
    int count = 0;
    for (int i = 0; i < GetColorKeyCount(); ++i)
        times[count++] = static_cast<float>(m_ColorTimes[i]) * kTimeStep;
    for (int i = 0; i < GetAlphaKeyCount(); ++i)
        times[count++] = static_cast<float>(m_AlphaTimes[i] / 65535.0);

    for (int i = 0; i < count; ++i)
    {
        // Order does not matter before the sort, so the last time can fill the gap of a dropped
        // one.
        int j = i + 1;
        while (j < count)
        {
            if (times[j] == times[i])
                times[j] = times[--count]; // the moved-in time is compared in turn
            else
                ++j;
        }
    }

    if (m_Mode != kModeBlend)
    {
        // A key at 32768 is sampled near 32767 / 65535, on the side where its value holds. A key
        // at 0 gets a slightly negative time, which evaluation holds at the first key.
        for (int i = 0; i < count; ++i)
            times[i] -= kTimeStep;
    }

    GnomeSort(
        count, [&times](int i, int j) { return times[i] > times[j]; },
        [&times](int i, int j) { std::swap(times[i], times[j]); });

    // With 16 times there is no free slot, so the largest gives way to 1.0 and count stays 16.
    if (count < kOptimizedSamples)
        times[count++] = 1.0f;
    else
        times[kOptimizedSamples - 1] = 1.0f;

    // Evaluate4 takes whole blocks of four, so a count of 5 is padded to 8; 16 needs no padding
    // and cannot overflow the array.
    int padded = count;
    while (padded % 4 != 0)
        times[padded++] = 1.0f;

    for (int i = 0; i < padded; ++i)
        out.times[i] = times[i];
    for (int block = 0; block < padded; block += 4)
        Evaluate4(&out.times[block], &out.colors[block]);
    // Starts at 1 because the first sample has no predecessor; padding gets no reciprocal and is
    // not part of out.count.
    for (int i = 1; i < count; ++i)
        out.invDeltas[i] = 1.0f / (times[i] - times[i - 1]);
    out.count = count;
}
