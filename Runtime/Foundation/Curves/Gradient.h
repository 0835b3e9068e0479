#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"

// Input records of the gradient key setters; components and times are clamped into [0, 1].
struct GradientColorKey
{
    ColorRGBAf color;
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

// A gradient sampled at up to 16 sorted times, so that a particle needs only a table lookup.
// invDeltas[i] (i >= 1) is 1 / (times[i] − times[i − 1]); times past count are padded with 1.
struct OptimizedGradient
{
    ColorRGBA32 colors[16] = {};
    float times[16] = {};
    float invDeltas[16] = {};
    int count = 0;
};

// Colour keys and alpha keys (2 to 8 of each) on a 16-bit time axis: 0 is the start, 65535 the end.
// Key i keeps its colour in the r, g, b bytes of m_Keys[i] and its alpha in the a byte.
class Gradient
{
public:
    static constexpr int kMaxKeys = 8;
    enum Mode
    {
        kModeBlend = 0, // linear interpolation between keys
        kModeFixed = 1, // each key's value holds up to its time
    };

    // Two opaque white keys at the start and the end, blend mode.
    Gradient();
    ~Gradient() = default;

    // Up to kMaxKeys keys are used, sorted by time; fewer than two are completed to two.
    void SetColorKeys(const GradientColorKey* keys, unsigned count);
    void SetAlphaKeys(const GradientAlphaKey* keys, unsigned count);

    // Swap two colour keys (r, g, b and time) or two alpha keys (a and time).
    void SwapColorKeys(int i, int j);
    void SwapAlphaKeys(int i, int j);

    // For gradients read from data: complete a key count of 0 or 1 to two keys, cap counts above 8.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    // The colours at four times in [0, 1], by the gradient's mode.
    void Evaluate4(const float time[4], ColorRGBA32 out[4]) const;
    void EvaluateBlend4(const float time[4], ColorRGBA32 out[4]) const;
    void EvaluateFixed4(const float time[4], ColorRGBA32 out[4]) const;

    void BuildOptimized(OptimizedGradient& out) const;

    // The key counts as evaluation reads them: within [1, kMaxKeys] even for unvalidated data.
    int GetColorKeyCount() const { return ClampKeyCount(m_NumColorKeys); }
    int GetAlphaKeyCount() const { return ClampKeyCount(m_NumAlphaKeys); }

    ColorRGBA32 m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int m_Mode;

private:
    static int ClampKeyCount(int count) { return count < 1 ? 1 : (count > kMaxKeys ? kMaxKeys : count); }
};
