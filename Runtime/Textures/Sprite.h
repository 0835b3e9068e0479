#pragma once

#include "Runtime/Objects/NamedObject.h"

// A rectangle of a texture drawn in 2D. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class Sprite : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Sprite, NamedObject)

public:
    Sprite(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
