#pragma once

#include "Runtime/Objects/Component.h"

// A component that can be enabled and disabled. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class Behaviour : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(Behaviour, Tavix::Component)

public:
    Behaviour(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}
};
