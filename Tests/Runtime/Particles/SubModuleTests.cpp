// The sub-emitters module's birth pass, what a sub-emission hands down to the child's new particles,
// and sub-emitter chains that lead back to a system already in them.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
class SubModuleTests : public ParticleSystemTest
{
protected:
    // A parent simulating in world space with `children` as its birth sub-emitters, prepared for an
    // update (snapshots, accumulators, queue) after `particles` were added.
    ParticleSystem* MakeParent(const std::vector<ParticleSystem*>& children, const std::vector<TestParticle>& particles)
    {
        ParticleSystem* parent = MakeSystem("Parent");
        parent->GetSettings().moveWithTransform = kParticleSpaceWorld;
        SubModule& sub = parent->GetSubModule();
        sub.enabled = true;
        sub.subEmitters.clear();
        for (ParticleSystem* child : children)
            sub.subEmitters.push_back({child, kSubEmitterBirth, 0});
        AddTestParticles(parent->GetStorage(), particles);
        parent->BeginUpdate(0, static_cast<float>(kFrame));
        return parent;
    }
    // One birth pass over every particle of `parent` with the same step on each lane.
    static void EmitBirths(ParticleSystem& parent, float step)
    {
        const float steps[kParticleGroupSize] = {step, step, step, step};
        parent.GetSubModule().EmitBirths(parent.GetSettings(), parent.GetState(), parent.GetStorage(), 0, parent.GetStorage().Count(), steps);
    }
    // The particles the queued records of `parent` ask child `entry` for.
    static int QueuedFor(const ParticleSystem& parent, int entry)
    {
        const ParticleSystemRuntimeState& state = parent.GetState();
        int count = 0;
        for (int i = 0; i < state.pendingSubEmissionCount; ++i)
            if (state.pendingSubEmissions[i].subEmitterIndex == entry)
                count += state.pendingSubEmissions[i].particleCount;
        return count;
    }
    // A child emitting `rate` particles per second over a cycle of `length` seconds after `delay`.
    ParticleSystem* MakeChild(float rate, bool looping, float length, float delay)
    {
        ParticleSystem* child = MakeSystem("Child");
        ParticleSystemMainSettings& settings = child->GetSettings();
        settings.looping = looping;
        settings.lengthInSec = length;
        SetConstant(settings.startDelay, delay);
        SetConstant(child->GetEmissionModule().rateOverTime, rate);
        return child;
    }
};
} // namespace

TEST_F(SubModuleTests, ABirthChildEmitsOnlyWhileTheParticlesAgeLiesInItsDelayAndDuration)
{
    // Twelve per second over steps of 0.125 s: one particle (and a half carried) per active step.
    constexpr float kStep = 0.125f;
    const struct
    {
        bool looping;
        float delay;
        float age; // seconds, of a 100-second parent lifetime
        int expected;
    } cases[] = {
        {false, 0.0f, 0.5f, 1},
        // Before the delay, and past delay + duration (1 s), nothing.
        {false, 0.25f, 0.2f, 0},
        {false, 0.25f, 0.45f, 1},
        {false, 0.25f, 1.2f, 1},
        {false, 0.25f, 1.3f, 0},
        // A looping child lasts as long as the particle.
        {true, 0.25f, 1.3f, 1},
        {true, 0.25f, 90.0f, 1},
        {true, 0.25f, 0.2f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "looping " << c.looping << " delay " << c.delay << " age " << c.age);
        ParticleSystem* child = MakeChild(12.0f, c.looping, 1.0f, c.delay);
        ParticleSystem* parent = MakeParent({child}, {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 100.0f, c.age}});
        EmitBirths(*parent, kStep);
        EXPECT_EQ(QueuedFor(*parent, 0), c.expected);
        if (c.expected > 0)
        {
            const PendingSubEmission& record = parent->GetState().pendingSubEmissions[0];
            // The child's clock is the particle's age less the delay.
            EXPECT_NEAR(record.emissionTime, c.age - c.delay, 1e-4f);
        }
        parent->EndUpdate();
    }
}

