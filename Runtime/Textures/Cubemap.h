#pragma once

#include "Runtime/Textures/Texture2D.h"

// A texture of six square faces. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class Cubemap : public Texture2D
{
    TAVIX_DECLARE_OBJECT(Cubemap, Texture2D)

public:
    Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode) {}

    int GetDimension() const override { return kTexDimCube; }
    int GetImageCount() const override { return 6; }
};
