#pragma once

#include "Runtime/Meshes/Renderer.h"

// Draws a trail behind a moving game object. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class TrailRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(TrailRenderer, Renderer)

public:
    TrailRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}
};
