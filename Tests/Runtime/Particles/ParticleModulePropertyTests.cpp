// The module companions of the animation binding: names, keys, value types, indices, reads, writes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Particles/ParticleSystemPropertyBinding.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
using ParticleModulePropertyTests = ParticleSystemTest;

// Builds the key under which the registry holds a name: the CRC-32 of its characters without the
// terminating zero. The cast to a signed type matters for the order, since a hash with its top bit
// set becomes negative and sorts before the others.
int32_t Crc32Of(const char* name)
{
    return static_cast<int32_t>(Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(name), std::strlen(name))));
}

// Looks up the binding that is registered for the particle system's type, so the tests go through
// the same object as the animation code. The downcast relies on that type belonging to this class,
// and the result is dereferenced at once, so the binding has to be registered before the first
// call.
const ParticleSystemPropertyBinding& Binding()
{
    return *static_cast<const ParticleSystemPropertyBinding*>(GetAnimationBinding(ParticleSystemPropertyBinding::kBindingType));
}

// One row per property. The name leads through the binding, while the functions lead straight to
// the member, so a property connected to the wrong field shows up as a difference between the two
// ways.
struct PropertyCase
{
    // The full dotted name, hashed as it stands, so spelling and case count. It need not match the
    // member: RotationBySpeedModule.curve.scalar reaches z, while SizeBySpeedModule.curve.scalar
    // reaches x.
    const char* name;
    int32_t valueType;
    // The place within the list of one companion, so it starts again at 0 for each module and
    // identifies a property only together with its module. The main settings looping,
    // simulationSpeed and startDelay take 0 to 2 of the initial module's list, which is why
    // startLifetime has 3.
    int32_t index;
    // The field the property reads and writes, as a float.
    std::function<float(ParticleSystem&)> field;
    // The curve whose cache a write rebuilds, or null.
    std::function<const MinMaxCurve*(ParticleSystem&)> curve = nullptr;
    // A bool field served as a float property.
    bool flag = false;
};

// Short names for the two value types, which keep the table rows readable.
constexpr int32_t kFloat = IParticleSystemModulePropertyBindings::kTypeFloat;
constexpr int32_t kBool = IParticleSystemModulePropertyBindings::kTypeBool;

// For a property that is the scalar of a curve. The expression is pasted into two functions, one
// that reads the scalar and one that returns the curve's address, so it has to be written in terms
// of p and name an object that lives on in the system, not a temporary.
#define CURVE_CASE(name, index, expr)                                                                           \
    PropertyCase{name, kFloat, index, [](ParticleSystem& p) { return (expr).scalar; }, [](ParticleSystem& p) -> const MinMaxCurve* { \
                     return &(expr);                                                                             \
                 }}
// For a plain field. The cast brings bytes, integers and floats to one type for comparison. The
// curve stays null and the flag false, so the test writes 7 to a float property and 0 to a boolean
// one and skips the check of a cache.
#define FIELD_CASE(name, type, index, expr) PropertyCase{name, type, index, [](ParticleSystem& p) { return float(expr); }}
// For a bool field that the binding offers as a float. Its value type alone would make the test
// write 7, which a bool can't give back; the flag makes it write 0 instead.
#define FLAG_CASE(name, index, expr) PropertyCase{name, kFloat, index, [](ParticleSystem& p) { return (expr) ? 1.0f : 0.0f; }, nullptr, true}

