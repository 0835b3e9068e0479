// Size over lifetime: the factor each particle's age gives its drawn sizes, per axis, and the rule
// that the render-time kernels only read their modules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Particles/Modules/ColorModule.h"
#include "Runtime/Particles/Modules/SizeModule.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
void SetKeys(MinMaxCurve& curve, std::initializer_list<Keyframe> keys, float scalar = 1.0f)
{
    curve.minMaxState = kMinMaxCurveCurve;
    curve.scalar = scalar;
    curve.maxCurve = AnimationCurve();
    for (const Keyframe& key : keys)
        curve.maxCurve.AddKey(key);
    curve.UpdatePolynomialCache();
}

// From `start` at time 0 to `end` at time 1, straight.
void SetLine(MinMaxCurve& curve, float start, float end)
{
    Keyframe first(0.0f, start), last(1.0f, end);
    first.inSlope = first.outSlope = last.inSlope = last.outSlope = end - start;
    SetKeys(curve, {first, last});
}


// Sizes (1 on every axis) of particles at `agePercents` after the module, each checked against the
// single-particle form.
std::vector<Vector3f> Apply(const SizeModule& module, const std::vector<float>& agePercents, bool size3D)
{
    ParticleStorage storage;
    std::vector<TestParticle> particles;
    for (float age : agePercents)
        particles.push_back({Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, age});
    AddTestParticles(storage, particles);
    if (size3D)
        storage.AddSize3DChannels();
    const std::vector<Vector3f> out = ScaledUnitSizes(storage, [&](float* const sizes[3]) { module.ApplyToSizes(storage, sizes); });
    for (size_t i = 0; i < agePercents.size(); ++i)
    {
        ParticleRecord record{};
        record.randomSeed = storage.randomSeed[i];
        record.startLifetime = 2.0f;
        record.remainingLifetime = 2.0f * (1.0f - agePercents[i] * 0.01f);
        float single[3] = {1.0f, 1.0f, 1.0f};
        module.ApplyToSingleSize(record, size3D, single);
        EXPECT_NEAR(single[0], out[i].x, 1e-5f) << "age " << agePercents[i];
        EXPECT_NEAR(single[1], out[i].y, 1e-5f) << "age " << agePercents[i];
        EXPECT_NEAR(single[2], out[i].z, 1e-5f) << "age " << agePercents[i];
    }
    return out;
}
} // namespace

TEST(SizeModuleTests, TheCurveScalesTheSizesByAgeAndNeverBelowZero)
{
    SizeModule module;
    const std::vector<float> ages = {0.0f, 25.0f, 50.0f, 100.0f, 10.0f};
    // The defaults leave the sizes as they are.
    for (const Vector3f& s : Apply(module, ages, true))
        EXPECT_TRUE(s.x == 1.0f && s.y == 1.0f && s.z == 1.0f) << s.x << " " << s.y << " " << s.z;

    // Shrinking to nothing at death.
    SetLine(module.x, 1.0f, 0.0f);
    const std::vector<Vector3f> shrinking = Apply(module, ages, false);
    for (size_t i = 0; i < ages.size(); ++i)
    {
        EXPECT_NEAR(shrinking[i].x, 1.0f - ages[i] * 0.01f, 1e-5f) << "age " << ages[i];
        // Without 3D sizes only x is a size.
        EXPECT_EQ(shrinking[i].y, 1.0f);
    }

    // Negative values draw nothing, whether from the curve or a constant.
    SetLine(module.x, 1.0f, -1.0f);
    EXPECT_EQ(Apply(module, {100.0f}, false)[0].x, 0.0f);
    module.x.minMaxState = kMinMaxCurveConstant;
    module.x.scalar = -2.0f;
    module.x.UpdatePolynomialCache();
    EXPECT_EQ(Apply(module, {30.0f}, false)[0].x, 0.0f);
}

TEST(SizeModuleTests, SeparateAxesTakeTheirOwnCurvesOnlyWith3DSizes)
{
    SizeModule module;
    SetLine(module.x, 1.0f, 0.0f);
    SetLine(module.y, 2.0f, 2.0f);
    SetLine(module.z, 0.0f, 1.0f);
    const struct
    {
        bool separateAxes, size3D;
        Vector3f expected; // at age 25
    } cases[] = {
        {true, true, Vector3f(0.75f, 2.0f, 0.25f)},
        {false, true, Vector3f(0.75f, 0.75f, 0.75f)},
        {true, false, Vector3f(0.75f, 1.0f, 1.0f)},
    };
    for (const auto& c : cases)
    {
        module.separateAxes = c.separateAxes;
        const Vector3f s = Apply(module, {25.0f}, c.size3D)[0];
        EXPECT_NEAR(s.x, c.expected.x, 1e-5f) << c.separateAxes << c.size3D;
        EXPECT_NEAR(s.y, c.expected.y, 1e-5f) << c.separateAxes << c.size3D;
        EXPECT_NEAR(s.z, c.expected.z, 1e-5f) << c.separateAxes << c.size3D;
    }
}

