#pragma once

#include "Runtime/Objects/Behaviour.h"

// A behaviour implemented by a script. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class VortanBehaviour : public Behaviour
{
    TAVIX_DECLARE_OBJECT(VortanBehaviour, Behaviour)

public:
    VortanBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
