/*
 * Checks render settings from their stored form to the values they hand to the device. The fixture
 * installs a recording device, a shared pass context and freshly reset settings in the manager
 * slot, and takes them down in the opposite order. Most tests set fields directly, call
 * `ApplyRenderSettings` and then read back built-in vectors, fog keywords or the ambient probe,
 * since changing a field alone publishes nothing. Others feed hand-made bytes with a matching type
 * tree through the converting reader to see how older versions are upgraded. The rest cover the
 * repair of bad values, the choice of the sun and the remapping of object references.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Cameras/Light.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Tests/Common/RecordingGfxDevice.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

// A declaration is enough, because the scene appears only as a pointer type in the callback's
// signature.
class TavixScene;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Indices into the keyword set of the shared pass context. At most one of the three is expected to
// be on at a time.
constexpr int kFogLinearKeyword = 15;
constexpr int kFogExpKeyword = 16;
constexpr int kFogExp2Keyword = 17;

Vector4f Builtin(const GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
    // An unknown name has already failed the test at this point. The zero vector merely keeps -1
    // from being used as an index.
    return index >= 0 ? device.GetBuiltinVector(index) : Vector4f(0, 0, 0, 0);
}

// Render settings of their own in slot 25, a recording device and the global pass context.
class RenderSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        // Another test may have left a shared context in place. It is created only when there is
        // none, and the flag makes `TearDown` destroy only what this fixture made.
        if (g_SharedPassContext == nullptr)
        {
            CreateSharedPassContext();
            m_OwnsPassContext = true;
        }
        m_Settings = NewObject<RenderSettings>();
        m_Settings->Reset();
        // Code that looks up the current settings through the slot now finds this object, as the
        // active scene callback does in a later test.
        SetManagerBySlot(kRenderSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        // The slot is cleared before the object is freed, so a lookup can't return a dangling
        // pointer. The device is unregistered last and outlives this call as a member.
        SetManagerBySlot(kRenderSettingsSlot, nullptr);
        DestroyAndFreeObject(m_Settings);
        if (m_OwnsPassContext)
            DestroySharedPassContext();
        SetGfxDevice(nullptr);
    }
    bool Keyword(int index) const { return g_SharedPassContext->keywords.IsEnabled(index); }

    RecordingGfxDevice m_Device;
    RenderSettings* m_Settings = nullptr;
    bool m_OwnsPassContext = false;
};

// The stored tree of an old file: the ambient fields the versions up to 6 had, at the given version.
TypeTree OldAmbientTree(int version, bool legacyAmbient)
{
    if (legacyAmbient)
    {
        // The first number of a row is its depth. This tree describes six floats in a row, 24
        // bytes: the colour, the skybox amount and the reflection intensity. The test has to add
        // its bytes in the same order.
        return MakeStoredTree({
            {0, "RenderSettings", "Base", -1, 0, false, static_cast<int16_t>(version)},
            {1, "ColorRGBA", "m_Ambient", 16, 0x200000},
            {2, "float", "r", 4},
            {2, "float", "g", 4},
            {2, "float", "b", 4},
            {2, "float", "a", 4},
            {1, "float", "m_AmbientSkyboxAmount", 4},
            {1, "float", "m_ReflectionIntensity", 4},
        });
    }
    // Two colours, an intensity, an integer mode and the reflection intensity, 44 bytes in all.
    // There is no ground colour, so reading such data supplies none.
    return MakeStoredTree({
        {0, "RenderSettings", "Base", -1, 0, false, static_cast<int16_t>(version)},
        {1, "ColorRGBA", "m_AmbientSkyColor", 16, 0x200000},
        {2, "float", "r", 4},
        {2, "float", "g", 4},
        {2, "float", "b", 4},
        {2, "float", "a", 4},
        {1, "ColorRGBA", "m_AmbientEquatorColor", 16, 0x200000},
        {2, "float", "r", 4},
        {2, "float", "g", 4},
        {2, "float", "b", 4},
        {2, "float", "a", 4},
        {1, "float", "m_AmbientIntensity", 4},
        {1, "int", "m_AmbientMode", 4},
        {1, "float", "m_ReflectionIntensity", 4},
    });
}

// Compares with a tolerance, because scaled and converted channels rarely hit the expected float
// exactly.
void ExpectColor(const ColorRGBAf& actual, const ColorRGBAf& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}
} // namespace

// `SetUp` has already called `Reset`, so the fields are read as they stand. Values that a float
// holds exactly, such as 300 or 0.5, are compared exactly, and 0.01 with a tolerance.
TEST_F(RenderSettingsTest, ResetValues)
{
    ExpectColor(m_Settings->m_AmbientSkyColor, ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f));
    ExpectColor(m_Settings->m_AmbientGroundColor, ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f));
    EXPECT_EQ(m_Settings->m_AmbientMode, RenderSettings::kAmbientSkybox);
    EXPECT_EQ(m_Settings->m_FogMode, RenderSettings::kFogExponentialSquared);
    EXPECT_FALSE(m_Settings->m_Fog);
    EXPECT_EQ(m_Settings->m_LinearFogEnd, 300.0f);
    EXPECT_FLOAT_EQ(m_Settings->m_FogDensity, 0.01f);
    EXPECT_EQ(m_Settings->m_HaloStrength, 0.5f);
    EXPECT_EQ(m_Settings->m_FlareFadeSpeed, 3.0f);
    EXPECT_EQ(m_Settings->m_DefaultReflectionResolution, 128);
    EXPECT_EQ(m_Settings->m_ReflectionBounces, 1);
    ExpectColor(m_Settings->m_IndirectSpecularColor, ColorRGBAf(0, 0, 0, 1));
    for (float coefficient : m_Settings->m_AmbientProbe.sh)
        EXPECT_EQ(coefficient, 0.0f);
}

TEST_F(RenderSettingsTest, ConsistencyClampsAndRepairsNonFiniteValues)
{
    // Each value starts outside its range to show one bound: bounces stay within 1 to 5, the
    // resolution is at least 2, the density at most 1 and the halo strength at least 0.
    m_Settings->m_ReflectionBounces = 0;
    m_Settings->m_DefaultReflectionResolution = 1;
    m_Settings->m_FogDensity = 3.0f;
    m_Settings->m_HaloStrength = -1.0f;
    m_Settings->m_LinearFogStart = 50.0f;
    m_Settings->m_LinearFogEnd = 20.0f;
    m_Settings->CheckConsistency();
    EXPECT_EQ(m_Settings->m_ReflectionBounces, 1);
    EXPECT_EQ(m_Settings->m_DefaultReflectionResolution, 2);
    EXPECT_EQ(m_Settings->m_FogDensity, 1.0f);
    EXPECT_EQ(m_Settings->m_HaloStrength, 0.0f);
    // An end before the start isn't swapped but moved to 0.01 behind it: 50 + 0.01.
    EXPECT_FLOAT_EQ(m_Settings->m_LinearFogEnd, 50.01f);
    m_Settings->m_ReflectionBounces = 9;
    m_Settings->CheckConsistency();
    EXPECT_EQ(m_Settings->m_ReflectionBounces, 5);

    // Comparisons with NaN are false, so a plain clamp may let it through. Non-finite values are
    // replaced by a fixed value for the field, and for density and fog end that is the one `Reset`
    // gives.
    m_Settings->m_FogDensity = kNaN;
    // The start is still 50 from above, so the replacement 300 lies behind it and isn't moved
    // again.
    m_Settings->m_LinearFogEnd = kNaN;
    m_Settings->m_AmbientIntensity = std::numeric_limits<float>::infinity();
    // Only the green channel is broken, and it is repaired on its own.
    m_Settings->m_FogColor.g = kNaN;
    m_Settings->m_AmbientProbe.sh[4] = kNaN;
    m_Settings->CheckConsistency();
    EXPECT_FLOAT_EQ(m_Settings->m_FogDensity, 0.01f);
    EXPECT_EQ(m_Settings->m_LinearFogEnd, 300.0f);
    EXPECT_EQ(m_Settings->m_AmbientIntensity, 1.0f);
    EXPECT_EQ(m_Settings->m_FogColor.g, 0.5f);
    EXPECT_EQ(m_Settings->m_AmbientProbe.sh[4], 0.0f);
}

TEST_F(RenderSettingsTest, StoredFormAtVersionSevenThroughEveryBackend)
{
    // The values differ from those of `Reset`, so a field that gets lost on the way shows up as
    // its default.
    m_Settings->m_Fog = true;
    m_Settings->m_FogMode = RenderSettings::kFogLinear;
    m_Settings->m_FogColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    m_Settings->m_LinearFogStart = 5.0f;
    m_Settings->m_AmbientMode = RenderSettings::kAmbientTrilight;
    m_Settings->m_AmbientIntensity = 1.5f;
    // No objects exist behind these ids; it is the reference itself that has to survive the trip.
    m_Settings->m_HaloTexture.SetInstanceID(44);
    m_Settings->m_Sun.SetInstanceID(46);
    m_Settings->m_ReflectionBounces = 3;
    // Each coefficient gets a different value, so a swapped or shifted pair would be noticed.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        m_Settings->m_AmbientProbe.sh[i] = 0.01f * static_cast<float>(i);
    m_Settings->m_IndirectSpecularColor = ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f);
    ExpectRoundTripsThroughEveryBackend(*m_Settings);

    const TypeTree tree = TypeTreeOf(*m_Settings);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 7);
    // The order is part of the stored form: a field added, dropped or moved in the transfer
    // function fails here and also needs a thought for the version number.
    const char* const expected[] = {
        "m_Fog", "m_FogColor", "m_FogMode", "m_FogDensity", "m_LinearFogStart", "m_LinearFogEnd", "m_AmbientSkyColor",
        "m_AmbientEquatorColor", "m_AmbientGroundColor", "m_AmbientIntensity", "m_AmbientMode", "m_SkyboxMaterial",
        "m_HaloStrength", "m_FlareStrength", "m_FlareFadeSpeed", "m_HaloTexture", "m_SpotCookie", "m_DefaultReflectionMode",
        "m_DefaultReflectionResolution", "m_ReflectionBounces", "m_ReflectionIntensity", "m_CustomReflection",
        "m_AmbientProbe", "m_GeneratedSkyboxReflection", "m_Sun", "m_IndirectSpecularColor"};
    TypeTreeIterator child = tree.Root().FirstChild();
    for (const char* name : expected)
    {
        // An assert and not an expect, because a child that is missing can't be asked for its name
        // or its successor.
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        child = child.Next();
    }
    // Nothing may follow the last expected field.
    EXPECT_TRUE(child.IsNull());
    child = tree.Root().FirstChild();
    // Eleven steps from `m_Fog` lead to `m_SkyboxMaterial`, the twelfth field.
    for (int i = 0; i < 11; ++i)
        child = child.Next();
    EXPECT_STREQ(child.Type(), "PPtr<Material>");
}

TEST_F(RenderSettingsTest, VersionOneAmbientLightBecomesFlatScaledColours)
{
    StoredBytes stored;
    // Four floats for the colour, then the skybox amount 0.5 and the reflection intensity 1, in
    // the order of the legacy tree.
    stored.Add(0.2f).Add(0.2f).Add(0.2f).Add(1.0f).Add(0.5f).Add(1.0f);
    ASSERT_TRUE(ReadConvertedInto(*m_Settings, OldAmbientTree(1, true), stored.Bytes()));
    EXPECT_EQ(m_Settings->m_AmbientMode, RenderSettings::kAmbientFlat);
    EXPECT_FLOAT_EQ(m_Settings->m_AmbientIntensity, 0.5f); // read under its former name
    // The one old colour is multiplied by the intensity, alpha included (0.2 * 0.5 = 0.1 and 1 *
    // 0.5 = 0.5), and then copied to sky, equator and ground.
    const ColorRGBAf scaled(0.1f, 0.1f, 0.1f, 0.5f);
    ExpectColor(m_Settings->m_AmbientSkyColor, scaled);
    ExpectColor(m_Settings->m_AmbientEquatorColor, scaled);
    ExpectColor(m_Settings->m_AmbientGroundColor, scaled);
}

TEST_F(RenderSettingsTest, UpgradesByStoredVersion)
{
    struct Case
    {
        int version;
        int mode;
        float reflectionIntensity;
        ColorRGBAf sky;
        float expectedReflection;
    };
    const ColorRGBAf sky(0.8f, 0.6f, 0.4f, 1.0f);
    const ColorRGBAf equator(0.2f, 0.2f, 0.2f, 1.0f);
    // The upgrades stack up by version. Version 4 in flat mode starts from the equator's 0.2 and
    // doubles it to 0.4; the trilight rows double the sky itself, 0.8 to 1.6. Alpha is scaled too
    // and ends at 2. The gamma conversion of the reflection intensity stops after version 5, the
    // scaling after version 6.
    const Case cases[] = {
        // Flat mode of version 4: the sky takes the equator colour; then scaled by the intensity 2.
        {4, RenderSettings::kAmbientFlat, 0.5f, ColorRGBAf(0.4f, 0.4f, 0.4f, 2.0f), LinearToGammaSpace(0.5f)},
        // Version 5, trilight: the reflection intensity still goes to gamma space.
        {5, RenderSettings::kAmbientTrilight, 0.5f, ColorRGBAf(1.6f, 1.2f, 0.8f, 2.0f), LinearToGammaSpace(0.5f)},
        // Version 6: only the scaling.
        {6, RenderSettings::kAmbientTrilight, 0.5f, ColorRGBAf(1.6f, 1.2f, 0.8f, 2.0f), 0.5f},
        // Version 7: as stored.
        {7, RenderSettings::kAmbientFlat, 0.5f, sky, 0.5f},
    };
    for (const Case& c : cases)
    {
        // The bytes follow the newer tree field by field. They are the same for each case apart
        // from the mode and the reflection intensity.
        StoredBytes stored;
        stored.Add(sky.r).Add(sky.g).Add(sky.b).Add(sky.a);
        stored.Add(equator.r).Add(equator.g).Add(equator.b).Add(equator.a);
        // The explicit `int32_t` keeps the mode at the four bytes that the tree declares.
        stored.Add(2.0f).Add<int32_t>(c.mode).Add(c.reflectionIntensity);
        ASSERT_TRUE(ReadConvertedInto(*m_Settings, OldAmbientTree(c.version, false), stored.Bytes()));
        ExpectColor(m_Settings->m_AmbientSkyColor, c.sky);
        EXPECT_NEAR(m_Settings->m_ReflectionIntensity, c.expectedReflection, 1e-5f) << c.version;
    }
}

TEST_F(RenderSettingsTest, FogBuiltinsAndKeywords)
{
    // Fog off: no keyword whatever the mode, fog far away.
    m_Settings->m_Fog = false;
    // The mode is set although fog is off, to prove that the switch wins over the mode.
    m_Settings->m_FogMode = RenderSettings::kFogLinear;
    m_Settings->ApplyRenderSettings();
    EXPECT_FALSE(Keyword(kFogLinearKeyword) || Keyword(kFogExpKeyword) || Keyword(kFogExp2Keyword));
    EXPECT_EQ(Builtin(m_Device, "tavix_FogStart").x, 10000.0f);
    EXPECT_EQ(Builtin(m_Device, "tavix_FogEnd").w, 20000.0f);
    EXPECT_EQ(Builtin(m_Device, "tavix_FogParams").x, 0.0f);

    // Linear fog of no length: no inverse range.
    m_Settings->m_Fog = true;
    // Start and end are equal, so the inverse of the range would divide by zero. Both linear terms
    // are expected to be 0 instead.
    m_Settings->m_LinearFogStart = 50.0f;
    m_Settings->m_LinearFogEnd = 50.0f;
    m_Settings->ApplyRenderSettings();
    EXPECT_TRUE(Keyword(kFogLinearKeyword));
    EXPECT_EQ(Builtin(m_Device, "tavix_FogParams").z, 0.0f);
    EXPECT_EQ(Builtin(m_Device, "tavix_FogParams").w, 0.0f);

    // The range is 20, so z = -1 / 20 = -0.05 and w = 30 / 20 = 1.5. Then distance * z + w is 1 at
    // the start, 10, and 0 at the end, 30.
    m_Settings->m_LinearFogStart = 10.0f;
    m_Settings->m_LinearFogEnd = 30.0f;
    m_Settings->ApplyRenderSettings();
    EXPECT_FLOAT_EQ(Builtin(m_Device, "tavix_FogParams").z, -0.05f);
    EXPECT_FLOAT_EQ(Builtin(m_Device, "tavix_FogParams").w, 1.5f);
    EXPECT_EQ(Builtin(m_Device, "tavix_FogStart").y, 10.0f);

    // Switching the mode leaves only its keyword; the fog colour goes out as stored (gamma space).
    m_Settings->m_FogMode = RenderSettings::kFogExponentialSquared;
    // The shader wants the density prescaled: x = 0.1 / sqrt(ln 2) = 0.1201 for squared fog and y
    // = 0.1 / ln 2 = 0.1443 for plain exponential fog.
    m_Settings->m_FogDensity = 0.1f;
    m_Settings->m_FogColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    m_Settings->ApplyRenderSettings();
    EXPECT_FALSE(Keyword(kFogLinearKeyword));
    EXPECT_TRUE(Keyword(kFogExp2Keyword));
    EXPECT_FLOAT_EQ(Builtin(m_Device, "tavix_FogParams").x, 0.12011224f);
    EXPECT_FLOAT_EQ(Builtin(m_Device, "tavix_FogParams").y, 0.1442695f);
    EXPECT_EQ(Builtin(m_Device, "tavix_FogColor").y, 0.5f);

    // A pass drawn without fog, then fog back.
    m_Settings->SetFogEnabledAndApply(false);
    EXPECT_FALSE(Keyword(kFogExp2Keyword));
    m_Settings->SetFogEnabledAndApply(true);
    EXPECT_TRUE(Keyword(kFogExp2Keyword));
    // Squared fog is 1 - exp(-(density * distance)^2). Here 0.1 * 10 = 1, which leaves 1 - 1/e,
    // about 0.63.
    EXPECT_NEAR(ExponentialSquaredFogAmount(0.1f, 10.0f), 1.0f - std::exp(-1.0f), 1e-6f);
}

TEST_F(RenderSettingsTest, RenderingAmbientProbeByMode)
{
    // Flat red: a pure constant red term; the other colours do not count.
    m_Settings->m_AmbientMode = RenderSettings::kAmbientFlat;
    // Equator and ground keep their colours from `Reset`, and the ground has some green and blue.
    // If either were mixed in, the other channels below would not be 0.
    m_Settings->m_AmbientSkyColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    m_Settings->ApplyRenderSettings();
    // A copy and not a reference, because the next apply is compared against it.
    const SphericalHarmonicsL2 flat = m_Settings->GetRenderingAmbientProbe();
    EXPECT_GT(flat.GetCoefficient(0, 0), 0.0f);
    for (int channel = 0; channel < 3; ++channel)
    {
        for (int k = 0; k < SphericalHarmonicsL2::kCoefficientCount; ++k)
        {
            if (channel != 0 || k != 0)
            {
                // Exactly zero is expected: a flat colour has no directional part, and the sky has
                // no green or blue.
                EXPECT_EQ(flat.GetCoefficient(channel, k), 0.0f) << channel << " " << k;
            }
        }
    }

    // Skybox mode without a skybox material behaves as flat.
    m_Settings->m_AmbientMode = RenderSettings::kAmbientSkybox;
    m_Settings->ApplyRenderSettings();
    EXPECT_TRUE(m_Settings->GetRenderingAmbientProbe() == flat);
    ExpectColor(m_Settings->GetIndirectSpecularColor(), ColorRGBAf(0, 0, 0, 1));

    // Trilight: the sky and ground differences become directional terms.
    m_Settings->m_AmbientMode = RenderSettings::kAmbientTrilight;
    m_Settings->m_AmbientSkyColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Settings->m_AmbientEquatorColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_Settings->m_AmbientGroundColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    m_Settings->ApplyRenderSettings();
    // Coefficient 1 belongs to the directional terms, which are zero for a flat colour. A white
    // sky over a black ground has to produce one.
    EXPECT_NE(m_Settings->GetRenderingAmbientProbe().GetCoefficient(1, 1), 0.0f);

    // Custom: the stored probe as it is.
    m_Settings->m_AmbientMode = RenderSettings::kAmbientCustom;
    // One altered coefficient distinguishes the stored probe from the all-zero one of `Reset`.
    m_Settings->m_AmbientProbe.sh[5] = 0.75f;
    m_Settings->ApplyRenderSettings();
    EXPECT_TRUE(m_Settings->GetRenderingAmbientProbe() == m_Settings->m_AmbientProbe);
}

TEST_F(RenderSettingsTest, ApplySetsTheLightDefaultsAndAmbientBuiltins)
{
    m_Settings->m_AmbientSkyColor = ColorRGBAf(0.4f, 0.2f, 0.1f, 1.0f);
    m_Settings->ApplyRenderSettings();
    const ShaderPropertySheet& sheet = g_SharedPassContext->properties;
    // The lookup returns an index, so 0 or more means that the texture has been set.
    EXPECT_GE(sheet.FindTexture(ShaderPropertyID("_LightTextureB0")), 0);
    EXPECT_GE(sheet.FindTexture(ShaderPropertyID("_ShadowMapTexture")), 0);
    EXPECT_GE(sheet.FindTexture(ShaderPropertyID("_HaloFalloff")), 0);
    // The defaults use the homogeneous form: w is 1 for a position and 0 for a direction.
    EXPECT_EQ(sheet.GetVectorAt(sheet.FindPropertyIndex(ShaderPropertyID("_LightPos"), kShaderPropVector)),
              Vector4f(0, 0, 0, 1));
    EXPECT_EQ(sheet.GetVectorAt(sheet.FindPropertyIndex(ShaderPropertyID("_LightDir"), kShaderPropVector)),
              Vector4f(0, 0, 1, 0));

    m_Settings->SetupAmbient();
    EXPECT_EQ(Builtin(m_Device, "tavix_AmbientSky"), Vector4f(0.4f, 0.2f, 0.1f, 1.0f));
    // This built-in receives half the sky colour, alpha included: 0.4 becomes 0.2 and 1 becomes
    // 0.5.
    EXPECT_EQ(Builtin(m_Device, "glstate_lightmodel_ambient"), Vector4f(0.2f, 0.1f, 0.05f, 0.5f));
    EXPECT_EQ(Builtin(m_Device, "tavix_IndirectSpecColor"), Vector4f(0, 0, 0, 1));
}

TEST_F(RenderSettingsTest, SunFallsBackToTheMainDirectionalLight)
{
    ASSERT_NE(GetLightManager(), nullptr) << "the class start-up creates the light manager";
    // With neither an assigned sun nor a light in the manager there is no sun at all.
    EXPECT_EQ(m_Settings->GetSun(), nullptr);
    // The light data is reference counted. The test holds the reference from its creation and
    // gives it up at the end, after the node has left the manager.
    SharedLightData* directional = TAVIX_NEW(SharedLightData, MemoryLabel::Renderer, MemoryLabel::Renderer);
    directional->Reset();
    directional->m_Type = kLightDirectional;
    LightManager::Node node;
    node.light = directional;
    GetLightManager()->AddLight(node);
    EXPECT_EQ(m_Settings->GetSun(), directional);

    Light* sun = NewObject<Light>();
    sun->Reset();
    // The directional light is still registered here, so this shows that an assigned sun takes
    // precedence over it.
    m_Settings->m_Sun = PPtr<Light>(sun);
    EXPECT_EQ(m_Settings->GetSun(), &sun->GetSharedLightData());
    DestroyAndFreeObject(sun);
    // The shared light manager outlives the test. The light is taken out before its data is
    // released, or the manager would keep a node with a dead pointer.
    GetLightManager()->RemoveLight(node);
    directional->Release();
}

TEST_F(RenderSettingsTest, ActiveSceneChangeAppliesTheSceneSettings)
{
    m_Settings->m_Fog = true;
    m_Settings->m_FogMode = RenderSettings::kFogExponential;
    // The test doesn't apply the settings itself, so the keyword can only come from the callback.
    // Both scenes are null, and the handler has to manage without them.
    EngineCallbackTable::Instance().activeSceneChangedCallbacks().Invoke<TavixScene*, TavixScene*>(nullptr, nullptr);
    EXPECT_TRUE(Keyword(kFogExpKeyword));
    m_Settings->m_FogMode = RenderSettings::kFogLinear;
    // Loading is a second way to the same result: it applies the new mode and drops the keyword of
    // the old one.
    m_Settings->OnAfterLoad(0);
    EXPECT_TRUE(Keyword(kFogLinearKeyword));
    EXPECT_FALSE(Keyword(kFogExpKeyword));
}

TEST_F(RenderSettingsTest, ExtremeStoredColoursNeverReachTheDeviceAsNonFiniteValues)
{
    // Finite but huge: converting to linear space overflows.
    m_Settings->m_AmbientMode = RenderSettings::kAmbientTrilight;
    // 3e38 is still below the largest float, about 3.4e38, so the repair of non-finite values
    // leaves it alone. The overflow appears only during the colour conversion.
    m_Settings->m_AmbientSkyColor = ColorRGBAf(3e38f, 1.0f, 1.0f, 1.0f);
    m_Settings->m_Fog = true;
    m_Settings->m_FogMode = RenderSettings::kFogLinear;
    // Each end is finite, but their distance of 6e38 isn't representable as a float and becomes
    // infinite.
    m_Settings->m_LinearFogStart = -3e38f;
    m_Settings->m_LinearFogEnd = 3e38f;
    m_Settings->CheckConsistency();
    m_Settings->ApplyRenderSettings();
    for (float coefficient : m_Settings->GetRenderingAmbientProbe().sh)
        EXPECT_TRUE(std::isfinite(coefficient));
    // The values are computed directly here, so start, end and parameters can be checked component
    // by component.
    const RenderSettings::FogValues fog = m_Settings->CalculateFogValues();
    for (const Vector4f& value : {fog.start, fog.end, fog.params})
        EXPECT_TRUE(std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z) && std::isfinite(value.w));
    EXPECT_EQ(fog.params.z, 0.0f) << "a fog range beyond float's reach has no inverse";
}

TEST_F(RenderSettingsTest, WithASkyboxTheIndirectSpecularColourComesFromTheProbe)
{
    Material* skybox = NewObject<Material>();
    m_Settings->m_SkyboxMaterial = PPtr<Material>(skybox);
    // Index 0 is the constant term. Red and blue are set while green stays 0 from `Reset`, so
    // mixed-up channels would be noticed.
    m_Settings->m_AmbientProbe.GetCoefficient(0, 0) = 0.5f;
    m_Settings->m_AmbientProbe.GetCoefficient(2, 0) = 0.25f;
    // An ambient intensity of 1 keeps this factor out of the results, so the 0.5 below can be told
    // apart as the reflection intensity.
    m_Settings->m_AmbientIntensity = 1.0f;
    m_Settings->m_ReflectionIntensity = 0.5f;
    m_Settings->ApplyRenderSettings();
    // Gamma colour space: the constant terms times the intensity, converted to gamma space.
    const ColorRGBAf& specular = m_Settings->GetIndirectSpecularColor();
    // Red is 0.5 * 0.5 = 0.25 and blue 0.25 * 0.5 = 0.125 before the gamma conversion. Alpha
    // carries the reflection intensity itself, unconverted.
    EXPECT_NEAR(specular.r, LinearToGammaSpace(0.25f), 1e-5f);
    EXPECT_EQ(specular.g, 0.0f);
    EXPECT_NEAR(specular.b, LinearToGammaSpace(0.125f), 1e-5f);
    EXPECT_EQ(specular.a, 0.5f);
    // Skybox mode with a material: the stored probe times the intensity in linear space.
    EXPECT_FLOAT_EQ(m_Settings->GetRenderingAmbientProbe().GetCoefficient(0, 0), 0.5f);
    // The reference is dropped before the material is destroyed, so `TearDown` doesn't meet
    // settings that name a dead object.
    m_Settings->m_SkyboxMaterial = PPtr<Material>();
    DestroyAndFreeObject(skybox);
}

namespace
{
// Records every reference visited and answers its id + 1000.
struct RecordingRemap : GenerateIDFunctor
{
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        visited.push_back(instanceID);
        // The offset makes a changed id recognisable: 1 comes back as 1001, which shows that the
        // answer was written to the field and not merely asked for.
        return instanceID + 1000;
    }
    std::vector<int32_t> visited;
};
} // namespace

TEST_F(RenderSettingsTest, TheRemapperVisitsTheSixReferencesInOrderAndWritesThemBack)
{
    // The ids 1 to 6 follow the order in which the fields are stored, so the recorded list shows
    // both a skipped reference and a changed order.
    m_Settings->m_SkyboxMaterial.SetInstanceID(1);
    m_Settings->m_HaloTexture.SetInstanceID(2);
    m_Settings->m_SpotCookie.SetInstanceID(3);
    m_Settings->m_CustomReflection.SetInstanceID(4);
    m_Settings->m_GeneratedSkyboxReflection.SetInstanceID(5);
    m_Settings->m_Sun.SetInstanceID(6);
    RecordingRemap remap;
    PPtrRemapper remapper(0, 1);
    // The remapper is given a pointer to `remap`, which is declared before it and therefore
    // outlives it.
    remapper.SetGenerateIDFunctor(&remap);
    m_Settings->VirtualTransfer(remapper);
    EXPECT_EQ(remap.visited, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m_Settings->m_Sun.GetInstanceID(), 1006);
    EXPECT_EQ(m_Settings->m_SkyboxMaterial.GetInstanceID(), 1001);
    m_Settings->m_SkyboxMaterial = PPtr<Material>();
    m_Settings->m_Sun = PPtr<Light>();
}
