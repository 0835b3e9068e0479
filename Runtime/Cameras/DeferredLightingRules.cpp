/*
 * Turns light, layer and clip-plane facts into stencil values and draw plans. The table built from
 * the lights' culling masks has to come first: objects take their layer bit from it for the
 * G-buffer reference, and lights take their excluded bits from the same table, so both sides must
 * use one table. Those bits, the bake code and the plane crossings then feed the plan of each
 * light. Probe volumes are planned from the crossings alone.
 */
#include "Runtime/Cameras/DeferredLightingRules.h"

#include <algorithm>

#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Formats/TextureFormat.h"

namespace
{
constexpr int kBakedLightmapping = 1;
constexpr int kBakeCodeRealtime = 0;
constexpr int kBakeCodeBaked = 1;
constexpr int kBakeCodeMixed = 2;
constexpr float kNearPlaneMargin = 1.001f;
constexpr float kFarPlaneMargin = 0.999f;
} // namespace

LightLayerStencilTable BuildLightLayerStencilTable(const uint32_t* lightCullingMasks, size_t lightCount)
{
    LightLayerStencilTable table;
    // Bit 0 is a valid entry, so unused layers need -1.
    std::fill(std::begin(table.stencilBits), std::end(table.stencilBits), int8_t(-1));
    uint32_t excluded = 0;
    for (size_t i = 0; i < lightCount; ++i)
        excluded |= ~lightCullingMasks[i];
    table.cullingMaskComplement = excluded;
    // If the lights leave out layers 8 and 10, layer 8 gets bit 3 and layer 10 gets bit 2. The
    // loop ends once four bits are handed out, while cullingMaskComplement still holds every
    // excluded layer.
    for (int layer = 0; layer < kLayerCount && table.count < kLightLayerStencilBitCount; ++layer)
    {
        if ((excluded & (1u << layer)) == 0)
            continue;
        table.stencilBits[layer] = static_cast<int8_t>(kLightLayerStencilBitCount - 1 - table.count);
        ++table.count;
    }
    return table;
}

uint8_t LayerStencilBit(const LightLayerStencilTable& table, int layer)
{
    if (layer < 0 || layer >= kLayerCount || table.stencilBits[layer] < 0)
        return 0;
    return static_cast<uint8_t>(1u << table.stencilBits[layer]);
}

uint8_t LightExcludedLayerBits(const LightLayerStencilTable& table, uint32_t lightCullingMask)
{
    uint8_t bits = 0;
    // With layers 8 and 10 in the table, a light that leaves out only layer 10 gets 1 << 2 = 0x04.
    const uint32_t outside = ~lightCullingMask & table.cullingMaskComplement;
    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        if ((outside & (1u << layer)) != 0)
            bits |= LayerStencilBit(table, layer);
    }
    return bits;
}

uint8_t GBufferStencilReference(bool notLightmappedNorProbeLit, bool beyondShadowDistance, uint8_t layerBit,
                                uint8_t globalStencilBits)
{
    uint8_t reference = kDeferredStencilNonBackground;
    if (notLightmappedNorProbeLit)
        reference |= kDeferredStencilNotLightmapped;
    if (beyondShadowDistance)
        reference |= kDeferredStencilBeyondShadowDistance;
    // The layer bit is masked so it cannot reach the upper marks; the global bits go in unmasked.
    // An object that is not lightmapped, within shadow distance and with layer bit 0x04, gives
    // 0x80 | 0x40 | 0x04 = 0xC4 before global bits.
    return static_cast<uint8_t>(reference | (layerBit & kDeferredStencilLayerBits) | globalStencilBits);
}

int LightBakeCode(int32_t lightType, int32_t bakedIndex, int32_t lightmapping)
{
    // Comes before the index test, so an area light counts as both kinds even with a negative
    // baked index.
    if (lightType == kLightArea)
        return kBakeCodeMixed;
    if (bakedIndex < 0)
        return kBakeCodeRealtime;
    return lightmapping == kBakedLightmapping ? kBakeCodeBaked : kBakeCodeMixed;
}

bool LightIsBaked(int32_t lightType, int32_t lightmapping)
{
    return lightType != kLightArea && lightmapping == kBakedLightmapping;
}