TEST_F(SubModuleTests, TheFirstTwoBirthChildrenCarryTheirFractionsAndAThirdTakesItFromTheAge)
{
    // Six per second over 0.1 s: 0.6 of a particle per step.
    ParticleSystem* children[] = {MakeChild(6.0f, true, 1.0f, 0.0f), MakeChild(6.0f, true, 1.0f, 0.0f), MakeChild(6.0f, true, 1.0f, 0.0f)};
    const struct
    {
        float age;
        int thirdPerPass; // frac(age x 6) + 0.6, whole
    } cases[] = {{0.2f, 0}, {0.32f, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "age " << c.age);
        ParticleSystem* parent = MakeParent({children[0], children[1], children[2]}, {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 100.0f, c.age}});
        ASSERT_EQ(parent->GetState().birthSubEmitterCount, 3);
        const ParticleStorage& storage = parent->GetStorage();
        ASSERT_EQ(storage.emitAccumulatorCount, 2);
        // The children are ordered by instance id, which is their creation order.
        EmitBirths(*parent, 0.1f);
        EXPECT_EQ(QueuedFor(*parent, 0), 0);
        EXPECT_EQ(QueuedFor(*parent, 1), 0);
        EXPECT_NEAR(storage.emitAccumulator[0][0], 0.6f, 1e-5f);
        EXPECT_NEAR(storage.emitAccumulator[1][0], 0.6f, 1e-5f);
        EXPECT_EQ(QueuedFor(*parent, 2), c.thirdPerPass);
        // Again at the same age: the stored carries make a whole, the third recomputes the same carry.
        EmitBirths(*parent, 0.1f);
        EXPECT_EQ(QueuedFor(*parent, 0), 1);
        EXPECT_EQ(QueuedFor(*parent, 1), 1);
        EXPECT_NEAR(storage.emitAccumulator[0][0], 0.2f, 1e-5f);
        EXPECT_EQ(QueuedFor(*parent, 2), 2 * c.thirdPerPass);
        parent->EndUpdate();
    }
}

TEST_F(SubModuleTests, EveryBirthEventDrawsFromTheSystemsSeedWithoutAdvancingIt)
{
    // A random burst count (1 to 1000) at the child's time 0: the draw shows the generator's state.
    ParticleSystem* child = MakeChild(0.0f, true, 1.0f, 0.0f);
    EmissionModule& emission = child->GetEmissionModule();
    emission.burstCount = 1;
    emission.burstMinCount[0] = 1;
    emission.burstMaxCount[0] = 1000;
    ParticleSystem* parent = MakeParent({child}, {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 100.0f, 0.05f},
                                                  {Vector3f(1, 0, 0), Vector3f(0, 0, 0), 100.0f, 0.05f},
                                                  {Vector3f(2, 0, 0), Vector3f(0, 0, 0), 100.0f, 0.05f},
                                                  {Vector3f(3, 0, 0), Vector3f(0, 0, 0), 100.0f, 0.05f},
                                                  {Vector3f(4, 0, 0), Vector3f(0, 0, 0), 100.0f, 0.05f}});
    const RandomState before = parent->GetState().emissionState.random;
    EmitBirths(*parent, 0.1f);
    const ParticleSystemRuntimeState& state = parent->GetState();
    ASSERT_EQ(state.pendingSubEmissionCount, 5);
    for (int i = 1; i < 5; ++i)
    {
        EXPECT_EQ(state.pendingSubEmissions[i].particleCount, state.pendingSubEmissions[0].particleCount);
        EXPECT_FLOAT_EQ(state.pendingSubEmissions[i].position.x, static_cast<float>(i));
    }
    EXPECT_EQ(state.emissionState.random.x, before.x);
    EXPECT_EQ(state.emissionState.random.w, before.w);
    parent->EndUpdate();
}