// The table pairs names, types and indices with fields, module by module. A new property needs its
// row here: the count in the registry test shows that a name exists, but only a row shows which
// field it reaches. Changing the order of a companion's list changes the indices expected here.
std::vector<PropertyCase> Cases()
{
    // Colours take eight indices in a row, the minimum's r, g, b, a and then the maximum's: with
    // minColor.r at 7 in the trail module, maxColor.a is at 7 + 7 = 14. The burst arrays take four
    // each, so cnt0 is at 2, cntmax0 at 6 and time0 at 10, with m_BurstCount behind them at 14.
    // Their rows cover the first and the last slot, which fixes both ends of each run.
    return {
        FIELD_CASE("looping", kBool, 0, p.GetSettings().looping ? 1.0f : 0.0f),
        FIELD_CASE("simulationSpeed", kFloat, 1, p.GetSettings().simulationSpeed),
        CURVE_CASE("startDelay", 2, p.GetSettings().startDelay),
        CURVE_CASE("InitialModule.startLifetime.scalar", 3, p.GetInitialModule().startLifetime),
        CURVE_CASE("InitialModule.startSpeed.scalar", 4, p.GetInitialModule().startSpeed),
        CURVE_CASE("InitialModule.startSize.scalar", 5, p.GetInitialModule().startSize),
        CURVE_CASE("InitialModule.startSizeY.scalar", 6, p.GetInitialModule().startSizeY),
        CURVE_CASE("InitialModule.startSizeZ.scalar", 7, p.GetInitialModule().startSizeZ),
        CURVE_CASE("InitialModule.startRotationX.scalar", 8, p.GetInitialModule().startRotationX),
        CURVE_CASE("InitialModule.startRotationY.scalar", 9, p.GetInitialModule().startRotationY),
        CURVE_CASE("InitialModule.startRotation.scalar", 10, p.GetInitialModule().startRotation),
        FIELD_CASE("InitialModule.startColor.minColor.r", kFloat, 11, p.GetInitialModule().startColor.minColor.r),
        FIELD_CASE("InitialModule.startColor.minColor.g", kFloat, 12, p.GetInitialModule().startColor.minColor.g),
        FIELD_CASE("InitialModule.startColor.minColor.b", kFloat, 13, p.GetInitialModule().startColor.minColor.b),
        FIELD_CASE("InitialModule.startColor.minColor.a", kFloat, 14, p.GetInitialModule().startColor.minColor.a),
        FIELD_CASE("InitialModule.startColor.maxColor.r", kFloat, 15, p.GetInitialModule().startColor.maxColor.r),
        FIELD_CASE("InitialModule.startColor.maxColor.g", kFloat, 16, p.GetInitialModule().startColor.maxColor.g),
        FIELD_CASE("InitialModule.startColor.maxColor.b", kFloat, 17, p.GetInitialModule().startColor.maxColor.b),
        FIELD_CASE("InitialModule.startColor.maxColor.a", kFloat, 18, p.GetInitialModule().startColor.maxColor.a),
        FIELD_CASE("InitialModule.randomizeRotationDirection", kFloat, 19, p.GetInitialModule().randomizeRotationDirection),
        CURVE_CASE("InitialModule.gravityModifier.scalar", 20, p.GetInitialModule().gravityModifier),
        CURVE_CASE("EmissionModule.rateOverTime.scalar", 0, p.GetEmissionModule().rateOverTime),
        CURVE_CASE("EmissionModule.rateOverDistance.scalar", 1, p.GetEmissionModule().rateOverDistance),
        FIELD_CASE("EmissionModule.cnt0", kFloat, 2, p.GetEmissionModule().burstMinCount[0]),
        FIELD_CASE("EmissionModule.cnt3", kFloat, 5, p.GetEmissionModule().burstMinCount[3]),
        FIELD_CASE("EmissionModule.cntmax0", kFloat, 6, p.GetEmissionModule().burstMaxCount[0]),
        FIELD_CASE("EmissionModule.cntmax3", kFloat, 9, p.GetEmissionModule().burstMaxCount[3]),
        FIELD_CASE("EmissionModule.time0", kFloat, 10, p.GetEmissionModule().burstTime[0]),
        FIELD_CASE("EmissionModule.time3", kFloat, 13, p.GetEmissionModule().burstTime[3]),
        FIELD_CASE("EmissionModule.m_BurstCount", kFloat, 14, p.GetEmissionModule().burstCount),
        FIELD_CASE("ShapeModule.m_MeshMaterialIndex", kFloat, 0, p.GetShapeModule().meshMaterialIndex),
        CURVE_CASE("ClampVelocityModule.x.scalar", 0, p.GetClampVelocityModule().x),
        CURVE_CASE("ClampVelocityModule.y.scalar", 1, p.GetClampVelocityModule().y),
        CURVE_CASE("ClampVelocityModule.z.scalar", 2, p.GetClampVelocityModule().z),
        CURVE_CASE("ClampVelocityModule.magnitude", 3, p.GetClampVelocityModule().magnitude),
        FIELD_CASE("ClampVelocityModule.dampen", kFloat, 4, p.GetClampVelocityModule().dampen),
        CURVE_CASE("CollisionModule.m_Dampen.scalar", 0, p.GetCollisionModule().m_Dampen),
        CURVE_CASE("CollisionModule.m_Bounce.scalar", 1, p.GetCollisionModule().m_Bounce),
        CURVE_CASE("CollisionModule.m_EnergyLossOnCollision.scalar", 2, p.GetCollisionModule().m_EnergyLossOnCollision),
        FIELD_CASE("CollisionModule.minKillSpeed", kFloat, 3, p.GetCollisionModule().minKillSpeed),
        FIELD_CASE("CollisionModule.maxKillSpeed", kFloat, 4, p.GetCollisionModule().maxKillSpeed),
        FLAG_CASE("CollisionModule.collidesWithDynamic", 5, p.GetCollisionModule().collidesWithDynamic),
        FIELD_CASE("CollisionModule.interiorCollisions", kBool, 6, p.GetCollisionModule().interiorCollisions ? 1.0f : 0.0f),
        FIELD_CASE("CollisionModule.radiusScale", kFloat, 7, p.GetCollisionModule().radiusScale),
        FIELD_CASE("ColorBySpeedModule.gradient.minColor.r", kFloat, 0, p.GetColorBySpeedModule().gradient.minColor.r),
        FIELD_CASE("ColorBySpeedModule.gradient.minColor.g", kFloat, 1, p.GetColorBySpeedModule().gradient.minColor.g),
        FIELD_CASE("ColorBySpeedModule.gradient.minColor.b", kFloat, 2, p.GetColorBySpeedModule().gradient.minColor.b),
        FIELD_CASE("ColorBySpeedModule.gradient.minColor.a", kFloat, 3, p.GetColorBySpeedModule().gradient.minColor.a),
        FIELD_CASE("ColorBySpeedModule.gradient.maxColor.r", kFloat, 4, p.GetColorBySpeedModule().gradient.maxColor.r),
        FIELD_CASE("ColorBySpeedModule.gradient.maxColor.g", kFloat, 5, p.GetColorBySpeedModule().gradient.maxColor.g),
        FIELD_CASE("ColorBySpeedModule.gradient.maxColor.b", kFloat, 6, p.GetColorBySpeedModule().gradient.maxColor.b),
        FIELD_CASE("ColorBySpeedModule.gradient.maxColor.a", kFloat, 7, p.GetColorBySpeedModule().gradient.maxColor.a),
        FIELD_CASE("ColorBySpeedModule.range.x", kFloat, 8, p.GetColorBySpeedModule().range.x),
        FIELD_CASE("ColorBySpeedModule.range.y", kFloat, 9, p.GetColorBySpeedModule().range.y),
        FIELD_CASE("ColorModule.gradient.minColor.r", kFloat, 0, p.GetColorModule().gradient.minColor.r),
        FIELD_CASE("ColorModule.gradient.minColor.g", kFloat, 1, p.GetColorModule().gradient.minColor.g),
        FIELD_CASE("ColorModule.gradient.minColor.b", kFloat, 2, p.GetColorModule().gradient.minColor.b),
        FIELD_CASE("ColorModule.gradient.minColor.a", kFloat, 3, p.GetColorModule().gradient.minColor.a),
        FIELD_CASE("ColorModule.gradient.maxColor.r", kFloat, 4, p.GetColorModule().gradient.maxColor.r),
        FIELD_CASE("ColorModule.gradient.maxColor.g", kFloat, 5, p.GetColorModule().gradient.maxColor.g),
        FIELD_CASE("ColorModule.gradient.maxColor.b", kFloat, 6, p.GetColorModule().gradient.maxColor.b),
        FIELD_CASE("ColorModule.gradient.maxColor.a", kFloat, 7, p.GetColorModule().gradient.maxColor.a),
        FIELD_CASE("ExternalForcesModule.multiplier", kFloat, 0, p.GetExternalForcesModule().multiplier),
        CURVE_CASE("ForceModule.x.scalar", 0, p.GetForceModule().x),
        CURVE_CASE("ForceModule.y.scalar", 1, p.GetForceModule().y),
        CURVE_CASE("ForceModule.z.scalar", 2, p.GetForceModule().z),
        FIELD_CASE("ForceModule.randomizePerFrame", kBool, 3, p.GetForceModule().randomizePerFrame ? 1.0f : 0.0f),
        CURVE_CASE("InheritVelocityModule.m_Curve.scalar", 0, p.GetInheritVelocityModule().m_Curve),
        FIELD_CASE("LightsModule.ratio", kFloat, 0, p.GetLightsModule().ratio),
        FIELD_CASE("LightsModule.randomDistribution", kBool, 1, p.GetLightsModule().randomDistribution ? 1.0f : 0.0f),
        FIELD_CASE("LightsModule.useParticleColor", kBool, 2, p.GetLightsModule().useParticleColor ? 1.0f : 0.0f),
        FIELD_CASE("LightsModule.sizeAffectsRange", kBool, 3, p.GetLightsModule().sizeAffectsRange ? 1.0f : 0.0f),
        FIELD_CASE("LightsModule.alphaAffectsIntensity", kBool, 4, p.GetLightsModule().alphaAffectsIntensity ? 1.0f : 0.0f),
        CURVE_CASE("LightsModule.rangeCurve.scalar", 5, p.GetLightsModule().rangeCurve),
        CURVE_CASE("LightsModule.intensityCurve.scalar", 6, p.GetLightsModule().intensityCurve),
        CURVE_CASE("NoiseModule.strength.scalar", 0, p.GetNoiseModule().strength),
        CURVE_CASE("NoiseModule.strengthY.scalar", 1, p.GetNoiseModule().strengthY),
        CURVE_CASE("NoiseModule.strengthZ.scalar", 2, p.GetNoiseModule().strengthZ),
        FIELD_CASE("NoiseModule.frequency", kFloat, 3, p.GetNoiseModule().frequency),
        FIELD_CASE("NoiseModule.damping", kBool, 4, p.GetNoiseModule().damping ? 1.0f : 0.0f),
        FIELD_CASE("NoiseModule.octaveMultiplier", kFloat, 5, p.GetNoiseModule().octaveMultiplier),
        FIELD_CASE("NoiseModule.octaveScale", kFloat, 6, p.GetNoiseModule().octaveScale),
        CURVE_CASE("NoiseModule.scrollSpeed.scalar", 7, p.GetNoiseModule().scrollSpeed),
        CURVE_CASE("NoiseModule.remap.scalar", 8, p.GetNoiseModule().remap),
        CURVE_CASE("NoiseModule.remapY.scalar", 9, p.GetNoiseModule().remapY),
        CURVE_CASE("NoiseModule.remapZ.scalar", 10, p.GetNoiseModule().remapZ),
        CURVE_CASE("RotationBySpeedModule.x.scalar", 0, p.GetRotationBySpeedModule().x),
        CURVE_CASE("RotationBySpeedModule.y.scalar", 1, p.GetRotationBySpeedModule().y),
        CURVE_CASE("RotationBySpeedModule.curve.scalar", 2, p.GetRotationBySpeedModule().z),
        FIELD_CASE("RotationBySpeedModule.range.x", kFloat, 3, p.GetRotationBySpeedModule().range.x),
        FIELD_CASE("RotationBySpeedModule.range.y", kFloat, 4, p.GetRotationBySpeedModule().range.y),
        CURVE_CASE("RotationModule.x.scalar", 0, p.GetRotationModule().x),
        CURVE_CASE("RotationModule.y.scalar", 1, p.GetRotationModule().y),
        CURVE_CASE("RotationModule.curve.scalar", 2, p.GetRotationModule().z),
        CURVE_CASE("SizeBySpeedModule.curve.scalar", 0, p.GetSizeBySpeedModule().x),
        CURVE_CASE("SizeBySpeedModule.y.scalar", 1, p.GetSizeBySpeedModule().y),
        CURVE_CASE("SizeBySpeedModule.z.scalar", 2, p.GetSizeBySpeedModule().z),
        FIELD_CASE("SizeBySpeedModule.range.x", kFloat, 3, p.GetSizeBySpeedModule().range.x),
        FIELD_CASE("SizeBySpeedModule.range.y", kFloat, 4, p.GetSizeBySpeedModule().range.y),
        CURVE_CASE("SizeModule.curve.scalar", 0, p.GetSizeModule().x),
        CURVE_CASE("SizeModule.y.scalar", 1, p.GetSizeModule().y),
        CURVE_CASE("SizeModule.z.scalar", 2, p.GetSizeModule().z),
        FIELD_CASE("TrailModule.ratio", kFloat, 0, p.GetTrailModule().ratio),
        CURVE_CASE("TrailModule.lifetime.scalar", 1, p.GetTrailModule().lifetime),
        FIELD_CASE("TrailModule.minVertexDistance", kFloat, 2, p.GetTrailModule().minVertexDistance),
        FIELD_CASE("TrailModule.dieWithParticles", kBool, 3, p.GetTrailModule().dieWithParticles ? 1.0f : 0.0f),
        FIELD_CASE("TrailModule.sizeAffectsWidth", kBool, 4, p.GetTrailModule().sizeAffectsWidth ? 1.0f : 0.0f),
        FIELD_CASE("TrailModule.sizeAffectsLifetime", kBool, 5, p.GetTrailModule().sizeAffectsLifetime ? 1.0f : 0.0f),
        FIELD_CASE("TrailModule.inheritParticleColor", kBool, 6, p.GetTrailModule().inheritParticleColor ? 1.0f : 0.0f),
        FIELD_CASE("TrailModule.colorOverLifetime.minColor.r", kFloat, 7, p.GetTrailModule().colorOverLifetime.minColor.r),
        FIELD_CASE("TrailModule.colorOverLifetime.minColor.g", kFloat, 8, p.GetTrailModule().colorOverLifetime.minColor.g),
        FIELD_CASE("TrailModule.colorOverLifetime.minColor.b", kFloat, 9, p.GetTrailModule().colorOverLifetime.minColor.b),
        FIELD_CASE("TrailModule.colorOverLifetime.minColor.a", kFloat, 10, p.GetTrailModule().colorOverLifetime.minColor.a),
        FIELD_CASE("TrailModule.colorOverLifetime.maxColor.r", kFloat, 11, p.GetTrailModule().colorOverLifetime.maxColor.r),
        FIELD_CASE("TrailModule.colorOverLifetime.maxColor.g", kFloat, 12, p.GetTrailModule().colorOverLifetime.maxColor.g),
        FIELD_CASE("TrailModule.colorOverLifetime.maxColor.b", kFloat, 13, p.GetTrailModule().colorOverLifetime.maxColor.b),
        FIELD_CASE("TrailModule.colorOverLifetime.maxColor.a", kFloat, 14, p.GetTrailModule().colorOverLifetime.maxColor.a),
        CURVE_CASE("TrailModule.widthOverTrail.scalar", 15, p.GetTrailModule().widthOverTrail),
        FIELD_CASE("TrailModule.colorOverTrail.minColor.r", kFloat, 16, p.GetTrailModule().colorOverTrail.minColor.r),
        FIELD_CASE("TrailModule.colorOverTrail.minColor.g", kFloat, 17, p.GetTrailModule().colorOverTrail.minColor.g),
        FIELD_CASE("TrailModule.colorOverTrail.minColor.b", kFloat, 18, p.GetTrailModule().colorOverTrail.minColor.b),
        FIELD_CASE("TrailModule.colorOverTrail.minColor.a", kFloat, 19, p.GetTrailModule().colorOverTrail.minColor.a),
        FIELD_CASE("TrailModule.colorOverTrail.maxColor.r", kFloat, 20, p.GetTrailModule().colorOverTrail.maxColor.r),
        FIELD_CASE("TrailModule.colorOverTrail.maxColor.g", kFloat, 21, p.GetTrailModule().colorOverTrail.maxColor.g),
        FIELD_CASE("TrailModule.colorOverTrail.maxColor.b", kFloat, 22, p.GetTrailModule().colorOverTrail.maxColor.b),
        FIELD_CASE("TrailModule.colorOverTrail.maxColor.a", kFloat, 23, p.GetTrailModule().colorOverTrail.maxColor.a),
        FIELD_CASE("TriggerModule.radiusScale", kFloat, 0, p.GetTriggerModule().radiusScale),
        CURVE_CASE("UVModule.frameOverTime.scalar", 0, p.GetUVModule().frameOverTime),
        CURVE_CASE("UVModule.startFrame.scalar", 1, p.GetUVModule().startFrame),
        CURVE_CASE("VelocityModule.x.scalar", 0, p.GetVelocityModule().x),
        CURVE_CASE("VelocityModule.y.scalar", 1, p.GetVelocityModule().y),
        CURVE_CASE("VelocityModule.z.scalar", 2, p.GetVelocityModule().z),
    };
}

