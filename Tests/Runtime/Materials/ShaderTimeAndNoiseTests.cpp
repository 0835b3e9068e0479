/*
 * Checks the time values that shaders receive, the range and symmetry of the Perlin noise, and the
 * order in which terrain property names are interned. The time tests write to a recording device
 * and read the vectors back by their built-in names. The noise tests call the functions directly
 * with lattice points, mirrored and shifted inputs and extreme values. The terrain test compares
 * interned indices, which show the order of registration.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Materials/PerlinNoise.h"
#include "Runtime/Materials/ShaderTimeParams.h"
#include "Runtime/Materials/TerrainPropertyNames.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
Vector4f Builtin(const GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVector(name, &index));
    return device.GetBuiltinVector(index);
}
} // namespace

TEST(ShaderTimeParams, ValuesAtZeroAndClampedDeltas)
{
    RecordingGfxDevice device;
    ShaderTimeInputs inputs;
    // Both deltas lie outside the accepted range. 0 is raised to 0.005, whose reciprocal is 200,
    // and 1 is lowered to 0.2, whose reciprocal is 5. The lower limit also keeps the reciprocal
    // finite.
    inputs.deltaTime = 0.0f;
    inputs.smoothDeltaTime = 1.0f;
    SetShaderTimeParams(device, 0.0f, inputs);
    EXPECT_EQ(Builtin(device, "_Time"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(Builtin(device, "_SinTime"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(Builtin(device, "_CosTime"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(Builtin(device, "_PiTime"), Vector4f(0, 0, 0, 0));
    const Vector4f delta = Builtin(device, "tavix_DeltaTime");
    EXPECT_FLOAT_EQ(delta.x, 0.005f);
    EXPECT_FLOAT_EQ(delta.y, 200.0f);
    EXPECT_FLOAT_EQ(delta.z, 0.2f);
    EXPECT_FLOAT_EQ(delta.w, 5.0f);
}

TEST(ShaderTimeParams, ExplicitAndGameTime)
{
    RecordingGfxDevice device;
    ShaderTimeInputs inputs;
    inputs.currentTime = 110.0;
    inputs.levelLoadOffset = -100.0;
    inputs.deltaTime = 0.016f;
    SetShaderTimeParams(device, 4.0f, inputs);
    Vector4f time = Builtin(device, "_Time");
    // With a time of 4, x is 4 / 20 = 0.2, y is the time itself and w is three times the time, 12.
    EXPECT_FLOAT_EQ(time.x, 0.2f);
    EXPECT_EQ(time.y, 4.0f);
    EXPECT_EQ(time.w, 12.0f);
    const Vector4f pi = Builtin(device, "_PiTime");
    EXPECT_FLOAT_EQ(pi.x, std::fmod(4.0f, 3.1415927f));
    // The y component uses a quarter of the time: 4 / 4 = 1.
    EXPECT_FLOAT_EQ(Builtin(device, "_SinTime").y, std::sin(1.0f));
    EXPECT_FLOAT_EQ(Builtin(device, "tavix_DeltaTime").x, 0.016f);

    // A negative time selects the game time from the inputs: 110 + (-100) = 10.
    SetShaderTimeParams(device, -1.0f, inputs);
    time = Builtin(device, "_Time");
    EXPECT_EQ(time.y, 10.0f) << "game time counts from the last scene load";
    // The x component uses an eighth of the time: 10 / 8 = 1.25.
    EXPECT_FLOAT_EQ(Builtin(device, "_CosTime").x, std::cos(1.25f));
}

TEST(PerlinNoise, LatticeSymmetryAndPeriod)
{
    // The noise is zero at whole coordinates, including 255, the last one before the pattern
    // repeats.
    for (float x : {0.0f, 1.0f, 17.0f, 255.0f})
        EXPECT_EQ(PerlinNoise2D(x, 3.0f), 0.0f) << x;
    // The raw noise is 0 at this lattice point, so the script version returns its bias alone, 0.69
    // / 1.483 or about 0.465.
    EXPECT_NEAR(PerlinNoiseForScript(2.0f, 5.0f), 0.69f / 1.483f, 1e-6f);
    for (float x : {0.3f, 4.7f, 100.25f})
    {
        const float y = 2.6f;
        // The sign of a coordinate does not matter, so the noise is mirrored at zero and the
        // results must be equal to the bit.
        EXPECT_EQ(PerlinNoise2D(-x, y), PerlinNoise2D(x, y));
        EXPECT_EQ(PerlinNoise2D(x, -y), PerlinNoise2D(x, y));
        // Adding 256 costs the float some of its fraction bits, so the repeated value is compared
        // with a tolerance.
        EXPECT_NEAR(PerlinNoise2D(x + 256.0f, y), PerlinNoise2D(x, y), 1e-4f);
        EXPECT_NEAR(PerlinNoise2D(x, y + 256.0f), PerlinNoise2D(x, y), 1e-4f);
    }
    // Not flat between lattice points, and bounded.
    EXPECT_NE(PerlinNoise2D(0.5f, 0.5f), 0.0f);
    for (float x = 0.0f; x < 8.0f; x += 0.37f)
        for (float y = 0.0f; y < 8.0f; y += 0.41f)
        {
            const float value = PerlinNoiseForScript(x, y);
            // Script noise lies around 0 to 1 but may go slightly beyond, hence the margin of 0.1
            // on both sides.
            EXPECT_GE(value, -0.1f);
            EXPECT_LE(value, 1.1f);
        }
    // Extreme inputs stay finite.
    EXPECT_TRUE(std::isfinite(PerlinNoise2D(3e38f, NAN)));
}

TEST(TerrainPropertyNames, InternedInTheirOrder)
{
    using namespace TerrainPropertyNames;
    EXPECT_STREQ(kCutoff.GetName(), "_Cutoff");
    // An index shows when a name was interned, so these comparisons fail if the declarations are
    // reordered.
    EXPECT_LT(kCutoff.index, kMaxDistanceSqr.index);
    EXPECT_LT(kControl.index, kSplat[0].index);
    EXPECT_LT(kSplat[3].index, kNormal[0].index);
    EXPECT_LT(kWindEnabled.index, kWindVectors[0].index);
    EXPECT_STREQ(kWindVectors[15].GetName(), "_ST_WindAnimation");
    EXPECT_LT(kWindVectors[15].index, kTreeBillboardDistances.index);
    EXPECT_NE(GetWindLayoutHash(true), 0u);
    // The two wind layouts need different hashes, or one could be taken for the other.
    EXPECT_NE(GetWindLayoutHash(true), GetWindLayoutHash(false));
}
