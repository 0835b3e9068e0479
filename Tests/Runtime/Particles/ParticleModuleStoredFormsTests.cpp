#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Serialization/ObjectSerialization.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"
#include "Tests/Runtime/Serialization/TreeByteSwapper.h"

namespace
{
std::vector<uint8_t> Write(ParticleSystem& system)
{
    return WriteWithOptions(0, [&](StreamWriter& writer) { system.VirtualTransfer(writer); });
}

template <class Reader>
size_t Read(ParticleSystem& system, const std::vector<uint8_t>& bytes, TransferOptions options = 0)
{
    return ReadWithOptions<Reader>(bytes, options, [&](Reader& reader) { system.VirtualTransfer(reader); });
}

TypeTree TreeOf(ParticleSystem& system)
{
    TypeTree tree(MemoryLabel::Test);
    GenerateTypeTree(system, tree, 0);
    return tree;
}

std::vector<uint8_t> Swapped(ParticleSystem& system, const std::vector<uint8_t>& bytes)
{
    TypeTree tree = TreeOf(system);
    dynamic_array<uint8_t> data(MemoryLabel::Test);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    TreeByteSwapper swapper(data);
    std::vector<uint8_t> swapped;
    EXPECT_TRUE(swapper.Swap(tree.Root(), swapped));
    EXPECT_EQ(swapper.Position(), bytes.size());
    return swapped;
}

std::string JsonOf(ParticleSystem& system)
{
    JsonTransferWriter writer;
    system.Transfer(writer);
    core::string text;
    writer.WriteToString(text);
    return std::string(text.c_str());
}

void SetCurve(MinMaxCurve& curve, float scalar, int16_t mode = kMinMaxCurveConstant)
{
    curve.scalar = scalar;
    curve.minMaxState = mode;
    curve.UpdatePolynomialCache();
}

// Every stored field of the settings and of the Initial and Emission modules away from its default.
void MakeNonDefault(ParticleSystem& system)
{
    ParticleSystemMainSettings& settings = system.GetSettings();
    settings.lengthInSec = 3.5f;
    settings.simulationSpeed = 2.0f;
    settings.looping = false;
    settings.prewarm = false;
    settings.playOnAwake = false;
    settings.autoRandomSeed = false;
    SetCurve(settings.startDelay, 0.25f);
    settings.moveWithTransform = kParticleSpaceWorld;
    settings.scalingMode = kParticleScalingHierarchy;
    settings.randomSeed = 4242;
    InitialModule& initial = system.GetInitialModule();
    SetCurve(initial.startLifetime, 2.0f, kMinMaxCurveRandomBetweenTwoConstants);
    SetCurve(initial.startSpeed, -3.0f);
    initial.startColor.minMaxState = kMinMaxGradientRandomBetweenTwoColors;
    initial.startColor.minColor = ColorRGBA32(10, 20, 30, 40);
    initial.startColor.maxColor = ColorRGBA32(200, 150, 100, 50);
    SetCurve(initial.startSize, 0.5f);
    SetCurve(initial.startSizeY, 0.75f);
    SetCurve(initial.startSizeZ, 1.25f);
    SetCurve(initial.startRotationX, 0.1f);
    SetCurve(initial.startRotationY, 0.2f);
    SetCurve(initial.startRotation, -0.3f);
    SetCurve(initial.gravityModifier, 0.5f);
    initial.randomizeRotationDirection = 0.4f;
    initial.maxNumParticles = 77;
    initial.size3D = true;
    initial.rotation3D = true;
    EmissionModule& emission = system.GetEmissionModule();
    emission.enabled = false;
    SetCurve(emission.rateOverTime, 12.0f);
    SetCurve(emission.rateOverDistance, 3.0f);
    for (int i = 0; i < kMaxParticleBursts; ++i)
    {
        emission.burstTime[i] = 0.5f * float(i);
        emission.burstMinCount[i] = i + 1;
        emission.burstMaxCount[i] = 10 + i;
    }
    emission.burstCount = 3;
    system.GetTrailModule().enabled = true;
}

void ResetStoredFields(ParticleSystem& system)
{
    system.GetSettings().ResetToDefaults();
    system.GetInitialModule().ResetToDefaults();
    system.GetEmissionModule().ResetToDefaults();
    system.GetTrailModule().enabled = false;
}

void ExpectCurve(const MinMaxCurve& curve, float scalar, int16_t mode, const char* what)
{
    EXPECT_EQ(curve.scalar, scalar) << what;
    EXPECT_EQ(curve.minMaxState, mode) << what;
    EXPECT_TRUE(curve.cacheValid) << what;
}

void ExpectNonDefault(ParticleSystem& system, const std::string& how)
{
    SCOPED_TRACE(how);
    const ParticleSystemMainSettings& settings = system.GetSettings();
    EXPECT_EQ(settings.lengthInSec, 3.5f);
    EXPECT_EQ(settings.simulationSpeed, 2.0f);
    EXPECT_FALSE(settings.looping);
    EXPECT_FALSE(settings.playOnAwake);
    EXPECT_FALSE(settings.autoRandomSeed);
    ExpectCurve(settings.startDelay, 0.25f, kMinMaxCurveConstant, "startDelay");
    EXPECT_EQ(settings.moveWithTransform, kParticleSpaceWorld);
    EXPECT_EQ(settings.scalingMode, kParticleScalingHierarchy);
    EXPECT_EQ(settings.randomSeed, 4242u);
    const InitialModule& initial = system.GetInitialModule();
    EXPECT_TRUE(initial.enabled);
    ExpectCurve(initial.startLifetime, 2.0f, kMinMaxCurveRandomBetweenTwoConstants, "startLifetime");
    ExpectCurve(initial.startSpeed, -3.0f, kMinMaxCurveConstant, "startSpeed");
    EXPECT_EQ(initial.startColor.minMaxState, kMinMaxGradientRandomBetweenTwoColors);
    EXPECT_EQ(initial.startColor.minColor.GetUInt32(), ColorRGBA32(10, 20, 30, 40).GetUInt32());
    EXPECT_EQ(initial.startColor.maxColor.GetUInt32(), ColorRGBA32(200, 150, 100, 50).GetUInt32());
    ExpectCurve(initial.startSize, 0.5f, kMinMaxCurveConstant, "startSize");
    ExpectCurve(initial.startSizeY, 0.75f, kMinMaxCurveConstant, "startSizeY");
    ExpectCurve(initial.startSizeZ, 1.25f, kMinMaxCurveConstant, "startSizeZ");
    ExpectCurve(initial.startRotationX, 0.1f, kMinMaxCurveConstant, "startRotationX");
    ExpectCurve(initial.startRotationY, 0.2f, kMinMaxCurveConstant, "startRotationY");
    ExpectCurve(initial.startRotation, -0.3f, kMinMaxCurveConstant, "startRotation");
    ExpectCurve(initial.gravityModifier, 0.5f, kMinMaxCurveConstant, "gravityModifier");
    EXPECT_EQ(initial.randomizeRotationDirection, 0.4f);
    EXPECT_EQ(initial.maxNumParticles, 77);
    EXPECT_TRUE(initial.size3D);
    EXPECT_TRUE(initial.rotation3D);
    const EmissionModule& emission = system.GetEmissionModule();
    EXPECT_FALSE(emission.enabled);
    ExpectCurve(emission.rateOverTime, 12.0f, kMinMaxCurveConstant, "rateOverTime");
    ExpectCurve(emission.rateOverDistance, 3.0f, kMinMaxCurveConstant, "rateOverDistance");
    for (int i = 0; i < kMaxParticleBursts; ++i)
    {
        EXPECT_EQ(emission.burstTime[i], 0.5f * float(i)) << i;
        EXPECT_EQ(emission.burstMinCount[i], i + 1) << i;
        EXPECT_EQ(emission.burstMaxCount[i], 10 + i) << i;
    }
    EXPECT_EQ(emission.burstCount, 3);
    EXPECT_TRUE(system.GetTrailModule().enabled);
}

// The names of the root's children, in stored order, from `first` on.
std::vector<std::string> ChildNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        names.emplace_back(child.Name());
    return names;
}

