#pragma once

#include "Runtime/Meshes/Renderer.h"

// Draws the mesh of the game object's mesh filter. Registered with its ClassID and base only: its fields
// and behaviour arrive with its subsystem.
class MeshRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(MeshRenderer, Renderer)

public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}
};
