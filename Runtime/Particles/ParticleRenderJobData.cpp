/*
 * Turns camera and renderer state into plain values for a particle geometry job. Screen-relative
 * size limits become multipliers, with a fixed replacement where the camera gives no finite
 * result. Sheet tiles are packed into the shared flags word, matrices are combined once, and
 * settings are copied field by field. The functions keep no state and do not call one another, so
 * their order does not matter.
 */
#include "Runtime/Particles/ParticleRenderJobData.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// What stands for a limit the camera cannot give (a zero far plane, an infinite view).
constexpr float kNoMinimum = 0.0f;
constexpr float kNoMaximum = -1.0f;

float FiniteOr(float value, float replacement)
{
    // Catches NaN (0 / 0) as well as infinity, so neither reaches a later size comparison.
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
        // View depth is negative ahead of the camera, so the width is negated to make depth times
        // scale positive. With minSize 0.1, viewWidth 200 and farPlane 100 the scale is -0.2, and
        // a particle at depth -10 is bounded at 2.
        scales.perspectiveMin = FiniteOr(minSize * -viewWidth / farPlane, kNoMinimum);
        scales.perspectiveMax = FiniteOr(maxSize * -viewWidth / farPlane, kNoMaximum);
    }
    return scales;
}

void SetParticleRenderTiles(uint32_t& flags, int tilesX, int tilesY)
{
    // A count below 1 (the sheet's tiles before their value check) is one tile, not 4095 of them.
    const uint32_t x = static_cast<uint32_t>(std::max(tilesX, 1)) & kParticleRenderTilesXMask;
    const uint32_t y = static_cast<uint32_t>(std::max(tilesY, 1)) & kParticleRenderTilesXMask;
    // Bits 0-23 are cleared first so that tiles from an earlier call do not mix with the new ones;
    // 4 by 2 tiles give 0x2004.
    flags = (flags & ~kParticleRenderTilesMask) | x | (y << kParticleRenderTilesYShift);
}

void SetupParticleRenderMatrices(ParticleRenderJobData& job, const Matrix4x4f& view, const Matrix4x4f& simulationToWorld, const Matrix4x4f& rotation)
{
    job.viewMatrix = view;
    job.simulationToWorld = simulationToWorld;
    job.systemRotation = rotation;
    InvertAffine(view, job.cameraToWorld);
    // The view goes on the left: a point is taken to world space first, then to view space.
    MultiplyMatrices3x4(view, simulationToWorld, job.simulationToView);
}

void CopyParticleRendererSettings(ParticleRendererSettings& settings, const ParticleSystemRenderer& renderer)
{
    settings.renderMode = static_cast<uint16_t>(renderer.GetRenderMode());
    settings.sortMode = static_cast<uint16_t>(renderer.GetSortMode());
    settings.minParticleSize = renderer.GetMinParticleSize();
    settings.maxParticleSize = renderer.GetMaxParticleSize();
    settings.cameraVelocityScale = renderer.GetCameraVelocityScale();
    settings.velocityScale = renderer.GetVelocityScale();
    settings.lengthScale = renderer.GetLengthScale();
    settings.sortingFudge = renderer.GetSortingFudge();
    settings.normalDirection = renderer.GetNormalDirection();
    settings.renderAlignment = renderer.GetRenderAlignment();
    settings.pivot = renderer.GetPivot();
    settings.useCustomVertexStreams = renderer.GetUseCustomVertexStreams();
    settings.vertexStreamMask = renderer.GetVertexStreamMask();
    const ParticleVertexLayout& layout = renderer.GetVertexLayout();
    settings.vertexStreams = layout.streamSet;
    settings.vertexStride = static_cast<uint16_t>(layout.stride);
    settings.uvStreamCount = layout.uvStreamCount;
    settings.maxMeshExtent = renderer.GetMaxMeshExtent();
    for (int slot = 0; slot < ParticleSystemRenderer::kMeshSlots; ++slot)
        settings.cachedMeshes[slot] = renderer.GetCachedMesh(slot);
}
