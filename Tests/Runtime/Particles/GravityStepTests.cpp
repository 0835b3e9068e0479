// The per-step velocity pass of the Initial module: gravity by its modifier into the velocities, the
// module and angular velocities cleared, and the gravity's source with its once-only warning.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Part of the warning's text, used to count it in the captured log. If the message is reworded
// this must follow, or the tests would count nothing.
const char* const kMissingPhysics = "the Physics Module is stripped";
// Half a second, so every expected velocity change is half the acceleration.
constexpr float kStep = 0.5f;

// Installs a physics manager with `gravity` for its lifetime, or clears the slot.
class PhysicsSlot
{
public:
    // The slot's present manager is read in the initialiser, before the body puts another one
    // there.
    explicit PhysicsSlot(const Vector3f* gravity) : m_Saved(GetManagerBySlot(kPhysicsManagerSlot))
    {
        if (gravity != nullptr)
        {
            m_Physics = NewObject<PhysicsManager>();
            m_Physics->SetGravity(*gravity);
        }
        // Runs in both cases: without a gravity m_Physics is still null, and storing it empties
        // the slot.
        SetManagerBySlot(kPhysicsManagerSlot, m_Physics);
    }
    // Gives the slot back first and destroys the manager afterwards, so the slot never points at a
    // destroyed object.
    ~PhysicsSlot()
    {
        SetManagerBySlot(kPhysicsManagerSlot, m_Saved);
        if (m_Physics != nullptr)
            DestroyAndFreeObject(m_Physics);
    }

private:
    // Not owned, only put back; may be null if the slot was empty before.
    GameManager* m_Saved;
    // Owned by this object; stays null when no gravity was given.
    PhysicsManager* m_Physics = nullptr;
};

// What one pass produced. The particles start at rest, so their velocities after the pass are the
// change itself.
struct GravityRun
{
    std::vector<Vector3f> change;
    size_t warnings;
};

// Eight resting particles through one pass.
GravityRun RunPass(const InitialModule& initial, const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state)
{
    ParticleStorage storage;
    AddTestParticles(storage, std::vector<TestParticle>(8));
    // The warning comes once per process, so without this only the first run that lacks physics
    // could see it.
    InitialModule::ResetMissingPhysicsWarning();
    // Has to exist before the pass, which is what may log.
    LogCapture log;
    const float steps[4] = {kStep, kStep, kStep, kStep};
    initial.UpdateVelocities(settings, state, storage, 0, storage.Count(), steps, false);
    GravityRun run{{}, log.CountContaining(kMissingPhysics)};
    for (int i = 0; i < storage.Count(); ++i)
        run.change.push_back(Vector3f(storage.velocityX[i], storage.velocityY[i], storage.velocityZ[i]));
    return run;
}
} // namespace

