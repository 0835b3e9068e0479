// Immediate emission, the birth start values it relies on, the modules' generator reset and the
// spawning of pending sub-emissions.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
using ParticleEmissionTests = ParticleSystemTest;

// Copies the seeds out, so that a list taken from one run can be compared after the storage has
// been cleared and filled again.
std::vector<uint32_t> Seeds(const ParticleStorage& storage)
{
    return std::vector<uint32_t>(storage.randomSeed.begin(), storage.randomSeed.end());
}

// Compares each component with an absolute tolerance, since turning and converting between spaces
// leaves small rounding errors that exact equality would reject.
void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The storage keeps each component in an array of its own, so a particle's vector has to be
// gathered; i must be below Count().
Vector3f PositionOf(const ParticleStorage& storage, size_t i)
{
    return Vector3f(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
}

Vector3f VelocityOf(const ParticleStorage& storage, size_t i)
{
    return Vector3f(storage.velocityX[i], storage.velocityY[i], storage.velocityZ[i]);
}
} // namespace

// Runs the same emission once per simulation space. In local space the particles hold the
// emitter's own coordinates, origin and +z. In world space the pose is baked in at birth, so the
// position is (1, 2, 3) and the speed of 2 points along world +x.
TEST_F(ParticleEmissionTests, EmitStartsAStoppedSystemWithEmissionStoppedFromTheEmittersPose)
{
    ParticleSystem* system = MakeSystem();
    SetConstant(system->GetInitialModule().startSpeed, 2.0f);
    SetConstant(system->GetInitialModule().startSize, 0.5f);
    Transform* transform = system->GetGameObjectPtr()->FindTransform();
    transform->SetPosition(Vector3f(1, 2, 3));
    // Turned a quarter about y: the emitter's forward axis is world +x.
    transform->SetRotation(UnitAxisAngleToQuaternion(90.0f, Vector3f(0, 1, 0)));

    // Position and velocity are the values expected in the storage, that is, in the simulation
    // space of the row and not always in world space.
    const struct
    {
        int space;
        Vector3f position;
        Vector3f velocity;
    } cases[] = {
        {kParticleSpaceLocal, Vector3f(0, 0, 0), Vector3f(0, 0, 2)},
        {kParticleSpaceWorld, Vector3f(1, 2, 3), Vector3f(2, 0, 0)},
    };
    for (const auto& c : cases)
    {
        // Stopping and leaving the manager returns the system to its starting condition. Without
        // this the second round would begin with a playing, registered system, and the checks on
        // play state and manager index would pass whatever Emit did.
        system->Stop(false);
        system->RemoveFromManager();
        // Set before Emit, because the particles are written in the space that is current at their
        // birth.
        system->GetSettings().moveWithTransform = c.space;
        system->Emit(3);
        const ParticleStorage& storage = system->GetStorage();
        // Asserted, not just expected: the loop below indexes three particles. In the second round
        // it also shows that none of the first round's particles remain.
        ASSERT_EQ(storage.Count(), 3) << c.space;
        EXPECT_EQ(system->GetState().playState, kParticlePlayStatePlaying);
        // The system plays so that its particles age, but it must not add particles at its own
        // rate after a manual Emit.
        EXPECT_TRUE(system->GetState().emissionStopped);
        // An index of -1 marks a system that is not registered with the manager.
        EXPECT_NE(system->GetManagerIndex(), -1);
        for (size_t i = 0; i < 3; ++i)
        {
            ExpectVectorNear(PositionOf(storage, i), c.position);
            ExpectVectorNear(VelocityOf(storage, i), c.velocity);
            EXPECT_EQ(storage.agePercent[i], 0.0f);
            // The inverse of a lifetime of one second; age is kept as a percentage from 0 to 100.
            EXPECT_EQ(storage.inverseLifetime[i], 1.0f);
            EXPECT_EQ(storage.sizeX[i], 0.5f);
            EXPECT_EQ(storage.color[i], ColorRGBA32(255, 255, 255, 255));
        }
        // Each particle draws its own seed.
        EXPECT_NE(storage.randomSeed[0], storage.randomSeed[1]);
    }
}

