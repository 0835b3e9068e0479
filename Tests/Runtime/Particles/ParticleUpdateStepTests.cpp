/*
 * Checks what one update does to a particle system: splitting frame time into sub-steps, ageing,
 * moving and removing particles, the partial step at birth, gravity, bounds, capacity and culling.
 * Tests mostly place particles in the storage by hand, then run either a whole frame through
 * UpdateImmediate or one stage through StepParticles, InitializeNewParticles or UpdateBounds, and
 * read the storage and the runtime state back. The expected sub-steps rest on the maximum particle
 * step of 0.03 s that the fixture sets. For bounds, changedSincePlay chooses between a pass over
 * the live particles and an estimate from the settings, so tests set it before calling.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Holds a playing system that emits nothing by itself, as MakeSystem sets both rates to zero.
// Particle counts in these tests therefore change only through what a test adds, emits or lets
// die.
class ParticleUpdateStepTests : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        // Must follow the base SetUp, which installs the clock whose time manager is changed here.
        // Frames up to 0.03 s, after scaling by simulation speed, then run as a single sub-step.
        clock.time->SetMaximumParticleDeltaTime(0.03f);
        system = MakeSystem();
        system->Play();
        ASSERT_EQ(system->GetState().playState, kParticlePlayStatePlaying);
    }

    ParticleSystem* system = nullptr;
};
} // namespace

TEST_F(ParticleUpdateStepTests, FrameAgesAndMovesInEqualSubStepsScaledBySimulationSpeed)
{
    ParticleStorage& storage = system->GetStorage();
    // The different lifetimes separate ageing from movement: the same 0.05 s is 5 percent of 1 s
    // but 10 percent of 0.5 s, and the second particle moves 2 x 0.05 = 0.1 up from 1.
    AddTestParticles(storage, {{Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f}, {Vector3f(0, 1, 0), Vector3f(0, 2, 0), 0.5f}});
    system->GetSettings().simulationSpeed = 2.0f;
    // 0.025 s at speed 2 is 0.05 s of simulation: two sub-steps of 0.025 under the 0.03 maximum.
    system->UpdateImmediate(0, 0, 0.025f);
    ASSERT_EQ(storage.Count(), 2);
    EXPECT_NEAR(storage.positionX[0], 0.05f, 1e-6f);
    EXPECT_NEAR(storage.agePercent[0], 5.0f, 1e-4f);
    EXPECT_NEAR(storage.positionY[1], 1.1f, 1e-6f);
    EXPECT_NEAR(storage.agePercent[1], 10.0f, 1e-4f);
    EXPECT_NEAR(system->GetState().time, 0.05f, 1e-6f);
    // The two sub-steps divide the time evenly instead of taking 0.03 and then 0.02, so nothing is
    // left waiting for the next frame.
    EXPECT_NEAR(system->GetState().pendingTime, 0.0f, 1e-6f);
}

TEST_F(ParticleUpdateStepTests, NoStepLeavesParticlesTimeAndBoundsAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float simulationSpeed;
        // Each pair has to give no step at all: a zero or NaN speed, a zero, NaN or infinite
        // frame, and a frame too short to simulate. The short one is dropped rather than saved up,
        // since pendingTime is expected to be exactly 0.
        float dt;
    } cases[] = {{0.0f, 0.1f}, {1.0f, 0.0f}, {1.0f, nan}, {1.0f, inf}, {nan, 0.1f}, {1.0f, 0.000001f}};
    ParticleStorage& storage = system->GetStorage();
    AddTestParticles(storage, {{Vector3f(3, 0, 0), Vector3f(1, 1, 1), 1.0f, 20.0f}});
    // Bounds that no pass would produce: a particle at x = 3 of size 1 would give a maximum near
    // 3.7, so finding 5 afterwards shows that the bounds were not recomputed.
    system->GetState().boundsMin = Vector3f(-5, -5, -5);
    system->GetState().boundsMax = Vector3f(5, 5, 5);
    for (const auto& c : cases)
    {
        system->GetSettings().simulationSpeed = c.simulationSpeed;
        system->UpdateImmediate(0, 0, c.dt);
        const ParticleSystemRuntimeState& state = system->GetState();
        // Compared exactly because nothing may be computed at all; even a step that moved the
        // particle by a rounding error would count as a failure.
        EXPECT_EQ(storage.positionX[0], 3.0f) << c.simulationSpeed << " " << c.dt;
        EXPECT_EQ(storage.agePercent[0], 20.0f);
        EXPECT_EQ(state.time, 0.0f);
        EXPECT_EQ(state.pendingTime, 0.0f);
        EXPECT_EQ(state.boundsMax.x, 5.0f);
    }
}

TEST_F(ParticleUpdateStepTests, StartDelayHoldsTheCycleButNotTheParticles)
{
    SetConstant(system->GetSettings().startDelay, 0.05f);
    // The remaining delay is taken from the settings when the system starts to play, so the
    // already playing system is restarted before the check below.
    system->Stop(false);
    system->Play();
    EXPECT_FLOAT_EQ(system->GetState().startDelayLeft, 0.05f);
    ParticleStorage& storage = system->GetStorage();
    AddTestParticles(storage, {{Vector3f(0, 0, 0), Vector3f(1, 0, 0), 10.0f}});
    // Two frames of 0.03 s overrun the 0.05 s delay. The extra 0.01 s does not go to the cycle, so
    // time stays at 0 and the third frame alone brings it to 0.03. The particle moves in all
    // three, 0.09 in total.
    system->UpdateImmediate(0, 0, 0.03f);
    system->UpdateImmediate(0, 0, 0.03f);
    EXPECT_EQ(system->GetState().time, 0.0f);
    EXPECT_EQ(system->GetState().startDelayLeft, 0.0f);
    system->UpdateImmediate(0, 0, 0.03f);
    EXPECT_NEAR(system->GetState().time, 0.03f, 1e-6f);
    EXPECT_NEAR(storage.positionX[0], 0.09f, 1e-6f);
}

TEST_F(ParticleUpdateStepTests, CycleEndOfANonLoopingSystemStopsEmissionAndKeepsParticles)
{
    ParticleSystemMainSettings& settings = system->GetSettings();
    settings.looping = false;
    settings.lengthInSec = 0.1f;
    AddTestParticles(system->GetStorage(), {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f}});
    // One frame longer than the whole cycle: time stops at 0.1 instead of reaching 0.15 and
    // emission ends. The system still counts as playing, with its one long-lived particle left in
    // place.
    system->UpdateImmediate(0, 0, 0.15f);
    const ParticleSystemRuntimeState& state = system->GetState();
    EXPECT_FLOAT_EQ(state.time, 0.1f);
    EXPECT_TRUE(state.emissionStopped);
    EXPECT_EQ(state.playState, kParticlePlayStatePlaying);
    EXPECT_EQ(system->GetStorage().Count(), 1);

    // A looping cycle wraps once and counts the loop.
    settings.looping = true;
    // A restart clears the finished cycle. The two frames then add up to 0.12 s, which wraps to
    // 0.02; going on from the old time of 0.1 would have counted a second loop.
    system->Stop(false);
    system->Play();
    system->UpdateImmediate(0, 0, 0.06f);
    system->UpdateImmediate(0, 0, 0.06f);
    EXPECT_NEAR(system->GetState().time, 0.02f, 1e-5f);
    EXPECT_EQ(system->GetState().loopCount, 1);
}

TEST_F(ParticleUpdateStepTests, TrailsKeepDeadParticlesStillUntilTheyEmpty)
{
    ParticleStorage& storage = system->GetStorage();
    // At 99 percent of a 0.1 s life, a step of 0.02 s adds 20 percent, so the first particle dies
    // in the next step while the second lives on as the moving comparison.
    AddTestParticles(storage, {{Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0.1f, 99.0f}, {Vector3f(5, 0, 0), Vector3f(1, 0, 0), 10.0f}});
    // The trail rings have to exist before a point can be pushed. Only particle 0 gets one, and
    // that point is what holds it in the storage after death.
    system->EnsureTrailData();
    const ParticleTrailData::Point point{Vector3f(0, 0, 0), 0.0f};
    storage.trailData.PushPoint(0, point);
    TrailModule& trail = system->GetTrailModule();
    trail.enabled = true;
    trail.dieWithParticles = false;

    system->StepParticles(storage, 0, nullptr, 0.02f);
    ASSERT_EQ(storage.Count(), 2);
    EXPECT_GT(storage.agePercent[0], 100.0f);
    // It died during the step: it stops before it moves.
    EXPECT_EQ(storage.positionX[0], 0.0f);
    EXPECT_EQ(storage.velocityX[0], 0.0f);
    EXPECT_FLOAT_EQ(storage.positionX[1], 5.02f);

    // With its ring empty, nothing keeps the dead particle and the next step removes it. The
    // survivor is then found at index 0, having moved twice: 5 + 2 x 0.02 = 5.04.
    storage.trailData.ResetRings();
    system->StepParticles(storage, 0, nullptr, 0.02f);
    ASSERT_EQ(storage.Count(), 1);
    EXPECT_FLOAT_EQ(storage.positionX[0], 5.04f);

    // Trails that die with their particles hold nothing back.
    trail.dieWithParticles = true;
    AddTestParticles(storage, {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.1f, 99.0f}});
    // The survivor is at index 0, so the newly added dying particle is at index 1. It has a
    // recorded point too, and is removed in the same step regardless.
    storage.trailData.PushPoint(1, point);
    system->StepParticles(storage, 0, nullptr, 0.02f);
    EXPECT_EQ(storage.Count(), 1);
}

TEST_F(ParticleUpdateStepTests, BirthPassGivesRateParticlesTheirPartialStep)
{
    ParticleStorage& storage = system->GetStorage();
    AddTestParticles(storage, {{Vector3f(9, 0, 0), Vector3f(0, 0, 0), 10.0f}});
    // Born at unit speed along z with a life of 0.02 s: a rate particle whose partial step exceeds it
    // dies in its birth pass.
    SetConstant(system->GetInitialModule().startSpeed, 1.0f);
    SetConstant(system->GetInitialModule().startLifetime, 0.02f);
    int created = 6;
    int oldCount = 0;
    const int first = storage.AddParticles(1000, created, oldCount);
    // With one particle stored, new ones start at index 4, the next group boundary, and not at
    // index 1. The slots between are a gap that CloseGap removes once the birth pass has settled
    // how many particles remain.
    ASSERT_EQ(first, 4);
    ParticleEmissionState emission;
    emission.fraction = 0.5f;
    emission.spacingFactor = 0.25f;
    const Vector3f emitterVelocity(0, 0, 2);
    // Of the six new particles the first three are rate particles and the others come from bursts.
    // created goes in as 6 and comes back as the number still alive, so it has to be read after
    // this call and passed on to CloseGap.
    system->InitializeNewParticles(storage, emission, false, emitterVelocity, Matrix4x4f::identity, first, 3, created, 0.1f, 0.0f, 1.0f);
    ASSERT_EQ(created, 4);
    storage.CloseGap(first, oldCount, created);
    ASSERT_EQ(storage.Count(), 5);

    // Rate particle k steps (0.5 + k) * 0.25 of 0.1 s (0.0125, 0.0375, 0.0625 s: two outlive their
    // 0.02 s), bursts none. Closing the gap does not keep the order, so they are compared by age.
    std::vector<float> ages;
    for (size_t i = 1; i < 5; ++i)
    {
        // Works back from age to partial step, since the order after closing the gap is not known:
        // 62.5 percent of 0.02 s is 0.0125 s. Burst particles have age 0 and so step 0.
        const float step = storage.agePercent[i] * 0.02f / 100.0f;
        // The first term is travel at unit speed. The second sets the particle back along the
        // emitter's motion of 2 per second, by the full 0.1 s plus its partial step. A burst
        // particle thus ends at -0.2, and the surviving rate particle at 0.0125 - 0.225 = -0.2125.
        EXPECT_NEAR(storage.positionZ[i], step - 2.0f * 0.1f * (1.0f + step / 0.1f), 1e-6f) << i;
        EXPECT_EQ(storage.positionX[i], 0.0f) << i;
        ages.push_back(storage.agePercent[i]);
    }
    std::sort(ages.begin(), ages.end());
    const float expected[] = {0.0f, 0.0f, 0.0f, 62.5f};
    for (size_t n = 0; n < 4; ++n)
        EXPECT_NEAR(ages[n], expected[n], 1e-4f) << n;
    // The particle stored before the births must come through the gap and its closing unchanged.
    EXPECT_EQ(storage.positionX[0], 9.0f);
}

TEST_F(ParticleUpdateStepTests, BoundsCoverParticlesOrTheSettingsEstimate)
{
    ParticleStorage& storage = system->GetStorage();
    ParticleSystemRuntimeState& state = system->GetState();
    // The margin for a particle of size 1; it grows with size, so the start size of 2 used further
    // down doubles it.
    const float margin = 0.71f;

    // Changed since play: a pass over the particles; none in local space leaves the margin at the origin.
    state.changedSincePlay = true;
    system->UpdateBounds(storage);
    EXPECT_FLOAT_EQ(state.boundsMin.x, -margin);
    EXPECT_FLOAT_EQ(state.boundsMax.z, margin);
    // The corners come from different particles, x and z or y extremes separately, so the box has
    // to be gathered per axis: -3 in x and 4 in y and 0.5 in z belong to the second, -2 in y to
    // the first.
    AddTestParticles(storage, {{Vector3f(1, -2, 0), Vector3f(0, 0, 0), 1.0f}, {Vector3f(-3, 4, 0.5f), Vector3f(0, 0, 0), 1.0f}});
    system->UpdateBounds(storage);
    EXPECT_FLOAT_EQ(state.boundsMin.x, -3.0f - margin);
    EXPECT_FLOAT_EQ(state.boundsMax.y, 4.0f + margin);
    EXPECT_FLOAT_EQ(state.boundsMax.z, 0.5f + margin);

    // Cullable and unchanged: lifetime 2, speeds 1 to 3, a velocity of 1 along y and start size 2.
    state.changedSincePlay = false;
    InitialModule& initial = system->GetInitialModule();
    SetConstant(initial.startLifetime, 2.0f);
    initial.startSpeed.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    initial.startSpeed.scalar = 1.0f;
    // The caches are in the opposite order to the curve names used here: index 1 belongs to the
    // minimum curve and index 0 to the maximum curve. Swapping them would pair a curve with the
    // other one's polynomial.
    SetFlatCurve(initial.startSpeed.minCurve, initial.startSpeed.polynomialCaches[1], 1.0f);
    SetFlatCurve(initial.startSpeed.maxCurve, initial.startSpeed.polynomialCaches[0], 3.0f);
    initial.startSpeed.UpdatePolynomialCache();
    SetConstant(initial.startSize, 2.0f);
    VelocityModule& velocity = system->GetVelocityModule();
    velocity.enabled = true;
    velocity.separateAxes = true;
    SetConstant(velocity.x, 0.0f);
    SetConstant(velocity.y, 1.0f);
    SetConstant(velocity.z, 0.0f);
    // The estimate is used for a system that can be culled, so this guards the setup; without it
    // the checks below could be reading bounds from the particle pass.
    ASSERT_TRUE(system->IsCullable());
    system->UpdateBounds(storage);
    const float sizeMargin = 2.0f * margin;
    EXPECT_FLOAT_EQ(state.boundsMin.z, -sizeMargin);
    // The fastest start speed counts: 3 x 2 s = 6 along z, plus the margin. The velocity module
    // adds 1 x 2 s = 2 along y. Nothing travels backwards, so the minimum in z is the margin
    // alone.
    EXPECT_FLOAT_EQ(state.boundsMax.z, 6.0f + sizeMargin);
    EXPECT_FLOAT_EQ(state.boundsMax.y, 2.0f + sizeMargin);
    EXPECT_FLOAT_EQ(state.boundsMin.x, -sizeMargin);
}

TEST_F(ParticleUpdateStepTests, CapacityEstimateTakesLowestRatesAndOverlappingBursts)
{
    const struct
    {
        float lifetime;
        float rate;
        float distanceRate;
        int burstCount;
        float times[4];
        int counts[4];
        int expected;
    } cases[] = {
        {2.0f, 10.5f, 0.0f, 0, {}, {}, 21},
        {2.0f, 10.0f, 1.0f, 0, {}, {}, 22},
        // Bursts within one lifetime of another add up: 10 + 20 at 0 and 1, 30 alone at 5.
        {2.0f, 0.0f, 0.0f, 3, {0.0f, 1.0f, 5.0f}, {10, 20, 30}, 30},
        {2.0f, 0.0f, 0.0f, 3, {0.0f, 1.0f, 2.5f}, {10, 20, 15}, 35},
        {2.0f, 5.0f, 0.0f, 1, {0.0f}, {7}, 17},
        {2.0f, -5.0f, 0.0f, 0, {}, {}, 0},
        {std::numeric_limits<float>::infinity(), 5.0f, 0.0f, 0, {}, {}, 0},
    };
    for (const auto& c : cases)
    {
        SetConstant(system->GetInitialModule().startLifetime, c.lifetime);
        EmissionModule& emission = system->GetEmissionModule();
        SetConstant(emission.rateOverTime, c.rate);
        SetConstant(emission.rateOverDistance, c.distanceRate);
        emission.burstCount = c.burstCount;
        // All four slots are rewritten so that no burst from the previous case remains; entries
        // left out of a case are zero, and burstCount says how many are valid.
        for (int i = 0; i < 4; ++i)
        {
            emission.burstTime[i] = c.times[i];
            emission.burstMaxCount[i] = c.counts[i];
        }
        EXPECT_EQ(system->EstimateParticleCapacity(), c.expected) << c.lifetime << " " << c.rate << " " << c.burstCount;
    }

    // Joining the manager reserves the estimate rounded up to 32, under the particle limit.
    SetConstant(system->GetEmissionModule().rateOverTime, 20.0f);
    system->GetEmissionModule().burstCount = 0;
    SetConstant(system->GetInitialModule().startLifetime, 2.0f);
    // The reservation happens on joining, and the fixture's system has already joined, so it is
    // taken out before it plays again. 20 x 2 = 40 particles round up to 64.
    system->Stop(false);
    system->RemoveFromManager();
    system->Play();
    EXPECT_EQ(system->GetStorage().Capacity(), 64);
}

TEST_F(ParticleUpdateStepTests, BoundsFollowTheRenderersStretchMeshExtentAndPivot)
{
    auto* renderer = RendererOf(*system);
    ASSERT_NE(renderer, nullptr);
    ParticleSystemRuntimeState& state = system->GetState();
    // Differs from the particle's real speed of 2 on purpose, so a result shows whether it came
    // from the particle pass or from the settings estimate.
    SetConstant(system->GetInitialModule().startSpeed, 3.0f);
    const float margin = 0.71f;
    // One particle at the origin moving at 2 along z, size 1; stretching reaches back 2 x (L + V x 2).
    AddTestParticles(system->GetStorage(), {{Vector3f(0, 0, 0), Vector3f(0, 0, 2), 1.0f}});
    const struct
    {
        const char* what;
        bool changed;
        int mode;
        float lengthScale, velocityScale, meshExtent;
        Vector3f pivot;
        float minZ, maxZ, maxX;
    } cases[] = {
        {"plain particle pass", true, kParticleGeometryCameraFacing, 2.0f, 0.5f, 0.0f, Vector3f(0, 0, 0), -margin, margin, margin},
        {"stretched particle pass", true, kParticleGeometryVelocityStretched, 2.0f, 0.5f, 0.0f, Vector3f(0, 0, 0), -6.0f - margin, margin, margin},
        {"mesh extent scales the margin", true, kParticleGeometryMeshInstances, 2.0f, 0.5f, 2.0f, Vector3f(0, 0, 0), -2 * margin, 2 * margin, 2 * margin},
        {"pivot widens every side", true, kParticleGeometryCameraFacing, 2.0f, 0.5f, 0.0f, Vector3f(0.25f, -1, 0), -margin - 1, margin + 1, margin + 1},
        // Speed 3 for 1 s along z, grown by 0.5 x 3 x 2 + 0.5 x 0.5 x 1 on every side.
        {"stretched estimate", false, kParticleGeometryVelocityStretched, 2.0f, 0.5f, 0.0f, Vector3f(0, 0, 0), -3.25f - margin, 6.25f + margin, 3.25f + margin},
        {"stretched estimate without scales", false, kParticleGeometryVelocityStretched, 0.0f, 0.0f, 0.0f, Vector3f(0, 0, 0), -margin, 3.0f + margin, margin},
    };
    for (const auto& c : cases)
    {
        // Cullable is forced on for each case, which leaves changedSincePlay as the one switch
        // between the two ways of computing bounds. The setters below likewise replace the
        // renderer settings of the case before.
        state.cullable = true;
        state.changedSincePlay = c.changed;
        renderer->SetRenderMode(c.mode);
        renderer->SetLengthScale(c.lengthScale);
        renderer->SetVelocityScale(c.velocityScale);
        renderer->SetMaxMeshExtent(c.meshExtent);
        renderer->SetPivot(c.pivot);
        system->UpdateBounds(system->GetStorage());
        EXPECT_NEAR(state.boundsMin.z, c.minZ, 1e-5f) << c.what;
        EXPECT_NEAR(state.boundsMax.z, c.maxZ, 1e-5f) << c.what;
        EXPECT_NEAR(state.boundsMax.x, c.maxX, 1e-5f) << c.what;
    }
}

TEST_F(ParticleUpdateStepTests, TheRenderersVisibilityDrivesTheSystemsCulling)
{
    auto* renderer = RendererOf(*system);
    ASSERT_NE(renderer, nullptr);
    system->Play();
    ASSERT_TRUE(system->IsCullable());
    // Not yet taken into a renderer scene: becoming invisible does not cull.
    ASSERT_FALSE(renderer->IsInScene());
    // The request is ignored while the renderer is outside a scene, so the system keeps its place
    // in the manager and goes on updating.
    renderer->BecameInvisible();
    EXPECT_FALSE(system->GetState().culled);
    EXPECT_NE(system->GetManagerIndex(), -1);
    // Entered directly because the renderer would not do it here. A culled system has no manager
    // index, which is how it drops out of the per-frame updates.
    system->EnterCulledState();
    ASSERT_TRUE(system->GetState().culled);
    EXPECT_EQ(system->GetManagerIndex(), -1);
    // Coming back does not depend on being in a scene: the renderer is still outside one, and the
    // system leaves the culled state and joins the manager again.
    renderer->BecameVisible();
    EXPECT_FALSE(system->GetState().culled);
    EXPECT_NE(system->GetManagerIndex(), -1);
}

TEST_F(ParticleUpdateStepTests, TheShapeWidensTheSettingsEstimateByWhereItEmitsAndAims)
{
    // Speeds 0 to 2 for 1 s, radius 1, a 30 degree cone, boxes of 2 x 4 x 6, under an emitter scale.
    ShapeModule& shape = system->GetShapeModule();
    shape.enabled = true;
    shape.radius = 1.0f;
    shape.angle = 30.0f;
    shape.length = 2.0f;
    shape.boxX = 2.0f;
    shape.boxY = 4.0f;
    shape.boxZ = 6.0f;
    InitialModule& initial = system->GetInitialModule();
    initial.startSpeed.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    initial.startSpeed.scalar = 2.0f;
    initial.startSpeed.UpdatePolynomialCache();
    // A size of 0 removes the margin, so the expected boxes consist of shape and travel alone.
    SetConstant(initial.startSize, 0.0f);
    const float h = 0.5f; // sin 30
    const float cosA = std::sqrt(3.0f) / 2.0f;
    const struct
    {
        const char* what;
        int type;
        float random;
        Vector3f scale;
        Vector3f min, max;
    } cases[] = {
        {"sphere: shape plus travel on every axis", kParticleShapeSphereVolume, 0.0f, Vector3f(1, 1, 1), Vector3f(-3, -3, -3), Vector3f(3, 3, 3)},
        {"hemisphere aims forward", kParticleShapeHemisphereSurface, 0.0f, Vector3f(1, 1, 1), Vector3f(-3, -3, 0), Vector3f(3, 3, 3)},
        {"cone base opens by its angle", kParticleShapeConeBase, 0.0f, Vector3f(1, 1, 1), Vector3f(-1 - 2 * h, -1 - 2 * h, 0), Vector3f(1 + 2 * h, 1 + 2 * h, 2)},
        {"cone volume reaches out to its length", kParticleShapeConeVolume, 0.0f, Vector3f(1, 1, 1), Vector3f(-2 - 2 * h, -2 - 2 * h, 0),
         Vector3f(2 + 2 * h, 2 + 2 * h, 2 + 2)},
        {"cone surface leans out by its angle", kParticleShapeConeSurface, 0.0f, Vector3f(1, 1, 1), Vector3f(-2 - 2 * h, -2 - 2 * h, 0),
         Vector3f(2 + 2 * h, 2 + 2 * h, 2 * cosA + 2)},
        {"box emits along +z only", kParticleShapeBoxVolume, 0.0f, Vector3f(1, 1, 1), Vector3f(-1, -2, -3), Vector3f(1, 2, 5)},
        {"line emits along +y", kParticleShapeLine, 0.0f, Vector3f(1, 1, 1), Vector3f(-1, -0.1f, -0.1f), Vector3f(1, 2.1f, 0.1f)},
        {"a random box direction aims anywhere", kParticleShapeBoxVolume, 0.5f, Vector3f(1, 1, 1), Vector3f(-3, -4, -5), Vector3f(3, 4, 5)},
        {"the emitter scale scales the shape", kParticleShapeBoxVolume, 0.0f, Vector3f(2, 1, 1), Vector3f(-2, -2, -3), Vector3f(2, 2, 5)},
        {"a mesh shape without its mesh is a point", kParticleShapeMeshRenderer, 0.0f, Vector3f(1, 1, 1), Vector3f(-2, -2, -2), Vector3f(2, 2, 2)},
    };
    ParticleSystemRuntimeState& state = system->GetState();
    for (const auto& c : cases)
    {
        shape.type = c.type;
        shape.randomDirectionAmount = c.random;
        // Written into the state directly, so the scaled case needs no change to the transform.
        state.emitterScale = c.scale;
        state.cullable = true;
        // Selects the settings estimate; the storage is empty, so a particle pass would have
        // nothing to measure.
        state.changedSincePlay = false;
        system->UpdateBounds(system->GetStorage());
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(state.boundsMin[axis], c.min[axis], 1e-5f) << c.what << " axis " << axis;
            EXPECT_NEAR(state.boundsMax[axis], c.max[axis], 1e-5f) << c.what << " axis " << axis;
        }
    }
}

TEST_F(ParticleUpdateStepTests, GravityScaledByTheModifierEntersTheVelocitiesEachStep)
{
    // No physics module in this suite: gravity is (0, -9.81, 0).
    InitialModule& initial = system->GetInitialModule();
    Transform* transform = system->GetGameObjectPtr()->FindTransform();
    const struct
    {
        const char* what;
        float modifier;
        int space;
        float turn;
        float scale;
        Vector3f velocity;
    } cases[] = {
        {"no modifier, no gravity", 0.0f, kParticleSpaceWorld, 0.0f, 1.0f, Vector3f(0, 0, 0)},
        {"world space", 1.0f, kParticleSpaceWorld, 90.0f, 1.0f, Vector3f(0, -0.981f, 0)},
        {"a turned emitter in local space sees gravity turned", 1.0f, kParticleSpaceLocal, 90.0f, 1.0f, Vector3f(-0.981f, 0, 0)},
        {"a scaled emitter in local space sees it shorter", 2.0f, kParticleSpaceLocal, 0.0f, 2.0f, Vector3f(0, -0.981f, 0)},
    };
    for (const auto& c : cases)
    {
        SetConstant(initial.gravityModifier, c.modifier);
        system->GetSettings().moveWithTransform = c.space;
        system->GetSettings().scalingMode = kParticleScalingHierarchy;
        transform->SetRotation(UnitAxisAngleToQuaternion(c.turn, Vector3f(0, 0, 1)));
        transform->SetLocalScale(Vector3f(c.scale, c.scale, c.scale));
        // The step works from the emitter matrices and not from the transform, so they are
        // refreshed after rotation, scale and scaling mode are set; otherwise a case would run
        // with the previous one's matrices.
        system->UpdateEmitterMatrices();
        ParticleStorage& storage = system->GetStorage();
        // Empties the storage so the new particle is at index 0 with zero velocity, free of the
        // speed gained in the case before.
        storage.Resize(0);
        AddTestParticles(storage, {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f}});
        // A leftover value from an earlier step, planted to show that the step clears module
        // velocities instead of adding to them.
        storage.moduleVelocityX[0] = 5.0f;
        system->StepParticles(storage, 0, nullptr, 0.1f);
        EXPECT_NEAR(storage.velocityX[0], c.velocity.x, 1e-5f) << c.what;
        EXPECT_NEAR(storage.velocityY[0], c.velocity.y, 1e-5f) << c.what;
        EXPECT_NEAR(storage.velocityZ[0], c.velocity.z, 1e-5f) << c.what;
        // Module velocities are rebuilt every step by the modules after this one.
        EXPECT_EQ(storage.moduleVelocityX[0], 0.0f) << c.what;
    }
}

TEST_F(ParticleUpdateStepTests, ARandomModifierGivesEachParticleItsOwnSteadyShareOfGravity)
{
    InitialModule& initial = system->GetInitialModule();
    // Two constants with a scalar of 2 give modifiers from 0 to 2, so one step of 0.1 s changes
    // the velocity by something between 0 and -1.962.
    initial.gravityModifier.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    initial.gravityModifier.scalar = 2.0f;
    initial.gravityModifier.UpdatePolynomialCache();
    system->GetSettings().moveWithTransform = kParticleSpaceWorld;
    ParticleStorage& storage = system->GetStorage();
    std::vector<TestParticle> particles(8, TestParticle{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f});
    // The helper numbers the random seeds from 0 to 7, so the particles differ in nothing but
    // their seed, and differing velocities must come from it.
    AddTestParticles(storage, particles);
    system->StepParticles(storage, 0, nullptr, 0.1f);
    std::vector<float> first(storage.velocityY.begin(), storage.velocityY.end());
    system->StepParticles(storage, 0, nullptr, 0.1f);
    bool differ = false;
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_LE(first[i], 0.0f);
        EXPECT_GE(first[i], -2.0f * 0.981f - 1e-5f);
        // A share drawn anew in the second step would break the exact doubling; it holds because
        // the same particle gets the same modifier again.
        EXPECT_NEAR(storage.velocityY[i], 2.0f * first[i], 1e-5f) << i;
        differ = differ || first[i] != first[0];
    }
    // One particle that differs from the first is enough. Without this check, a single modifier
    // shared by the whole system would pass the expectations above.
    EXPECT_TRUE(differ);
}
