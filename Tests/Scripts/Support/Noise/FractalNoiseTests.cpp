/*
 * Checks fractal noise built on a Perlin lattice by recomputing its three sums, fBm, hybrid and
 * ridged, from single lattice samples. The lattice comes from a fixed seed, so the samples the
 * tests take are those the noise object uses. An octave count splits into whole octaves and a
 * fraction: fBm and hybrid add the fraction as a scaled last octave, and ridged leaves it out. The
 * later tests go to the edges, with one octave, less than one and negative counts, where the size
 * of the weight array decides between a result and an exception.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Platform/ScriptRuntime/VortanRandom.h"
#include "Scripts/Support/Noise/FractalNoise.h"
#include "Scripts/Support/Noise/PerlinLattice.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using Support::FractalNoise;
using Support::PerlinLattice;

namespace
{
PerlinLattice* Seeded()
{
    return VortanNew<PerlinLattice>(VortanNew<System::Random>(77));
}
} // namespace

TEST(FractalNoise, BothFormsStoreWholeOctavesAndOneWeightForAll)
{
    PerlinLattice* lattice = Seeded();
    const float H = 0.37f, lacunarity = 2.1f;
    // The power is taken in double and narrowed once, as the exact comparison below requires: 2.1
    // to the power -0.37 is about 0.76.
    const float weight = static_cast<float>(std::pow(static_cast<double>(lacunarity), -static_cast<double>(H)));
    // The two constructors differ in where the lattice stands among the arguments, and both must
    // store the same state.
    FractalNoise* last = VortanNew<FractalNoise>(H, lacunarity, 3.5f, lattice);
    FractalNoise* first = VortanNew<FractalNoise>(lattice, H, lacunarity, 3.5f);
    for (FractalNoise* noise : {last, first})
    {
        EXPECT_EQ(noise->lattice, lattice);
        EXPECT_EQ(noise->wholeOctaves, 3);
        EXPECT_EQ(noise->octaves, 3.5f);
        EXPECT_EQ(noise->lacunarity, lacunarity);
        // Three whole octaves and one more slot for the remainder octave give four weights.
        ASSERT_EQ(noise->octaveWeights->m_Length, 4u);
        for (float w : *noise->octaveWeights)
            EXPECT_EQ(w, weight);
    }
    // Without a lattice argument the noise makes one of its own.
    FractalNoise* own = VortanNew<FractalNoise>(1.0f, 2.0f, 2.0f);
    ASSERT_NE(own->lattice, nullptr);
    EXPECT_NE(own->lattice, lattice);
    EXPECT_EQ(VortanNew<FractalNoise>(nullptr, 1.0f, 2.0f, -0.5f)->wholeOctaves, 0) << "truncated toward zero";
}

TEST(FractalNoise, SumsFollowTheLatticeOctaveByOctave)
{
    PerlinLattice* lattice = Seeded();
    const float lacunarity = 1.9f;
    FractalNoise* noise = VortanNew<FractalNoise>(0.8f, lacunarity, 3.5f, lattice);
    const float w = (*noise->octaveWeights)[0];
    const float x = 0.37f, y = -1.21f;
    float n[4];
    float ax = x, ay = y;
    // Octave i is read at the point scaled by lacunarity i times: for i = 2, x is 0.37 * 1.9 * 1.9
    // = 1.3357.
    for (float& sample : n)
    {
        sample = lattice->Noise2D(ax, ay);
        ax *= lacunarity;
        ay *= lacunarity;
    }
    // Of 3.5 octaves three count in full, and the fourth is scaled by the remainder 3.5 - 3 = 0.5.
    EXPECT_FLOAT_EQ(noise->SampleFbm(x, y), n[0] * w + n[1] * w + n[2] * w + 0.5f * n[3] * w);

    const float offset = 0.7f;
    // The first octave is both the start of the sum and the first weight. The weight is capped at
    // 1 just before it is used, then multiplied by the new signal, so a low octave damps all that
    // follow it.
    float result = (n[0] + offset) * w;
    float weight = result;
    for (int i = 1; i < 3; ++i)
    {
        weight = std::min(weight, 1.0f);
        const float signal = (n[i] + offset) * w;
        result += weight * signal;
        weight *= signal;
    }
    result += 0.5f * n[3] * w; // the remainder octave carries no offset
    EXPECT_FLOAT_EQ(noise->SampleHybrid(x, y, offset), result);
    EXPECT_EQ(noise->HybridMultifractal(x, y, offset), noise->SampleHybrid(x, y, offset));

    // Ridged: the first octave unweighted, no remainder octave.
    const float gain = 1.7f;
    // Folding the noise with the absolute value and squaring puts the ridges where it crosses
    // zero: there the signal is 0.7 * 0.7 = 0.49.
    float signal = (offset - std::fabs(n[0])) * (offset - std::fabs(n[0]));
    float ridged = signal;
    for (int i = 1; i < 3; ++i)
    {
        // The damping comes from the previous octave's signal, so it has to be computed before
        // signal is overwritten.
        const float clamped = std::clamp(signal * gain, 0.0f, 1.0f);
        signal = (offset - std::fabs(n[i])) * (offset - std::fabs(n[i])) * clamped;
        ridged += signal * w;
    }
    EXPECT_FLOAT_EQ(noise->SampleRidged(x, y, offset, gain), ridged);
}

TEST(FractalNoise, OctaveCountsAtTheirEdges)
{
    PerlinLattice* lattice = Seeded();
    const float x = 0.61f, y = 0.29f, offset = 0.9f;
    const float n0 = lattice->Noise2D(x, y);
    FractalNoise* one = VortanNew<FractalNoise>(1.0f, 2.0f, 1.0f, lattice);
    const float w = (*one->octaveWeights)[0];
    EXPECT_FLOAT_EQ(one->SampleRidged(x, y, offset, 2.0f), (offset - std::fabs(n0)) * (offset - std::fabs(n0)));
    EXPECT_FLOAT_EQ(one->SampleHybrid(x, y, offset), (n0 + offset) * w) << "plus 0 times the second octave";
    EXPECT_FLOAT_EQ(one->SampleFbm(x, y), n0 * w);

    // At whole coordinates with a whole lacunarity every octave lands on a lattice point.
    struct Case
    {
        // For {2, 1.5, 0.5} the weight is 2 to the power -0.5, about 0.707. Hybrid starts at
        // 1.061, its weight is capped to 1 and a second 1.061 gives 2.121. Ridged starts at 2.25,
        // 2.25 * 0.5 is clamped to 1, and the sum is 2.25 + 2.25 * 0.707 = 3.841.
        float octaves;
        float offset;
        float gain;
    };
    const Case cases[] = {{1.0f, 0.5f, 1.0f}, {2.0f, 1.5f, 0.5f}, {4.75f, 0.8f, 2.0f}, {6.0f, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        FractalNoise* noise = VortanNew<FractalNoise>(0.5f, 2.0f, c.octaves, lattice);
        const float wc = (*noise->octaveWeights)[0];
        const int whole = noise->wholeOctaves;
        // Doubling keeps 3 and -5 whole, and the lattice is 0 at whole points, so the sum is
        // exactly 0 even with a remainder of 0.75. The other two sums are left with their offsets
        // alone.
        EXPECT_EQ(noise->SampleFbm(3.0f, -5.0f), 0.0f) << c.octaves;
        float hybrid = c.offset * wc, weight = hybrid;
        for (int i = 1; i < whole; ++i)
        {
            weight = std::min(weight, 1.0f);
            hybrid += weight * c.offset * wc;
            weight *= c.offset * wc;
        }
        EXPECT_FLOAT_EQ(noise->SampleHybrid(3.0f, -5.0f, c.offset), hybrid) << c.octaves;
        float signal = c.offset * c.offset, ridged = signal;
        for (int i = 1; i < whole; ++i)
        {
            signal = c.offset * c.offset * std::clamp(signal * c.gain, 0.0f, 1.0f);
            ridged += signal * wc;
        }
        EXPECT_FLOAT_EQ(noise->SampleRidged(3.0f, -5.0f, c.offset, c.gain), ridged) << c.octaves;
    }
}

TEST(FractalNoise, BadOctaveCountsRaiseTheRuntimeFailures)
{
    using EngineApiTests::RaisedBy;
    PerlinLattice* lattice = Seeded();
    // The weight array has one slot more than the whole octaves: -2 asks for a length of -1 and
    // raises, while -1.5 truncates to -1 and gives a legal empty array. -1e30 does not fit an
    // integer at all.
    EXPECT_EQ(RaisedBy([&] { VortanNew<FractalNoise>(1.0f, 2.0f, -2.0f, lattice); }), "System.OverflowException");
    EXPECT_EQ(RaisedBy([&] { VortanNew<FractalNoise>(1.0f, 2.0f, -1e30f, lattice); }), "System.OverflowException");
    EXPECT_EQ(RaisedBy([&] { VortanNew<FractalNoise>(1.0f, 2.0f, -1.5f, lattice); }), "nothing");

    FractalNoise* fraction = VortanNew<FractalNoise>(1.0f, 2.0f, 0.5f, lattice);
    // Half an octave means no whole octave and a single weight. Hybrid takes its first octave
    // regardless, so its remainder looks for a second weight; the fBm remainder uses the first,
    // and ridged has no remainder.
    EXPECT_EQ(RaisedBy([&] { fraction->SampleHybrid(0.3f, 0.3f, 1.0f); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(RaisedBy([&] { fraction->SampleFbm(0.3f, 0.3f); }), "nothing");
    EXPECT_EQ(RaisedBy([&] { fraction->SampleRidged(0.3f, 0.3f, 1.0f, 1.0f); }), "nothing");
}
