// The trail module's recording: which particles record, the minimum distance, expiry by the vertex
// lifetime, ring growth, world-space points, dead particles held by their trails, fresh rings for
// reused slots and the vertex count the ribbons need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/TrailModule.h"
#include "Runtime/Particles/ParticleTrailGeometry.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Binary fractions, so distances and clocks compare exactly.
constexpr float kStep = 0.125f;

// Particles living for `lifetime` seconds, recorded straight through the module's pass.
struct TrailRecorder
{
    explicit TrailRecorder(int particles, float lifetime = 1.0f)
    {
        AddTestParticles(storage, std::vector<TestParticle>(static_cast<size_t>(particles), TestParticle{Vector3f(0, 0, 0), Vector3f(0, 0, 0), lifetime}));
        storage.hasTrailData = true;
        storage.trailData.Resize(storage.Capacity(), ParticleTrailData::kKeepRingSize);
        trail.enabled = true;
        trail.minVertexDistance = 0.0f;
    }
    void Record(float dt = kStep)
    {
        const float steps[4] = {dt, dt, dt, dt};
        trail.RecordHistory(settings, state, storage, 0, steps);
    }
    // Moves every particle by `delta`, then records.
    void MoveAndRecord(const Vector3f& delta)
    {
        for (int i = 0; i < storage.Count(); ++i)
        {
            storage.positionX[i] += delta.x;
            storage.positionY[i] += delta.y;
            storage.positionZ[i] += delta.z;
        }
        Record();
    }
    // The particle's points, oldest first.
    std::vector<ParticleTrailData::Point> Points(int i) const
    {
        const ParticleTrailData& trails = storage.trailData;
        std::vector<ParticleTrailData::Point> points;
        for (uint64_t k = 0; k < trails.PointCount(i); ++k)
            points.push_back(trails.RingPoint(i, static_cast<int>((trails.Start(i) + k) % static_cast<uint64_t>(trails.RingSize()))));
        return points;
    }

    ParticleStorage storage;
    TrailModule trail;
    ParticleSystemMainSettings settings;
    ParticleSystemRuntimeState state;
};

uint64_t RibbonSum(const ParticleStorage& storage)
{
    uint64_t sum = 0;
    for (int i = 0; i < storage.Count(); ++i)
        if (const uint64_t n = storage.trailData.PointCount(i))
            sum += 2 * n + 4;
    return sum;
}
} // namespace

