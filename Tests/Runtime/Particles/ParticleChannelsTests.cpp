// Which optional channels a system's modules and renderer ask for, the values they start with, the
// two that can go again, and clearing.
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleRenderValues.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
using ParticleChannelsTests = ParticleSystemTest;

struct Flags
{
    bool axis, angular, rotation3D, size3D, inherited, lights;
};

Flags FlagsOf(const ParticleStorage& storage)
{
    return {storage.hasRotationAxis, storage.hasAngularVelocity, storage.rotation3D, storage.size3D, storage.hasInheritedVelocity,
            storage.hasLightFlags};
}
} // namespace

TEST_F(ParticleChannelsTests, ModuleSettingsChooseTheChannels)
{
    struct Case
    {
        const char* what;
        std::function<void(ParticleSystem&)> setup;
        Flags flags;
    };
    const Case cases[] = {
        {"nothing optional", [](ParticleSystem&) {}, {false, false, false, false, false, false}},
        {"3D start rotation and size", [](ParticleSystem& p) { p.GetInitialModule().rotation3D = p.GetInitialModule().size3D = true; },
         {false, false, true, true, false, false}},
        {"aligned shape", [](ParticleSystem& p) { p.GetShapeModule().enabled = p.GetShapeModule().alignToDirection = true; },
         {false, false, true, false, false, false}},
        {"rotation over lifetime", [](ParticleSystem& p) { p.GetRotationModule().enabled = true; }, {false, true, false, false, false, false}},
        {"rotation by speed on three axes",
         [](ParticleSystem& p) { p.GetRotationBySpeedModule().enabled = p.GetRotationBySpeedModule().separateAxes = true; },
         {false, true, true, false, false, false}},
        {"size on three axes", [](ParticleSystem& p) { p.GetSizeModule().enabled = p.GetSizeModule().separateAxes = true; },
         {false, false, false, true, false, false}},
        {"inherit along a curve",
         [](ParticleSystem& p) {
             p.GetInheritVelocityModule().enabled = true;
             p.GetInheritVelocityModule().m_Curve.minMaxState = kMinMaxCurveCurve;
         },
         {false, false, false, false, true, false}},
        {"inherit a constant", [](ParticleSystem& p) { p.GetInheritVelocityModule().enabled = true; }, {false, false, false, false, false, false}},
        {"lights", [](ParticleSystem& p) { p.GetLightsModule().enabled = true; }, {false, false, false, false, false, true}},
        {"mesh particles", [](ParticleSystem& p) { RendererOf(p)->SetRenderMode(kParticleGeometryMeshInstances); },
         {true, false, false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem* system = MakeSystem();
        AddTestParticles(system->GetStorage(), {{}, {}});
        c.setup(*system);
        system->EnsureParticleChannels();
        const Flags flags = FlagsOf(system->GetStorage());
        EXPECT_EQ(flags.axis, c.flags.axis);
        EXPECT_EQ(flags.angular, c.flags.angular);
        EXPECT_EQ(flags.rotation3D, c.flags.rotation3D);
        EXPECT_EQ(flags.size3D, c.flags.size3D);
        EXPECT_EQ(flags.inherited, c.flags.inherited);
        EXPECT_EQ(flags.lights, c.flags.lights);
    }
}

TEST_F(ParticleChannelsTests, NewChannelsStartWithTheirValuesAndOnlyTheThreeDimensionalOnesGoAgain)
{
    ParticleSystem* system = MakeSystem();
    ParticleStorage& storage = system->GetStorage();
    AddTestParticles(storage, {{}, {}, {}});
    storage.sizeX[1] = 2.5f;
    std::fill(storage.angularVelocityZ.begin(), storage.angularVelocityZ.end(), 0.0f);
    system->GetRotationModule().enabled = true;
    system->EnsureParticleChannels();
    storage.angularVelocityZ[0] = 4.0f;
    // Three axes now: angular velocity gains x and y, and z is zeroed with them.
    system->GetRotationModule().separateAxes = true;
    system->GetSizeModule().enabled = system->GetSizeModule().separateAxes = true;
    system->EnsureParticleChannels();
    ASSERT_TRUE(storage.rotation3D && storage.size3D);
    ASSERT_EQ(storage.angularVelocityX.size(), size_t(storage.Count()));
    for (int i = 0; i < storage.Count(); ++i)
    {
        EXPECT_EQ(storage.angularVelocityX[i], 0.0f);
        EXPECT_EQ(storage.angularVelocityZ[i], 0.0f);
        EXPECT_EQ(storage.rotationX[i], 0.0f);
        EXPECT_EQ(storage.sizeY[i], storage.sizeX[i]) << "sizes copy x";
        EXPECT_EQ(storage.sizeZ[i], storage.sizeX[i]);
    }
    storage.sizeY[1] = 9.0f;
    system->GetSizeModule().separateAxes = false;
    system->GetRotationModule().enabled = false;
    system->EnsureParticleChannels();
    EXPECT_FALSE(storage.size3D);
    EXPECT_FALSE(storage.rotation3D);
    EXPECT_TRUE(storage.hasAngularVelocity) << "angular velocity never goes";
    EXPECT_EQ(storage.sizeY[1], 9.0f) << "the array stays";

    // The mesh renderer's axis starts as +Y.
    RendererOf(*system)->SetRenderMode(kParticleGeometryMeshInstances);
    system->EnsureParticleChannels();
    for (int i = 0; i < storage.Count(); ++i)
        EXPECT_EQ(Vector3f(storage.rotationAxisX[i], storage.rotationAxisY[i], storage.rotationAxisZ[i]), Vector3f(0.0f, 1.0f, 0.0f));
}

TEST_F(ParticleChannelsTests, ClearingEmptiesTheStorageAndTheFastForwardQueueAndStopsASystemThatStoppedEmitting)
{
    ParticleSystem* system = MakeSystem();
    system->Play();
    AddTestParticles(system->GetStorage(), {{}, {}});
    system->QueueDeferredEmission(0, 3, 0.0f, 0.1f);
    system->GetState().stopTime = 2.0;
    system->Clear();
    EXPECT_EQ(system->GetStorage().Count(), 0);
    EXPECT_TRUE(system->GetState().deferredEmissions.empty());
    EXPECT_EQ(system->GetState().stopTime, 0.0);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStatePlaying) << "still emitting";
    system->Stop(true);
    system->Clear();
    EXPECT_EQ(system->GetState().playState, kParticlePlayStateStopped);
}

TEST_F(ParticleChannelsTests, TheTrailBlockFollowsTheCapacityAndEmptiesWhileTrailsAreOff)
{
    ParticleSystem* system = MakeSystem();
    ParticleStorage& storage = system->GetStorage();
    AddTestParticles(storage, std::vector<TestParticle>(3, TestParticle{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f}));
    system->GetTrailModule().enabled = true;
    system->EnsureParticleChannels();
    ASSERT_TRUE(storage.hasTrailData);
    ParticleTrailData& trail = storage.trailData;
    EXPECT_EQ(trail.RingSize(), ParticleTrailData::kMinimumRingSize);
    EXPECT_EQ(trail.ParticleCapacity(), storage.Capacity());

    // Six points into a ring of four keep the newest four; a larger ring keeps them in order.
    for (int k = 0; k < 6; ++k)
        trail.PushPoint(1, {Vector3f(float(k), 0, 0), 0.0f});
    EXPECT_EQ(trail.PointCount(1), 4u);
    trail.Resize(trail.ParticleCapacity(), 8);
    ASSERT_EQ(trail.PointCount(1), 4u);
    EXPECT_EQ(trail.RingPoint(1, int(trail.Start(1))).position.x, 2.0f);
    EXPECT_EQ(trail.RingPoint(1, int(trail.Head(1))).position.x, 5.0f);
    // The storage moves a ring with its particle.
    storage.CopyParticle(0, 1);
    EXPECT_EQ(trail.PointCount(0), 4u);
    EXPECT_EQ(trail.RingPoint(0, int(trail.Head(0))).position.x, 5.0f);
    // Growing the storage grows the block with it.
    storage.Reserve(64);
    EXPECT_EQ(trail.ParticleCapacity(), 64);
    EXPECT_EQ(trail.PointCount(1), 4u);

    // Trails off: the flag goes, the block stays and every step empties the rings.
    system->GetTrailModule().enabled = false;
    system->EnsureParticleChannels();
    EXPECT_FALSE(storage.hasTrailData);
    EXPECT_EQ(trail.RingSize(), 8);
    const float steps[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    system->UpdatePostStepModules(storage, 0, steps);
    EXPECT_EQ(trail.PointCount(0), 0u);
    EXPECT_EQ(trail.PointCount(1), 0u);
    EXPECT_EQ(trail.Head(1), 7u);
}

TEST_F(ParticleChannelsTests, RenderValuesAreCopiesInWholeGroupsAndLeaveTheStorageAlone)
{
    ParticleSystem* system = MakeSystem();
    ParticleStorage& storage = system->GetStorage();
    AddTestParticles(storage, std::vector<TestParticle>(5));
    storage.AddSize3DChannels();
    for (int i = 0; i < 5; ++i)
    {
        storage.sizeX[static_cast<size_t>(i)] = float(i + 1);
        storage.sizeZ[static_cast<size_t>(i)] = float(10 * (i + 1));
        storage.color[static_cast<size_t>(i)] = ColorRGBA32(uint8_t(i), 0, 0, 255);
    }
    ParticleRenderModules modules;
    ParticleRenderScratch scratch(MemoryLabel::Particles);
    EvaluateParticleRenderValues(modules, storage, scratch);
    ASSERT_EQ(scratch.sizeX.size(), 8u);
    ASSERT_EQ(scratch.sizeZ.size(), 8u);
    EXPECT_EQ(scratch.sizeX[4], 5.0f);
    EXPECT_EQ(scratch.sizeZ[2], 30.0f);
    EXPECT_EQ(scratch.sizeX[7], 5.0f) << "the padding repeats the last particle";
    EXPECT_EQ(scratch.colors[3].r, 3);
    EXPECT_TRUE(scratch.sheetFrames.empty()) << "no sheet frames unless asked for";
    scratch.sizeX[0] = 99.0f;
    EXPECT_EQ(storage.sizeX[0], 1.0f);
}
