// Animation clips reaching a particle system's main settings through its property binding.
#include <gtest/gtest.h>

#include "Runtime/Particles/ParticleSystemPropertyBinding.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
using ParticleSystemPropertyBindingTests = ParticleSystemTest;

// The lookup runs anew on each call. The result is null when nothing is registered under the
// binding type, which only the first test checks; the other code dereferences it directly.
IAnimationBinding* RegisteredBinding()
{
    return GetAnimationBinding(ParticleSystemPropertyBinding::kBindingType);
}

// The bound record of a name, as the animation system makes it; index -1 when not bound.
BoundProperty Bind(ParticleSystem* system, const char* name, int* valueType, bool pptrCurve = false)
{
    IAnimationBinding& binding = *RegisteredBinding();
    GenericBinding generic;
    // The result is ignored on purpose: a name that is refused here still goes on to
    // GetBindingType, whose -1 is what the tests of unbound names look at.
    binding.GenerateBinding(name, pptrCurve, generic);
    // GetBindingType sees only the record, so the wish for an object reference curve has to be
    // stored in it before that call.
    generic.isPPtrCurve = pptrCurve ? 1 : 0;
    BoundProperty bound;
    // A usable BoundProperty needs both halves: the object, set here, and the index, which
    // GetBindingType writes through its last argument.
    bound.targetObject = system;
    *valueType = binding.GetBindingType(system, generic, bound.index);
    return bound;
}
} // namespace

TEST_F(ParticleSystemPropertyBindingTests, TheClassStartUpRegistersOneBindingForParticleSystems)
{
    ASSERT_NE(RegisteredBinding(), nullptr);
    EXPECT_EQ(GetAnimationBindingClassID(ParticleSystemPropertyBinding::kBindingType), 198);
    GenericBinding generic;
    EXPECT_TRUE(RegisteredBinding()->GenerateBinding("looping", false, generic));
    // The standard reflected CRC-32 of the name's bytes.
    EXPECT_EQ(generic.attribute, 0x372b461du);
    EXPECT_TRUE(RegisteredBinding()->GenerateBinding("simulationSpeed", false, generic));
    EXPECT_EQ(generic.attribute, 0x568ab9aeu);
    // Only the full setting name counts: "simulationSpeed" is accepted just above, while its
    // shorter form is refused.
    EXPECT_FALSE(RegisteredBinding()->GenerateBinding("speed", false, generic));
}

TEST_F(ParticleSystemPropertyBindingTests, MainSettingsReadAndWriteThroughTheBinding)
{
    ParticleSystem* system = MakeSystem();
    IAnimationBinding& binding = *RegisteredBinding();
    int type = 0;

    const BoundProperty looping = Bind(system, "looping", &type);
    EXPECT_EQ(type, IParticleSystemModulePropertyBindings::kTypeBool);
    binding.SetFloatValue(looping, 0.0f);
    EXPECT_FALSE(system->GetSettings().looping);
    EXPECT_EQ(binding.GetFloatValue(looping), 0.0f);
    // A float reaches a bool setting as a truth value, so the fraction is lost: 0.5 stores true
    // and reads back as 1, not 0.5.
    binding.SetFloatValue(looping, 0.5f);
    EXPECT_TRUE(system->GetSettings().looping);
    EXPECT_EQ(binding.GetFloatValue(looping), 1.0f);

    // Stored as given: the update treats a negative speed as no step.
    const BoundProperty speed = Bind(system, "simulationSpeed", &type);
    EXPECT_EQ(type, IParticleSystemModulePropertyBindings::kTypeFloat);
    binding.SetFloatValue(speed, -2.0f);
    EXPECT_EQ(system->GetSettings().simulationSpeed, -2.0f);
    EXPECT_EQ(binding.GetFloatValue(speed), -2.0f);

    // The delay's curve evaluates the new constant at once.
    const BoundProperty delay = Bind(system, "startDelay", &type);
    binding.SetFloatValue(delay, 0.75f);
    // Read from the setting itself, so the curve must really hold the new constant and not just
    // hand it back through the binding's getter.
    EXPECT_EQ(system->GetSettings().startDelay.Evaluate(0.0f, 0.5f), 0.75f);
    EXPECT_EQ(binding.GetFloatValue(delay), 0.75f);
}