TypeTreeIterator Child(const TypeTree& tree, const char* name)
{
    TypeTreeIterator child = tree.Root().FirstChild();
    while (!child.IsNull() && std::strcmp(child.Name(), name) != 0)
        child = child.Next();
    return child;
}
} // namespace

using ParticleSystemSerialization = ParticleSystemTest;

TEST_F(ParticleSystemSerialization, TheTreeHoldsTheSettingsThenTheModulesInOrderEachOpeningWithEnabled)
{
    ParticleSystem* system = MakeSystem();
    const TypeTree tree = TreeOf(*system);
    EXPECT_EQ(tree.Root().GetNode().m_Version, ParticleSystem::kClassVersion);
    const std::vector<std::string> expected = {
        "m_GameObject", "lengthInSec", "simulationSpeed", "looping", "prewarm", "playOnAwake", "autoRandomSeed", "startDelay",
        "moveWithTransform", "moveWithCustomTransform", "scalingMode", "randomSeed", "InitialModule", "ShapeModule", "EmissionModule",
        "SizeModule", "RotationModule", "ColorModule", "UVModule", "VelocityModule", "InheritVelocityModule", "ForceModule",
        "ExternalForcesModule", "ClampVelocityModule", "NoiseModule", "SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule",
        "CollisionModule", "TriggerModule", "SubModule", "LightsModule", "TrailModule"};
    EXPECT_EQ(ChildNames(tree), expected);
    for (size_t i = 12; i < expected.size(); ++i)
    {
        const TypeTreeIterator module = Child(tree, expected[i].c_str());
        ASSERT_FALSE(module.IsNull());
        EXPECT_STREQ(module.Type(), expected[i].c_str());
        ASSERT_FALSE(module.FirstChild().IsNull());
        EXPECT_STREQ(module.FirstChild().Name(), "enabled");
        EXPECT_STREQ(module.FirstChild().Type(), "bool");
    }
    EXPECT_EQ(Child(tree, "InitialModule").GetNode().m_Version, InitialModule::kVersion);
    EXPECT_EQ(Child(tree, "EmissionModule").GetNode().m_Version, EmissionModule::kVersion);
    EXPECT_STREQ(Child(tree, "startDelay").Type(), "MinMaxCurve");
}

