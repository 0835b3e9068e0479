#pragma once

#include "Runtime/Objects/NamedObject.h"

// A shader with its property values. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class Material : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Material, NamedObject)

public:
    Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