TEST_F(ParticleSystemPropertyBindingTests, UnknownNamesAndObjectReferenceCurvesStayUnbound)
{
    ParticleSystem* system = MakeSystem();
    int type = 0;
    // The module prefix is one that does bind with a real field, so the lookup has to fail on the
    // field part of the name.
    const BoundProperty unknown = Bind(system, "InitialModule.noSuchField", &type);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(unknown.index, -1);
    // The same name binds as a bool when no object reference curve is asked for, so the -1 comes
    // from that flag alone.
    Bind(system, "looping", &type, true);
    EXPECT_EQ(type, -1);
    // A record that names no entry reads 0 and writes nothing.
    BoundProperty stale;
    stale.targetObject = system;
    // One past the last registry entry, the smallest index that lies outside the table. The cast
    // is needed to reach the registry, which belongs to the concrete binding class.
    stale.index = static_cast<int32_t>(static_cast<const ParticleSystemPropertyBinding*>(RegisteredBinding())->GetRegistry().Entries().size());
    EXPECT_EQ(RegisteredBinding()->GetFloatValue(stale), 0.0f);
    RegisteredBinding()->SetFloatValue(stale, 3.0f);
    // Still the starting value; a write of 3 that landed on this setting would show here.
    EXPECT_EQ(system->GetSettings().simulationSpeed, 1.0f);
}

TEST_F(ParticleSystemPropertyBindingTests, SettingAModuleValueWaitsForTheUpdateJobs)
{
    ParticleSystem* system = MakeSystem();
    system->Emit(4);
    clock.Advance(kFrame);
    manager->Update();
    // Without jobs in flight at this point the check at the end would pass even if the setter
    // never waited.
    ASSERT_TRUE(manager->JobsInFlight());
    int type = 0;
    // The three settings store without waiting (the frame's passes end the jobs); module fields wait.
    RegisteredBinding()->SetFloatValue(Bind(system, "InitialModule.startSpeed.scalar", &type), 2.0f);
    EXPECT_FALSE(manager->JobsInFlight());
}

TEST_F(ParticleSystemPropertyBindingTests, ModuleFieldsBindByTheirNamesHashAndReadBackWhatWasSet)
{
    ParticleSystem* system = MakeSystem();
    constexpr int kFloat = IParticleSystemModulePropertyBindings::kTypeFloat;
    constexpr int kBool = IParticleSystemModulePropertyBindings::kTypeBool;
    const struct
    {
        // One row per field: its bound name, the hash expected for that name, the value type, the
        // value written and the value read back. The last two differ where a bool turns a fraction
        // into 1, as 0.25 does for the trail setting.
        const char* name;
        uint32_t key;
        int valueType;
        float set;
        float get;
        // Reads the field straight from the module. A getter and setter that agreed on the wrong
        // field would still match each other, but not this.
        float (*field)(ParticleSystem&);
    } cases[] = {
        {"EmissionModule.rateOverTime.scalar", 0xabdf1c6fu, kFloat, 12.5f, 12.5f,
         [](ParticleSystem& s) { return s.GetEmissionModule().rateOverTime.scalar; }},
        // Written without the value check's lower limit.
        {"TriggerModule.radiusScale", 0xd8d88656u, kFloat, 0.0f, 0.0f, [](ParticleSystem& s) { return s.GetTriggerModule().radiusScale; }},
        {"ClampVelocityModule.magnitude", 0xfae4d396u, kFloat, 3.0f, 3.0f,
         [](ParticleSystem& s) { return s.GetClampVelocityModule().magnitude.scalar; }},
        {"LightsModule.useParticleColor", 0xa6516ebdu, kBool, 0.0f, 0.0f,
         [](ParticleSystem& s) { return s.GetLightsModule().useParticleColor ? 1.0f : 0.0f; }},
        {"TrailModule.dieWithParticles", 0x666b1d08u, kBool, 0.25f, 1.0f,
         [](ParticleSystem& s) { return s.GetTrailModule().dieWithParticles ? 1.0f : 0.0f; }},
    };
    IAnimationBinding& binding = *RegisteredBinding();
    for (const auto& c : cases)
    {
        GenericBinding generic;
        EXPECT_TRUE(binding.GenerateBinding(c.name, false, generic)) << c.name;
        EXPECT_EQ(generic.attribute, c.key) << c.name;
        int type = 0;
        const BoundProperty bound = Bind(system, c.name, &type);
        EXPECT_EQ(type, c.valueType) << c.name;
        binding.SetFloatValue(bound, c.set);
        // The module's own field is compared first, then the binding's getter, so a failure tells
        // whether the write or the read went wrong.
        EXPECT_EQ(c.field(*system), c.get) << c.name;
        EXPECT_EQ(binding.GetFloatValue(bound), c.get) << c.name;
    }
}
