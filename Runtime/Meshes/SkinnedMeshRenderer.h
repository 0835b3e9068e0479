#pragma once

#include "Runtime/Meshes/Renderer.h"

// Draws a mesh deformed by bones. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class SkinnedMeshRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(SkinnedMeshRenderer, Renderer)

public:
    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererTypeSkinnedMesh) {}
};
