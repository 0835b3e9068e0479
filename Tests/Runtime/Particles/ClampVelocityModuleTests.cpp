// The ClampVelocity module: the speed or per-axis limit with its frame-rate independent damping, the
// total velocity it limits (velocity + module velocity), its per-particle limit draws, the module's
// own space for per-axis limits, and the values an animation may set outside the stored checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Particles/Modules/ClampVelocityModule.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Has to match the offset the module adds to a particle's seed; otherwise the draws recomputed
// below differ from the module's.
constexpr uint32_t kClampStream = 0x13371337u;
// The step over which dampen is defined: a share of dampen is removed in 1/30 s, so (1 -
// dampen)^(30 * dt) of the excess is left after dt.
constexpr float kFrame30 = 1.0f / 30.0f;

Vector3f VelocityOf(const ParticleStorage& s, size_t i)
{
    return Vector3f(s.velocityX[i], s.velocityY[i], s.velocityZ[i]);
}

// Kept apart from the particle's own velocity; the module limits the sum of the two.
void SetModuleVelocity(ParticleStorage& s, size_t i, const Vector3f& v)
{
    s.moduleVelocityX[i] = v.x;
    s.moduleVelocityY[i] = v.y;
    s.moduleVelocityZ[i] = v.z;
}

// A NaN component fails EXPECT_NEAR, so the cases with NaN or infinite settings need no separate
// check.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

struct ClampCase
{
    const char* what;
    bool separate;
    Vector3f limit; // x, y, z limits; the magnitude takes x
    float dampen;
    float dt;
    Vector3f velocity;
    Vector3f moduleVelocity;
    Vector3f expected; // the velocity written back
};
} // namespace

// Runs one particle per case through Update and compares the velocity that is written back, which
// no longer contains the module velocity.
TEST(ClampVelocityModule, LimitsTheTotalVelocityAndDampsTheExcessByTheTimeStep)
{
    const Vector3f none(0, 0, 0);
    // The velocity (3, 4, 0) has speed 5. Limit 2 scales it by 2/5 to (1.2, 1.6, 0). Dampen 0.5
    // leaves 1.5 of the excess of 3 after 1/30 s, so speed 3.5 and (2.1, 2.8, 0); after 2/30 s it
    // is 0.75, so 2.75 and (1.65, 2.2, 0). With module velocity (0, 4, 0) and limit 2.5 the total
    // becomes (1.5, 2, 0), and taking the module's part off gives (1.5, -2, 0).
    const ClampCase cases[] = {
        {"speed over the limit, dampen 1: cut at once", false, {2, 0, 0}, 1.0f, 0.1f, {3, 4, 0}, none, {1.2f, 1.6f, 0}},
        {"dampen 1 removes the excess whatever the step", false, {2, 0, 0}, 1.0f, 0.001f, {3, 4, 0}, none, {1.2f, 1.6f, 0}},
        {"dampen 0: unchanged", false, {2, 0, 0}, 0.0f, 0.1f, {3, 4, 0}, none, {3, 4, 0}},
        {"exactly at the limit: kept", false, {5, 0, 0}, 1.0f, 0.1f, {3, 4, 0}, none, {3, 4, 0}},
        {"dampen 0.5 over 1/30 s: half the excess", false, {2, 0, 0}, 0.5f, kFrame30, {3, 4, 0}, none, {2.1f, 2.8f, 0}},
        {"dampen 0.5 over 2/30 s: three quarters", false, {2, 0, 0}, 0.5f, 2 * kFrame30, {3, 4, 0}, none, {1.65f, 2.2f, 0}},
        {"the module velocity counts and is taken off again", false, {2.5f, 0, 0}, 1.0f, 0.1f, {3, 0, 0}, {0, 4, 0}, {1.5f, -2, 0}},
        {"nearly at rest: the total becomes zero", false, {1, 0, 0}, 1.0f, 0.1f, {0.001f, 0, 0}, {0, 0.001f, 0}, {0, -0.001f, 0}},
        {"a negative limit (animated) flips the speed", false, {-1, 0, 0}, 1.0f, 0.1f, {3, 4, 0}, none, {-0.6f, -0.8f, 0}},
        {"per axis, signs kept", true, {1, 2, 0.5f}, 1.0f, 0.1f, {-3, 1, 2}, none, {-1, 1, 0.5f}},
        {"per axis, a zero component stays zero", true, {1, 1, 1}, 1.0f, 0.1f, {0, 5, 0}, none, {0, 1, 0}},
        {"per axis on the total", true, {1, 1, 1}, 1.0f, 0.1f, {0, 0, 3}, {0, 0, -1}, {0, 0, 2}},
        {"per axis, dampen 0.5 over 1/30 s", true, {1, 1, 1}, 0.5f, kFrame30, {3, -3, 0}, none, {2, -2, 0}},
        // Values only an animation can set (the stored check keeps dampen in [0, 1], limits >= 0).
        {"dampen NaN: unchanged, not NaN", false, {2, 0, 0}, kNaN, 0.1f, {3, 4, 0}, none, {3, 4, 0}},
        {"dampen NaN per axis: unchanged", true, {1, 1, 1}, kNaN, 0.1f, {3, 4, 0}, none, {3, 4, 0}},
        {"dampen above 1 removes the whole excess", false, {2, 0, 0}, 2.0f, 0.1f, {3, 4, 0}, none, {1.2f, 1.6f, 0}},
        {"dampen -infinity: unchanged", false, {2, 0, 0}, -kInf, 0.1f, {3, 4, 0}, none, {3, 4, 0}},
        {"limit NaN: no limit", false, {kNaN, 0, 0}, 1.0f, 0.1f, {3, 4, 0}, none, {3, 4, 0}},
        {"limit -infinity: no limit", false, {-kInf, 0, 0}, 0.0f, 0.1f, {3, 4, 0}, none, {3, 4, 0}},
        {"limit -infinity per axis: no limit", true, {-kInf, kNaN, kInf}, 1.0f, 0.1f, {3, 4, 5}, none, {3, 4, 5}},
    };
    for (const ClampCase& c : cases)
    {
        // A new module and storage for each case, so no setting or velocity carries over.
        ClampVelocityModule clamp;
        clamp.separateAxis = c.separate;
        clamp.dampen = c.dampen;
        ResetToConstant(clamp.x, c.limit.x);
        ResetToConstant(clamp.y, c.limit.y);
        ResetToConstant(clamp.z, c.limit.z);
        // Both kinds of limit are set in every case; separateAxis alone decides which one counts.
        ResetToConstant(clamp.magnitude, c.limit.x);
        ParticleStorage storage;
        AddTestParticles(storage, {{Vector3f(0, 0, 0), c.velocity}});
        SetModuleVelocity(storage, 0, c.moduleVelocity);
        // Update takes four steps, one per lane. A single particle sits in lane 0, so equal values
        // are enough.
        const float steps[4] = {c.dt, c.dt, c.dt, c.dt};
        clamp.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, 0, storage.Count(), steps);
        ExpectNear(VelocityOf(storage, 0), c.expected, c.what);
    }
}