// A count of 0 or -3 has to leave the system entirely untouched, which is why the play state is
// checked as well as the storage. Above that, the limit trims a request and does not refuse it.
TEST_F(ParticleEmissionTests, EmitIgnoresCountsBelowOneAndStopsAtTheParticleLimit)
{
    ParticleSystem* system = MakeSystem();
    system->GetInitialModule().maxNumParticles = 5;
    system->Emit(0);
    system->Emit(-3);
    EXPECT_EQ(system->GetStorage().Count(), 0);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStateStopped);
    system->Emit(3);
    // Three of five places are taken, so two of these four particles are made and the other two
    // are dropped.
    system->Emit(4);
    EXPECT_EQ(system->GetStorage().Count(), 5);
    // With the storage full, even a single particle finds no room and the count stays at 5.
    system->Emit(1);
    EXPECT_EQ(system->GetStorage().Count(), 5);
}

// Making particles and starting to play are separate steps of Emit. On an inactive object the
// first still happens, while the second is skipped, so the system stays stopped and out of the
// manager.
TEST_F(ParticleEmissionTests, EmitOnAnInactiveObjectMakesParticlesWithoutPlaying)
{
    ParticleSystem* system = MakeSystem();
    system->GetGameObjectPtr()->Deactivate(0);
    system->Emit(2);
    EXPECT_EQ(system->GetStorage().Count(), 2);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStateStopped);
    EXPECT_EQ(system->GetManagerIndex(), -1);
}

// Follows manually emitted particles to their end. The system has no emission of its own running,
// so once the last particle is gone it stops and leaves the manager without any call to Stop.
TEST_F(ParticleEmissionTests, EmittedParticlesAgeAndTheSystemStopsWhenTheyAreGone)
{
    ParticleSystem* system = MakeSystem();
    SetConstant(system->GetInitialModule().startLifetime, 0.1f);
    system->Emit(4);
    // Half of the 0.1 s lifetime has to pass in these three frames, which makes a frame 1/60 s.
    PlayFrames(3);
    ASSERT_EQ(system->GetStorage().Count(), 4);
    EXPECT_NEAR(system->GetStorage().agePercent[0], 50.0f, 1e-3f);
    // Seven frames in total are about 0.117 s, one frame past the end of the lifetime, so rounding
    // can't keep a particle alive.
    PlayFrames(4);
    EXPECT_EQ(system->GetStorage().Count(), 0);
    EXPECT_EQ(system->GetState().playState, kParticlePlayStateStopped);
    EXPECT_EQ(system->GetManagerIndex(), -1);
}

// The seeds and the sizes are both compared: the sizes are random between two constants, so they
// repeat only if the values drawn for a particle repeat too.
TEST_F(ParticleEmissionTests, ARestartWithTheSameSeedRepeatsTheParticles)
{
    ParticleSystem* system = MakeSystem();
    SetConstant(system->GetInitialModule().startSize, 2.0f);
    system->GetInitialModule().startSize.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    // The curve's state was assigned directly, so its cache has to be rebuilt before Emit
    // evaluates the curve.
    system->GetInitialModule().startSize.UpdatePolynomialCache();
    system->Play();
    system->Emit(6);
    // Both lists are copies, because the restart below refills the storage they come from.
    const std::vector<uint32_t> seeds = Seeds(system->GetStorage());
    const std::vector<float> sizes(system->GetStorage().sizeX.begin(), system->GetStorage().sizeX.end());
    system->Emit(2);
    // The generator moves on between calls: the seventh particle must not receive the first one's
    // seed again.
    EXPECT_NE(Seeds(system->GetStorage())[6], seeds[0]);

    // Stopping and playing again takes the generator back to its start, so the next six particles
    // must match the first six exactly.
    system->Stop(false);
    system->Play();
    system->Emit(6);
    EXPECT_EQ(Seeds(system->GetStorage()), seeds);
    EXPECT_EQ(std::vector<float>(system->GetStorage().sizeX.begin(), system->GetStorage().sizeX.end()), sizes);

    system->Stop(false);
    // Changed while the system is stopped, so that the following Play starts from the new seed.
    system->GetSettings().randomSeed = 8;
    system->Play();
    system->Emit(6);
    EXPECT_NE(Seeds(system->GetStorage()), seeds);
}

