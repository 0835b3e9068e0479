#pragma once

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"

// L2 spherical harmonics of an RGB signal: 27 floats, channel-major (coefficients 0-8 red, 9-17
// green, 18-26 blue); serialized as "sh[ 0]" … "sh[26]". Within a channel the basis functions of a
// unit direction (x, y, z) are, in order: constant; −y; z; −x; xy; −yz; z² − 1/3; −xz; x² − y².
struct SphericalHarmonicsL2
{
    static constexpr int kCoefficientCount = 9;
    static constexpr int kChannelCount = 3;
    static constexpr int kFloatCount = kCoefficientCount * kChannelCount;

    float& GetCoefficient(int channel, int index) { return sh[channel * kCoefficientCount + index]; }
    float GetCoefficient(int channel, int index) const { return sh[channel * kCoefficientCount + index]; }

    void SetZero();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    // this += other · weight.
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds c.r, c.g, c.b to the constant coefficient of each channel.
    void AddAmbient(const ColorRGBAf& color);
    // Adds light of the given colour arriving along direction (used as given, not normalised).
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);

    float sh[kFloatCount];
};

bool operator==(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b);
inline bool operator!=(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b) { return !(a == b); }
