#include "Runtime/Particles/ParticleSystemRenderer.h"

TAVIX_IMPLEMENT_OBJECT(ParticleSystemRenderer, 199)

void ParticleSystemRenderer::SetParticleWorldBounds(const AABB& bounds)
{
    m_ParticleWorldBounds = bounds;
    BoundsChanged();
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Renderer::UpdateTransformInfo();
    m_RendererData.m_WorldAABB = m_ParticleWorldBounds;
}
