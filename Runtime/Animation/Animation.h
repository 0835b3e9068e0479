#pragma once

#include "Runtime/Objects/Behaviour.h"

// Plays legacy animation clips. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class Animation : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Animation, Behaviour)

public:
    Animation(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
