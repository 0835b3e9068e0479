// The InheritVelocity module: its per-step share of the emitter's velocity (present or stored at
// birth) in world simulations, and the birth share through both kinds of emission: ordinary emission
// only in world space, a sub-emission in either space.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Particles/Modules/InheritVelocityModule.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Stream offset for the share's weight. It must equal the module's own, or Weight predicts another
// number than the particle gets.
constexpr uint32_t kWeightStream = 0x33E627u;

// Two flat curves of `lo` and `hi`, mode 2.
void SetRandomFlatCurves(MinMaxCurve& curve, float lo, float hi)
{
    curve.minMaxState = kMinMaxCurveRandomBetweenTwoCurves;
    curve.scalar = 1.0f;
    // Both curves are emptied first, so keys already in the curve cannot mix with the new ones.
    curve.minCurve = AnimationCurve();
    curve.maxCurve = AnimationCurve();
    // Equal keys at both ends keep each curve flat, so age drops out and only the particle's
    // weight decides.
    for (float t : {0.0f, 1.0f})
    {
        curve.minCurve.AddKey(Keyframe(t, lo));
        curve.maxCurve.AddKey(Keyframe(t, hi));
    }
    curve.UpdatePolynomialCache();
}

// Depends on the particle's seed alone, so a particle keeps the same share on every step.
float Weight(const ParticleStorage& s, size_t i)
{
    return ParticleRandomValue(s.randomSeed[i], kWeightStream);
}

// The per-step share lands here, apart from the particle's own velocity, which VelocityOf reads.
Vector3f ModuleVelocityOf(const ParticleStorage& s, size_t i)
{
    return Vector3f(s.moduleVelocityX[i], s.moduleVelocityY[i], s.moduleVelocityZ[i]);
}

Vector3f VelocityOf(const ParticleStorage& s, size_t i)
{
    return Vector3f(s.velocityX[i], s.velocityY[i], s.velocityZ[i]);
}

// Valid only when the storage has the inherited velocity channel, so the caller checks
// hasInheritedVelocity first.
Vector3f InheritedOf(const ParticleStorage& s, size_t i)
{
    return Vector3f(s.inheritedVelocityX[i], s.inheritedVelocityY[i], s.inheritedVelocityZ[i]);
}

// Each kind is set up by SetCurve and predicted by ExpectedShare. A new kind needs a case in both:
// SetCurve would otherwise leave the curve as it was and ExpectedShare would return 0.
enum CurveKind
{
    kConstantHalf,     // constant 0.5
    kConstantsZeroOne, // two constants 0 and 1: the weight itself
    kFallingCurve,     // 1 at birth to 0 at death
    kCurvesZeroTwo,    // two flat curves 0 and 2: twice the weight
};

void SetCurve(MinMaxCurve& curve, CurveKind kind)
{
    switch (kind)
    {
    case kConstantHalf: ResetToConstant(curve, 0.5f); break;
    case kConstantsZeroOne: SetRandomConstants(curve, 0.0f, 1.0f); break;
    case kFallingCurve: SetRampCurve(curve, 1.0f, 0.0f); break;
    case kCurvesZeroTwo: SetRandomFlatCurves(curve, 0.0f, 2.0f); break;
    }
}

// The share a particle of weight w at normalised age a takes.
float ExpectedShare(CurveKind kind, float w, float a)
{
    switch (kind)
    {
    case kConstantHalf: return 0.5f;
    case kConstantsZeroOne: return w;
    case kFallingCurve: return 1.0f - a;
    case kCurvesZeroTwo: return 2.0f * w;
    }
    // Reached only by a value outside the enum.
    return 0.0f;
}

using InheritVelocityEmissionTests = ParticleSystemTest;
} // namespace

