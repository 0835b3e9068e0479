#pragma once

#include "Runtime/Objects/Behaviour.h"

// The base of 2D physics shapes. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class Collider2D : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Collider2D, Behaviour)

public:
    Collider2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
