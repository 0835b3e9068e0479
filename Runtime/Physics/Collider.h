#pragma once

#include "Runtime/Objects/Component.h"

// The base of 3D physics shapes. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class Collider : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(Collider, Tavix::Component)

public:
    Collider(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}
};
