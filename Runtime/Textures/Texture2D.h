#pragma once

#include "Runtime/Textures/Texture.h"

// A two-dimensional texture. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class Texture2D : public Texture
{
    TAVIX_DECLARE_OBJECT(Texture2D, Texture)

public:
    Texture2D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
};