// Separates two things that could be confused: Clear removes the particles but leaves the
// generator where it was, while OnAfterLoad puts it back to the start.
TEST_F(ParticleEmissionTests, LoadingReseedsTheInitialModule)
{
    ParticleSystem* system = MakeSystem();
    system->OnAfterLoad(0);
    system->Emit(4);
    const std::vector<uint32_t> seeds = Seeds(system->GetStorage());
    system->Clear();
    system->Emit(4);
    // Asserted because the last comparison means something only if the generator had really moved
    // on before the second load.
    ASSERT_NE(Seeds(system->GetStorage()), seeds);
    system->Clear();
    system->OnAfterLoad(0);
    system->Emit(4);
    EXPECT_EQ(Seeds(system->GetStorage()), seeds);
}

// GetSubEmitters returns birth entries first, then collision, then death, with one count for each
// kind. Of the five entries three remain: the two birth entries for the same system become one,
// and the inactive system is left out.
TEST_F(ParticleEmissionTests, SubEmittersAreCollectedByKindOnceEachAndOnlyWhenActive)
{
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* death = MakeSystem("Death");
    ParticleSystem* birth = MakeSystem("Birth");
    ParticleSystem* inactive = MakeSystem("Inactive");
    inactive->GetGameObjectPtr()->Deactivate(0);
    SubModule& sub = parent->GetSubModule();
    sub.enabled = true;
    sub.subEmitters.push_back({death, kSubEmitterDeath, kSubEmitterInheritColor});
    sub.subEmitters.push_back({birth, kSubEmitterBirth, 0});
    sub.subEmitters.push_back({birth, kSubEmitterBirth, kSubEmitterInheritSize});
    sub.subEmitters.push_back({inactive, kSubEmitterCollision, 0});
    // The same system under another kind is an entry of its own, since duplicates are dropped
    // within a kind only.
    sub.subEmitters.push_back({birth, kSubEmitterDeath, 0});

    // One place per entry, the largest number the call could need here.
    ParticleSystem* systems[5] = {};
    int properties[5] = {};
    // Starting at -1 shows that the call writes each count, including the zero for collision.
    int counts[3] = {-1, -1, -1};
    ASSERT_EQ(sub.GetSubEmitters(systems, properties, &counts[0], &counts[1], &counts[2]), 3);
    EXPECT_EQ(systems[0], birth);
    // Within a kind by instance id, whatever the order of the entries.
    const bool deathFirst = death->GetInstanceID() < birth->GetInstanceID();
    EXPECT_EQ(systems[1], deathFirst ? death : birth);
    EXPECT_EQ(systems[2], deathFirst ? birth : death);
    // The properties run parallel to the systems, so they have to move along when the entries are
    // sorted.
    EXPECT_EQ(properties[deathFirst ? 1 : 2], kSubEmitterInheritColor);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(counts[2], 2);

    // One birth sub-emitter: its particles keep one stream of emission carry.
    parent->BeginUpdate(0, static_cast<float>(kFrame));
    EXPECT_EQ(parent->GetStorage().emitAccumulatorCount, 1);
    // Each BeginUpdate is paired with an EndUpdate, which gives back what was set up for the
    // update.
    parent->EndUpdate();

    // A disabled module reports nothing although its entries are still there, and it still writes
    // the counts instead of leaving the old ones.
    sub.enabled = false;
    EXPECT_EQ(sub.GetSubEmitters(systems, properties, &counts[0], &counts[1], &counts[2]), 0);
    EXPECT_EQ(counts[2], 0);
}

