#pragma once

#include "Runtime/Objects/Behaviour.h"

// A light source. Registered with its ClassID and base only: its fields and behaviour arrive with its
// subsystem.
class Light : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Light, Behaviour)

public:
    Light(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
