#pragma once

#include "Runtime/Objects/NamedObject.h"

// The base of texture assets. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class Texture : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Texture, NamedObject)

public:
    Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