// Writes a record by hand between BeginUpdate and EndUpdate, where the simulation would add its
// own, and checks what EndUpdate makes of it: conversion into the target's space, direction,
// colour, and the time the record has waited.
TEST_F(ParticleEmissionTests, APendingSubEmissionSpawnsIntoItsTargetAtTheEndOfTheParentsUpdate)
{
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* target = MakeSystem("Target");
    // The target simulates in its own space, placed at (0, 5, 0).
    target->GetGameObjectPtr()->FindTransform()->SetPosition(Vector3f(0, 5, 0));
    SetConstant(target->GetInitialModule().startSpeed, 1.0f);
    SubModule& sub = parent->GetSubModule();
    sub.enabled = true;
    sub.subEmitters.push_back({target, kSubEmitterDeath, kSubEmitterInheritColor});
    // The transform has just been moved, so the matrices are refreshed here. They take the
    // record's world position (1, 5, 0) to (1, 0, 0) in the target's space.
    target->UpdateEmitterMatrices();

    parent->BeginUpdate(0, static_cast<float>(kFrame));
    ParticleSystemRuntimeState& state = parent->GetState();
    // Five records of room for the system without particles, for its one sub-emitter.
    ASSERT_EQ(state.pendingSubEmissionCapacity, 5);
    ASSERT_EQ(state.subEmitterCount, 1);
    // Being driven by a parent is enough to stop the target's own emission, even before a record
    // exists.
    EXPECT_TRUE(target->GetState().emissionStopped);
    PendingSubEmission record;
    record.position = Vector3f(1, 5, 0);
    // Only the direction of this velocity counts for the new particles. Its length of 3 is
    // replaced by the target's start speed of 1.
    record.velocity = Vector3f(3, 0, 0);
    record.color = ColorRGBA32(10, 20, 30, 255);
    record.particleCount = 2;
    // Waited 0.05 s: two fixed steps of 0.02 s catch the new particles up.
    record.age = 0.05f;
    // BeginUpdate has made the array and its capacity is 5, so one record may be appended; the
    // count is raised together with the write.
    state.pendingSubEmissions[state.pendingSubEmissionCount++] = record;
    parent->EndUpdate();

    // EndUpdate uses up the records and lets the array go, so no pointer into it may be kept
    // beyond that call.
    EXPECT_EQ(state.pendingSubEmissionCount, 0);
    EXPECT_EQ(state.pendingSubEmissions, nullptr);
    const ParticleStorage& storage = target->GetStorage();
    ASSERT_EQ(storage.Count(), 2);
    EXPECT_EQ(target->GetState().playState, kParticlePlayStatePlaying);
    EXPECT_TRUE(target->GetState().emissionStopped);
    EXPECT_NE(target->GetManagerIndex(), -1);
    for (size_t i = 0; i < 2; ++i)
    {
        // Born where the parent died (local (1, 0, 0)), moving along the parent's motion at the start
        // speed, after two steps.
        ExpectVectorNear(VelocityOf(storage, i), Vector3f(1, 0, 0));
        // Two steps of 0.02 s at speed 1 add 0.04 to x. The remaining 0.01 s of the wait is less
        // than a step and isn't simulated here.
        ExpectVectorNear(PositionOf(storage, i), Vector3f(1.04f, 0, 0));
        // 0.04 s of a lifetime of one second is 4 percent.
        EXPECT_NEAR(storage.agePercent[i], 4.0f, 1e-4f);
        EXPECT_EQ(storage.color[i], ColorRGBA32(10, 20, 30, 255));
    }
    // The parent's colour was for this sub-emission only.
    target->Emit(1);
    // Index 2 is the new particle, behind the two spawned from the record. It has the target's own
    // white start colour again.
    EXPECT_EQ(target->GetStorage().color[2], ColorRGBA32(255, 255, 255, 255));
}

// Three records that must be passed over: one with a valid target but no particles, one with an
// index past the only sub-emitter, and one with a negative index. The target must not even start
// playing.
TEST_F(ParticleEmissionTests, RecordsForAMissingSubEmitterOrWithoutParticlesSpawnNothing)
{
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* target = MakeSystem("Target");
    SubModule& sub = parent->GetSubModule();
    sub.enabled = true;
    sub.subEmitters.push_back({target, kSubEmitterDeath, 0});
    parent->BeginUpdate(0, static_cast<float>(kFrame));
    ParticleSystemRuntimeState& state = parent->GetState();
    // One object is reused for the three records; each assignment into the array copies it as it
    // is at that moment.
    PendingSubEmission record;
    record.particleCount = 0;
    state.pendingSubEmissions[state.pendingSubEmissionCount++] = record;
    record.particleCount = 3;
    // There is one sub-emitter, so 0 is the only valid index and 1 is the first one outside.
    record.subEmitterIndex = 1;
    state.pendingSubEmissions[state.pendingSubEmissionCount++] = record;
    record.subEmitterIndex = -1;
    state.pendingSubEmissions[state.pendingSubEmissionCount++] = record;
    parent->EndUpdate();
    EXPECT_EQ(target->GetStorage().Count(), 0);
    EXPECT_EQ(target->GetState().playState, kParticlePlayStateStopped);

    // Without a step there is no room for records.
    parent->GetSettings().simulationSpeed = 0.0f;
    parent->BeginUpdate(0, static_cast<float>(kFrame));
    // A simulation speed of zero leaves no time to simulate, so no particle can be born or die and
    // no array is made.
    EXPECT_EQ(state.pendingSubEmissionCapacity, 0);
    EXPECT_EQ(state.pendingSubEmissions, nullptr);
}

