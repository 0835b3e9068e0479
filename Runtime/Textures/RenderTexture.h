#pragma once

#include "Runtime/Textures/Texture.h"

// A texture that can be rendered into. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class RenderTexture : public Texture
{
    TAVIX_DECLARE_OBJECT(RenderTexture, Texture)

public:
    RenderTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
};
