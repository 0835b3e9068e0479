#pragma once

#include "Runtime/Physics/Collider.h"

// A shape made of a mesh. Registered with its ClassID and base only: its fields and behaviour arrive with
// its subsystem.
class MeshCollider : public Collider
{
    TAVIX_DECLARE_OBJECT(MeshCollider, Collider)

public:
    MeshCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
};