// Calls EmitSubEmitterParticles directly with many seeds and compares the smallest and largest
// count with the expected ends of the range. Seeing both ends shows that the minimum and the
// maximum are themselves possible results.
TEST_F(ParticleEmissionTests, DeathSubEmissionCountsComeFromTheFirstBurst)
{
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* target = MakeSystem("Target");
    parent->GetSubModule().enabled = true;
    parent->GetSubModule().subEmitters.push_back({target, kSubEmitterDeath, 0});
    // The call below names particle 0 as the source, so the parent needs one particle.
    AddTestParticles(parent->GetStorage(), {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f}});
    EmissionModule& emission = target->GetEmissionModule();
    // The expected values fit a span of hi - lo + 1. For 2 and 5 that is 4 values, 2 to 5. For 10
    // and 5 it is -4, which gives 10 down to 7, and for 6 and 5 it is 0, which leaves 6 alone.
    const struct
    {
        int burstCount, lo, hi;
        int expectedLow, expectedHigh;
    } cases[] = {
        {1, 3, 3, 3, 3}, {1, 2, 5, 2, 5},
        // A minimum above the maximum counts down from it.
        {1, 10, 5, 7, 10}, {1, 6, 5, 6, 6},
        // Without a burst nothing is recorded.
        {0, 3, 3, 0, 0},
    };
    for (const auto& c : cases)
    {
        // The burst has to be set before BeginUpdate, because the parent works from a copy of the
        // child's emission taken there.
        emission.burstCount = c.burstCount;
        emission.burstMinCount[0] = c.lo;
        emission.burstMaxCount[0] = c.hi;
        parent->BeginUpdate(0, static_cast<float>(kFrame));
        ParticleSystemRuntimeState& state = parent->GetState();
        // Start values outside the possible counts, so that the first seed replaces both.
        int low = 1 << 30, high = -1;
        // The seeds are the same on each run, so the extremes found are repeatable and do not
        // depend on luck.
        for (uint32_t seed = 0; seed < 40; ++seed)
        {
            // Makes each call write to the first place again; otherwise the records would pile up
            // and the read below would see an older one.
            state.pendingSubEmissionCount = 0;
            ParticleEmissionState emitter;
            emitter.Reset(seed);
            EmitSubEmitterParticles(emitter, parent->GetSettings(), state, parent->GetStorage(), kSubEmitterDeath, 0, 0, 0.0001f, 0.0001f, 1.0f);
            const int count = state.pendingSubEmissionCount == 1 ? state.pendingSubEmissions[0].particleCount : 0;
            low = std::min(low, count);
            high = std::max(high, count);
        }
        EXPECT_EQ(low, c.expectedLow) << c.lo << ".." << c.hi;
        EXPECT_EQ(high, c.expectedHigh) << c.lo << ".." << c.hi;
        parent->EndUpdate();
        // EndUpdate has spawned the last seed's record into the target, and those particles are
        // removed before the next row.
        target->Clear();
    }
}

