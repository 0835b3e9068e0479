#pragma once

#include "Runtime/Objects/Behaviour.h"

// The base of components that play playable graphs. Registered with its ClassID and base only: its fields
// and behaviour arrive with its subsystem.
class DirectorPlayer : public Behaviour
{
    TAVIX_DECLARE_OBJECT(DirectorPlayer, Behaviour)

public:
    DirectorPlayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
