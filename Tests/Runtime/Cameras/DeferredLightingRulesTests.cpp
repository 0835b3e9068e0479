/*
 * Pins down the stencil, shape and format rules of deferred lighting as plain values, without
 * drawing anything. The rules share one stencil byte: a table gives excluded layers bits 3 to 0,
 * the G-buffer reference carries them beside the object marks, and the light plan adds them to its
 * read masks so that marked objects fail. Probe volumes follow the same scheme without layers. The
 * hex values in different tests therefore depend on one another, and moving a bit in one place
 * means moving it in the others.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Cameras/DeferredLightingRules.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Formats/TextureFormat.h"

namespace
{
// Builds a light's culling mask, in which a set bit means that the light reaches the layer. Layers
// must be 0 to 31, since a wider shift of a 32-bit value is undefined; a layer listed twice
// changes nothing.
uint32_t AllBut(std::initializer_list<int> layers)
{
    uint32_t mask = ~0u;
    for (int layer : layers)
        mask &= ~(1u << layer);
    return mask;
}
} // namespace

TEST(LightLayerStencilTable, WithoutExcludedLayersNoLayerGetsABit)
{
    const std::vector<uint32_t> masks = {~0u, ~0u};
    const LightLayerStencilTable table = BuildLightLayerStencilTable(masks.data(), masks.size());
    EXPECT_EQ(table.cullingMaskComplement, 0u);
    EXPECT_EQ(table.count, 0);
    for (int layer = 0; layer < kLayerCount; ++layer)
        EXPECT_EQ(LayerStencilBit(table, layer), 0) << layer;
    EXPECT_EQ(LightExcludedLayerBits(table, masks[0]), 0);

    // An empty scene is valid input: with a count of 0 the mask pointer may be null.
    const LightLayerStencilTable none = BuildLightLayerStencilTable(nullptr, 0);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.cullingMaskComplement, 0u);
}

// The first four excluded layers in layer order get bits 3..0; a fifth gets none, so it is lit
// by every light instead of sharing (wrapping onto) another layer's bit.
TEST(LightLayerStencilTable, FirstFourExcludedLayersGetBitsAndTheRestNone)
{
    // The lights' exclusions are merged before bits are handed out, so a layer's place depends on
    // its number and not on which light named it. Merged, they are 2, 5, 9, 17 and 30.
    const std::vector<uint32_t> masks = {AllBut({9, 2}), AllBut({30}), AllBut({5, 17})};
    const LightLayerStencilTable table = BuildLightLayerStencilTable(masks.data(), masks.size());
    EXPECT_EQ(table.count, 4);
    EXPECT_EQ(LayerStencilBit(table, 2), 0x08);
    EXPECT_EQ(LayerStencilBit(table, 5), 0x04);
    EXPECT_EQ(LayerStencilBit(table, 9), 0x02);
    EXPECT_EQ(LayerStencilBit(table, 17), 0x01);
    EXPECT_EQ(LayerStencilBit(table, 30), 0) << "the fifth layer";
    EXPECT_EQ(LayerStencilBit(table, 0), 0) << "lit by every light";
    // Layer numbers just outside 0 to 31 give no bit.
    EXPECT_EQ(LayerStencilBit(table, -1), 0);
    EXPECT_EQ(LayerStencilBit(table, 32), 0);

    EXPECT_EQ(LightExcludedLayerBits(table, masks[0]), 0x08 | 0x02);
    EXPECT_EQ(LightExcludedLayerBits(table, masks[1]), 0) << "its only excluded layer has no bit: no layer test";
    EXPECT_EQ(LightExcludedLayerBits(table, masks[2]), 0x04 | 0x01);
}

TEST(GBufferStencil, ReferenceCarriesTheObjectMarks)
{
    // 0x80 is there with both flags off and marks a pixel as not background. The first flag adds
    // 0x40 and the second 0x20, so the third check is 0x80 + 0x20 + 0x04 = 0xA4.
    EXPECT_EQ(GBufferStencilReference(false, false, 0, 0), 0x80);
    EXPECT_EQ(GBufferStencilReference(true, false, 0, 0), 0xC0);
    EXPECT_EQ(GBufferStencilReference(false, true, 0x04, 0), 0xA4);
    // A stray bit outside the layer bits never reaches the reference; global bits are ORed in.
    EXPECT_EQ(GBufferStencilReference(true, true, 0x14, 0x01), 0xE5);
    EXPECT_EQ(kGBufferStencilWriteMask & kDeferredStencilVolumeScratch, 0) << "the pre-pass bit is left alone";
}

TEST(DeferredLightBakeCode, FromTypeBakeIndexAndMode)
{
    // An area light gives 2 even without a bake index. The other types need an index of 0 or more
    // before the mode counts, so a point light with index -1 and mode 1 still gives 0.
    EXPECT_EQ(LightBakeCode(kLightArea, -1, 0), 2);
    EXPECT_EQ(LightBakeCode(kLightPoint, -1, 1), 0);
    EXPECT_EQ(LightBakeCode(kLightPoint, 0, 1), 1);
    EXPECT_EQ(LightBakeCode(kLightSpot, 3, 2), 2);
}

// Light cases: type, where its volume lies against the camera's planes, and the rule it draws with.
TEST(DeferredLightPlan, ShapeDepthAndStencilRulePerLightCase)
{
    using S = DeferredLightShape;
    struct Case
    {
        const char* name;
        int32_t type;
        bool nearPlane, farPlane;
        // Picks the mesh of a point light: 0.1 and 0.2 give the icosahedron, 0.5 and 1.0 the finer
        // icosphere. The directional and spot rows keep their shape whatever the height.
        float screenHeight;
        S shape;
        // A volume clear of both planes gets the pre-pass. Crossing the near plane can clip its
        // front faces away, so the back faces are drawn with a greater depth test instead.
        // Crossing both planes leaves neither side whole, so a quad is used.
        bool quad, prePass, backFacesGreater;
    } const cases[] = {
        {"directional", kLightDirectional, false, false, 1.0f, S::kQuad, true, false, false},
        {"small point in front", kLightPoint, false, false, 0.1f, S::kIcosahedron, false, true, false},
        {"large point in front", kLightPoint, false, false, 0.5f, S::kIcosphere, false, true, false},
        {"point containing the camera", kLightPoint, true, false, 1.0f, S::kIcosphere, false, false, true},
        {"point through the far plane", kLightPoint, false, true, 0.2f, S::kIcosahedron, false, false, false},
        {"point through both planes", kLightPoint, true, true, 1.0f, S::kQuad, true, false, false},
        {"spot in front", kLightSpot, false, false, 0.3f, S::kPyramid, false, true, false},
        {"spot containing the camera", kLightSpot, true, false, 1.0f, S::kPyramid, false, false, true},
    };
    for (const Case& c : cases)
    {
        DeferredLightInput input;
        input.lightType = c.type;
        input.intersectsNear = c.nearPlane;
        input.intersectsFar = c.farPlane;
        input.screenRectHeight = c.screenHeight;
        const DeferredLightPlan plan = PlanDeferredLight(input);
        EXPECT_EQ(plan.shape, c.shape) << c.name;
        EXPECT_EQ(plan.asQuad, c.quad) << c.name;
        EXPECT_EQ(plan.stencilPrePass, c.prePass) << c.name;
        EXPECT_EQ(plan.backFacesDepthGreater, c.backFacesGreater) << c.name;
        ASSERT_EQ(plan.passCount, 1) << c.name;
        const DeferredLightPass& pass = plan.passes[0];
        if (c.prePass)
        {
            // The light pass requires 0x80 for a drawn pixel and 0x10 for the mark of the
            // pre-pass. Its write mask of 0x10 with zero on all outcomes clears that mark again,
            // so the next light starts without it, and the object's other bits stay.
            EXPECT_EQ(plan.prePassReference, 0xC0) << c.name;
            EXPECT_EQ(pass.readMask, 0x90) << c.name;
            EXPECT_EQ(pass.reference, 0x90) << c.name;
            EXPECT_EQ(pass.writeMask, 0x10) << c.name;
            EXPECT_TRUE(pass.zeroOnAllOutcomes) << c.name;
        }
        else
        {
            EXPECT_EQ(pass.readMask, 0x80) << c.name << ": only the non-background bit is tested";
            EXPECT_EQ(pass.reference, 0x80) << c.name;
            EXPECT_EQ(pass.writeMask, 0xFF) << c.name;
            EXPECT_FALSE(pass.zeroOnAllOutcomes) << c.name;
        }
    }
}

TEST(DeferredLightPlan, ExcludedLayersAndBakeCodesSetMasksAndPasses)
{
    DeferredLightInput input;
    input.lightType = kLightPoint;
    // Two layer bits, as the table test gives for layers 2 and 9. They stay set for the plans
    // below, which is why 0x0A is part of each read mask.
    input.excludedLayerBits = 0x0A;
    DeferredLightPlan plan = PlanDeferredLight(input);
    EXPECT_TRUE(plan.prePassNotEqual);
    EXPECT_EQ(plan.prePassReference, 0xCA);
    // The layer bits are in the read mask but not in the reference, so they must be clear. An
    // object carrying 0x08 reads 0x98 after the mask, which is not 0x90.
    EXPECT_EQ(plan.passes[0].readMask, 0x9A) << "objects on excluded layers fail the test";
    EXPECT_EQ(plan.passes[0].reference, 0x90);

    // Baked lights light only the objects that neither lightmaps nor probes light; no pre-pass.
    input.bakeCode = 1;
    plan = PlanDeferredLight(input);
    EXPECT_FALSE(plan.stencilPrePass);
    ASSERT_EQ(plan.passCount, 1);
    EXPECT_EQ(plan.passes[0].readMask, 0xCA);
    EXPECT_EQ(plan.passes[0].reference, 0xC0);

    input.bakeCode = 2;
    plan = PlanDeferredLight(input);
    ASSERT_EQ(plan.passCount, 2);
    EXPECT_EQ(plan.passes[0].reference, 0xC0);
    EXPECT_EQ(plan.passes[1].reference, 0x80);
    // Without 0x40 in the mask, the second pass does not tell objects apart by that mark. It still
    // skips the background and the excluded layers.
    EXPECT_EQ(plan.passes[1].readMask, 0x8A);
}

// The camera inside a volume, and a volume clipped by the near plane, both cross the near plane.
TEST(DeferredLightPlan, VolumePlaneCrossing)
{
    // A volume reaches from depth - radius to depth + radius. At 1.2 with radius 1 it starts at
    // 0.2, before the near plane at 0.3; at 99 with radius 2 it ends at 101, past 100; at 50 with
    // radius 60 it covers -10 to 110.
    struct Case
    {
        float depth, radius;
        bool nearPlane, farPlane;
    } const cases[] = {
        {10.0f, 2.0f, false, false},
        {0.0f, 2.0f, true, false},   // centred on the camera
        {1.2f, 1.0f, true, false},   // touching the near plane at 0.3
        {99.0f, 2.0f, false, true},  // past the far plane
        {50.0f, 60.0f, true, true},
    };
    for (const Case& c : cases)
    {
        const VolumePlaneCrossing crossing = VolumeCrossesPlanes(c.depth, c.radius, 0.3f, 100.0f);
        EXPECT_EQ(crossing.nearPlane, c.nearPlane) << c.depth << " " << c.radius;
        EXPECT_EQ(crossing.farPlane, c.farPlane) << c.depth << " " << c.radius;
    }
}

TEST(GBufferFormats, WideFormatWhenTheDeviceRendersIt)
{
    GraphicsCaps caps;
    // Set by hand so that the result does not hang on the defaults. Without the 10-bit format the
    // targets fall back to 8 bits, while HDR reflections use the half-float format on its own
    // flag.
    caps.renderTextureFormatSupported[kRTFormatARGB2101010] = false;
    caps.renderTextureFormatSupported[kRTFormatARGBHalf] = true;
    for (int target = 0; target < kGBufferTargetCount; ++target)
        EXPECT_EQ(GBufferTargetFormat(target, caps), kRTFormatARGB32) << target;
    EXPECT_EQ(DeferredReflectionsFormat(false, caps), kRTFormatARGB32);
    EXPECT_EQ(DeferredReflectionsFormat(true, caps), kRTFormatARGBHalf);

    caps.renderTextureFormatSupported[kRTFormatARGB2101010] = true;
    EXPECT_EQ(GBufferTargetFormat(0, caps), kRTFormatARGB32);
    EXPECT_EQ(GBufferTargetFormat(1, caps), kRTFormatARGB32);
    EXPECT_EQ(GBufferTargetFormat(2, caps), kRTFormatARGB2101010);
    EXPECT_EQ(GBufferTargetFormat(3, caps), kRTFormatARGB2101010);
    EXPECT_FALSE(GBufferTargetIsLinear(1));
    EXPECT_TRUE(GBufferTargetIsLinear(2));
    EXPECT_EQ(DeferredReflectionsFormat(false, caps), kRTFormatARGB2101010);
}

// A probe box inside the view is drawn over the surface its pre-pass marked; one crossing a plane
// tests the non-background mark only; one holding both planes covers the view.
TEST(DeferredProbeVolumePlan, StencilRuleByPlaneCrossing)
{
    struct Case
    {
        bool nearPlane, farPlane;
        bool asQuad, prePass, backFaces;
        uint8_t readMask, writeMask, reference;
        bool zero;
    } const cases[] = {
        {false, false, false, true, false, 0x90, 0x10, 0x90, true},
        {true, false, false, false, true, 0x80, 0xFF, 0x80, false},
        {false, true, false, false, false, 0x80, 0xFF, 0x80, false},
        {true, true, true, false, false, 0, 0xFF, 0, false},
    };
    for (const Case& c : cases)
    {
        // Apart from the quad case, these are the stencil values that a light volume without
        // excluded layers gets, so the two plans have to change together.
        const DeferredProbeVolumePlan plan = PlanDeferredProbeVolume(VolumePlaneCrossing{c.nearPlane, c.farPlane});
        SCOPED_TRACE(testing::Message() << "near " << c.nearPlane << " far " << c.farPlane);
        EXPECT_EQ(plan.asQuad, c.asQuad);
        EXPECT_EQ(plan.stencilPrePass, c.prePass);
        EXPECT_EQ(plan.backFacesDepthGreater, c.backFaces);
        // A quad's stencil values are not compared, so those in the last row have no effect on the
        // result.
        if (c.asQuad)
            continue;
        EXPECT_EQ(plan.pass.readMask, c.readMask);
        EXPECT_EQ(plan.pass.writeMask, c.writeMask);
        EXPECT_EQ(plan.pass.reference, c.reference);
        EXPECT_EQ(plan.pass.zeroOnAllOutcomes, c.zero);
    }
}