// Goes the way an animation does: the name becomes a generic binding, and that is resolved against
// a system into a value type and an index. The result can be used for any number of reads and
// writes. valueType is written without a check, so it must not be null.
BoundProperty Bind(ParticleSystem* system, const char* name, int* valueType)
{
    GenericBinding generic;
    Binding().GenerateBinding(name, false, generic);
    BoundProperty bound;
    // The target is held by a plain pointer, so the system has to outlive the bound property.
    bound.targetObject = system;
    *valueType = Binding().GetBindingType(system, generic, bound.index);
    return bound;
}
} // namespace

// Checks each row in two stages. First the registry entry is looked up by its key and compared,
// then the property is bound and a value written through the binding is read back from the field
// and through the binding. One system serves the whole table; a row writes its own value before it
// reads, so what earlier rows left behind doesn't matter.
TEST_F(ParticleModulePropertyTests, EveryNameHasItsKeyTypeAndIndexAndReadsAndWritesItsField)
{
    ParticleSystem* system = MakeSystem();
    for (const PropertyCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        // Asked directly, before anything is bound, so that a missing key is told apart from a
        // failure in binding or writing.
        const ModulePropertyEntry* entry = Binding().GetRegistry().Find(Crc32Of(c.name));
        // The entry is dereferenced below, so a missing name has to end the test here.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->valueType, c.valueType);
        EXPECT_EQ(entry->index, c.index);
        int type = 0;
        const BoundProperty bound = Bind(system, c.name, &type);
        // The type found by binding must agree with the one in the registry, since the caller
        // chooses how to treat the value by it.
        EXPECT_EQ(type, c.valueType);
        // A byte value, a whole count and a boolean all survive these.
        const float value = c.valueType == kBool || c.flag ? 0.0f : 7.0f;
        // A curve's shape at the probe time under scalar 1, to compare the rebuilt cache with.
        float shape = 1.0f;
        // This has to happen before the real write: with a scalar of 1 the curve yields its bare
        // shape, which later serves as the measure for the rebuilt cache.
        if (c.curve)
        {
            Binding().SetFloatValue(bound, 1.0f);
            shape = c.curve(*system)->Evaluate(0.5f, 0.5f);
        }
        Binding().SetFloatValue(bound, value);
        // Read straight from the member, without the binding. Exact comparison is right, because 0
        // and 7 survive the way through a byte, an integer or a bool unchanged.
        EXPECT_EQ(c.field(*system), value);
        // The way back through the binding must give the same value; a read and a write that
        // agreed on the wrong field would pass here but fail on the line above.
        EXPECT_EQ(Binding().GetFloatValue(bound), value);
        if (c.curve)
        {
            // Evaluated at the same time and random value as the shape, so the two differ by the
            // scalar alone. With a shape of 1 the curve has to give 7; a cache left from the first
            // write would still give 1 although the scalar itself reads 7.
            const MinMaxCurve& curve = *c.curve(*system);
            EXPECT_FLOAT_EQ(curve.Evaluate(0.5f, 0.5f), value * shape) << "the cache holds the new scalar";
        }
    }
}