// The count is the carried fraction plus what the rates give over the step, rounded down, plus the
// bursts inside the window. Row two: 0.6 + 10 * 0.25 = 3.1, so three particles are recorded and
// 0.1 is carried on.
TEST_F(ParticleEmissionTests, BirthSubEmissionsCountTheChildsRatesOverTheStepWithTheEmittersCarry)
{
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* target = MakeSystem("Target");
    parent->GetSettings().moveWithTransform = kParticleSpaceWorld;
    parent->GetSubModule().enabled = true;
    parent->GetSubModule().subEmitters.push_back({target, kSubEmitterBirth, 0});
    // The velocity (3, 0, 4) has length 5. For the distance rate, 2 per unit * 5 * 0.5 s gives the
    // expected 5 particles.
    AddTestParticles(parent->GetStorage(), {{Vector3f(0, 0, 0), Vector3f(3, 0, 4)}});
    EmissionModule& emission = target->GetEmissionModule();
    // a: the time since the child started, b: the step, c: the child's cycle length.
    const struct
    {
        float rateOverTime, rateOverDistance;
        int burstCount;
        float a, b, carry;
        // rateCount is the part of count that came from the rates. In the burst row it is 0 while
        // count is 4.
        int count, rateCount;
        float carryAfter;
    } cases[] = {
        {10.0f, 0.0f, 0, 0.5f, 0.5f, 0.0f, 5, 5, 0.0f},
        // Only the step's window [a - b, a] counts, on top of the carried fraction.
        {10.0f, 0.0f, 0, 1.0f, 0.25f, 0.6f, 3, 3, 0.1f},
        // A burst inside the window adds to the count but not to the rate's share.
        {0.0f, 0.0f, 1, 0.2f, 0.2f, 0.0f, 4, 0, 0.0f},
        // Travel: 2 per unit at speed 5 for 0.5 s.
        {0.0f, 2.0f, 0, 0.5f, 0.5f, 0.0f, 5, 5, 0.0f},
        // Less than a whole particle records nothing.
        {1.0f, 0.0f, 0, 0.1f, 0.1f, 0.0f, 0, 0, 0.1f},
    };
    for (const auto& c : cases)
    {
        SetConstant(emission.rateOverTime, c.rateOverTime);
        SetConstant(emission.rateOverDistance, c.rateOverDistance);
        emission.burstCount = c.burstCount;
        // At 0.1 s the burst lies inside the window from 0 to 0.2 of the one row that enables it.
        emission.burstTime[0] = 0.1f;
        emission.burstMinCount[0] = emission.burstMaxCount[0] = 4;
        parent->BeginUpdate(0, static_cast<float>(kFrame));
        ParticleSystemRuntimeState& state = parent->GetState();
        ParticleEmissionState emitter;
        // Reset comes first and the carry second, so that the reset can't overwrite the value
        // under test.
        emitter.Reset(7);
        emitter.fraction = c.carry;
        EmitSubEmitterParticles(emitter, parent->GetSettings(), state, parent->GetStorage(), kSubEmitterBirth, 0, 0, c.a, c.b, 5.0f);
        EXPECT_NEAR(emitter.fraction, c.carryAfter, 1e-5f) << c.rateOverTime << " " << c.a << " " << c.b;
        if (c.count == 0)
            EXPECT_EQ(state.pendingSubEmissionCount, 0);
        else
        {
            ASSERT_EQ(state.pendingSubEmissionCount, 1) << c.rateOverTime << " " << c.a << " " << c.b;
            const PendingSubEmission& record = state.pendingSubEmissions[0];
            EXPECT_EQ(record.particleCount, c.count) << c.rateOverTime << " " << c.a << " " << c.b;
            EXPECT_EQ(record.rateCount, c.rateCount) << c.rateOverTime << " " << c.a << " " << c.b;
            EXPECT_EQ(record.subEmitterIndex, 0);
            // The record holds the emitter's state after the counting, both carry and generator,
            // so it must agree with the emitter as the call left it.
            EXPECT_FLOAT_EQ(record.emissionCarry, emitter.fraction);
            EXPECT_EQ(record.random.w, emitter.random.w);
            EXPECT_FLOAT_EQ(record.emissionTime, c.a);
            // Waiting starts with the steps after the event.
            EXPECT_EQ(record.age, 0.0f);
            ExpectVectorNear(record.velocity, Vector3f(3, 0, 4));
        }
        parent->EndUpdate();
        target->Clear();
    }
}

