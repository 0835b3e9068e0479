/*
 * Checks that the motion helpers sample one shared fractal noise along fixed lines, with time as
 * the first coordinate. Speed 0 takes the clock out, so results can be compared exactly with
 * direct samples; at other speeds the tests ask just for agreement within a frame or a finite
 * value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Scripts/Support/Noise/FractalNoise.h"
#include "Scripts/Support/Noise/NoiseMotion.h"

using Support::FractalNoise;
using Support::NoiseMotion;

TEST(NoiseMotion, OneSharedNoiseSampledAlongThreeLines)
{
    FractalNoise* noise = NoiseMotion::GetSharedNoise();
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(NoiseMotion::GetSharedNoise(), noise);
    // 8.36 octaves split into 8 whole ones and a remainder of 0.36.
    EXPECT_EQ(noise->wholeOctaves, 8);
    EXPECT_FLOAT_EQ(noise->octaves, 8.36f);
    EXPECT_FLOAT_EQ(noise->lacunarity, 2.04f);
    EXPECT_FLOAT_EQ((*noise->octaveWeights)[0], static_cast<float>(std::pow(2.04, -static_cast<double>(1.27f))));

    // Speed 0 pins t at 0 whatever the clock says: each component is the noise on its line.
    const TavixEngine::Vector3 still = NoiseMotion::NoiseVector(0.0f);
    EXPECT_EQ(still.x, noise->SampleHybrid(0.0f, 15.73f, 0.58f));
    EXPECT_EQ(still.y, noise->SampleHybrid(0.0f, 63.94f, 0.58f));
    EXPECT_EQ(still.z, noise->SampleHybrid(0.0f, 0.2f, 0.58f));
    EXPECT_TRUE(still.x != still.y || still.y != still.z) << "three lines, three values";
    // The scalar has its own line, 15.7, and offset, 0.65, so it differs from the vector's x,
    // which uses 15.73 and 0.58.
    EXPECT_EQ(NoiseMotion::NoiseScalar(0.0f), noise->SampleHybrid(0.0f, 15.7f, 0.65f));

    // Within one frame the time stands still, so calls agree.
    const TavixEngine::Vector3 a = NoiseMotion::NoiseVector(3.0f);
    const TavixEngine::Vector3 b = NoiseMotion::NoiseVector(3.0f);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_TRUE(std::isfinite(NoiseMotion::NoiseScalar(5.0f)));
}