// Particle i uses steps[i % 4]. Equal particles make the step the sole difference between them.
TEST(ClampVelocityModule, EachLaneDampsByItsOwnStep)
{
    ClampVelocityModule clamp;
    clamp.dampen = 0.5f;
    ResetToConstant(clamp.magnitude, 1.0f);
    ParticleStorage storage;
    // Six particles fill one group of four and part of a second.
    AddTestParticles(storage, std::vector<TestParticle>(6, TestParticle{Vector3f(0, 0, 0), Vector3f(5, 0, 0)}));
    // The birth pass hands each lane its own share of the step; particles 4 and 5 are lanes 0 and 1 again.
    const float steps[4] = {0.0f, kFrame30, 2 * kFrame30, 1.0f};
    clamp.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, 0, storage.Count(), steps);
    // Limit 1 leaves an excess of 4. It is kept whole for step 0 (5), halved after 1/30 s (3),
    // quartered after 2/30 s (2), and after a full second multiplied by 0.5 thirty times.
    const float expected[6] = {5.0f, 3.0f, 2.0f, 1.0f + 4.0f * std::pow(0.5f, 30.0f), 5.0f, 3.0f};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(storage.velocityX[i], expected[i], 1e-5f) << i;
}

// Recomputes the draws from the stored seeds. Dampen is not set, so the checks rely on the
// module's default removing the whole excess within 0.1 s.
TEST(ClampVelocityModule, RandomLimitsTakeTheParticlesOwnDraws)
{
    ParticleStorage storage;
    AddTestParticles(storage, std::vector<TestParticle>(5, TestParticle{Vector3f(0, 0, 0), Vector3f(10, -10, 10)}));
    const float steps[4] = {0.1f, 0.1f, 0.1f, 0.1f};

    ClampVelocityModule speed;
    SetRandomConstants(speed.magnitude, 1.0f, 3.0f);
    speed.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, 0, storage.Count(), steps);
    for (size_t i = 0; i < 5; ++i)
    {
        // The draw r in the range 0 to 1 gives the limit 1 + 2r, at most 3. The starting speed is
        // about 17.3, so the limit applies whatever is drawn.
        const float limit = 1.0f + 2.0f * ParticleRandomValue(storage.randomSeed[i], kClampStream);
        EXPECT_NEAR(Magnitude(VelocityOf(storage, i)), limit, 1e-5f) << i;
    }

    ClampVelocityModule axes;
    axes.separateAxis = true;
    SetRandomConstants(axes.x, 0.0f, 1.0f);
    SetRandomConstants(axes.y, 0.0f, 1.0f);
    SetRandomConstants(axes.z, 0.0f, 1.0f);
    // The first Update has already cut these velocities. They go back to 10, above any limit up to
    // 1, so the result shows the draw itself; y stays negative to test that signs survive.
    for (size_t i = 0; i < 5; ++i)
        storage.velocityX[i] = storage.velocityZ[i] = 10.0f, storage.velocityY[i] = -10.0f;
    axes.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, 0, storage.Count(), steps);
    for (size_t i = 0; i < 5; ++i)
    {
        // x, y and z take the first, second and third draw of one stream.
        RandomState stream;
        RandomState::Seed(stream, storage.randomSeed[i] + kClampStream);
        // Declarators are evaluated from left to right, which fixes the order of the draws. As
        // arguments of one call their order would be unspecified.
        const float rx = stream.GetFloat(), ry = stream.GetFloat(), rz = stream.GetFloat();
        ExpectNear(VelocityOf(storage, i), Vector3f(rx, -ry, rz), "per-axis draws");
    }
}

