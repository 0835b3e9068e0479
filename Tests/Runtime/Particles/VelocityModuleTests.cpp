// Velocity over lifetime: the per-step module velocity by age and seed, the space conversion, the
// closed-form displacement against fine stepping, and the displacement bounds.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Particles/Modules/VelocityModule.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Ages are percentages of the lifetime, not fractions or seconds: 40 with the default lifetime of
// 2 means 0.8 s lived. Whatever is not set here stays at the defaults of TestParticle.
void AgedParticles(ParticleStorage& storage, const std::vector<float>& agePercents, float lifetime = 2.0f)
{
    std::vector<TestParticle> particles;
    for (float age : agePercents)
    {
        TestParticle p;
        p.agePercent = age;
        p.lifetime = lifetime;
        particles.push_back(p);
    }
    AddTestParticles(storage, particles);
}

Vector3f ModuleVelocity(const ParticleStorage& storage, int i)
{
    return Vector3f(storage.moduleVelocityX[i], storage.moduleVelocityY[i], storage.moduleVelocityZ[i]);
}

// Draws between a flat minimum at low and a maximum rising from 0 to high, so a draw r at age
// fraction t gives low + r * (high * t - low). With 1 and 2 at t = 0.25 the maximum is 0.5, below
// the minimum, and the result lies between 0.5 and 1.
void SetRandomCurves(MinMaxCurve& curve, float low, float high)
{
    MinMaxCurve ramp;
    SetRampCurve(ramp, low, low);
    curve.minCurve = ramp.maxCurve;
    SetRampCurve(ramp, 0.0f, high);
    curve.maxCurve = ramp.maxCurve;
    curve.minMaxState = kMinMaxCurveRandomBetweenTwoCurves;
    curve.scalar = 1.0f;
    // Refreshed last, once both curves, the mode and the scalar are in place.
    curve.UpdatePolynomialCache();
}
} // namespace

TEST(VelocityModule, ConstantAxesGiveEveryParticleTheSameVelocityWhateverItsAgeAndSeed)
{
    VelocityModule velocity;
    ResetToConstant(velocity.x, 1.0f);
    ResetToConstant(velocity.y, 2.0f);
    ResetToConstant(velocity.z, -3.0f);
    ParticleStorage storage;
    AgedParticles(storage, {0.0f, 20.0f, 90.0f, 50.0f, 10.0f});
    velocity.UpdateVelocities(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, 0, storage.Count());
    for (int i = 0; i < storage.Count(); ++i)
    {
        EXPECT_FLOAT_EQ(ModuleVelocity(storage, i).x, 1.0f);
        EXPECT_FLOAT_EQ(ModuleVelocity(storage, i).y, 2.0f);
        EXPECT_FLOAT_EQ(ModuleVelocity(storage, i).z, -3.0f);
        EXPECT_FLOAT_EQ(storage.velocityX[i], 0.0f) << "the velocity itself is left alone";
    }
}

// Mixed modes: each axis by its own mode. A constant axis gives its scalar even when its stored
// maximum curve is not flat, next to a curve axis and a random one.
TEST(VelocityModule, EachAxisFollowsItsOwnModeInAMix)
{
    VelocityModule velocity;
    // The ramp stays stored under the constant mode set next. If the axis still sampled it, half
    // life would give 3 * 0.5 = 1.5 instead of 3.
    SetRampCurve(velocity.x, 0.0f, 1.0f);
    velocity.x.minMaxState = kMinMaxCurveConstant;
    velocity.x.scalar = 3.0f;
    velocity.x.UpdatePolynomialCache();
    SetRampCurve(velocity.y, 0.0f, 4.0f);
    SetRandomCurves(velocity.z, 1.0f, 2.0f);
    ParticleStorage storage;
    AgedParticles(storage, {50.0f, 50.0f, 25.0f, 100.0f, 0.0f});
    velocity.UpdateVelocities(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, 0, storage.Count());
    for (int i = 0; i < storage.Count(); ++i)
    {
        const float t = storage.agePercent[i] * 0.01f;
        RandomState stream;
        // Replays the module's draws: one stream per particle, from its own seed plus a fixed
        // offset. The draws for x and y are thrown away although neither axis is random here,
        // because z takes the third draw whatever the modes of the others. A module that drew for
        // random axes alone would give z a different value.
        RandomState::Seed(stream, storage.randomSeed[i] + 3774601268u);
        stream.GetFloat();
        stream.GetFloat();
        const float rz = stream.GetFloat();
        EXPECT_NEAR(ModuleVelocity(storage, i).x, 3.0f, 1e-5f);
        // At age 25, for example, y is 4 * 0.25 = 1 and z is 1 - 0.5 * rz.
        EXPECT_NEAR(ModuleVelocity(storage, i).y, 4.0f * t, 1e-4f);
        EXPECT_NEAR(ModuleVelocity(storage, i).z, 1.0f + rz * (2.0f * t - 1.0f), 1e-4f);
    }
}

