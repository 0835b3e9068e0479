#include "Runtime/Particles/ParticleSystemRenderer.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"

TAVIX_IMPLEMENT_OBJECT(ParticleSystemRenderer, 199)

namespace
{
ParticleSystem* SystemOf(const Tavix::Component& renderer)
{
    GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetComponent<ParticleSystem>() : nullptr;
}
} // namespace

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

void ParticleSystemRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->RendererBecameVisible();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->RendererBecameInvisible();
}

void ParticleSystemRenderer::PrepareRenderersCallback(BaseRenderer* const* /*renderers*/, int /*count*/, Camera* /*camera*/,
                                                      const Matrix4x4f* /*worldToCamera*/)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(false);
}