// Covers what holds for the registry as a whole, then what a write does to values that a field
// can't hold or that lie outside the usual range: they are converted to the field's type but not
// limited to sensible values. Last come the limits on the index when a companion is used directly.
TEST_F(ParticleModulePropertyTests, TheRegistryIsSortedAsSignedKeysAndWritesStoreWithoutClamping)
{
    // A reference to the binding's own list, not a copy. Its size is compared with the sum over
    // the companions, so a companion that was not registered, or two names that fell together,
    // would change the number.
    const auto& entries = Binding().GetRegistry().Entries();
    // Every companion's names once: no two share a key.
    EXPECT_EQ(entries.size(), size_t(ClampVelocityModulePropertyBindings::kPropertyCount +
                                    CollisionModulePropertyBindings::kPropertyCount +
                                    ColorBySpeedModulePropertyBindings::kPropertyCount +
                                    ColorModulePropertyBindings::kPropertyCount +
                                    ExternalForcesModulePropertyBindings::kPropertyCount +
                                    EmissionModulePropertyBindings::kPropertyCount +
                                    ForceModulePropertyBindings::kPropertyCount +
                                    InheritVelocityModulePropertyBindings::kPropertyCount +
                                    InitialModulePropertyBindings::kPropertyCount +
                                    LightsModulePropertyBindings::kPropertyCount +
                                    NoiseModulePropertyBindings::kPropertyCount +
                                    RotationBySpeedModulePropertyBindings::kPropertyCount +
                                    RotationModulePropertyBindings::kPropertyCount +
                                    ShapeModulePropertyBindings::kPropertyCount +
                                    SizeBySpeedModulePropertyBindings::kPropertyCount +
                                    SizeModulePropertyBindings::kPropertyCount +
                                    TrailModulePropertyBindings::kPropertyCount +
                                    TriggerModulePropertyBindings::kPropertyCount +
                                    UVModulePropertyBindings::kPropertyCount +
                                    VelocityModulePropertyBindings::kPropertyCount));
    // Strictly less checks two things at once: the order, and that no key occurs twice, since
    // equal keys would stand next to each other. The keys are compared as signed numbers, so
    // negative ones come first.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(entries[i - 1].nameHash, entries[i].nameHash);
    // The name of a whole gradient is not a property. Only its single colour components can be
    // bound, so the lookup has to come back empty.
    EXPECT_EQ(Binding().GetRegistry().Find(Crc32Of("InitialModule.startColor")), nullptr);

    ParticleSystem* system = MakeSystem();
    int type = 0;
    // A value to write and the value expected on reading it back. The two differ where the field's
    // type can't hold what was written.
    struct Write
    {
        const char* name;
        float value;
        float stored;
    };
    // Colour components keep the whole part's low 8 bits: 300 is 256 + 44, so 44 stays, and -1
    // becomes 255. Fractions are cut toward zero, so 12.9 gives 12, and -2.7 gives -2 and not -3.
    // A burst count is a signed number and stays negative. The direction value of 3 and the burst
    // count of 9 are kept as written.
    const Write writes[] = {
        {"InitialModule.startColor.maxColor.r", 300.0f, 44.0f}, // toward zero, low 8 bits
        {"InitialModule.startColor.maxColor.g", -1.0f, 255.0f},
        {"InitialModule.startColor.minColor.b", 12.9f, 12.0f},
        {"InitialModule.startLifetime.scalar", 0.0f, 0.0f}, // loading would make it 0.05
        {"InitialModule.randomizeRotationDirection", 3.0f, 3.0f},
        {"EmissionModule.m_BurstCount", 9.0f, 9.0f},
        {"EmissionModule.cnt1", -2.7f, -2.0f},
    };
    for (const Write& w : writes)
    {
        SCOPED_TRACE(w.name);
        const BoundProperty bound = Bind(system, w.name, &type);
        Binding().SetFloatValue(bound, w.value);
        // Exact comparison is possible because the conversion has already happened in the write;
        // the expected numbers are whole and can be represented exactly as floats.
        EXPECT_EQ(Binding().GetFloatValue(bound), w.stored);
    }
    // A burst count past the four slots is kept, and only four are used.
    EXPECT_EQ(system->GetEmissionModule().UsedBurstCount(), kMaxParticleBursts);
    // UsedBurstCount limits at both ends, 9 to 4 above and -3 to 0 here. Code that walks the burst
    // slots has to go by it and not by burstCount, which may hold whatever an animation wrote.
    system->GetEmissionModule().burstCount = -3;
    EXPECT_EQ(system->GetEmissionModule().UsedBurstCount(), 0);

    // Indices outside a companion's list read 0 and write nothing.
    const InitialModulePropertyBindings initial;
    // kPropertyCount is the first index past the list. A companion can be called without the
    // registry, so it has to check the index itself.
    EXPECT_EQ(initial.GetFloat(*system, InitialModulePropertyBindings::kPropertyCount), 0.0f);
    // Kept to show that neither of the writes below reaches a field.
    const float speed = system->GetInitialModule().startSpeed.scalar;
    // One index below the list and one just past its end, the two places where a check that is off
    // by one would let a write through.
    initial.SetFloat(*system, -1, 9.0f);
    initial.SetFloat(*system, InitialModulePropertyBindings::kPropertyCount, 9.0f);
    EXPECT_EQ(system->GetInitialModule().startSpeed.scalar, speed);
    const EmissionModulePropertyBindings emission;
    // The emission companion keeps the same rule for its own list, whose last index is 14, so 15
    // is the first one outside and reads as 0.
    EXPECT_EQ(emission.GetFloat(*system, EmissionModulePropertyBindings::kPropertyCount), 0.0f);
}
