/*
 * Sets inputs of a procedural material and checks the value stored, the returned change result and
 * the flags left behind. A value first has to find its input by name or label and get past the
 * material's state, then it is rounded, clamped or matched to an enumeration. Later tests follow
 * the side effects: cache invalidation, unlinking of a constant seed, and generation requests made
 * by animated time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Textures/Procedural/ProceduralTestSupport.h"

namespace
{
using MaterialHolder = ObjectHolder<ProceduralMaterial>;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A float has 24 significant bits, so this literal rounds to 2147483648. The largest int rounds
// the same way when stored as a float, which lets the saturation cases compare exactly.
constexpr float kIntMax = 2147483647.0f;
constexpr float kIntMin = -2147483648.0f;

// The name is the same for each input, so a test with several must rename them. The limits matter
// only together with the clamp flag: one case below keeps -3 and 4 under limits of 0 and 1.
SubstanceInput Input(int32_t internalType, uint32_t flags, float minimum, float maximum, int32_t type = 0)
{
    SubstanceInput input;
    input.name = "value";
    input.internalType = internalType;
    input.flags = flags;
    input.minimum = minimum;
    input.maximum = maximum;
    input.type = type;
    return input;
}
} // namespace

TEST(ProceduralMaterialInput, SetInputAppliesTheValueRulesOfEachInternalType)
{
    // Lists all four stored scalars, so components beyond the input's own width must stay 0
    // whatever was passed in. The changed field is checked against both the return value and the
    // stored flag.
    struct Case
    {
        const char* what;
        SubstanceInput input;
        float value[4];
        float expected[4];
        bool changed;
    };
    SubstanceInput enumeration = Input(kSubstanceInputInteger, 0, 0, 0, kSubstanceInputTypeEnumeration);
    enumeration.enumValues = {SubstanceEnumItem{3, "three"}, SubstanceEnumItem{7, "seven"}};
    // The current value is also the first item. An unlisted 5 is therefore replaced by 3, which
    // equals what was there and counts as no change.
    enumeration.value.scalar[0] = 3.0f;
    // Integers add a half and drop the fraction: 2.5 gives 3, and -2.6 becomes -2.1 and then -2.
    // Integer limits lose their fractions too, so 1.9 and 8.7 clamp to 1 and 8. With crossed
    // limits of 5 and 2, a value of 6 is not below the minimum and takes the maximum, 2.
    const Case cases[] = {
        {"integer rounds half up", Input(kSubstanceInputInteger, 0, 0, 0), {2.5f, 9, 9, 9}, {3, 0, 0, 0}, true},
        {"integer rounds negatives toward zero after adding a half", Input(kSubstanceInputInteger, 0, 0, 0), {-2.6f, 0, 0, 0}, {-2, 0, 0, 0}, true},
        {"clamped integer below its minimum", Input(kSubstanceInputInteger2, kSubstanceInputClamp, 1.9f, 8.7f), {-4, 20, 0, 0}, {1, 8, 0, 0}, true},
        {"crossed limits: at or above the minimum is the maximum", Input(kSubstanceInputInteger, kSubstanceInputClamp, 5, 2), {6, 0, 0, 0}, {2, 0, 0, 0}, true},
        {"unclamped float kept", Input(kSubstanceInputFloat2, 0, 0, 1), {-3, 4, 5, 6}, {-3, 4, 0, 0}, true},
        {"clamped float", Input(kSubstanceInputFloat3, kSubstanceInputClamp, 0, 1), {-3, 0.5f, 4, 6}, {0, 0.5f, 1, 0}, true},
        {"float4 touches every component", Input(kSubstanceInputFloat4, 0, 0, 0), {1, 2, 3, 4}, {1, 2, 3, 4}, true},
        {"unchanged value is no change", Input(kSubstanceInputFloat1, 0, 0, 0), {0, 7, 7, 7}, {0, 0, 0, 0}, false},
        // Saturating conversions: never undefined behaviour, whatever the float.
        {"NaN integer becomes 0", Input(kSubstanceInputInteger, 0, 0, 0), {kNaN, 0, 0, 0}, {0, 0, 0, 0}, false},
        {"infinite integer saturates", Input(kSubstanceInputInteger2, 0, 0, 0), {kInf, -kInf, 0, 0}, {kIntMax, kIntMin, 0, 0}, true},
        {"integer beyond the range saturates", Input(kSubstanceInputInteger, 0, 0, 0), {1e20f, 0, 0, 0}, {kIntMax, 0, 0, 0}, true},
        {"infinite limits of a clamped integer", Input(kSubstanceInputInteger, kSubstanceInputClamp, -kInf, kInf), {kNaN, 0, 0, 0}, {0, 0, 0, 0}, false},
        {"enumeration keeps a listed value, fraction included", enumeration, {7.75f, 0, 0, 0}, {7.75f, 0, 0, 0}, true},
        {"enumeration replaces an unlisted value by the first item", enumeration, {5, 0, 0, 0}, {3, 0, 0, 0}, false},
        {"enumeration with a NaN value", enumeration, {kNaN, 0, 0, 0}, {3, 0, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MaterialHolder material;
        material->GetInputs() = {c.input};
        // Cleared first so that the flag seen after the call can only come from SetInput.
        material->GetInputs()[0].flags &= ~kSubstanceInputChanged;
        EXPECT_EQ(material->SetInput("value", c.value), c.changed);
        const SubstanceInput& stored = material->GetInputs()[0];
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(stored.value.scalar[i], c.expected[i]) << i;
        EXPECT_EQ((stored.flags & kSubstanceInputChanged) != 0, c.changed);
    }
}

TEST(ProceduralMaterialInput, FindsByNameThenLabelAndRefusesBrokenAndBakeAndDiscardMaterials)
{
    MaterialHolder material;
    material->SetName("Tiles");
    SubstanceInput first = Input(kSubstanceInputFloat1, 0, 0, 0);
    first.name = "roughness";
    // The first input's label equals the second input's name. A search that took the first match
    // on either would set the wrong input.
    first.label = "grout";
    SubstanceInput second = Input(kSubstanceInputFloat1, 0, 0, 0);
    second.name = "grout";
    material->GetInputs() = {first, second};
    const float one[4] = {1, 0, 0, 0};
    EXPECT_TRUE(material->SetInput("grout", one));
    EXPECT_EQ(material->GetInputs()[1].value.scalar[0], 1.0f) << "a name wins over a label";
    EXPECT_EQ(material->GetInputs()[0].value.scalar[0], 0.0f);
    const float two[4] = {2, 0, 0, 0};
    EXPECT_FALSE(material->SetInput("missing", two));

    material->SetFlags(kProceduralBroken);
    EXPECT_FALSE(material->SetInput("roughness", two));
    EXPECT_EQ(material->GetInputs()[0].value.scalar[0], 0.0f);

    // Removes the broken flag, so the refusal that follows comes from the loading behaviour alone.
    material->SetFlags(0);
    material->SetLoadingBehavior(kProceduralBakeAndDiscard);
    LogCapture log;
    EXPECT_FALSE(material->SetInput("roughness", two));
    EXPECT_EQ(log.CountContaining("ProceduralMaterial Tiles is in 'BakeAndDiscard' mode and its inputs cannot be set.", kLogTypeWarning), 1u);
    EXPECT_EQ(material->GetInputs()[0].value.scalar[0], 0.0f);
}

TEST(ProceduralMaterialInput, CachingBehavioursInvalidateTheCacheAndDirtyEveryInput)
{
    // Generate serves as the contrast: the same call must set none of these flags there and all of
    // them for the two caching behaviours.
    for (int32_t behaviour : {kProceduralGenerate, kProceduralCache, kProceduralDoNothingAndCache})
    {
        SCOPED_TRACE(behaviour);
        MaterialHolder material;
        material->SetLoadingBehavior(behaviour);
        SubstanceInput a = Input(kSubstanceInputFloat1, 0, 0, 0), b = Input(kSubstanceInputFloat1, 0, 0, 0);
        // Only "value" is set below, so a dirty flag on this second input shows that the whole
        // list was marked and not just the input that changed.
        b.name = "other";
        material->GetInputs() = {a, b};
        const float one[4] = {1, 0, 0, 0};
        ASSERT_TRUE(material->SetInput("value", one));
        const bool caching = behaviour != kProceduralGenerate;
        EXPECT_EQ((material->GetFlags() & kProceduralCacheInvalid) != 0, caching);
        EXPECT_EQ((material->GetFlags() & kProceduralRegenerateAll) != 0, caching);
        EXPECT_EQ((material->GetInputs()[1].flags & kSubstanceInputDirty) != 0, caching);
    }
}

TEST(ProceduralMaterialInput, TextureInputsAlwaysChangeAndSpecialInputsRelinkUnderConstantFlag)
{
    MaterialHolder material;
    SubstanceInput image = Input(kSubstanceInputImage, 0, 0, 0, kSubstanceInputTypeTexture);
    image.name = "mask";
    // A non-zero id to begin with, so that setting null visibly resets it to 0.
    image.value.texture.SetInstanceID(55);
    SubstanceInput seed = Input(kSubstanceInputInteger, 0, 0, 0);
    seed.name = "$randomseed";
    material->GetInputs() = {image, seed};
    EXPECT_TRUE(material->SetInputTexture("mask", nullptr));
    EXPECT_EQ(material->GetInputs()[0].value.texture.GetInstanceID(), 0);
    EXPECT_TRUE(material->SetInputTexture("mask", nullptr)) << "a texture input counts as changed every time";

    // Under flag 0x20 the seed is a constant of the linked graph: setting it, even to the same value, unlinks.
    SubstanceArchive* package = NewObject<SubstanceArchive>();
    material->SetPackage(package);
    material->SetFlags(kProceduralConstantSizeAndSeed);
    // Taken after SetPackage, so it already includes any reference the material holds. An extra
    // one added by the relink would show as a higher count.
    const int32_t packageReferences = package->GetPackageData()->GetRefCount();
    const float zero[4] = {0, 0, 0, 0};
    // The value is already 0, so the call reports no change, yet the constant flag must still be
    // dropped.
    EXPECT_FALSE(material->SetInput("$randomseed", zero));
    EXPECT_EQ(material->GetFlags() & kProceduralConstantSizeAndSeed, 0u);
    EXPECT_EQ(material->GetData().packageData, package->GetPackageData());
    EXPECT_EQ(package->GetPackageData()->GetRefCount(), packageReferences) << "the reference is taken again, not added";
    // The material lets go of the package before it is destroyed, so no link to a freed object
    // remains.
    material->SetPackage(nullptr);
    DestroyAndFreeObject(package);
}

TEST(ProceduralMaterialInput, AnimationDrivesTimeAtItsUpdateRate)
{
    MaterialHolder material;
    SubstanceInput time = Input(kSubstanceInputFloat1, 0, 0, 0);
    time.name = "$time";
    material->GetInputs() = {time};
    material->SetAnimationUpdateRate(100);
    struct Step
    {
        float time;
        float expectedValue;
        int expectedRequests;
    };
    // Within 0.1 s of the last applied time nothing happens; going back always applies.
    const Step steps[] = {{0.05f, 0.0f, 0}, {0.15f, 0.15f, 1}, {0.2f, 0.15f, 1}, {0.26f, 0.26f, 2}, {0.1f, 0.1f, 3}};
    // The steps share one material, so each depends on the last applied time, and the pending
    // requests add up to 3.
    for (const Step& step : steps)
    {
        material->UpdateAnimation(step.time);
        EXPECT_EQ(material->GetInputs()[0].value.scalar[0], step.expectedValue) << step.time;
        EXPECT_EQ(material->GetPendingGenerations(), step.expectedRequests) << step.time;
    }
    material->SetAnimationUpdateRate(0);
    // 5.0 is far more than 0.1 s past the last applied time, so only the rate of 0 can hold it
    // back.
    material->UpdateAnimation(5.0f);
    EXPECT_EQ(material->GetInputs()[0].value.scalar[0], 0.1f) << "a rate of 0 disables animation";
}
