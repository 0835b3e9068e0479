#pragma once

// The rules both deferred loops share: the stencil marks of the G-buffer (or base pass), the table
// that gives layers excluded by some light a stencil bit, the G-buffer's formats and how each light
// is drawn (shape, depth test, stencil masks and references). Plain values, no device work.
#include <cstddef>
#include <cstdint>

#include "Runtime/Cameras/SceneCullingParameters.h"

struct GraphicsCaps;

// Stencil bits of a deferred pixel.
constexpr uint8_t kDeferredStencilNonBackground = 0x80;
constexpr uint8_t kDeferredStencilNotLightmapped = 0x40;
constexpr uint8_t kDeferredStencilBeyondShadowDistance = 0x20;
// The light-volume pre-pass marks pixels in front of a volume's back side with this bit.
constexpr uint8_t kDeferredStencilVolumeScratch = 0x10;
constexpr uint8_t kDeferredStencilLayerBits = 0x0F;
// The G-buffer writes every bit but the pre-pass scratch bit.
constexpr uint8_t kGBufferStencilWriteMask = 0xEF;

// Only the first four excluded layers get a bit; the others are lit by every light.
constexpr int kLightLayerStencilBitCount = 4;

// Layers that at least one visible light does not light, the first four in increasing layer order
// with stencil bits 3, 2, 1, 0; -1 for the rest.
struct LightLayerStencilTable
{
    uint32_t cullingMaskComplement = 0;
    int8_t stencilBits[kLayerCount];
    int count = 0;
};

LightLayerStencilTable BuildLightLayerStencilTable(const uint32_t* lightCullingMasks, size_t lightCount);
// The G-buffer mark of an object on the layer (0 when the layer has no bit or is out of range).
uint8_t LayerStencilBit(const LightLayerStencilTable& table, int layer);
// The bits of the layers a light with this culling mask leaves unlit; layers without a bit add
// nothing, so such a light draws over them without the layer test.
uint8_t LightExcludedLayerBits(const LightLayerStencilTable& table, uint32_t lightCullingMask);

// The reference an object writes into the G-buffer stencil.
uint8_t GBufferStencilReference(bool notLightmappedNorProbeLit, bool beyondShadowDistance, uint8_t layerBit,
                                uint8_t globalStencilBits);

// How a light reaches the lightmapped objects: 0 realtime only, 1 baked (lights only the objects
// lit neither by lightmaps nor probes), 2 both kinds in two passes.
int LightBakeCode(int32_t lightType, int32_t bakedIndex, int32_t lightmapping);
// Whether a light's lightmapping mode is "baked" (an area light never is: it counts as both kinds).
bool LightIsBaked(int32_t lightType, int32_t lightmapping);

enum class DeferredLightShape : uint8_t
{
    kQuad,       // over the light's screen rectangle
    kIcosahedron, // small point lights
    kIcosphere,  // point lights covering more than a quarter of the view height
    kPyramid,    // spot lights
};

// A point light taller on screen than this share of the view draws the finer sphere.
constexpr float kDenseSphereScreenHeight = 0.25f;

struct DeferredLightInput
{
    int32_t lightType = 0;
    bool intersectsNear = false;
    bool intersectsFar = false;
    float screenRectHeight = 0.0f; // share of the view
    int bakeCode = 0;
    uint8_t excludedLayerBits = 0;
};

// One stencil-tested draw of a light's shape.
struct DeferredLightPass
{
    uint8_t readMask = 0;
    uint8_t writeMask = 0xFF;
    uint8_t reference = 0;
    // The pre-pass scratch bit is zeroed on every outcome (else every operation keeps).
    bool zeroOnAllOutcomes = false;
};

struct DeferredLightPlan
{
    DeferredLightShape shape = DeferredLightShape::kQuad;
    bool asQuad = true;
    // The volume sits between the planes: a stencil pre-pass marks what lies inside it first.
    bool stencilPrePass = false;
    // The volume crosses only the near plane: its back faces draw with depth Greater.
    bool backFacesDepthGreater = false;
    uint8_t prePassReference = 0;
    bool prePassNotEqual = false;
    int passCount = 1;
    DeferredLightPass passes[2];
};

DeferredLightPlan PlanDeferredLight(const DeferredLightInput& light);

// Whether a volume of radius r whose centre lies at view depth z crosses the near or far plane.
struct VolumePlaneCrossing
{
    bool nearPlane = false;
    bool farPlane = false;
};
VolumePlaneCrossing VolumeCrossesPlanes(float viewDepth, float radius, float nearClip, float farClip);

// G-buffer target formats (0-3); target 3 of an HDR camera is the camera's own target.
constexpr int kGBufferTargetCount = 4;
int GBufferTargetFormat(int target, const GraphicsCaps& caps);
bool GBufferTargetIsLinear(int target);
// The deferred reflections' target format.
int DeferredReflectionsFormat(bool hdrCamera, const GraphicsCaps& caps);

// How a reflection probe's box volume draws into the reflections target, from how the volume
// (grown by the probe's blend distance) lies against the clip planes.
struct DeferredProbeVolumePlan
{
    // Crossing both planes: a quad over the whole view, no stencil test.
    bool asQuad = false;
    // Between the planes: a stencil pre-pass of the box marks the surface inside it first.
    bool stencilPrePass = false;
    // Crossing only the near plane: back faces with depth Greater.
    bool backFacesDepthGreater = false;
    DeferredLightPass pass;
};
DeferredProbeVolumePlan PlanDeferredProbeVolume(const VolumePlaneCrossing& crossing);
