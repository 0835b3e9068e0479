#pragma once

#include "Runtime/Objects/Component.h"

// Moves a game object by 3D physics. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class Rigidbody : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(Rigidbody, Tavix::Component)

public:
    Rigidbody(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}
};
