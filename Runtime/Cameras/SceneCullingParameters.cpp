/*
 * Fills the plane, mask and layer-mode fields of a cull's parameters, from bare planes or for a
 * shadow cull that takes over its camera's view values.
 */
#include "Runtime/Cameras/SceneCullingParameters.h"

#include <algorithm>

void SetupCullingParametersWithPlanes(SceneCullingParameters& parameters, const LODMaskSet* lodData, int lodDataCount,
                                      uint32_t cullingMask, const Plane* planes, int planeCount)
{
    parameters.lodData = lodData;
    parameters.lodDataCount = lodDataCount;
    // Keeps the planes within the three groups of four in optimizedPlanes: 12 planes become 10,
    // the last two dropped, and a negative count becomes 0.
    const int count = std::clamp(planeCount, 0, kMaxCullingPlanes);
    parameters.optimizedPlaneCount = PrepareOptimizedPlanes(planes, count, parameters.optimizedPlanes);
    parameters.cullingMask = cullingMask;
    parameters.layerCullMode = kLayerCullNone;
}

// Fields not assigned here, such as lodData and renderers, keep what out already holds.
void SetShadowCullingParameters(SceneCullingParameters& out, const SceneCullingParameters& camera, uint32_t cullingMask,
                                const Plane* planes, int planeCount)
{
    out.orthographic = camera.orthographic;
    out.cameraPosition = camera.cameraPosition;
    out.fieldOfView = camera.fieldOfView;
    out.orthographicSize = camera.orthographicSize;
    out.viewportHeight = camera.viewportHeight;
    const int count = std::clamp(planeCount, 0, kMaxCullingPlanes);
    for (int i = 0; i < count; ++i)
        out.cullingPlanes[i] = planes[i];
    out.cullingPlaneCount = count;
    out.optimizedPlaneCount = PrepareOptimizedPlanes(planes, count, out.optimizedPlanes);
    out.cullingMask = cullingMask;
    out.layerCullMode = kLayerCullNone;
}
