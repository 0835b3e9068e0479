/*
 * Sums octaves of two-dimensional lattice noise in three styles, each octave read at lacunarity
 * times the coordinates of the one before. The constructor sets the octave count, the weight table
 * and the lattice; the sampling methods only read them, so samples can be taken in any order
 * without affecting each other.
 */
#include "Scripts/Support/Noise/FractalNoise.h"

#include <cmath>

#include "Runtime/Foundation/Math/FloatToInt.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Support/Noise/PerlinLattice.h"
#include "Scripts/Support/ScriptImage.h"

VORTAN_CLASS_BEGIN(Support::FractalNoise, Support::kImage, Support::kNamespace, "FractalNoise",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(lattice, kVortanFieldAttrPrivate);
    VORTAN_FIELD(octaveWeights, kVortanFieldAttrPrivate);
    VORTAN_FIELD(wholeOctaves, kVortanFieldAttrPrivate);
    VORTAN_FIELD(octaves, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lacunarity, kVortanFieldAttrPrivate);
    VORTAN_METHOD(SampleFbm, kVortanMethodAttrPublic);
    VORTAN_METHOD(SampleHybrid, kVortanMethodAttrPublic);
    VORTAN_METHOD(HybridMultifractal, kVortanMethodAttrPublic);
    VORTAN_METHOD(SampleRidged, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

Support::FractalNoise::FractalNoise(PerlinLattice* givenLattice, float H, float lacunarityValue, float octaveCount)
    : FractalNoise(H, lacunarityValue, octaveCount, givenLattice)
{
}

Support::FractalNoise::FractalNoise(float H, float lacunarityValue, float octaveCount, PerlinLattice* givenLattice)
{
    lacunarity = lacunarityValue;
    octaves = octaveCount;
    // Truncation splits the count: 8.36 gives 8 whole octaves, nine weights and a remainder of
    // 0.36, so w[wholeOctaves] exists for the partial octave.
    wholeOctaves = FloatToInt32Truncated(octaveCount);
    // wholeOctaves + 1 in 64 bits: the largest count must not wrap to a negative one.
    octaveWeights = System::ArrayOf<float>::New(static_cast<int64_t>(wholeOctaves) + 1);
    // With lacunarity 2 and H 1 the weight is 2^-1 = 0.5.
    const float weight = static_cast<float>(std::pow(static_cast<double>(lacunarityValue), -static_cast<double>(H)));
    for (float& w : *octaveWeights)
        w = weight;
    lattice = givenLattice != nullptr ? givenLattice : VortanNew<PerlinLattice>();
}

float Support::FractalNoise::SampleFbm(float x, float y)
{
    PerlinLattice* noise = VortanNotNull(lattice);
    System::ArrayOf<float>& w = *VortanNotNull(octaveWeights);
    float value = 0.0f;
    for (int32_t i = 0; i < wholeOctaves; ++i)
    {
        value += noise->Noise2D(x, y) * w[i];
        x *= lacunarity;
        y *= lacunarity;
    }
    // The fraction fades the last octave in: 2.99 octaves sum to nearly the same value as 3,
    // without a jump at the whole number.
    const float remainder = octaves - static_cast<float>(wholeOctaves);
    value += remainder * noise->Noise2D(x, y) * w[wholeOctaves];
    return value;
}

float Support::FractalNoise::SampleHybrid(float x, float y, float offset)
{
    PerlinLattice* noise = VortanNotNull(lattice);
    System::ArrayOf<float>& w = *VortanNotNull(octaveWeights);
    float result = (noise->Noise2D(x, y) + offset) * w[0];
    float weight = result;
    x *= lacunarity;
    y *= lacunarity;
    // Declared outside the loop because the remainder octave uses its final value as weight index.
    int32_t i = 1;
    for (; i < wholeOctaves; ++i)
    {
        // Keeps a strong octave from amplifying the next one beyond its own size; weights below 1,
        // negative ones included, pass unchanged.
        if (weight > 1.0f)
            weight = 1.0f;
        const float signal = (noise->Noise2D(x, y) + offset) * w[i];
        result += weight * signal;
        weight *= signal;
        x *= lacunarity;
        y *= lacunarity;
    }
    // No offset on the remainder octave, and it runs even when the remainder is 0.
    const float remainder = octaves - static_cast<float>(wholeOctaves);
    result += remainder * noise->Noise2D(x, y) * w[i];
    return result;
}

float Support::FractalNoise::SampleRidged(float x, float y, float offset, float gain)
{
    PerlinLattice* noise = VortanNotNull(lattice);
    System::ArrayOf<float>& w = *VortanNotNull(octaveWeights);
    // With offset 1 the signal peaks where the noise crosses 0; noise of 0.25 gives 0.75, squared
    // 0.5625.
    float signal = offset - std::fabs(noise->Noise2D(x, y));
    signal *= signal;
    float result = signal;
    for (int32_t i = 1; i < wholeOctaves; ++i)
    {
        // Uses the previous octave's signal, so it must come before signal is overwritten: 0.5625
        // at gain 2 is 1.125, clamped to 1.
        const float weight = TavixEngine::Mathf::ClampUnit(signal * gain);
        x *= lacunarity;
        y *= lacunarity;
        signal = offset - std::fabs(noise->Noise2D(x, y));
        signal = signal * signal * weight;
        result += signal * w[i];
    }
    return result;
}
