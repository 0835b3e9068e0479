#include "Runtime/Cameras/SceneCullingParameters.h"

#include <algorithm>

void SetupCullingParametersWithPlanes(SceneCullingParameters& parameters, const LODMaskSet* lodData, int lodDataCount,
                                      uint32_t cullingMask, const Plane* planes, int planeCount)
{
    parameters.lodData = lodData;
    parameters.lodDataCount = lodDataCount;
    const int count = std::clamp(planeCount, 0, kMaxCullingPlanes);
    parameters.optimizedPlaneCount = PrepareOptimizedPlanes(planes, count, parameters.optimizedPlanes);
    parameters.cullingMask = cullingMask;
    parameters.layerCullMode = kLayerCullNone;
}