TEST(TrailModuleTests, RecordsOnlyPastTheMinimumDistanceFromTheNewestPoint)
{
    struct Case
    {
        const char* what;
        float movePerStep;
        float minDistance;
        float ratio;
        float agePercent;
        std::vector<float> expectedX; // recorded points, oldest first
    };
    // Five steps from x = 0.
    const Case cases[] = {
        {"still, minimum above 0: the first point only", 0.0f, 0.2f, 1.0f, 0.0f, {0.0f}},
        {"still, minimum 0: nothing moved, nothing more", 0.0f, 0.0f, 1.0f, 0.0f, {0.0f}},
        {"a distance equal to the minimum records nothing", 0.25f, 0.5f, 1.0f, 0.0f, {0.25f, 1.0f}},
        {"minimum 0 records every changed position", 0.25f, 0.0f, 1.0f, 0.0f, {0.25f, 0.5f, 0.75f, 1.0f, 1.25f}},
        {"ratio 0: no trail at all", 0.25f, 0.0f, 0.0f, 0.0f, {}},
        {"a dead particle records nothing", 0.25f, 0.0f, 1.0f, kParticleMaxAgePercent, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TrailRecorder r(1);
        r.trail.minVertexDistance = c.minDistance;
        r.trail.ratio = c.ratio;
        r.storage.agePercent[0] = c.agePercent;
        for (int step = 0; step < 5; ++step)
            r.MoveAndRecord(Vector3f(c.movePerStep, 0, 0));
        const std::vector<ParticleTrailData::Point> points = r.Points(0);
        ASSERT_EQ(points.size(), c.expectedX.size());
        for (size_t k = 0; k < points.size(); ++k)
            EXPECT_EQ(points[k].position.x, c.expectedX[k]) << k;
    }
}

TEST(TrailModuleTests, PointsCarryTheRunningTrailTime)
{
    TrailRecorder r(1);
    for (int step = 0; step < 3; ++step)
        r.MoveAndRecord(Vector3f(1, 0, 0));
    EXPECT_EQ(r.trail.trailTime, 3 * kStep);
    const std::vector<ParticleTrailData::Point> points = r.Points(0);
    ASSERT_EQ(points.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(points[k].time, static_cast<float>(k + 1) * kStep);

    // A batch of new particles stepped on its own (sub-emission) leaves the clock alone.
    const float steps[4] = {kStep, kStep, kStep, kStep};
    r.trail.RecordHistory(r.settings, r.state, r.storage, 1, steps);
    EXPECT_EQ(r.trail.trailTime, 3 * kStep);
}

TEST(TrailModuleTests, TheRatioPicksTheSameParticlesEveryStep)
{
    constexpr int kParticles = 400;
    TrailRecorder r(kParticles);
    r.trail.ratio = 0.5f;
    r.MoveAndRecord(Vector3f(1, 0, 0));
    std::vector<bool> trailed;
    for (int i = 0; i < kParticles; ++i)
        trailed.push_back(r.storage.trailData.PointCount(i) != 0);
    const int share = static_cast<int>(std::count(trailed.begin(), trailed.end(), true));
    EXPECT_GT(share, kParticles * 4 / 10);
    EXPECT_LT(share, kParticles * 6 / 10);
    for (int step = 0; step < 3; ++step)
        r.MoveAndRecord(Vector3f(1, 0, 0));
    for (int i = 0; i < kParticles; ++i)
        EXPECT_EQ(r.storage.trailData.PointCount(i), trailed[i] ? 4u : 0u) << i;
}

TEST(TrailModuleTests, PointsExpireAfterTheVertexLifetime)
{
    struct Case
    {
        const char* what;
        float particleLifetime;
        float lifetimeFraction;
        bool sizeAffectsLifetime;
        Vector3f size;
        bool size3D;
        uint64_t expectedPoints; // after eight steps, one point per step
    };
    // The clock ends at 1.0; a point of time s stays while s + lifetime >= 1.
    const Case cases[] = {
        {"half of a 1 s life: points of 0.5 and later", 1.0f, 0.5f, false, Vector3f(2, 2, 2), false, 5},
        {"half of a 2 s life: nothing expires yet", 2.0f, 0.5f, false, Vector3f(1, 1, 1), false, 8},
        {"size 2 doubles the vertex lifetime", 1.0f, 0.25f, true, Vector3f(2, 1, 1), false, 5},
        {"the size is ignored without the flag", 1.0f, 0.25f, false, Vector3f(2, 1, 1), false, 3},
        {"3D sizes take their largest axis", 1.0f, 0.25f, true, Vector3f(0.5f, 1, 2), true, 5},
        {"lifetime 0: only the point of this step", 1.0f, 0.0f, false, Vector3f(1, 1, 1), false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TrailRecorder r(1, c.particleLifetime);
        SetCurveScalar(r.trail.lifetime, c.lifetimeFraction);
        r.trail.sizeAffectsLifetime = c.sizeAffectsLifetime;
        if (c.size3D)
        {
            r.storage.AddSize3DChannels();
            r.storage.sizeY[0] = c.size.y;
            r.storage.sizeZ[0] = c.size.z;
        }
        r.storage.sizeX[0] = c.size.x;
        for (int step = 0; step < 8; ++step)
            r.MoveAndRecord(Vector3f(1, 0, 0));
        EXPECT_EQ(r.storage.trailData.PointCount(0), c.expectedPoints);
        EXPECT_EQ(r.Points(0).back().time, 1.0f) << "the newest point is never expired by its own step";
    }
}

TEST(TrailModuleTests, ALifetimeCurveIsReadAtEachParticlesAge)
{
    // Past one batch of curve evaluations: the fraction rises with the age, so particle i, at
    // (i + 0.3) percent, keeps its points of times s with s + (i + 0.3) / 100 >= 1.
    constexpr int kParticles = 70;
    TrailRecorder r(kParticles);
    SetRampCurve(r.trail.lifetime, 0.0f, 1.0f);
    for (int i = 0; i < kParticles; ++i)
        r.storage.agePercent[i] = static_cast<float>(i) + 0.3f;
    for (int step = 0; step < 8; ++step)
        r.MoveAndRecord(Vector3f(1, 0, 0));
    for (int i = 0; i < kParticles; ++i)
    {
        uint64_t expected = 0;
        for (int k = 1; k <= 8; ++k)
            expected += k * 0.125 + (i + 0.3) / 100.0 >= 1.0 ? 1 : 0;
        EXPECT_EQ(r.storage.trailData.PointCount(i), expected) << "particle " << i;
    }
}

TEST(TrailModuleTests, ARandomLifetimeGivesEachParticleItsOwnSteadyFraction)
{
    // Between a quarter and all of a 1 s life: after eight steps of 1/8 s each particle keeps
    // between 3 and 8 points, as its own draw says, and keeps them in step with every new point.
    constexpr int kParticles = 70;
    TrailRecorder r(kParticles);
    SetRandomConstants(r.trail.lifetime, 0.25f, 1.0f);
    std::vector<uint64_t> counts;
    for (int step = 0; step < 8; ++step)
        r.MoveAndRecord(Vector3f(1, 0, 0));
    for (int i = 0; i < kParticles; ++i)
        counts.push_back(r.storage.trailData.PointCount(i));
    for (uint64_t n : counts)
    {
        EXPECT_GE(n, 3u);
        EXPECT_LE(n, 8u);
    }
    EXPECT_GT(*std::max_element(counts.begin(), counts.end()), *std::min_element(counts.begin(), counts.end()) + 2) << "the draws differ";
    // Steady: one more step drops at most one point of each (the one that aged out) and adds one.
    r.MoveAndRecord(Vector3f(1, 0, 0));
    for (int i = 0; i < kParticles; ++i)
        EXPECT_GE(r.storage.trailData.PointCount(i), counts[static_cast<size_t>(i)]) << i;
}

TEST(TrailModuleTests, AFullRingDoublesEveryRingKeepingTheOrder)
{
    TrailRecorder r(2);
    ParticleTrailData& trails = r.storage.trailData;
    // Particle 1's ring wraps: six pushes into four slots leave points 2..5 from slot 2 on.
    for (int k = 0; k < 6; ++k)
        trails.PushPoint(1, {Vector3f(float(k), 7, 0), float(k)});
    r.trail.ratio = 1.0f;
    r.storage.agePercent[1] = kParticleMaxAgePercent; // records nothing of its own
    for (int step = 0; step < 4; ++step)
        r.MoveAndRecord(Vector3f(1, 0, 0));
    EXPECT_EQ(trails.RingSize(), 4);
    r.MoveAndRecord(Vector3f(1, 0, 0));

    EXPECT_EQ(trails.RingSize(), 8);
    const std::vector<ParticleTrailData::Point> first = r.Points(0);
    ASSERT_EQ(first.size(), 5u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(first[k].position.x, float(k + 1));
    EXPECT_EQ(trails.Start(1), 0u);
    EXPECT_EQ(trails.Head(1), 3u);
    const std::vector<ParticleTrailData::Point> second = r.Points(1);
    ASSERT_EQ(second.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(second[k].position.x, float(k + 2));

    // A smaller request never shrinks the rings.
    trails.Resize(trails.ParticleCapacity() / 2, 4);
    EXPECT_EQ(trails.RingSize(), 8);
    EXPECT_EQ(r.Points(0).size(), 5u);
}

TEST(TrailModuleTests, WorldSpacePointsOnlyForSystemsThatDoNotSimulateInTheWorld)
{
    struct Case
    {
        int space;
        bool worldSpace;
        float expectedX;
    };
    // The particle at x = 1 of an emitter at x = 10.
    const Case cases[] = {
        {kParticleSpaceLocal, true, 11.0f},
        {kParticleSpaceCustom, true, 11.0f},
        {kParticleSpaceLocal, false, 1.0f},
        {kParticleSpaceWorld, true, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "space " << c.space << ", worldSpace " << c.worldSpace);
        TrailRecorder r(1);
        r.settings.moveWithTransform = c.space;
        r.trail.worldSpace = c.worldSpace;
        r.state.emitterMatrix.SetTranslate(Vector3f(10, 0, 0));
        r.MoveAndRecord(Vector3f(1, 0, 0));
        ASSERT_EQ(r.Points(0).size(), 1u);
        EXPECT_EQ(r.Points(0)[0].position.x, c.expectedX);
    }
}

TEST(TrailModuleTests, EmptiedSlotsGiveNewParticlesAnEmptyRing)
{
    TrailRecorder r(5);
    r.MoveAndRecord(Vector3f(1, 0, 0));
    // The first dies and the last moves into its slot; four remain, so the next birth takes slot 4
    // in place, where the moved particle's points still lie.
    r.storage.agePercent[0] = 101.0f;
    ParticleSystem::KillExpiredParticles(r.storage, 0, nullptr);
    ASSERT_EQ(r.storage.Count(), 4);
    AddTestParticles(r.storage, {{Vector3f(5, 0, 0)}});
    ASSERT_EQ(r.storage.Count(), 5);
    EXPECT_EQ(r.storage.trailData.PointCount(0), 1u);
    EXPECT_EQ(r.storage.trailData.PointCount(4), 0u) << "no points of the particle that left the slot";
    EXPECT_EQ(r.storage.trailData.Head(4), 3u);
}

TEST(TrailModuleTests, TheValueCheckBringsTheSettingsIntoRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float ratio, lifetime, minDistance, width;
        float expectedRatio, expectedLifetime, expectedMinDistance, expectedWidth;
    };
    const Case cases[] = {
        {2.0f, 3.0f, -1.0f, -2.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {-1.0f, -0.5f, 0.5f, 4.0f, 0.0f, 0.0f, 0.5f, 4.0f},
        {0.25f, nan, nan, nan, 0.25f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ratio << " " << c.lifetime << " " << c.minDistance << " " << c.width);
        TrailModule m;
        m.ratio = c.ratio;
        SetRampCurve(m.lifetime, 0.0f, 1.0f);
        m.lifetime.scalar = c.lifetime;
        m.minVertexDistance = c.minDistance;
        m.widthOverTrail.scalar = c.width;
        m.ValidateProperties();
        EXPECT_EQ(m.ratio, c.expectedRatio);
        EXPECT_EQ(m.lifetime.scalar, c.expectedLifetime);
        EXPECT_EQ(m.minVertexDistance, c.expectedMinDistance);
        EXPECT_EQ(m.widthOverTrail.scalar, c.expectedWidth);
        // The curves' fast forms follow the new scalars; the lifetime keeps its shape.
        EXPECT_EQ(m.lifetime.minMaxState, kMinMaxCurveCurve);
        EXPECT_NEAR(m.lifetime.Evaluate(0.5f, 0.0f), 0.5f * c.expectedLifetime, 1e-6f);
        EXPECT_EQ(m.widthOverTrail.Evaluate(0.5f, 0.0f), c.expectedWidth);
    }
}

namespace
{
class TrailSystemTests : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        system = MakeSystem();
        system->Play();
        trail = &system->GetTrailModule();
        trail->enabled = true;
        trail->minVertexDistance = 0.0f;
        system->EnsureTrailData();
    }
    ParticleSystem* system = nullptr;
    TrailModule* trail = nullptr;
};
} // namespace

TEST_F(TrailSystemTests, WithoutDieWithParticlesADeadParticleStaysUntilItsLastPointExpires)
{
    ParticleStorage& storage = system->GetStorage();
    // A life of 0.25 s aged 80 percent: it records once, then dies in the second step of 1/32 s.
    AddTestParticles(storage, {{Vector3f(0, 0, 0), Vector3f(8, 0, 0), 0.25f, 80.0f}});
    trail->dieWithParticles = false;
    constexpr float kDt = 0.03125f;
    system->StepParticles(storage, 0, nullptr, kDt);
    system->StepParticles(storage, 0, nullptr, kDt);
    ASSERT_EQ(storage.Count(), 1);
    ASSERT_GT(storage.agePercent[0], kParticleMaxAgePercent);
    const float diedAt = storage.positionX[0];
    // Its one point, of time 1/32, lives 0.25 s: it expires in the tenth step.
    for (int step = 3; step <= 10; ++step)
    {
        system->StepParticles(storage, 0, nullptr, kDt);
        ASSERT_EQ(storage.Count(), 1) << "step " << step;
        EXPECT_EQ(storage.positionX[0], diedAt);
    }
    EXPECT_EQ(storage.trailData.PointCount(0), 0u);
    system->StepParticles(storage, 0, nullptr, kDt);
    EXPECT_EQ(storage.Count(), 0);

    // With the default a dead particle goes at once, points or not.
    trail->dieWithParticles = true;
    AddTestParticles(storage, {{Vector3f(0, 0, 0), Vector3f(8, 0, 0), 0.25f, 80.0f}});
    system->StepParticles(storage, 0, nullptr, kDt);
    ASSERT_EQ(storage.trailData.PointCount(0), 1u);
    system->StepParticles(storage, 0, nullptr, kDt);
    EXPECT_EQ(storage.Count(), 0);
}

TEST_F(TrailSystemTests, TheVertexCountFollowsTheRingsThroughChangesBetweenFrames)
{
    ParticleStorage& storage = system->GetStorage();
    std::vector<TestParticle> particles;
    for (int i = 0; i < 6; ++i)
        particles.push_back({Vector3f(0, float(i), 0), Vector3f(1 + float(i), 0, 0), 10.0f});
    AddTestParticles(storage, particles);
    struct Change
    {
        const char* what;
        void (*apply)(TrailModule&);
    };
    const Change changes[] = {
        {"recording", [](TrailModule&) {}},
        {"ring growth", [](TrailModule&) {}},
        {"ratio lowered", [](TrailModule& t) { t.ratio = 0.3f; }},
        {"lifetime cut", [](TrailModule& t) { SetCurveScalar(t.lifetime, 0.002f); }},
        {"lifetime back", [](TrailModule& t) { SetCurveScalar(t.lifetime, 1.0f); }},
        {"module off", [](TrailModule& t) { t.enabled = false; }},
        {"module on again", [](TrailModule& t) { t.enabled = true; }},
        {"ratio 0", [](TrailModule& t) { t.ratio = 0.0f; }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        change.apply(*trail);
        for (int frame = 0; frame < 3; ++frame)
            system->UpdateImmediate(0, 0, 1.0f / 60.0f);
        const uint64_t expected = trail->enabled ? RibbonSum(storage) : 0;
        EXPECT_EQ(trail->geometryVertexCount, expected);
        EXPECT_EQ(expected != 0, trail->enabled) << "enabled trails of moving particles hold points";
        EXPECT_EQ(TrailModule::CountGeometryVertices(storage), RibbonSum(storage));
    }
}

TEST_F(TrailSystemTests, TheBoundsReachTheNewestPointOfEachTrail)
{
    ParticleStorage& storage = system->GetStorage();
    ParticleSystemRuntimeState& state = system->GetState();
    AddTestParticles(storage, {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f}});
    storage.trailData.PushPoint(0, {Vector3f(-6, 0, 0), 0.0f});
    storage.trailData.PushPoint(0, {Vector3f(4, 0, 0), 0.0f});
    state.changedSincePlay = true;
    system->UpdateBounds(storage);
    // The particle at the origin sets the low side: only the size margin lies below it.
    const float margin = -state.boundsMin.x;
    EXPECT_FLOAT_EQ(state.boundsMax.x, 4.0f + margin) << "the newest point widens the box, the oldest does not";

    // Points recorded in the world come back into the emitter's space: here 10 units along x.
    trail->worldSpace = true;
    state.emitterMatrix.SetTranslate(Vector3f(10, 0, 0));
    state.worldToEmitter.SetTranslate(Vector3f(-10, 0, 0));
    system->UpdateBounds(storage);
    EXPECT_FLOAT_EQ(state.boundsMin.x, -6.0f - margin);
    EXPECT_FLOAT_EQ(state.boundsMax.x, margin);
}
