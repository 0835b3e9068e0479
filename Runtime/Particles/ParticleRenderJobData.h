#pragma once

// Values a particle geometry job takes from its camera and renderer: the screen-relative size
// limits and the flags word.

#include <cstdint>

// Bits of a job's flags word.
constexpr uint32_t kParticleRenderTilesXMask = 0xFFFu;
constexpr int kParticleRenderTilesYShift = 12;
constexpr uint32_t kParticleRenderTilesMask = 0xFFFFFFu;

// Multipliers of a particle's view depth (perspective) or plain sizes (orthographic) that bound its
// drawn half size; a limit that would not be finite is none (minimum 0, maximum -1).
struct ParticleSizeLimitScales
{
    float perspectiveMin = 0.0f;
    float perspectiveMax = 0.0f;
    float orthographicMin = 0.0f;
    float orthographicMax = 0.0f;
};

// From the view width at the far plane (a perspective camera's limits scale with depth over `farPlane`).
ParticleSizeLimitScales ComputeParticleSizeLimitScales(bool orthographic, float viewWidth, float farPlane, float minSize, float maxSize);
// Writes the texture sheet's tiles (low 12 bits of each) into bits 0-23, keeping the top byte.
void SetParticleRenderTiles(uint32_t& flags, int tilesX, int tilesY);