// Each case installs its own physics slot and runs one pass, so a case cannot inherit gravity or
// an already spent warning from the one before.
TEST(GravityStep, ModifierPhysicsAndSpaceGiveTheVelocityChangeAndWarning)
{
    // The strength is -5 and not the default -9.81, so a result shows which of the two sources was
    // used.
    const Vector3f earth(0.0f, -5.0f, 0.0f), none(0.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* what;
        float modifier;
        const Vector3f* physics;
        int space;
        float emitterScale; // 0: not turned
        Vector3f change;
        size_t warnings;
    };
    // The default gravity over one step: -9.81 * 0.5 = -4.905.
    const float fall = -9.81f * kStep;
    const Case cases[] = {
        {"no modifier, no physics: nothing asked", 0.0f, nullptr, kParticleSpaceWorld, 0.0f, {0, 0, 0}, 0},
        {"no physics: the default gravity, warned", 1.0f, nullptr, kParticleSpaceWorld, 0.0f, {0, fall, 0}, 1},
        {"physics gravity scaled by the modifier", 2.0f, &earth, kParticleSpaceWorld, 0.0f, {0, -5.0f * 2.0f * kStep, 0}, 0},
        {"zero physics gravity adds nothing", 1.0f, &none, kParticleSpaceWorld, 0.0f, {0, 0, 0}, 0},
        // Local x points along world y: falling in the world is along -x in the emitter's space.
        {"local space under a turned emitter", 1.0f, &earth, kParticleSpaceLocal, 1.0f, {-5.0f * kStep, 0, 0}, 0},
        {"local space under a scaled emitter: half as long", 1.0f, &earth, kParticleSpaceLocal, 2.0f, {-2.5f * kStep, 0, 0}, 0},
        {"custom space converts like local", 1.0f, &earth, kParticleSpaceCustom, 1.0f, {-5.0f * kStep, 0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Lives for one iteration only; its destructor restores the slot before the next case
        // installs its own.
        PhysicsSlot physics(c.physics);
        InitialModule initial;
        ResetToConstant(initial.gravityModifier, c.modifier);
        ParticleSystemMainSettings settings;
        settings.moveWithTransform = c.space;
        ParticleSystemRuntimeState state;
        // A scale of 0 leaves the runtime state as constructed. At scale 2 the world vector
        // shrinks on its way into emitter space: 5 becomes 2.5, and over half a second the change
        // is -1.25.
        if (c.emitterScale != 0.0f)
            SetTurnedEmitter(state, c.emitterScale);
        const GravityRun run = RunPass(initial, settings, state);
        EXPECT_EQ(run.warnings, c.warnings);
        for (const Vector3f& v : run.change)
        {
            EXPECT_NEAR(v.x, c.change.x, 1e-5f);
            EXPECT_NEAR(v.y, c.change.y, 1e-5f);
            EXPECT_NEAR(v.z, c.change.z, 1e-5f);
        }
    }
}

// Two passes over separately built storages have to give the same changes, since each particle's
// weight comes from its seed; within one pass the particles have to differ.
TEST(GravityStep, ARandomModifierGivesEachParticleItsOwnFixedRate)
{
    const Vector3f earth(0.0f, -10.0f, 0.0f);
    PhysicsSlot physics(&earth);
    InitialModule initial;
    initial.gravityModifier.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    initial.gravityModifier.minCurve.AddKey(Keyframe(0.0f, 0.0f));
    // Emptied first, so the key of 2 added next is the only one left.
    initial.gravityModifier.maxCurve = AnimationCurve();
    initial.gravityModifier.maxCurve.AddKey(Keyframe(0.0f, 2.0f));
    initial.gravityModifier.scalar = 1.0f;
    // Comes after the keys and the scalar, since the cache is derived from them.
    initial.gravityModifier.UpdatePolynomialCache();
    ParticleSystemMainSettings settings;
    settings.moveWithTransform = kParticleSpaceWorld;
    ParticleSystemRuntimeState state;
    const GravityRun first = RunPass(initial, settings, state);
    const GravityRun second = RunPass(initial, settings, state);
    bool differ = false;
    for (size_t i = 0; i < first.change.size(); ++i)
    {
        // Divides out gravity and step to recover the modifier: a change of -7.5 over -10 * 0.5
        // gives 1.5, inside the range 0 to 2.
        const float rate = first.change[i].y / (-10.0f * kStep);
        EXPECT_GE(rate, 0.0f);
        EXPECT_LE(rate, 2.0f);
        EXPECT_FLOAT_EQ(first.change[i].y, second.change[i].y) << "the weight is the seed's, not the frame's";
        // One particle that differs from the first is enough; a weight shared by the whole system
        // would leave this false.
        differ = differ || first.change[i].y != first.change[0].y;
    }
    EXPECT_TRUE(differ);
}

// The same pass runs with the rotation flag off and on. Module velocities go to zero both times,
// while angular velocity is reset only with the flag and otherwise keeps its 2.
TEST(GravityStep, ModuleVelocityAlwaysAndAngularVelocityOnlyForRotationIsCleared)
{
    for (const bool rotating : {false, true})
    {
        SCOPED_TRACE(rotating ? "rotation module on" : "no rotation module");
        ParticleStorage storage;
        AddTestParticles(storage, std::vector<TestParticle>(5));
        // This channel has to be added before angularVelocityZ is written below.
        storage.AddAngularVelocityChannel();
        for (int i = 0; i < storage.Count(); ++i)
        {
            storage.moduleVelocityX[i] = storage.moduleVelocityY[i] = storage.moduleVelocityZ[i] = 3.0f;
            storage.angularVelocityZ[i] = 2.0f;
        }
        InitialModule initial;
        const float steps[4] = {kStep, kStep, kStep, kStep};
        initial.UpdateVelocities(ParticleSystemMainSettings(), ParticleSystemRuntimeState(), storage, 0, storage.Count(), steps, rotating);
        for (int i = 0; i < storage.Count(); ++i)
        {
            EXPECT_EQ(storage.moduleVelocityX[i] + storage.moduleVelocityY[i] + storage.moduleVelocityZ[i], 0.0f);
            EXPECT_EQ(storage.angularVelocityZ[i], rotating ? 0.0f : 2.0f);
        }
    }
}

// Systems update in parallel jobs: however many ask at once, one warning.
TEST(GravityStep, TheMissingPhysicsWarningIsLoggedOncePerProcessFromParallelJobs)
{
    PhysicsSlot physics(nullptr);
    InitialModule initial;
    ResetToConstant(initial.gravityModifier, 1.0f);
    // Reset before the threads start, so that all of them compete for the one warning.
    InitialModule::ResetMissingPhysicsWarning();
    LogCapture log;
    std::vector<std::thread> jobs;
    for (int k = 0; k < 8; ++k)
        jobs.emplace_back([&initial] {
            // Eight threads with 200 calls each ask 1600 times, and each call still has to return
            // the default gravity, whether or not it is the one that logs.
            for (int n = 0; n < 200; ++n)
                EXPECT_FLOAT_EQ(initial.GetGravity().y, -9.81f);
        });
    // All jobs are joined before counting, so no warning can arrive late and no thread outlives
    // the module it holds by reference.
    for (std::thread& job : jobs)
        job.join();
    EXPECT_EQ(log.CountContaining(kMissingPhysics, kLogTypeWarning), 1u);
}