// The limit rises from 1 to 3 over the particle's life: 50 percent gives 2, 100 percent gives 3.
// Both particles start at 9, above either limit.
TEST(ClampVelocityModule, CurveLimitsFollowTheParticlesAge)
{
    ClampVelocityModule clamp;
    SetRampCurve(clamp.magnitude, 1.0f, 3.0f);
    ParticleStorage storage;
    AddTestParticles(storage, {{Vector3f(0, 0, 0), Vector3f(0, 0, 9), 1.0f, 50.0f}, {Vector3f(0, 0, 0), Vector3f(0, 0, 9), 1.0f, 100.0f}});
    const float steps[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    clamp.Update(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, 0, storage.Count(), steps);
    EXPECT_NEAR(storage.velocityZ[0], 2.0f, 1e-5f);
    EXPECT_NEAR(storage.velocityZ[1], 3.0f, 1e-5f);
}

TEST(ClampVelocityModule, PerAxisLimitsApplyInTheModulesOwnSpace)
{
    // A world simulation whose emitter is turned 90 degrees about z and scaled by 2: local x lies
    // along world y. The limits are local: x 1, y and z 100.
    ParticleSystemMainSettings settings;
    settings.moveWithTransform = kParticleSpaceWorld;
    ParticleSystemRuntimeState state;
    // The scale makes a missed conversion visible: with the turn alone, local x would be 8, and
    // cutting it to 1 would end at a velocity of 3 instead of 4.
    SetTurnedEmitter(state, 2.0f);
    ClampVelocityModule clamp;
    clamp.separateAxis = true;
    ResetToConstant(clamp.x, 1.0f);
    // High enough not to apply here, so any change comes from the x limit.
    ResetToConstant(clamp.y, 100.0f);
    ResetToConstant(clamp.z, 100.0f);
    ParticleStorage storage;
    AddTestParticles(storage, {{Vector3f(0, 0, 0), Vector3f(0, 10, 3)}});
    SetModuleVelocity(storage, 0, Vector3f(0, -2, 0));
    const float steps[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    clamp.Update(settings, state, storage, 0, storage.Count(), steps);
    // Total world (0, 8, 3) is local (4, 0, 1.5); x limited to 1 is world (0, 2, 3), less the module velocity.
    ExpectNear(VelocityOf(storage, 0), Vector3f(0, 4, 3), "local limits");

    // The same limits in world space limit world axes.
    clamp.inWorldSpace = true;
    // The first Update left 4 here. The module velocity set above still applies, so the total is
    // (0, 8, 3) again.
    storage.velocityY[0] = 10.0f;
    storage.velocityZ[0] = 3.0f;
    clamp.Update(settings, state, storage, 0, storage.Count(), steps);
    // World x is 0 and y and z stay below 100, so nothing is cut.
    ExpectNear(VelocityOf(storage, 0), Vector3f(0, 10, 3), "world limits");
}
