#pragma once

#include <cstdint>

#include "Runtime/Foundation/Curves/Gradient.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"

enum MinMaxGradientMode : int16_t
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientRandomBetweenTwoColors = 2,
    kMinMaxGradientRandomBetweenTwoGradients = 3,
};

// The blend of two packed colours by r in [0, 1], on the four byte channels.
ColorRGBA32 BlendPackedColors(ColorRGBA32 lo, ColorRGBA32 hi, float r);

// A particle's colour tinted by a module's, channel by channel. The four-wide kernels round c·g/255;
// the single-particle form takes (c·(g + 1)) >> 8, which callers of one particle rely on.
ColorRGBA32 MultiplyColorsRounded(ColorRGBA32 color, ColorRGBA32 tint);
ColorRGBA32 MultiplyColorsSingle(ColorRGBA32 color, ColorRGBA32 tint);

// A colour parameter: one colour, a gradient over normalised time, or a per-particle random blend of
// two colours or two gradients.
class MinMaxGradient
{
public:
    MinMaxGradient() = default;

    // The optimised form of the max gradient, and of the min gradient in mode 3.
    void BuildOptimizedGradients(OptimizedGradient& maxForm, OptimizedGradient& minForm) const;
    static const char* GetTypeString() { return "MinMaxGradient"; }
    // Version 2: colours as four floats; version 1 data holds them packed.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Four particles at normalised times `t` with random values `r`; a stored mode outside 0-3 is a
    // random colour: the max gradient at the random values.
    void Evaluate4(const float t[4], const float r[4], ColorRGBA32 out[4]) const;
    // `count` particles, a multiple of four; the kernel is chosen once for the batch from the mode and
    // the gradients' blend or fixed mode. Reads the gradients only, so jobs may share one.
    void EvaluateBatch(const float* t, const float* r, ColorRGBA32* out, int count) const;
    ColorRGBA32 Evaluate(float t, float r) const;
    // Modes 0 and 1 ignore the random value; callers skip drawing it for them.
    bool UsesRandomValue() const { return minMaxState != kMinMaxGradientColor && minMaxState != kMinMaxGradientGradient; }

    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor{255, 255, 255, 255};
    ColorRGBA32 maxColor{255, 255, 255, 255};
    int16_t minMaxState = kMinMaxGradientColor;
};
