#pragma once

#include "Runtime/Objects/Component.h"

// Position, rotation and scale of a game object in its hierarchy. Registered with its ClassID and base
// only: its fields and behaviour arrive with its subsystem.
class Transform : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(Transform, Tavix::Component)

public:
    Transform(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}
};