// Runs the whole path through a normal frame: the first particle dies, its death is recorded, and
// the target receives a burst of three. The parent's local (1, 0, 0) must arrive as world (1, 5,
// 0).
TEST_F(ParticleEmissionTests, AParticleDyingInTheUpdateSpawnsItsDeathSubEmissionWhereItDied)
{
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* target = MakeSystem("Target");
    // The parent simulates locally, moved to (0, 5, 0); the target in world space.
    parent->GetGameObjectPtr()->FindTransform()->SetPosition(Vector3f(0, 5, 0));
    target->GetSettings().moveWithTransform = kParticleSpaceWorld;
    SubModule& sub = parent->GetSubModule();
    sub.enabled = true;
    sub.subEmitters.push_back({target, kSubEmitterDeath, kSubEmitterInheritColor});
    EmissionModule& emission = target->GetEmissionModule();
    emission.burstCount = 1;
    emission.burstMinCount[0] = emission.burstMaxCount[0] = 3;
    parent->Play();
    // A lifetime of 0.01 s ends within the first frame, while the second particle lives on for 10
    // s. Neither moves, so the place of death is the place of birth.
    AddTestParticles(parent->GetStorage(), {{Vector3f(1, 0, 0), Vector3f(0, 0, 0), 0.01f}, {Vector3f(-1, 0, 0), Vector3f(0, 0, 0), 10.0f}});
    parent->GetStorage().color[0] = ColorRGBA32(200, 0, 0, 255);

    PlayFrames(1);
    // The survivor shows that only the dead particle was removed and only one death was recorded.
    ASSERT_EQ(parent->GetStorage().Count(), 1);
    const ParticleStorage& storage = target->GetStorage();
    ASSERT_EQ(storage.Count(), 3);
    EXPECT_EQ(target->GetState().playState, kParticlePlayStatePlaying);
    EXPECT_NE(target->GetManagerIndex(), -1);
    for (size_t i = 0; i < 3; ++i)
    {
        ExpectVectorNear(PositionOf(storage, i), Vector3f(1, 5, 0));
        EXPECT_EQ(storage.color[i], ColorRGBA32(200, 0, 0, 255));
    }
}

// BeginUpdate copies each child's emission settings into snapshots that last until EndUpdate. The
// values set here are meant to be recognisable, so that a field copied from the wrong child or the
// wrong slot would show.
TEST_F(ParticleEmissionTests, SubEmitterDataCopiesEachChildsEmissionAndTheBirthChildsTiming)
{
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* birth = MakeSystem("Birth");
    ParticleSystem* death = MakeSystem("Death");
    // Without looping the duration is the system's length of 3 s; the looping case follows at the
    // end.
    birth->GetSettings().looping = false;
    birth->GetSettings().lengthInSec = 3.0f;
    SetConstant(birth->GetSettings().startDelay, 0.25f);
    SetConstant(birth->GetInitialModule().startLifetime, 2.5f);
    SetConstant(birth->GetEmissionModule().rateOverTime, 40.0f);
    EmissionModule& deathEmission = death->GetEmissionModule();
    deathEmission.burstCount = 2;
    // Slot 1 is filled, which shows that the bursts are copied beyond their first slot.
    deathEmission.burstMinCount[1] = 3;
    deathEmission.burstMaxCount[1] = 9;
    SubModule& sub = parent->GetSubModule();
    sub.enabled = true;
    sub.subEmitters.clear();
    sub.subEmitters.push_back({death, kSubEmitterDeath, kSubEmitterInheritSize});
    sub.subEmitters.push_back({birth, kSubEmitterBirth, kSubEmitterInheritColor});
    ASSERT_EQ(sub.GetSubEmittersCount(), 2);

    parent->BeginUpdate(0, static_cast<float>(kFrame));
    const ParticleSystemRuntimeState& state = parent->GetState();
    ASSERT_EQ(state.subEmitterCount, 2);
    // Birth comes first although it was added last: the snapshots are grouped by kind, not kept in
    // the order of the entries.
    const SubEmitterEmissionSnapshot& b = state.subEmitterSnapshots[0];
    const SubEmitterEmissionSnapshot& d = state.subEmitterSnapshots[1];
    EXPECT_EQ(b.system, birth);
    EXPECT_EQ(b.properties, kSubEmitterInheritColor);
    EXPECT_FLOAT_EQ(b.startDelay, 0.25f);
    EXPECT_FLOAT_EQ(b.duration, 3.0f);
    EXPECT_FLOAT_EQ(b.startLifetime, 2.5f);
    EXPECT_FLOAT_EQ(b.rateOverTime.Evaluate(0.5f, 0.0f), 40.0f);
    EXPECT_EQ(d.system, death);
    EXPECT_EQ(d.properties, kSubEmitterInheritSize);
    EXPECT_EQ(d.burstCount, 2);
    EXPECT_EQ(d.burstMinCount[1], 3);
    EXPECT_EQ(d.burstMaxCount[1], 9);
    // The children are targets now: they never emit on their own while the parent drives them.
    EXPECT_TRUE(birth->GetState().emissionStopped && birth->GetState().isSubEmitter);
    EXPECT_TRUE(death->GetState().emissionStopped && death->GetState().isSubEmitter);
    parent->EndUpdate();
    // The array ends with the update, so the two references taken from it above must not be used
    // from here on.
    EXPECT_EQ(state.subEmitterSnapshots, nullptr);

    // A looping birth child lasts for ever.
    birth->GetSettings().looping = true;
    parent->BeginUpdate(0, static_cast<float>(kFrame));
    EXPECT_EQ(state.subEmitterSnapshots[0].duration, std::numeric_limits<float>::max());
    parent->EndUpdate();

    // The lone default entry without a system needs no room at all.
    sub.subEmitters.clear();
    sub.subEmitters.push_back(SubEmitterData());
    EXPECT_EQ(sub.GetSubEmittersCount(), 0);
}

