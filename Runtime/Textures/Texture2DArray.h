#pragma once

#include "Runtime/Textures/Texture.h"

// An array of two-dimensional textures. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class Texture2DArray : public Texture
{
    TAVIX_DECLARE_OBJECT(Texture2DArray, Texture)

public:
    Texture2DArray(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
};