TEST_F(ParticleSystemSerialization, ANonDefaultSystemRoundTripsThroughEveryBackEnd)
{
    ParticleSystem* system = MakeSystem();
    MakeNonDefault(*system);
    const std::vector<uint8_t> bytes = Write(*system);
    ASSERT_EQ(bytes.size() % 4, 0u);
    const std::vector<uint8_t> reversed = Swapped(*system, bytes);
    const TypeTree tree = TreeOf(*system);
    const std::string json = JsonOf(*system);

    const std::vector<std::pair<std::string, std::function<void()>>> readers = {
        {"stream", [&] { EXPECT_EQ(Read<StreamReader>(*system, bytes), bytes.size()); }},
        {"swapping", [&] { EXPECT_EQ(Read<SwappingStreamReader>(*system, reversed, kTransferSwapEndianess), reversed.size()); }},
        {"converting", [&] { EXPECT_TRUE(ReadConverted(tree, bytes, *system, "ParticleSystem")); }},
        {"converting by tree", [&] { EXPECT_TRUE(ReadConverted(tree, bytes, *system, "ParticleSystem", 0, nullptr, false)); }},
        {"converting swapped", [&] { EXPECT_TRUE(ReadConverted(tree, reversed, *system, "ParticleSystem", kTransferSwapEndianess)); }},
        {"json",
         [&] {
             JsonTransferReader reader(json.c_str());
             system->Transfer(reader);
         }},
    };
    for (const auto& [how, read] : readers)
    {
        ResetStoredFields(*system);
        system->GetState().changedSincePlay = false;
        read();
        ExpectNonDefault(*system, how);
        EXPECT_TRUE(system->GetState().changedSincePlay) << how;
        EXPECT_EQ(Write(*system), bytes) << how << ": what is read writes back the same";
        EXPECT_EQ(JsonOf(*system), json) << how;
    }
}
