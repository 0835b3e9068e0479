#pragma once

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Meshes/Renderer.h"

// Draws a particle system's particles. Holds, so far, the world bounds its system hands it after each
// update; its fields and drawing arrive with its subsystem.
class ParticleSystemRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(ParticleSystemRenderer, Renderer)

public:
    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererTypeParticleSystem) {}

    // The particles' world bounds; the scene node follows at its next update. Main thread.
    void SetParticleWorldBounds(const AABB& bounds);
    const AABB& GetParticleWorldBounds() const { return m_ParticleWorldBounds; }
    void UpdateTransformInfo() override;

private:
    AABB m_ParticleWorldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
};
