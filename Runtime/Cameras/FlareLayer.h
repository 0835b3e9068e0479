#pragma once

#include "Runtime/Objects/Behaviour.h"

// Lets a camera draw lens flares. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class FlareLayer : public Behaviour
{
    TAVIX_DECLARE_OBJECT(FlareLayer, Behaviour)

public:
    FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