TEST(VelocityModule, TheCurvesAreConvertedOnlyWhenTheirSpaceDiffersFromTheSimulation)
{
    struct Case
    {
        const char* what;
        int space;
        bool inWorldSpace;
        Vector3f expected; // the curves give (0, 1, 0)
    };
    const Case cases[] = {
        {"local curves, local simulation", kParticleSpaceLocal, false, {0, 1, 0}},
        {"world curves, world simulation", kParticleSpaceWorld, true, {0, 1, 0}},
        {"world curves, local simulation: world up is local +x", kParticleSpaceLocal, true, {1, 0, 0}},
        {"world curves, custom simulation: as local", kParticleSpaceCustom, true, {1, 0, 0}},
        {"local curves, world simulation: local y is world -x", kParticleSpaceWorld, false, {-1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VelocityModule velocity;
        velocity.inWorldSpace = c.inWorldSpace;
        ResetToConstant(velocity.y, 1.0f);
        ParticleSystemMainSettings settings;
        settings.moveWithTransform = c.space;
        ParticleSystemRuntimeState state;
        // The emitter is turned a quarter about z: local x points along world y and local y along
        // world -x. Converting (0, 1, 0) to local gives (1, 0, 0) and to world (-1, 0, 0), so a
        // conversion in the wrong direction shows as a wrong sign.
        SetTurnedEmitter(state, 1.0f);
        ParticleStorage storage;
    AgedParticles(storage, {10.0f});
        velocity.UpdateVelocities(settings, state, storage, 0, storage.Count());
        EXPECT_NEAR(ModuleVelocity(storage, 0).x, c.expected.x, 1e-6f);
        EXPECT_NEAR(ModuleVelocity(storage, 0).y, c.expected.y, 1e-6f);
        EXPECT_NEAR(ModuleVelocity(storage, 0).z, c.expected.z, 1e-6f);
    }
}

TEST(VelocityModule, TheClosedFormMatchesFineSteppingAndLeavesTheVelocityOfTheAge)
{
    VelocityModule velocity;
    SetRampCurve(velocity.x, 1.0f, 3.0f);
    SetRandomCurves(velocity.y, -1.0f, 2.0f);
    ResetToConstant(velocity.z, 0.5f);
    const float lifetime = 2.0f;
    const std::vector<float> ages = {0.0f, 40.0f, 100.0f, 65.0f};
    ParticleStorage closed;
    AgedParticles(closed, ages, lifetime);
    // Writes both the position and the module velocity. The positions are compared with sums that
    // start at zero, so the particles have to start at the origin. For the x ramp at age 40 the
    // integral is 2 * (0.4 + 0.4 * 0.4) = 1.12.
    velocity.IntegrateDisplacement(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), closed);

    for (size_t k = 0; k < ages.size(); ++k)
    {
        SCOPED_TRACE(ages[k]);
        const int i = static_cast<int>(k);
        // Built from the same list as the closed-form storage: the random y axis can agree only if
        // particle k has the same seed in both.
        ParticleStorage stepped;
    AgedParticles(stepped, ages, lifetime);
        const int steps = 2000;
        Vector3f moved(0, 0, 0);
        for (int n = 0; n < steps; ++n)
        {
            // Samples the middle of step n, which for straight ramps leaves no error but rounding.
            // At age 40 the first sample is at 0.01 percent and each step lasts 0.8 / 2000 =
            // 0.0004 s.
            stepped.agePercent[k] = ages[k] * (static_cast<float>(n) + 0.5f) / steps;
            // Cleared before each pass, so that the sum takes this step's velocity and nothing
            // left by the step before.
            for (int j = 0; j < stepped.Count(); ++j)
                stepped.moduleVelocityX[j] = stepped.moduleVelocityY[j] = stepped.moduleVelocityZ[j] = 0.0f;
            velocity.UpdateVelocities(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), stepped, 0, stepped.Count());
            moved += ModuleVelocity(stepped, i) * (ages[k] * 0.01f * lifetime / steps);
        }
        EXPECT_NEAR(closed.positionX[i], moved.x, 1e-3f);
        EXPECT_NEAR(closed.positionY[i], moved.y, 1e-3f);
        EXPECT_NEAR(closed.positionZ[i], moved.z, 1e-3f);
        // The module velocity the per-step pass gives at the particle's own age.
        stepped.agePercent[k] = ages[k];
        for (int j = 0; j < stepped.Count(); ++j)
            stepped.moduleVelocityX[j] = stepped.moduleVelocityY[j] = stepped.moduleVelocityZ[j] = 0.0f;
        velocity.UpdateVelocities(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), stepped, 0, stepped.Count());
        EXPECT_NEAR(ModuleVelocity(closed, i).x, ModuleVelocity(stepped, i).x, 1e-5f);
        EXPECT_NEAR(ModuleVelocity(closed, i).y, ModuleVelocity(stepped, i).y, 1e-5f);
    }
}

TEST(VelocityModule, DisplacementBoundsSpanTheIntegralOverTheTimeSpan)
{
    VelocityModule velocity;
    ResetToConstant(velocity.y, -2.0f);
    SetRampCurve(velocity.x, -1.0f, 1.0f); // dips to -1/4 at half its life, back to 0 at the end
    Vector3f lo, hi;
    velocity.GetDisplacementBounds(lo, hi, Matrix4x4f::identity, 3.0f);
    // A steady -2 for 3 s ends at -6; the upper bound is 0 because the starting point counts as
    // part of the span.
    EXPECT_NEAR(lo.y, -6.0f, 1e-4f);
    EXPECT_NEAR(hi.y, 0.0f, 1e-6f);
    // The integral -t + t * t is lowest at t = 0.5, and -1/4 over 3 s is -0.75. Looking at the end
    // of life alone would give 0 and miss the dip.
    EXPECT_NEAR(lo.x, -0.75f, 1e-4f);
    EXPECT_NEAR(hi.x, 0.0f, 1e-4f);

    velocity.inWorldSpace = true;
    ParticleSystemRuntimeState state;
    SetTurnedEmitter(state, 1.0f);
    velocity.GetDisplacementBounds(lo, hi, state.worldToEmitter, 3.0f);
    // World -y is local -x; world x is local -y.
    EXPECT_NEAR(lo.x, -6.0f, 1e-4f);
    // The sign flip swaps the ends: world x spans -0.75 to 0, so local y spans 0 to 0.75 and the
    // former lower bound becomes the upper one.
    EXPECT_NEAR(hi.y, 0.75f, 1e-4f);
}
