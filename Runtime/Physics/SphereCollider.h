#pragma once

#include "Runtime/Physics/Collider.h"

// A sphere shape. Registered with its ClassID and base only: its fields and behaviour arrive with its
// subsystem.
class SphereCollider : public Collider
{
    TAVIX_DECLARE_OBJECT(SphereCollider, Collider)

public:
    SphereCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
};