TEST(SizeModuleTests, RandomCurvesBlendByTheParticlesSeed)
{
    SizeModule module;
    SetLine(module.x, 1.0f, 1.0f);
    Keyframe a(0.0f, 3.0f), b(1.0f, 3.0f);
    module.x.minCurve = AnimationCurve();
    module.x.minCurve.AddKey(a);
    module.x.minCurve.AddKey(b);
    module.x.minMaxState = kMinMaxCurveRandomBetweenTwoCurves;
    module.x.UpdatePolynomialCache();
    ParticleStorage storage;
    AddTestParticles(storage, std::vector<TestParticle>(6));
    storage.randomSeed[3] = storage.randomSeed[1];
    std::vector<float> x(8, 1.0f);
    float* const sizes[3] = {x.data(), nullptr, nullptr};
    module.ApplyToSizes(storage, sizes);
    // The same seed gives the same factor; different seeds spread between the curves.
    EXPECT_EQ(x[3], x[1]);
    for (size_t i = 0; i < 6; ++i)
    {
        const float r = ParticleRandomValue(storage.randomSeed[i], 0x8D2C8431u);
        EXPECT_NEAR(x[i], 3.0f + (1.0f - 3.0f) * r, 1e-5f) << i;
    }
    EXPECT_NE(x[0], x[2]);
}

TEST(SizeModuleTests, RenderTimeKernelsLeaveEveryByteOfTheirModuleAsItWas)
{
    // Five keys: beyond the two-segment form, so the curves take the general path, whose segment
    // cache must be the call's own (two cameras' jobs may evaluate one system at once).
    const std::initializer_list<Keyframe> keys = {Keyframe(0.0f, 1.0f), Keyframe(0.2f, 0.5f), Keyframe(0.5f, 2.0f), Keyframe(0.7f, 0.1f),
                                                  Keyframe(1.0f, 1.0f)};
    SizeModule size;
    size.separateAxes = true;
    SetKeys(size.x, keys);
    SetKeys(size.y, keys);
    SetKeys(size.z, keys);
    ASSERT_FALSE(size.x.cacheValid);
    UVModule uv;
    SetKeys(uv.frameOverTime, keys, 0.5f);
    SetKeys(uv.startFrame, keys, 0.5f);
    ColorModule color;
    color.gradient.minMaxState = kMinMaxGradientRandomBetweenTwoGradients;

    ParticleStorage storage;
    std::vector<TestParticle> particles;
    for (int i = 0; i < 9; ++i)
        particles.push_back({Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 11.0f * static_cast<float>(i)});
    AddTestParticles(storage, particles);
    storage.AddSize3DChannels();
    std::vector<unsigned char> sizeBefore(sizeof(SizeModule)), uvBefore(sizeof(UVModule)), colorBefore(sizeof(ColorModule));
    std::memcpy(sizeBefore.data(), static_cast<const void*>(&size), sizeof(SizeModule));
    std::memcpy(uvBefore.data(), static_cast<const void*>(&uv), sizeof(UVModule));
    std::memcpy(colorBefore.data(), static_cast<const void*>(&color), sizeof(ColorModule));

    std::vector<float> x(12, 1.0f), y(12, 1.0f), z(12, 1.0f), frames(12, 0.0f);
    std::vector<ColorRGBA32> colors(12, ColorRGBA32(255, 255, 255, 255));
    float* const sizes[3] = {x.data(), y.data(), z.data()};
    size.ApplyToSizes(storage, sizes);
    uv.ComputeFrames(storage, frames.data());
    color.ApplyToColors(storage, colors.data());
    EXPECT_EQ(std::memcmp(sizeBefore.data(), static_cast<const void*>(&size), sizeof(SizeModule)), 0);
    EXPECT_EQ(std::memcmp(uvBefore.data(), static_cast<const void*>(&uv), sizeof(UVModule)), 0);
    EXPECT_EQ(std::memcmp(colorBefore.data(), static_cast<const void*>(&color), sizeof(ColorModule)), 0);
    // And the general path still evaluates the keys.
    EXPECT_NEAR(x[0], 1.0f, 1e-5f);
    EXPECT_NEAR(y[0], 1.0f, 1e-5f);
}