// In world space, Current mode takes the emitter's present velocity and Initial mode the one
// stored at birth. An Initial constant or pair of constants adds nothing here, because its share
// does not change with age and was given in full at birth.
TEST(InheritVelocityModule, EachStepAddsTheShareOfThePresentOrBirthVelocityInWorldSpaceOnly)
{
    struct Case
    {
        const char* what;
        int mode;
        CurveKind curve;
        int space;
        // False means the module velocity has to stay exactly as it was before the steps.
        bool contributes;
    };
    const Case cases[] = {
        {"current, constant", InheritVelocityModule::kModeCurrent, kConstantHalf, kParticleSpaceWorld, true},
        {"current, two constants: the particle's own share", InheritVelocityModule::kModeCurrent, kConstantsZeroOne, kParticleSpaceWorld, true},
        {"current, curve", InheritVelocityModule::kModeCurrent, kFallingCurve, kParticleSpaceWorld, true},
        {"current, two curves", InheritVelocityModule::kModeCurrent, kCurvesZeroTwo, kParticleSpaceWorld, true},
        {"current, local space", InheritVelocityModule::kModeCurrent, kConstantHalf, kParticleSpaceLocal, false},
        {"current, custom space", InheritVelocityModule::kModeCurrent, kFallingCurve, kParticleSpaceCustom, false},
        {"initial, constant: all given at birth", InheritVelocityModule::kModeInitial, kConstantHalf, kParticleSpaceWorld, false},
        {"initial, two constants: all given at birth", InheritVelocityModule::kModeInitial, kConstantsZeroOne, kParticleSpaceWorld, false},
        {"initial, curve over the birth velocity", InheritVelocityModule::kModeInitial, kFallingCurve, kParticleSpaceWorld, true},
        {"initial, two curves over the birth velocity", InheritVelocityModule::kModeInitial, kCurvesZeroTwo, kParticleSpaceWorld, true},
        {"initial, curve, local space", InheritVelocityModule::kModeInitial, kFallingCurve, kParticleSpaceLocal, false},
    };
    // The two velocities share no axis, so taking the wrong source shows up at once: present has x
    // and z, birth only y.
    const Vector3f present(2, 0, -4);
    const Vector3f birth(0, 6, 0);
    for (const Case& c : cases)
    {
        InheritVelocityModule inherit;
        inherit.enabled = true;
        inherit.m_Mode = c.mode;
        SetCurve(inherit.m_Curve, c.curve);
        ParticleSystemMainSettings settings;
        settings.moveWithTransform = c.space;
        ParticleSystemRuntimeState state;
        state.emitterVelocity = present;
        ParticleStorage storage;
        // Velocity (1, 1, 1), lifetime 1 and age 25 percent. The falling curve therefore gives a
        // share of 1 - 0.25 = 0.75.
        AddTestParticles(storage, std::vector<TestParticle>(6, TestParticle{Vector3f(0, 0, 0), Vector3f(1, 1, 1), 1.0f, 25.0f}));
        // Added in every case, also for Current mode, so that the mode and not the mere presence
        // of the channel decides the source.
        storage.AddInheritedVelocityChannel();
        for (size_t i = 0; i < 6; ++i)
        {
            storage.inheritedVelocityX[i] = birth.x;
            storage.inheritedVelocityY[i] = birth.y;
            storage.inheritedVelocityZ[i] = birth.z;
            // A value already in place, so a step that overwrites instead of adding would lose it.
            storage.moduleVelocityX[i] = 1.0f;
        }
        // Two steps: the share adds to what the module velocity holds (the Initial module's step clears it).
        for (int step = 0; step < 2; ++step)
            inherit.UpdateVelocities(settings, state, storage, 0, storage.Count());
        const Vector3f source = c.mode == InheritVelocityModule::kModeCurrent ? present : birth;
        for (size_t i = 0; i < 6; ++i)
        {
            // Two steps give twice the share. For Current with the falling curve that is 2 * 0.75
            // = 1.5, so x becomes 1 + 2 * 1.5 = 4 and z becomes -4 * 1.5 = -6. No step length
            // enters, as the share is a velocity and not an acceleration.
            const Vector3f expected =
                Vector3f(1, 0, 0) + (c.contributes ? source * (2.0f * ExpectedShare(c.curve, Weight(storage, i), 0.25f)) : Vector3f(0, 0, 0));
            const Vector3f got = ModuleVelocityOf(storage, i);
            EXPECT_NEAR(got.x, expected.x, 1e-5f) << c.what << " " << i;
            EXPECT_NEAR(got.y, expected.y, 1e-5f) << c.what << " " << i;
            EXPECT_NEAR(got.z, expected.z, 1e-5f) << c.what << " " << i;
            // The particle's own velocity is left alone; the share goes only into the module
            // velocity.
            EXPECT_EQ(VelocityOf(storage, i), Vector3f(1, 1, 1)) << c.what;
        }
    }
}

TEST(InheritVelocityModule, AModeWithoutStoredBirthVelocitiesAddsNothing)
{
    // A stored mode other than Current reads the birth velocities, which only Initial mode stores.
    InheritVelocityModule inherit;
    inherit.enabled = true;
    inherit.m_Mode = 7;
    // Flat at 1, so if any velocity were taken it would arrive in full and be seen.
    SetRampCurve(inherit.m_Curve, 1.0f, 1.0f);
    ParticleSystemMainSettings settings;
    settings.moveWithTransform = kParticleSpaceWorld;
    ParticleSystemRuntimeState state;
    // Not zero, so falling back to the present velocity would also show.
    state.emitterVelocity = Vector3f(5, 5, 5);
    ParticleStorage storage;
    AddTestParticles(storage, {{}, {}});
    // The premise of the test: the update has to cope with a storage that lacks the birth
    // velocities.
    ASSERT_FALSE(storage.hasInheritedVelocity);
    inherit.UpdateVelocities(settings, state, storage, 0, storage.Count());
    EXPECT_EQ(ModuleVelocityOf(storage, 0), Vector3f(0, 0, 0));
    EXPECT_EQ(ModuleVelocityOf(storage, 1), Vector3f(0, 0, 0));
}

