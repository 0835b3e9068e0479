#pragma once

#include "Runtime/Physics/Collider.h"

// A capsule shape. Registered with its ClassID and base only: its fields and behaviour arrive with its
// subsystem.
class CapsuleCollider : public Collider
{
    TAVIX_DECLARE_OBJECT(CapsuleCollider, Collider)

public:
    CapsuleCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
};