TEST_F(SubModuleTests, BirthChildrenEmitInThePlayingParentsFrames)
{
    ParticleSystem* child = MakeChild(10.0f, true, 1.0f, 0.0f);
    SetConstant(child->GetInitialModule().startLifetime, 100.0f);
    ParticleSystem* parent = MakeSystem("Parent");
    SetConstant(parent->GetInitialModule().startLifetime, 100.0f);
    EmissionModule& emission = parent->GetEmissionModule();
    emission.burstCount = 1;
    emission.burstMinCount[0] = emission.burstMaxCount[0] = 2;
    parent->GetSubModule().enabled = true;
    parent->GetSubModule().subEmitters[0] = {child, kSubEmitterBirth, 0};
    parent->Play();
    PlayFrames(60);
    ASSERT_EQ(parent->GetStorage().Count(), 2);
    // Two parents, ten per second each, for a second.
    EXPECT_NEAR(child->GetStorage().Count(), 20, 2);
    EXPECT_EQ(child->GetState().playState, kParticlePlayStatePlaying);
}

TEST_F(SubModuleTests, AQueuedEventsParticlesStartWhereTheParentParticleIsWithoutAnExtraStep)
{
    // A step longer than the fixed one: counting the event's own step as waiting would move and age
    // the new particles once more than their parent.
    constexpr float kLongStep = 0.05f;
    ParticleSystem* child = MakeChild(30.0f, true, 1.0f, 0.0f);
    child->GetSettings().moveWithTransform = kParticleSpaceWorld;
    SetConstant(child->GetInitialModule().startSpeed, 2.0f);
    ParticleSystem* parent = MakeParent({child}, {{Vector3f(1, 2, 3), Vector3f(0, 4, 0), 100.0f, 0.5f}});
    EmitBirths(*parent, kLongStep);
    ASSERT_EQ(QueuedFor(*parent, 0), 1);
    parent->EndUpdate();
    const ParticleStorage& storage = child->GetStorage();
    ASSERT_EQ(storage.Count(), 1);
    EXPECT_EQ(storage.agePercent[0], 0.0f);
    EXPECT_NEAR(storage.positionX[0], 1.0f, 1e-5f);
    EXPECT_NEAR(storage.positionY[0], 2.0f, 1e-5f);
    EXPECT_NEAR(storage.positionZ[0], 3.0f, 1e-5f);
    // Along the parent's motion at the child's own start speed.
    EXPECT_NEAR(storage.velocityY[0], 2.0f, 1e-5f);
}

TEST_F(SubModuleTests, CatchingUpAWaitingEventMovesOnlyTheNewParticles)
{
    ParticleSystem* child = MakeChild(0.0f, true, 1.0f, 0.0f);
    child->GetSettings().moveWithTransform = kParticleSpaceWorld;
    SetConstant(child->GetInitialModule().startSpeed, 1.0f);
    NoiseModule& noise = child->GetNoiseModule();
    noise.enabled = true;
    SetConstant(noise.scrollSpeed, 2.0f);
    noise.scrollOffset = 0.5f;
    ParticleSystem* parent = MakeParent({child}, {});
    ParticleSystemRuntimeState& state = parent->GetState();
    PendingSubEmission record;
    record.velocity = Vector3f(1, 0, 0);
    record.particleCount = 1;
    // Three fixed steps of waiting.
    record.age = 3 * kFixedStep + 0.001f;
    state.pendingSubEmissions[state.pendingSubEmissionCount++] = record;
    parent->EndUpdate();
    const ParticleStorage& storage = child->GetStorage();
    ASSERT_EQ(storage.Count(), 1);
    EXPECT_NEAR(storage.agePercent[0], 3 * kFixedStep * 100.0f, 1e-3f);
    // The child's scroll belongs to its own frame, which already ran.
    EXPECT_EQ(noise.scrollOffset, 0.5f);
}

