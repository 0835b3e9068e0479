#pragma once

#include "Runtime/Meshes/Renderer.h"

// Draws a sprite. Registered with its ClassID and base only: its fields and behaviour arrive with its
// subsystem.
class SpriteRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(SpriteRenderer, Renderer)

public:
    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererTypeSprite) {}
};