DeferredLightPlan PlanDeferredLight(const DeferredLightInput& light)
{
    DeferredLightPlan plan;
    const bool local = light.lightType == kLightPoint || light.lightType == kLightSpot;
    // When both planes cut the volume, its front faces may be clipped by the near plane and its
    // back faces by the far one, so neither covers every lit pixel.
    plan.asQuad = !local || (light.intersectsNear && light.intersectsFar);
    if (plan.asQuad)
        plan.shape = DeferredLightShape::kQuad;
    else if (light.lightType == kLightSpot)
        plan.shape = DeferredLightShape::kPyramid;
    else
        plan.shape = light.screenRectHeight > kDenseSphereScreenHeight ? DeferredLightShape::kIcosphere
                                                                       : DeferredLightShape::kIcosahedron;
    plan.backFacesDepthGreater = !plan.asQuad && light.intersectsNear && !light.intersectsFar;

    // These bits go into the read masks but not the references, so an equal test passes only where
    // they are clear. For a realtime light with 0x04 that is mask 0x84 against 0x80.
    const uint8_t g = light.excludedLayerBits & kDeferredStencilLayerBits;
    const uint8_t nonBackground = kDeferredStencilNonBackground;
    const uint8_t unlit = kDeferredStencilNonBackground | kDeferredStencilNotLightmapped;
    switch (light.bakeCode)
    {
    case kBakeCodeBaked:
        plan.passCount = 1;
        plan.passes[0] = DeferredLightPass{static_cast<uint8_t>(unlit | g), 0xFF, unlit, false};
        break;
    case kBakeCodeMixed:
        plan.passCount = 2;
        plan.passes[0] = DeferredLightPass{static_cast<uint8_t>(nonBackground | g), 0xFF, unlit, false};
        plan.passes[1] = DeferredLightPass{static_cast<uint8_t>(nonBackground | g), 0xFF, nonBackground, false};
        break;
    default:
        plan.passCount = 1;
        plan.passes[0] = DeferredLightPass{static_cast<uint8_t>(nonBackground | g), 0xFF, nonBackground, false};
        break;
    }

    // Clearing the scratch bit in the first of two passes would leave the second without marks; a
    // realtime light has just one.
    plan.stencilPrePass = local && !light.intersectsNear && !light.intersectsFar && light.bakeCode == kBakeCodeRealtime;
    if (plan.stencilPrePass)
    {
        plan.prePassReference = static_cast<uint8_t>(g | unlit);
        plan.prePassNotEqual = g != 0;
        for (int p = 0; p < plan.passCount; ++p)
        {
            DeferredLightPass& pass = plan.passes[p];
            pass.readMask |= kDeferredStencilVolumeScratch;
            pass.reference |= kDeferredStencilVolumeScratch;
            // Limits the zeroing to the scratch bit, so the G-buffer's marks survive for later
            // lights.
            pass.writeMask = kDeferredStencilVolumeScratch;
            pass.zeroOnAllOutcomes = true;
        }
    }
    return plan;
}

VolumePlaneCrossing VolumeCrossesPlanes(float viewDepth, float radius, float nearClip, float farClip)
{
    VolumePlaneCrossing crossing;
    // The margins pull both planes inwards by a thousandth, so a near miss counts as crossing:
    // with the far plane at 1000, a volume reaching 999 crosses. One lying wholly beyond a plane
    // counts too.
    crossing.farPlane = farClip * kFarPlaneMargin <= viewDepth + radius;
    crossing.nearPlane = nearClip * kNearPlaneMargin >= viewDepth - radius;
    return crossing;
}

int GBufferTargetFormat(int target, const GraphicsCaps& caps)
{
    if (target >= 2 && caps.renderTextureFormatSupported[kRTFormatARGB2101010])
        return kRTFormatARGB2101010;
    return kRTFormatARGB32;
}

bool GBufferTargetIsLinear(int target)
{
    return target >= 2;
}

int DeferredReflectionsFormat(bool hdrCamera, const GraphicsCaps& caps)
{
    // Tries the half-float format for HDR cameras, then 2101010; the last fallback is returned
    // without a support check.
    if (hdrCamera && caps.renderTextureFormatSupported[kRTFormatARGBHalf])
        return kRTFormatARGBHalf;
    if (caps.renderTextureFormatSupported[kRTFormatARGB2101010])
        return kRTFormatARGB2101010;
    return kRTFormatARGB32;
}

DeferredProbeVolumePlan PlanDeferredProbeVolume(const VolumePlaneCrossing& crossing)
{
    DeferredProbeVolumePlan plan;
    if (crossing.nearPlane && crossing.farPlane)
    {
        plan.asQuad = true;
        return plan;
    }
    if (!crossing.nearPlane && !crossing.farPlane)
    {
        // The pre-pass leaves the scratch bit on the covered pixels inside the box; the probe
        // clears it again wherever it draws.
        plan.stencilPrePass = true;
        const uint8_t marked = kDeferredStencilNonBackground | kDeferredStencilVolumeScratch;
        // Reads 0x90, so only marked, non-background pixels can match, and writes 0x10 alone.
        plan.pass = DeferredLightPass{marked, kDeferredStencilVolumeScratch, marked, true};
        return plan;
    }
    plan.pass = DeferredLightPass{kDeferredStencilNonBackground, 0xFF, kDeferredStencilNonBackground, false};
    // Both planes together were handled above, so this means the near plane only.
    plan.backFacesDepthGreater = crossing.nearPlane;
    return plan;
}