TEST_F(SubModuleTests, TheInheritBitsHandTheParticlesColourSizeAndRotationToTheChild)
{
    ParticleSystem* child = MakeChild(0.0f, true, 1.0f, 0.0f);
    child->GetSettings().moveWithTransform = kParticleSpaceWorld;
    EmissionModule& burst = child->GetEmissionModule();
    burst.burstCount = 1;
    burst.burstMinCount[0] = burst.burstMaxCount[0] = 1;
    const struct
    {
        int properties;
        ColorRGBA32 color;
        float size, rotation;
    } cases[] = {
        {0, ColorRGBA32(255, 255, 255, 255), 1.0f, 0.0f},
        {kSubEmitterInheritColor, ColorRGBA32(200, 100, 50, 255), 1.0f, 0.0f},
        {kSubEmitterInheritSize, ColorRGBA32(255, 255, 255, 255), 2.5f, 0.0f},
        {kSubEmitterInheritRotation, ColorRGBA32(255, 255, 255, 255), 1.0f, 0.75f},
        {kSubEmitterInheritColor | kSubEmitterInheritSize | kSubEmitterInheritRotation, ColorRGBA32(200, 100, 50, 255), 2.5f, 0.75f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "properties " << c.properties);
        ParticleSystem* parent = MakeSystem("Parent");
        SubModule& sub = parent->GetSubModule();
        sub.enabled = true;
        sub.subEmitters[0] = {child, kSubEmitterDeath, c.properties};
        ParticleStorage& storage = parent->GetStorage();
        AddTestParticles(storage, {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f}});
        storage.color[0] = ColorRGBA32(200, 100, 50, 255);
        storage.sizeX[0] = 2.5f;
        storage.rotationZ[0] = 0.75f;
        parent->BeginUpdate(0, static_cast<float>(kFrame));
        parent->KillWithDeathSubEmitters(storage, 0, storage.Count());
        parent->EndUpdate();
        const ParticleStorage& born = child->GetStorage();
        ASSERT_EQ(born.Count(), 1);
        EXPECT_EQ(born.color[0], c.color);
        EXPECT_FLOAT_EQ(born.sizeX[0], c.size);
        EXPECT_FLOAT_EQ(born.rotationZ[0], c.rotation);
        child->Clear();
        // The overrides were for that emission only.
        child->Emit(1);
        EXPECT_EQ(child->GetStorage().color[0], ColorRGBA32(255, 255, 255, 255));
        EXPECT_FLOAT_EQ(child->GetStorage().sizeX[0], 1.0f);
        child->Clear();
    }
}

TEST_F(SubModuleTests, APerAxisChildTakesEachAxisOrTheParentsOneValueOnAll)
{
    ParticleSystem* child = MakeChild(0.0f, true, 1.0f, 0.0f);
    child->GetSettings().moveWithTransform = kParticleSpaceWorld;
    InitialModule& initial = child->GetInitialModule();
    initial.size3D = initial.rotation3D = true;
    for (MinMaxCurve* curve : {&initial.startSize, &initial.startSizeY, &initial.startSizeZ})
        SetConstant(*curve, 1.0f);
    for (MinMaxCurve* curve : {&initial.startRotation, &initial.startRotationX, &initial.startRotationY})
        SetConstant(*curve, 0.0f);
    EmissionModule& burst = child->GetEmissionModule();
    burst.burstCount = 1;
    burst.burstMinCount[0] = burst.burstMaxCount[0] = 1;
    for (bool perAxisParent : {false, true})
    {
        SCOPED_TRACE(perAxisParent ? "per-axis parent" : "one-value parent");
        ParticleSystem* parent = MakeSystem("Parent");
        parent->GetSubModule().enabled = true;
        parent->GetSubModule().subEmitters[0] = {child, kSubEmitterDeath, kSubEmitterInheritSize | kSubEmitterInheritRotation};
        ParticleStorage& storage = parent->GetStorage();
        AddTestParticles(storage, {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f}});
        storage.sizeX[0] = 2.0f;
        storage.rotationZ[0] = 0.5f;
        if (perAxisParent)
        {
            storage.AddSize3DChannels();
            storage.AddRotation3DChannels();
            storage.sizeY[0] = 3.0f;
            storage.sizeZ[0] = 4.0f;
            storage.rotationX[0] = 0.25f;
            storage.rotationY[0] = 0.125f;
        }
        parent->BeginUpdate(0, static_cast<float>(kFrame));
        parent->KillWithDeathSubEmitters(storage, 0, storage.Count());
        parent->EndUpdate();
        const ParticleStorage& born = child->GetStorage();
        ASSERT_EQ(born.Count(), 1);
        ASSERT_TRUE(born.size3D && born.rotation3D);
        const Vector3f size(born.sizeX[0], born.sizeY[0], born.sizeZ[0]);
        const Vector3f rotation(born.rotationX[0], born.rotationY[0], born.rotationZ[0]);
        EXPECT_EQ(size, perAxisParent ? Vector3f(2, 3, 4) : Vector3f(2, 2, 2));
        EXPECT_EQ(rotation, perAxisParent ? Vector3f(0.25f, 0.125f, 0.5f) : Vector3f(0.5f, 0.5f, 0.5f));
        child->Clear();
    }
}