// Checks how many records an update makes room for. The estimate is made before the simulation, so
// it has to include particles that are born and die within the same frame.
TEST_F(ParticleEmissionTests, SubEmissionCapacityCountsTheFramesEmissionAndStaysUnder1024)
{
    ParticleSystem* parent = MakeSystem("Parent");
    AddTestParticles(parent->GetStorage(), std::vector<TestParticle>(10));
    const float dt = static_cast<float>(kFrame);
    // Without emission: (particles + 5) per sub-emitter.
    parent->GetEmissionModule().enabled = false;
    EXPECT_EQ(parent->EstimateSubEmissionCapacity(false, 2, dt), (10 + 5) * 2);
    // With it, the running count of each sub-step of the frame is added too (one step here).
    parent->GetEmissionModule().enabled = true;
    EXPECT_EQ(parent->EstimateSubEmissionCapacity(false, 2, dt), (10 + 10 + 5) * 2);
    // A rate adds what the frame will emit, so a burst of births finds room.
    SetConstant(parent->GetEmissionModule().rateOverTime, 600.0f);
    // 25 is the estimate for one sub-emitter without a rate. At 600 per second a frame of 1/60 s
    // emits about ten more, which has to raise it.
    EXPECT_GT(parent->EstimateSubEmissionCapacity(false, 1, dt), 10 + 5 + 10);
    // 300 sub-emitters with at least 25 records each would need 7500, so the limit of 1024
    // applies.
    EXPECT_EQ(parent->EstimateSubEmissionCapacity(false, 300, dt), 1024);
    EXPECT_EQ(parent->EstimateSubEmissionCapacity(false, 2, 0.0f), 0) << "no step, no records";
}

// The flag is decided at birth, so the module is set up before Emit. With the even share each
// particle adds the ratio to a running sum: at 0.25 the sum reaches one at the fourth and the
// eighth particle.
TEST_F(ParticleEmissionTests, TheLightsModuleMarksItsShareOfNewParticles)
{
    struct Case
    {
        float ratio;
        bool random;
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {1.0f, true, {true, true, true, true, true, true, true, true}},
        {0.0f, true, {false, false, false, false, false, false, false, false}},
        // The even share: every fourth new particle.
        {0.25f, false, {false, false, false, true, false, false, false, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << (c.random ? " random" : " even"));
        // A new system for each row, so that the running share starts from zero.
        ParticleSystem* system = MakeSystem();
        LightsModule& lights = system->GetLightsModule();
        lights.enabled = true;
        lights.ratio = c.ratio;
        lights.randomDistribution = c.random;
        system->Emit(static_cast<int>(c.expected.size()));
        const ParticleStorage& storage = system->GetStorage();
        // The flags may be read only when the storage says it has them.
        ASSERT_TRUE(storage.hasLightFlags);
        ASSERT_EQ(storage.Count(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < storage.Count(); ++i)
            EXPECT_EQ(storage.lightFlags.Get(i), c.expected[static_cast<size_t>(i)]) << "particle " << i;
    }
}
