#pragma once

#include "Runtime/Objects/Behaviour.h"

// Synchronises a game object over the network. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class NetworkView : public Behaviour
{
    TAVIX_DECLARE_OBJECT(NetworkView, Behaviour)

public:
    NetworkView(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
