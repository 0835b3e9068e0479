#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector3.h"

struct LightProbeData;
struct LightProbeOcclusion;

// The light-probe interpolation of a node: a tetrahedron (or outer cell) and its barycentric
// weights, the hull offset of an outer cell, or the probe anchor's SH index.
struct LightProbeInterpolation
{
    int32_t tetrahedronIndex = -1;
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float hullOffset = 0.0f;
};

// What the render loops blend probes from: the scene's ambient SH and, when the scene has probe
// positions, the probe data (all pointers null otherwise). Read by jobs; filled on the main thread.
struct LightProbeContext
{
    SphericalHarmonicsL2 ambientSH{};
    float realtimeFactor = 1.0f; // the lightmap settings' indirect output scale
    const LightProbeData* data = nullptr;
    const SphericalHarmonicsL2* baked = nullptr;
    size_t bakedCount = 0;
    const LightProbeOcclusion* occlusion = nullptr;
    size_t occlusionCount = 0;
    const SphericalHarmonicsL2* realtime = nullptr;
    size_t realtimeCount = 0;

    bool HasProbes() const { return data != nullptr; }
};

// The scene's probes and ambient (ambient left as it is when there are no render settings).
void GetLightProbeContext(LightProbeContext& context);
// Continues the walk from interpolation.tetrahedronIndex to the cell holding position; index -1 when
// there are no tetrahedra.
void FindLightProbeTetrahedron(const LightProbeContext& context, const Vector3f& position, LightProbeInterpolation& interpolation);
// The coefficients of probe k: baked (zero past the array) plus factor x realtime.
void GetLightProbeCoefficients(const LightProbeContext& context, int32_t probeIndex, SphericalHarmonicsL2& out);
// Adds the blend of the interpolation's probes to sh and answers the occlusion of the light with
// that baked index (1 without occlusion data or tetrahedron).
float InterpolateLightProbeSH(const LightProbeContext& context, const LightProbeInterpolation& interpolation,
                              int32_t bakedLightIndex, SphericalHarmonicsL2& sh);
// Adds one probe's coefficients to sh and answers its occlusion of that light.
float AddLightProbeSH(const LightProbeContext& context, int32_t probeIndex, int32_t bakedLightIndex, SphericalHarmonicsL2& sh);
