#pragma once

#include "Runtime/Objects/NamedObject.h"

// Vertex and index data. Registered with its ClassID and base only: its fields and behaviour arrive with
// its subsystem.
class Mesh : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Mesh, NamedObject)

public:
    Mesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