// A constant or random constant share goes straight into the velocity at birth. A curve share
// instead stores the birth velocity for later steps, as its value changes with age. Ordinary
// emission does either only in world space, a sub-emission in both spaces.
TEST_F(InheritVelocityEmissionTests, BirthShareReachesOrdinaryEmissionInWorldSpaceAndEverySubEmission)
{
    struct Case
    {
        const char* what;
        bool subEmission;
        int space;
        int mode;
        CurveKind curve;
        // The share is already in the particle's velocity once it is emitted.
        bool addsToVelocity;
        // The emitter's velocity is kept with the particle for the per-step share.
        bool storesBirthVelocity;
    };
    const Case cases[] = {
        {"emission, world, initial constant", false, kParticleSpaceWorld, InheritVelocityModule::kModeInitial, kConstantHalf, true, false},
        {"emission, world, initial two constants", false, kParticleSpaceWorld, InheritVelocityModule::kModeInitial, kConstantsZeroOne, true, false},
        {"emission, world, initial curve", false, kParticleSpaceWorld, InheritVelocityModule::kModeInitial, kFallingCurve, false, true},
        {"emission, world, current", false, kParticleSpaceWorld, InheritVelocityModule::kModeCurrent, kConstantHalf, false, false},
        {"emission, local, initial constant", false, kParticleSpaceLocal, InheritVelocityModule::kModeInitial, kConstantHalf, false, false},
        {"emission, local, initial curve", false, kParticleSpaceLocal, InheritVelocityModule::kModeInitial, kFallingCurve, false, false},
        {"sub-emission, world, initial constant", true, kParticleSpaceWorld, InheritVelocityModule::kModeInitial, kConstantHalf, true, false},
        {"sub-emission, local, initial two constants", true, kParticleSpaceLocal, InheritVelocityModule::kModeInitial, kConstantsZeroOne, true,
         false},
        {"sub-emission, local, initial two curves", true, kParticleSpaceLocal, InheritVelocityModule::kModeInitial, kCurvesZeroTwo, false, true},
        {"sub-emission, local, current", true, kParticleSpaceLocal, InheritVelocityModule::kModeCurrent, kConstantHalf, false, false},
    };
    const Vector3f emitterVelocity(3, 0, 0);
    for (const Case& c : cases)
    {
        ParticleSystem* system = MakeSystem(c.what);
        system->GetSettings().moveWithTransform = c.space;
        InheritVelocityModule& inherit = system->GetInheritVelocityModule();
        inherit.enabled = true;
        inherit.m_Mode = c.mode;
        SetCurve(inherit.m_Curve, c.curve);
        const int count = 5;
        // For a sub-emission the tested system is the child, and the velocity comes from the
        // parent's pending record. For ordinary emission it comes from the system's own runtime
        // state.
        if (c.subEmission)
        {
            ParticleSystem* parent = MakeSystem("Parent");
            SubModule& sub = parent->GetSubModule();
            sub.enabled = true;
            // Registered first in the parent's list, so it is the sub-emitter at index 0.
            sub.subEmitters.push_back({system, kSubEmitterDeath, 0});
            system->UpdateEmitterMatrices();
            parent->BeginUpdate(0, static_cast<float>(kFrame));
            ParticleSystemRuntimeState& state = parent->GetState();
            PendingSubEmission record;
            // The velocity the child's particles inherit; the child's own emitterVelocity is not
            // set on this path.
            record.velocity = emitterVelocity;
            record.particleCount = count;
            // Put in by hand between BeginUpdate and EndUpdate in place of a real particle death.
            // The slot at the old count is filled and the count moves past it, so both have to
            // change together.
            state.pendingSubEmissions[state.pendingSubEmissionCount++] = record;
            parent->EndUpdate();
        }
        else
        {
            system->UpdateEmitterMatrices();
            // Written after the matrices are updated and directly before Emit, so this is the
            // value the emission works with.
            system->GetState().emitterVelocity = emitterVelocity;
            system->Emit(count);
        }
        const ParticleStorage& storage = system->GetStorage();
        // Stops here on a wrong count, since the loop below indexes that many particles.
        ASSERT_EQ(storage.Count(), count) << c.what;
        if (c.storesBirthVelocity)
        {
            ASSERT_TRUE(storage.hasInheritedVelocity) << c.what;
        }
        for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        {
            // The start speed is 0: all velocity is the inherited share.
            const float share = c.addsToVelocity ? ExpectedShare(c.curve, Weight(storage, i), 0.0f) : 0.0f;
            // With the constant half x is 3 * 0.5 = 1.5. With two constants 0 and 1 it is three
            // times the particle's weight.
            const Vector3f v = VelocityOf(storage, i);
            EXPECT_NEAR(v.x, emitterVelocity.x * share, 1e-5f) << c.what << " " << i;
            EXPECT_NEAR(v.y, 0.0f, 1e-5f) << c.what;
            if (c.storesBirthVelocity)
            {
                // Stored whole, without the share, because the curve is applied anew at each step.
                EXPECT_EQ(InheritedOf(storage, i), emitterVelocity) << c.what;
            }
        }
    }
}
