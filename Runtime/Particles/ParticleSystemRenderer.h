#pragma once

#include "Runtime/Meshes/Renderer.h"

// Draws a particle system's particles. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class ParticleSystemRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(ParticleSystemRenderer, Renderer)

public:
    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererTypeParticleSystem) {}
};
