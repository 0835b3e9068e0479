/*
 * Accumulates lighting into a set of 27 coefficients. The struct does not initialise them, so
 * SetZero or an assignment has to come first: the Add methods and += build on whatever sh already
 * holds. Contributions are plain sums, so their order matters only for rounding.
 */
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"

void SphericalHarmonicsL2::SetZero()
{
    for (float& coefficient : sh)
        coefficient = 0.0f;
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

// Touches only sh[0], sh[9] and sh[18], the first coefficient of each channel.
void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& color)
{
    GetCoefficient(0, 0) += color.r;
    GetCoefficient(1, 0) += color.g;
    GetCoefficient(2, 0) += color.b;
}

// 1. Evaluate the nine basis functions at the direction.
// 2. Weight each by its convolution factor.
// 3. Add basis · factor · (channel · 2.956793) to every channel.
void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color)
{
    const float x = direction.x, y = direction.y, z = direction.z;
    const float basis[kCoefficientCount] = {
        0.2820948f,
        0.48860252f * -y,
        0.48860252f * z,
        0.48860252f * -x,
        1.0925485f * (x * y),
        1.0925485f * -(y * z),
        0.9461747f * (z * z - 0.33333334f),
        1.0925485f * -(x * z),
        0.54627424f * (x * x - y * y),
    };
    static const float kFactors[kCoefficientCount] = {0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
                                                      -0.2731371f, 0.07884789f, -0.2731371f, 0.13656855f};
    const float channels[kChannelCount] = {color.r, color.g, color.b};
    for (int channel = 0; channel < kChannelCount; ++channel)
    {
        // Direction (0, 0, 1) with a channel value of 1 adds about 0.2353 to coefficient 0, 0.4706
        // to coefficient 2 and 0.1471 to coefficient 6; the others stay unchanged.
        const float intensity = channels[channel] * 2.956793f;
        for (int i = 0; i < kCoefficientCount; ++i)
            GetCoefficient(channel, i) += basis[i] * kFactors[i] * intensity;
    }
}

bool operator==(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b)
{
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        // Exact comparison without tolerance: a NaN coefficient makes a set unequal even to
        // itself, while 0 and -0 match.
        if (a.sh[i] != b.sh[i])
            return false;
    }
    return true;
}
