#pragma once

#include "Runtime/Textures/Texture.h"

// A volume texture. Registered with its ClassID and base only: its fields and behaviour arrive with its
// subsystem.
class Texture3D : public Texture
{
    TAVIX_DECLARE_OBJECT(Texture3D, Texture)

public:
    Texture3D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
};
