#include "Runtime/Particles/ParticleRenderJobData.h"

#include <cmath>

namespace
{
// What stands for a limit the camera cannot give (a zero far plane, an infinite view).
constexpr float kNoMinimum = 0.0f;
constexpr float kNoMaximum = -1.0f;

float FiniteOr(float value, float replacement)
{
    return std::isfinite(value) ? value : replacement;
}
} // namespace

ParticleSizeLimitScales ComputeParticleSizeLimitScales(bool orthographic, float viewWidth, float farPlane, float minSize, float maxSize)
{
    ParticleSizeLimitScales scales;
    if (orthographic)
    {
        scales.orthographicMin = FiniteOr(minSize * viewWidth, kNoMinimum);
        scales.orthographicMax = FiniteOr(maxSize * viewWidth, kNoMaximum);
    }
    else
    {
        scales.perspectiveMin = FiniteOr(minSize * -viewWidth / farPlane, kNoMinimum);
        scales.perspectiveMax = FiniteOr(maxSize * -viewWidth / farPlane, kNoMaximum);
    }
    return scales;
}

void SetParticleRenderTiles(uint32_t& flags, int tilesX, int tilesY)
{
    const uint32_t x = static_cast<uint32_t>(tilesX) & kParticleRenderTilesXMask;
    const uint32_t y = static_cast<uint32_t>(tilesY) & kParticleRenderTilesXMask;
    flags = (flags & ~kParticleRenderTilesMask) | x | (y << kParticleRenderTilesYShift);
}
