/*
 * Tests the Light component through its public surface: stored layout and upgrades, setters, the
 * shared data record, manager membership, halo and flare entries, and animation bindings. A
 * typical test changes a light through a setter and reads the effect back from GetSharedLightData
 * or from the light manager, halo list or flare manager the light feeds. The fixture installs its
 * own render settings before a light is made, because halo and flare results depend on the
 * strengths held there. Tests of older data pair hand-packed bytes with a type tree describing
 * them, so both must list the same fields in the same order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Cameras/FlareManager.h"
#include "Runtime/Cameras/HaloList.h"
#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"
#include "Tests/Runtime/Materials/ColorSpaceScope.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
// NaN compares unequal to everything, itself included, so an EXPECT_EQ on the stored value also
// proves that the NaN was replaced.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Lights on active game objects, destroyed after each test, and render settings of the test's own
// in slot 25 (halo strength 0.5, flare strength 0.75).
class LightTest : public CameraFixture
{
protected:
    void SetUp() override
    {
        // The slot's former occupant is kept so that TearDown can put it back.
        m_PreviousSettings = GetManagerBySlot(kRenderSettingsSlot);
        m_Settings = NewObject<RenderSettings>();
        m_Settings->Reset();
        m_Settings->m_HaloStrength = 0.5f;
        m_Settings->m_FlareStrength = 0.75f;
        SetManagerBySlot(kRenderSettingsSlot, m_Settings);
        // A fatal failure here makes gtest skip the test body, so the tests may use both managers
        // without checking them again. The halo list is also dereferenced just below.
        ASSERT_NE(GetLightManager(), nullptr);
        ASSERT_NE(GetHaloList(), nullptr);
        m_FirstHalos = GetHaloList()->GetEntries().size();
    }
    void TearDown() override
    {
        // The base class cleans up first, while the test's settings are still in their slot. The
        // slot is then given back before the settings are freed, so it never points at a destroyed
        // object.
        CameraFixture::TearDown();
        SetManagerBySlot(kRenderSettingsSlot, m_PreviousSettings);
        DestroyAndFreeObject(m_Settings);
    }

    // Reset puts the light at the values the tests build on, such as intensity 1 and range 10. The
    // light belongs to its game object, so tests do not free it themselves, unlike the bare lights
    // from NewObject, which they pass to DestroyAndFreeObject.
    Light* MakeLight(const char* name = "Light")
    {
        GameObject* gameObject = CreateGameObject(name, {"Light"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        Light* light = gameObject->GetComponent<Light>();
        light->Reset();
        return light;
    }

    RenderSettings* m_Settings = nullptr;
    GameManager* m_PreviousSettings = nullptr;
    // Halo entries that exist before the test starts. Tests compare against this count instead of
    // assuming an empty list.
    size_t m_FirstHalos = 0;
};

// The fields older files hold around the ones that changed: type, intensity, spot angle, the cookie
// size (from version 3), then the lightmapped flag (up to 6) or the baked index.
TypeTree OldLightTree(int version)
{
    std::vector<StoredNode> nodes = {
        {0, "Light", "Base", -1, 0, false, static_cast<int16_t>(version)},
        {1, "int", "m_Type", 4},
        {1, "float", "m_Intensity", 4},
        {1, "float", "m_SpotAngle", 4},
    };
    // Any test that packs bytes for this tree has to make the same choice by version. A cookie
    // size present on one side only would shift every later field by four bytes.
    if (version > 2)
        nodes.push_back({1, "float", "m_CookieSize", 4});
    if (version <= 6)
        nodes.push_back({1, "bool", "m_ActuallyLightmapped", 1, 0x4000});
    else
        nodes.push_back({1, "int", "m_BakedIndex", 4});
    return MakeStoredTreeFrom(nodes);
}
} // namespace

TEST_F(LightTest, ResetStoredOrderAndEveryBackend)
{
    Light* light = MakeLight();
    const SharedLightData& data = light->GetSharedLightData();
    EXPECT_EQ(data.m_Type, kLightPoint);
    EXPECT_EQ(data.m_Intensity, 1.0f);
    EXPECT_EQ(data.m_Range, 10.0f);
    EXPECT_EQ(data.m_CullingMask, 0xFFFFFFFFu);
    EXPECT_EQ(data.m_Lightmapping, 4);
    EXPECT_EQ(data.m_BakedIndex, -1);
    EXPECT_EQ(light->GetBounceIntensity(), 1.0f);
    EXPECT_EQ(data.m_OwnerInstanceID, light->GetInstanceID());

    // Away from a game object, whose reference JSON writes by file.
    light = NewObject<Light>();
    light->Reset();
    // Type, intensity, range and culling mask all differ from the reset values checked above, so a
    // backend that loses one of them cannot pass by leaving the default in place.
    light->SetLightType(kLightSpot);
    light->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    light->SetIntensity(2.5f);
    light->SetRange(7.0f);
    light->SetSpotAngle(45.0f);
    light->SetCullingMask(0x00FF00FFu);
    light->SetRenderMode(kLightRenderModeImportant);
    light->SetDrawHalo(true);
    ExpectRoundTripsThroughEveryBackend(*light);

    const TypeTree tree = TypeTreeOf(*light);
    // The root node carries the class version. OldLightTree sets this same field to have bytes
    // read as older data.
    EXPECT_EQ(tree.Root().GetNode().m_Version, Light::kClassVersion);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    // The whole list is compared in order, so an added, moved or renamed field fails as well as a
    // missing one.
    const std::vector<std::string> expected = {
        "m_GameObject", "m_Enabled", "m_Type", "m_Color", "m_Intensity", "m_Range", "m_SpotAngle", "m_CookieSize", "m_Shadows",
        "m_Cookie", "m_DrawHalo", "m_BakedIndex", "m_Flare", "m_RenderMode", "m_CullingMask", "m_Lightmapping", "m_AreaSize",
        "m_BounceIntensity"};
    EXPECT_EQ(names, expected);
    EXPECT_STREQ(tree.Root().FindChild("m_Flare").Type(), "PPtr<Flare>");
    EXPECT_STREQ(tree.Root().FindChild("m_Shadows").Type(), "ShadowSettings");

    // The bounce intensity's former name.
    TypeTree renamed = TypeTreeOf(*light);
    // Only the tree's name for the field changes and the bytes stay as written, so the value can
    // arrive only if the reader accepts the old name.
    renamed.SetName(renamed.Root().FindChild("m_BounceIntensity"), "m_IndirectIntensity");
    Light* fresh = NewObject<Light>();
    std::vector<uint8_t> bytes = StreamBytesOf(*light);
    ASSERT_TRUE(ReadConvertedInto(*fresh, renamed, bytes));
    EXPECT_EQ(fresh->GetBounceIntensity(), 1.0f);
    EXPECT_EQ(fresh->GetSharedLightData().m_Intensity, 2.5f);
    DestroyAndFreeObject(fresh);
    DestroyAndFreeObject(light);
}

TEST_F(LightTest, OlderStoredVersionsAreUpgraded)
{
    struct Case
    {
        int version;
        bool lightmapped;
        int colorSpace;
        float intensity, cookieSize;
        // Up to version 6 this comes from the lightmapped flag: -1 when set, -2 when clear.
        // Version 7 stores the index itself, here 3.
        int32_t bakedIndex;
    };
    // Each case stores intensity 0.5 and spot angle 40. Version 2 therefore ends with intensity 1
    // and cookie size 80, while later versions keep the stored cookie size of 12.
    const Case cases[] = {
        // Version 2 has no cookie size: twice the spot angle; its intensity is doubled too.
        {2, false, kGammaColorSpace, 1.0f, 80.0f, -2},
        // Version 5 doubles the intensity, and takes it to gamma space in a linear project.
        {5, true, kGammaColorSpace, 1.0f, 12.0f, -1},
        {5, true, kLinearColorSpace, LinearToGammaSpace(1.0f), 12.0f, -1},
        // Version 6 keeps the intensity; the lightmapped flag still gives the baked index.
        {6, false, kLinearColorSpace, 0.5f, 12.0f, -2},
        {7, false, kGammaColorSpace, 0.5f, 12.0f, 3},
    };
    for (const Case& c : cases)
    {
        // Has to be in place before the read, because the upgrade depends on the project's colour
        // space: the two version 5 cases differ in nothing else that is stored.
        ColorSpaceScope colorSpace(c.colorSpace);
        StoredBytes stored;
        stored.Add<int32_t>(kLightSpot).Add(0.5f).Add(40.0f);
        if (c.version > 2)
            stored.Add(12.0f);
        // The flag takes one byte, so padding follows it to reach a four-byte boundary. The index
        // that replaces it is four bytes already.
        if (c.version <= 6)
            stored.Add<uint8_t>(c.lightmapped ? 1 : 0).AlignTo4();
        else
            stored.Add<int32_t>(3);
        Light* light = NewObject<Light>();
        light->Reset();
        ASSERT_TRUE(ReadConvertedInto(*light, OldLightTree(c.version), stored.Bytes())) << c.version;
        const SharedLightData& data = light->GetSharedLightData();
        EXPECT_EQ(data.m_Type, kLightSpot);
        EXPECT_NEAR(data.m_Intensity, c.intensity, 1e-5f) << c.version;
        EXPECT_EQ(data.m_CookieSize, c.cookieSize) << c.version;
        EXPECT_EQ(data.m_BakedIndex, c.bakedIndex) << c.version;
        DestroyAndFreeObject(light);
    }
    // Doubling comes before the conversion: 0.25 becomes 0.5, which is then taken to gamma space.
    // A negative stored intensity ends as 0.
    EXPECT_FLOAT_EQ(UpgradeStoredLightIntensity(0.25f, true), LinearToGammaSpace(0.5f));
    EXPECT_EQ(UpgradeStoredLightIntensity(-1.0f, true), 0.0f);
}

// Setters and repairs never let a value that is not finite reach the light maths.
TEST_F(LightTest, SettersAndRepairsClampAndReplaceNonFiniteValues)
{
    Light* light = MakeLight();
    // Intensity is held to the range 0 to 8, and the infinities clamp to its ends like any large
    // value. NaN has no order to clamp by, so it becomes the reset value 1.
    const struct
    {
        float value, stored;
    } intensities[] = {{12.0f, 8.0f}, {-1.0f, 0.0f}, {3.0f, 3.0f}, {kNaN, 1.0f}, {kInfinity, 8.0f}, {-kInfinity, 0.0f}};
    for (const auto& c : intensities)
    {
        light->SetIntensity(c.value);
        EXPECT_EQ(light->GetIntensity(), c.stored) << c.value;
    }
    // Unlike intensity, an infinite range is not clamped to a limit but falls back to the reset
    // value 10. A negative range still becomes 0.
    light->SetRange(kInfinity);
    EXPECT_EQ(light->GetRange(), 10.0f);
    light->SetRange(-2.0f);
    EXPECT_EQ(light->GetRange(), 0.0f);
    // Red is NaN and becomes 1. Blue is finite but huge, so it tests whether the final colour
    // derived from it stays finite even at the greatest intensity, 8.
    light->SetColor(ColorRGBAf(kNaN, 0.5f, 1e30f, 1.0f));
    EXPECT_EQ(light->GetColor().r, 1.0f);
    light->SetIntensity(8.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(light->GetSharedLightData().m_FinalColor[i])) << i;
    // A range whose square underflows reaches nothing instead of attenuating infinitely.
    light->SetRange(1e-30f);
    // 1e-30 squared is 1e-60, far below the smallest float of about 1.4e-45, so the square is 0
    // and dividing by it would give infinity.
    EXPECT_EQ(light->GetSharedLightData().m_RenderData.attenuation, 0.0f);

    // From stored data: NaN and huge values are repaired before the derived values are made.
    StoredBytes stored;
    // Follows the version 7 tree: type, intensity, spot angle, cookie size, baked index. The
    // intensity is the NaN.
    stored.Add<int32_t>(kLightPoint).Add(kNaN).Add(30.0f).Add(10.0f).Add<int32_t>(-1);
    Light* loaded = NewObject<Light>();
    loaded->Reset();
    ASSERT_TRUE(ReadConvertedInto(*loaded, OldLightTree(7), stored.Bytes()));
    // The order matters: CheckConsistency replaces the NaN before OnAfterLoad runs, otherwise the
    // final colour would be computed from it.
    loaded->CheckConsistency();
    loaded->OnAfterLoad(0);
    EXPECT_EQ(loaded->GetIntensity(), 1.0f);
    EXPECT_TRUE(std::isfinite(loaded->GetSharedLightData().m_FinalColor.g));
    DestroyAndFreeObject(loaded);
}

// A job's reference keeps the record it took; the light writes into a copy of its own that the light
// manager then lists.
TEST_F(LightTest, WritesWhileAJobHoldsTheDataGoToACopy)
{
    Light* light = MakeLight();
    light->SetIntensity(2.0f);
    SharedLightData* held = &light->GetSharedLightData();
    // Stands in for the job: with a second reference on the record, the light is no longer its
    // sole owner.
    held->Retain();
    light->SetIntensity(4.0f);
    light->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(held->m_Intensity, 2.0f);
    EXPECT_EQ(held->m_Color.g, 1.0f);
    // The record is fetched again because a reference taken before a copying write still names the
    // old one. The intensity write made this copy, and the colour write then reused it, since its
    // count is 1.
    SharedLightData& own = light->GetSharedLightData();
    EXPECT_NE(&own, held);
    EXPECT_EQ(own.m_Intensity, 4.0f);
    EXPECT_EQ(own.GetRefCount(), 1);
    EXPECT_EQ(own.m_OwnerInstanceID, held->m_OwnerInstanceID);
    bool listed = false;
    // The whole list is walked, since finding the new record is not enough: the old one must also
    // be gone, or the light would be listed twice.
    for (const LightManager::Node* node = GetLightManager()->Begin(); node != GetLightManager()->End(); node = node->next)
    {
        EXPECT_NE(node->light, held);
        listed = listed || node->light == &own;
    }
    EXPECT_TRUE(listed);
    // The light has moved to its own copy, so this may be the last reference, and held is not used
    // afterwards.
    held->Release();
    // Sole owner again: writes stay in place.
    light->SetIntensity(5.0f);
    EXPECT_EQ(&light->GetSharedLightData(), &own);
}

TEST_F(LightTest, ManagerMembershipFollowsEnabledAndActiveAndTheTransform)
{
    const size_t before = GetLightManager()->GetLightCount();
    Light* light = MakeLight();
    EXPECT_TRUE(light->IsInLightManager());
    EXPECT_EQ(GetLightManager()->GetLightCount(), before + 1);

    Transform& transform = *light->GetGameObjectPtr()->FindTransform();
    transform.SetLocalPositionNotify(Vector3f(1.0f, 2.0f, 3.0f));
    ExpectNear(light->GetSharedLightData().GetWorldPosition(), Vector3f(1.0f, 2.0f, 3.0f));

    light->SetEnabled(false);
    EXPECT_FALSE(light->IsInLightManager());
    EXPECT_EQ(GetLightManager()->GetLightCount(), before);
    // Out of the manager the light does not follow its transform until it is enabled again.
    transform.SetLocalPositionNotify(Vector3f(4.0f, 0.0f, 0.0f));
    ExpectNear(light->GetSharedLightData().GetWorldPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    light->SetEnabled(true);
    // Enabling alone picks up the new position. The transform sends no further notification after
    // the move made while the light was disabled.
    ExpectNear(light->GetSharedLightData().GetWorldPosition(), Vector3f(4.0f, 0.0f, 0.0f));

    // The light's own enabled flag is not touched here, so activating the object is enough to
    // bring it back.
    light->GetGameObjectPtr()->Deactivate(0);
    EXPECT_FALSE(light->IsInLightManager());
    light->GetGameObjectPtr()->Activate();
    EXPECT_TRUE(light->IsInLightManager());
}

TEST_F(LightTest, HaloEntriesFollowTheLightAndKeepCountingHandles)
{
    HaloList& halos = *GetHaloList();
    Light* first = MakeLight("First");
    // Disabled before the halo is asked for, to show that the request is remembered: enabling the
    // light later creates the entry without another SetDrawHalo.
    first->SetEnabled(false);
    first->SetDrawHalo(true);
    EXPECT_EQ(first->GetHaloHandle(), 0) << "disabled: no halo";
    EXPECT_EQ(halos.GetEntries().size(), m_FirstHalos);

    first->SetEnabled(true);
    const int32_t handle = first->GetHaloHandle();
    ASSERT_NE(handle, 0);
    Light* second = MakeLight("Second");
    second->SetDrawHalo(true);
    EXPECT_EQ(second->GetHaloHandle(), handle + 1);

    // Colour x intensity x gamma(strength), packed; radius strength x range.
    first->SetColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    first->SetIntensity(1.0f);
    first->SetRange(4.0f);
    first->GetGameObjectPtr()->SetLayer(3);
    // The layer belongs to the game object and not to the light, so the light is told of the
    // change before its entry is read.
    first->OnChanged();
    // The pointer is used only until the next enable or disable, which adds or removes entries.
    const HaloEntry* entry = halos.Find(handle);
    ASSERT_NE(entry, nullptr);
    const float gamma = LinearToGammaSpace(0.5f);
    // The cast truncates, so adding 0.5 rounds to the nearest byte. Gamma of 0.5 is about 0.735,
    // which gives 188 for red and 94 for green.
    EXPECT_EQ(entry->color.r, static_cast<uint8_t>(gamma * 255.0f + 0.5f));
    EXPECT_EQ(entry->color.g, static_cast<uint8_t>(0.5f * gamma * 255.0f + 0.5f));
    EXPECT_EQ(entry->color.b, 0);
    EXPECT_FLOAT_EQ(entry->radius, 2.0f);
    EXPECT_EQ(entry->layerMask, 1u << 3);

    // Removing the second keeps the first; a new halo counts on from the last entry.
    second->SetEnabled(false);
    EXPECT_EQ(second->GetHaloHandle(), 0);
    EXPECT_EQ(halos.Find(handle + 1), nullptr);
    EXPECT_NE(halos.Find(handle), nullptr);
    second->SetEnabled(true);
    // The first light's entry is now the last one, so counting on from it gives handle + 1 again.
    // When the first is then re-enabled, the last entry is the second's and the first gets handle
    // + 2.
    EXPECT_EQ(second->GetHaloHandle(), handle + 1);
    first->SetEnabled(false);
    first->SetEnabled(true);
    EXPECT_EQ(first->GetHaloHandle(), handle + 2);
    EXPECT_EQ(halos.GetEntries().size(), m_FirstHalos + 2);
}

TEST_F(LightTest, FlareSlotIsFilledWhileTheFlareResolves)
{
    Light* light = MakeLight();
    // A bare game object will do, because the slot needs only a reference that resolves and its
    // instance ID.
    GameObject* flareAsset = CreateGameObject("Flare stand-in", {});
    m_GameObjects.push_back(flareAsset->GetInstanceID());
    light->SetLightType(kLightDirectional);
    light->SetIntensity(2.0f);
    light->SetFlare(PPtr<Object>(flareAsset));
    const int32_t handle = light->GetFlareHandle();
    // No flare is -1, whereas no halo is 0.
    ASSERT_NE(handle, -1);
    const FlareSlot& slot = GetFlareManager().GetSlot(handle);
    EXPECT_TRUE(slot.active);
    EXPECT_TRUE(slot.directional);
    EXPECT_EQ(slot.flare, flareAsset->GetInstanceID());
    EXPECT_EQ(slot.reserved, 6);
    // White times intensity 2, not limited to 1. The brightness is kept apart from it and is the
    // settings' flare strength.
    EXPECT_EQ(slot.color.r, 2.0f);
    EXPECT_EQ(slot.brightness, 0.75f);
    // A directional light shines from no particular place, so its slot holds the light's forward
    // direction in place of a position.
    ExpectNear(slot.position, light->GetSharedLightData().GetForward());

    light->SetEnabled(false);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_FALSE(GetFlareManager().GetSlot(handle).active);
    // Enabled again first, so that the -1 below comes from the empty flare reference and not from
    // the light being disabled.
    light->SetEnabled(true);
    light->SetFlare(PPtr<Object>());
    EXPECT_EQ(light->GetFlareHandle(), -1);
}

// Animation drives a light through its setters: clamps, copy on write and derived values apply.
TEST_F(LightTest, AnimationBindingDrivesColourIntensityAndRangeThroughTheSetters)
{
    IAnimationBinding* binding = GetAnimationBinding(25);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(GetAnimationBindingClassID(25), 108);
    Light* light = MakeLight();
    const struct
    {
        const char* attribute;
        float value, stored;
    } cases[] = {{"m_Intensity", 12.0f, 8.0f}, {"m_Range", 3.0f, 3.0f}, {"m_Color.g", 0.25f, 0.25f}, {"m_SpotAngle", 500.0f, 179.0f}};
    // Each case takes the full path: the name becomes a generic binding, that becomes an index for
    // this light, and values are then written and read by index. The stored values are the
    // setters' limits, such as 8 for intensity 12 and 179 for spot angle 500.
    for (const auto& c : cases)
    {
        GenericBinding generic;
        ASSERT_TRUE(binding->GenerateBinding(c.attribute, false, generic)) << c.attribute;
        int32_t index = -1;
        ASSERT_GE(binding->GetBindingType(light, generic, index), 0) << c.attribute;
        const BoundProperty bound{index, light};
        binding->SetFloatValue(bound, c.value);
        EXPECT_EQ(binding->GetFloatValue(bound), c.stored) << c.attribute;
        EXPECT_EQ(binding->AttributeNameFromPath(generic), c.attribute);
    }
    // Read from the light itself, to show that the binding wrote to the component.
    EXPECT_EQ(light->GetColor().g, 0.25f);
    GenericBinding other;
    EXPECT_FALSE(binding->GenerateBinding("m_Color", false, other)) << "a colour without its channel";
    int32_t index = 0;
    EXPECT_EQ(binding->GetBindingType(light, other, index), -1);
    // A name the light lacks still leaves its hash behind.
    GenericBinding misspelt;
    // A caller must therefore go by the return value, not by whether the binding was filled in.
    EXPECT_FALSE(binding->GenerateBinding("m_Colour.r", false, misspelt));
    EXPECT_EQ(misspelt.attribute, 1784171010u);
    EXPECT_EQ(binding->GetBindingType(light, misspelt, index), -1);
    // The same name was accepted above with false as the second argument; with true it is refused.
    EXPECT_FALSE(binding->GenerateBinding("m_Intensity", true, other));
}

// The rest of the thirteen: cookie size, halo flag, shadow fields, and the area light's range.
TEST_F(LightTest, AnimationBindingDrivesHaloShadowsAndAreaRange)
{
    IAnimationBinding* binding = GetAnimationBinding(25);
    ASSERT_NE(binding, nullptr);
    Light* light = MakeLight();
    // Uses EXPECT instead of ASSERT because gtest's fatal assertions return without a value, which
    // a lambda that returns a property does not allow.
    auto bind = [&](const char* attribute, int expectedType) {
        GenericBinding generic;
        EXPECT_TRUE(binding->GenerateBinding(attribute, false, generic)) << attribute;
        int32_t index = -1;
        EXPECT_EQ(binding->GetBindingType(light, generic, index), expectedType) << attribute;
        return BoundProperty{index, light};
    };
    const struct
    {
        const char* attribute;
        float value, stored;
    } cases[] = {{"m_Intensity", -1.0f, 0.0f},          {"m_Range", -3.0f, 0.0f},
                 {"m_CookieSize", 4.5f, 4.5f},          {"m_Shadows.m_Strength", 0.4f, 0.4f},
                 {"m_Shadows.m_Bias", 0.125f, 0.125f},  {"m_Shadows.m_NormalBias", 0.5f, 0.5f},
                 {"m_Shadows.m_NearPlane", 0.3f, 0.3f}, {"m_Color.a", 0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        // The type tells the kinds of attribute apart: 100002 for these float fields, 100001 for
        // the halo flag below.
        const BoundProperty bound = bind(c.attribute, 100002);
        binding->SetFloatValue(bound, c.value);
        EXPECT_EQ(binding->GetFloatValue(bound), c.stored) << c.attribute;
    }
    EXPECT_EQ(light->GetSharedLightData().m_Shadows.m_Bias, 0.125f);

    const BoundProperty halo = bind("m_DrawHalo", 100001);
    // Cleared first, so that the 1 read later can come only from the write. Any such non-zero
    // value counts as true: 0.5 is written and 1 is read back.
    light->SetDrawHalo(false);
    EXPECT_EQ(binding->GetFloatValue(halo), 0.0f);
    binding->SetFloatValue(halo, 0.5f);
    EXPECT_EQ(binding->GetFloatValue(halo), 1.0f);
    EXPECT_TRUE(light->GetSharedLightData().m_DrawHalo);

    // An area light answers its area range, while a write still changes the range field.
    const BoundProperty range = bind("m_Range", 100002);
    // The property was bound while this was still a point light, so the choice between range and
    // area range is made at each read, not when binding.
    light->SetLightType(kLightArea);
    binding->SetFloatValue(range, 6.0f);
    EXPECT_EQ(light->GetSharedLightData().m_Range, 6.0f);
    EXPECT_EQ(binding->GetFloatValue(range), light->GetSharedLightData().m_AreaRange);
}