TEST_F(SubModuleTests, ASystemThatIsItsOwnChildEmitsIntoItselfOncePerFrame)
{
    // Its particles die after 0.01 s; each death bursts one particle into the system itself and one
    // into a long-lived witness.
    ParticleSystem* system = MakeSystem("Self");
    system->GetSettings().moveWithTransform = kParticleSpaceWorld;
    SetConstant(system->GetInitialModule().startLifetime, 0.01f);
    EmissionModule& emission = system->GetEmissionModule();
    emission.burstCount = 1;
    emission.burstMinCount[0] = emission.burstMaxCount[0] = 1;
    ParticleSystem* witness = MakeChild(0.0f, true, 1.0f, 0.0f);
    SetConstant(witness->GetInitialModule().startLifetime, 100.0f);
    EmissionModule& witnessBurst = witness->GetEmissionModule();
    witnessBurst.burstCount = 1;
    witnessBurst.burstMinCount[0] = witnessBurst.burstMaxCount[0] = 1;
    SubModule& sub = system->GetSubModule();
    sub.enabled = true;
    sub.subEmitters[0] = {system, kSubEmitterDeath, 0};
    sub.subEmitters.push_back({witness, kSubEmitterDeath, 0});

    system->BeginUpdate(0, static_cast<float>(kFrame));
    ParticleSystemRuntimeState& state = system->GetState();
    ASSERT_EQ(state.deathSubEmitterCount, 2);
    ASSERT_GT(state.pendingSubEmissionCapacity, 2);
    // An event into itself that waited five fixed steps: its particle dies while catching up.
    const int self = system->GetInstanceID() < witness->GetInstanceID() ? 0 : 1;
    PendingSubEmission record;
    record.subEmitterIndex = self;
    record.particleCount = 1;
    record.age = 5 * kFixedStep;
    state.pendingSubEmissions[state.pendingSubEmissionCount++] = record;
    system->EndUpdate();
    // That death is not emitted again within the same frame, into itself or the witness.
    EXPECT_EQ(witness->GetStorage().Count(), 0);
    EXPECT_EQ(system->GetStorage().Count(), 0);
    EXPECT_EQ(state.pendingSubEmissionCount, 0);
}

TEST_F(SubModuleTests, ChainsLeadingBackToTheParentEmitAtMostOncePerFrame)
{
    // A's particle dies at its first step and bursts one into B, whose particle does the same into A.
    ParticleSystem* a = MakeSystem("A");
    ParticleSystem* b = MakeSystem("B");
    for (ParticleSystem* system : {a, b})
    {
        system->GetSettings().moveWithTransform = kParticleSpaceWorld;
        SetConstant(system->GetInitialModule().startLifetime, 0.001f);
        EmissionModule& emission = system->GetEmissionModule();
        emission.burstCount = 1;
        emission.burstMinCount[0] = emission.burstMaxCount[0] = 1;
        system->GetSubModule().enabled = true;
    }
    a->GetSubModule().subEmitters[0] = {b, kSubEmitterDeath, 0};
    b->GetSubModule().subEmitters[0] = {a, kSubEmitterDeath, 0};
    a->Play();
    int frames = 0;
    for (; frames < 30; ++frames)
    {
        PlayFrames(1);
        // One particle goes round the cycle: never more than one alive in both systems together.
        ASSERT_LE(a->GetStorage().Count() + b->GetStorage().Count(), 1) << "frame " << frames;
    }
    EXPECT_EQ(frames, 30);
    // And it keeps going round rather than dying out.
    EXPECT_EQ(a->GetStorage().Count() + b->GetStorage().Count(), 1);
}
