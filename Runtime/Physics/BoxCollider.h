#pragma once

#include "Runtime/Physics/Collider.h"

// A box shape. Registered with its ClassID and base only: its fields and behaviour arrive with its
// subsystem.
class BoxCollider : public Collider
{
    TAVIX_DECLARE_OBJECT(BoxCollider, Collider)

public:
    BoxCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
};
