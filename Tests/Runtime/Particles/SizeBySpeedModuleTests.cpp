// Size by speed: the factor a particle's speed within the module's range gives its sizes, and the
// range map it rests on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/Modules/SizeBySpeedModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
float ClampUnit(float t)
{
    return std::fmin(std::fmax(t, 0.0f), 1.0f);
}

// Sizes of particles moving at `speeds` along x (size 1 on every axis) after the module.
std::vector<Vector3f> Apply(const SizeBySpeedModule& module, const std::vector<float>& speeds, bool size3D)
{
    ParticleStorage storage;
    std::vector<TestParticle> particles;
    for (float s : speeds)
        particles.push_back({Vector3f(0, 0, 0), Vector3f(s, 0, 0)});
    AddTestParticles(storage, particles);
    if (size3D)
        storage.AddSize3DChannels();
    const std::vector<Vector3f> out = ScaledUnitSizes(storage, [&](float* const sizes[3]) { module.ApplyToSizes(storage, sizes); });
    for (size_t i = 0; i < speeds.size(); ++i)
    {
        // The single-particle path agrees with the batch.
        float single[3] = {1.0f, 1.0f, 1.0f};
        module.ApplyToSingleSize(Vector3f(speeds[i], 0, 0), Vector3f(0, 0, 0), storage.randomSeed[i], size3D, single);
        EXPECT_NEAR(single[0], out[i].x, 1e-5f) << "speed " << speeds[i];
        EXPECT_NEAR(single[2], out[i].z, 1e-5f) << "speed " << speeds[i];
    }
    return out;
}
} // namespace

TEST(SizeBySpeedModuleTests, AnEmptyRangeMapsEveryValueToTheSideItLiesOn)
{
    struct Case
    {
        float lo, value, expected;
    } cases[] = {{2.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 0.0f}, {2.0f, 2.5f, 1.0f}, {2.0f, 1e30f, 1.0f},
                 {0.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 1.0f}, {0.0f, -3.0f, 0.0f}, {-5.0f, -4.0f, 1.0f}};
    for (const Case& c : cases)
    {
        const ScaleOffset empty = RangeToUnitScaleOffset(c.lo, c.lo);
        EXPECT_TRUE(std::isfinite(empty.scale) && std::isfinite(empty.offset)) << c.lo;
        EXPECT_EQ(ClampUnit(c.value * empty.scale + empty.offset), c.expected) << "range (" << c.lo << ", " << c.lo << "), value " << c.value;
    }
}

TEST(SizeBySpeedModuleTests, TheFactorFollowsTheSpeedWithinTheRange)
{
    SizeBySpeedModule module;
    module.enabled = true;
    module.range = Vector2f(2.0f, 6.0f);
    SetRampCurve(module.x, 1.0f, 3.0f);
    // Below the range t = 0, above it t = 1; half-way t = 0.5.
    const std::vector<Vector3f> sizes = Apply(module, {0.0f, 2.0f, 4.0f, 6.0f, 100.0f}, false);
    const float expected[] = {1.0f, 1.0f, 2.0f, 3.0f, 3.0f};
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        EXPECT_NEAR(sizes[i].x, expected[i], 1e-5f) << i;
        EXPECT_EQ(sizes[i].y, 1.0f) << "without size3D only x is scaled";
    }

    // An animated range with equal ends: sizes stay finite, every speed at one end of the curve.
    module.range = Vector2f(4.0f, 4.0f);
    const std::vector<Vector3f> empty = Apply(module, {1.0f, 4.0f, 5.0f}, false);
    EXPECT_FLOAT_EQ(empty[0].x, 1.0f);
    EXPECT_FLOAT_EQ(empty[1].x, 1.0f);
    EXPECT_FLOAT_EQ(empty[2].x, 3.0f);
}

TEST(SizeBySpeedModuleTests, AxesModesAndNegativeFactors)
{
    SizeBySpeedModule module;
    module.enabled = true;
    // Freshly made: no cache yet, the curves evaluate to 1.
    EXPECT_FALSE(module.x.cacheValid);
    for (const Vector3f& s : Apply(module, {0.5f, 3.0f}, true))
        EXPECT_FLOAT_EQ(s.x * s.y * s.z, 1.0f);

    // One curve for all three axes without separateAxes.
    SetRampCurve(module.x, 0.0f, 2.0f);
    const Vector3f shared = Apply(module, {0.5f}, true)[0];
    EXPECT_NEAR(shared.x, 1.0f, 1e-5f);
    EXPECT_NEAR(shared.y, 1.0f, 1e-5f);
    EXPECT_NEAR(shared.z, 1.0f, 1e-5f);

    module.separateAxes = true;
    module.y.minMaxState = kMinMaxCurveConstant;
    module.y.scalar = -2.0f;
    module.y.UpdatePolynomialCache();
    module.z.minMaxState = kMinMaxCurveConstant;
    module.z.scalar = 0.5f;
    module.z.UpdatePolynomialCache();
    const Vector3f separate = Apply(module, {0.5f}, true)[0];
    EXPECT_NEAR(separate.x, 1.0f, 1e-5f);
    EXPECT_EQ(separate.y, 0.0f) << "a negative factor scales by 0";
    EXPECT_FLOAT_EQ(separate.z, 0.5f);

    module.z.scalar = std::nanf("");
    module.z.UpdatePolynomialCache();
    EXPECT_EQ(Apply(module, {0.5f}, true)[0].z, 0.0f) << "a NaN scalar gives 0";
}

TEST(SizeBySpeedModuleTests, ARangeReadWithEqualEndsIsOpenedBelow)
{
    SizeBySpeedModule module;
    module.range = Vector2f(2.0f, 2.0f);
    module.ValidateProperties();
    EXPECT_FLOAT_EQ(module.range.x, 1.999f);
    EXPECT_FLOAT_EQ(module.range.y, 2.0f);
    SetRampCurve(module.x, 1.0f, 3.0f);
    EXPECT_NEAR(Apply(module, {2.0f}, false)[0].x, 3.0f, 1e-4f) << "a speed of 2 is the end of the range";
}
