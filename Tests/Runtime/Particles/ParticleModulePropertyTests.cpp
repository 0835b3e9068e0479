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

int32_t Crc32Of(const char* name)
{
    return static_cast<int32_t>(Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(name), std::strlen(name))));
}

const ParticleSystemPropertyBinding& Binding()
{
    return *static_cast<const ParticleSystemPropertyBinding*>(GetAnimationBinding(ParticleSystemPropertyBinding::kBindingType));
}

struct PropertyCase
{
    const char* name;
    int32_t valueType;
    int32_t index;
    // The field the property reads and writes, as a float.
    std::function<float(ParticleSystem&)> field;
    // The curve whose cache a write rebuilds, or null.
    std::function<const MinMaxCurve*(ParticleSystem&)> curve = nullptr;
};

constexpr int32_t kFloat = IParticleSystemModulePropertyBindings::kTypeFloat;
constexpr int32_t kBool = IParticleSystemModulePropertyBindings::kTypeBool;

#define CURVE_CASE(name, index, expr)                                                                           \
    PropertyCase{name, kFloat, index, [](ParticleSystem& p) { return (expr).scalar; }, [](ParticleSystem& p) -> const MinMaxCurve* { \
                     return &(expr);                                                                             \
                 }}
#define FIELD_CASE(name, type, index, expr) PropertyCase{name, type, index, [](ParticleSystem& p) { return float(expr); }}

std::vector<PropertyCase> Cases()
{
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
    };
}

BoundProperty Bind(ParticleSystem* system, const char* name, int* valueType)
{
    GenericBinding generic;
    Binding().GenerateBinding(name, false, generic);
    BoundProperty bound;
    bound.targetObject = system;
    *valueType = Binding().GetBindingType(system, generic, bound.index);
    return bound;
}
} // namespace

TEST_F(ParticleModulePropertyTests, EveryNameHasItsKeyTypeAndIndexAndReadsAndWritesItsField)
{
    ParticleSystem* system = MakeSystem();
    for (const PropertyCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        const ModulePropertyEntry* entry = Binding().GetRegistry().Find(Crc32Of(c.name));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->valueType, c.valueType);
        EXPECT_EQ(entry->index, c.index);
        int type = 0;
        const BoundProperty bound = Bind(system, c.name, &type);
        EXPECT_EQ(type, c.valueType);
        // A byte value, a whole count and a boolean all survive these.
        const float value = c.valueType == kBool ? 0.0f : 7.0f;
        Binding().SetFloatValue(bound, value);
        EXPECT_EQ(c.field(*system), value);
        EXPECT_EQ(Binding().GetFloatValue(bound), value);
        if (c.curve)
        {
            const MinMaxCurve& curve = *c.curve(*system);
            EXPECT_TRUE(curve.cacheValid);
            EXPECT_FLOAT_EQ(curve.Evaluate(0.5f, 0.5f), value) << "the cache holds the new scalar";
        }
    }
}

TEST_F(ParticleModulePropertyTests, TheRegistryIsSortedAsSignedKeysAndWritesStoreWithoutClamping)
{
    const auto& entries = Binding().GetRegistry().Entries();
    EXPECT_EQ(entries.size(), size_t(InitialModulePropertyBindings::kPropertyCount + EmissionModulePropertyBindings::kPropertyCount +
                                    ShapeModulePropertyBindings::kPropertyCount));
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(entries[i - 1].nameHash, entries[i].nameHash);
    EXPECT_EQ(Binding().GetRegistry().Find(Crc32Of("InitialModule.startColor")), nullptr);

    ParticleSystem* system = MakeSystem();
    int type = 0;
    struct Write
    {
        const char* name;
        float value;
        float stored;
    };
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
        EXPECT_EQ(Binding().GetFloatValue(bound), w.stored);
    }
    // A burst count past the four slots is kept, and only four are used.
    EXPECT_EQ(system->GetEmissionModule().UsedBurstCount(), kMaxParticleBursts);
    system->GetEmissionModule().burstCount = -3;
    EXPECT_EQ(system->GetEmissionModule().UsedBurstCount(), 0);

    // Indices outside a companion's list read 0 and write nothing.
    const InitialModulePropertyBindings initial;
    EXPECT_EQ(initial.GetFloat(*system, InitialModulePropertyBindings::kPropertyCount), 0.0f);
    const float speed = system->GetInitialModule().startSpeed.scalar;
    initial.SetFloat(*system, -1, 9.0f);
    initial.SetFloat(*system, InitialModulePropertyBindings::kPropertyCount, 9.0f);
    EXPECT_EQ(system->GetInitialModule().startSpeed.scalar, speed);
    const EmissionModulePropertyBindings emission;
    EXPECT_EQ(emission.GetFloat(*system, EmissionModulePropertyBindings::kPropertyCount), 0.0f);
}
