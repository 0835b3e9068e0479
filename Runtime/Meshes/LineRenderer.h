#pragma once

#include "Runtime/Meshes/Renderer.h"

// Draws a line through a list of points. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class LineRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(LineRenderer, Renderer)

public:
    LineRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererTypeLine) {}
};
