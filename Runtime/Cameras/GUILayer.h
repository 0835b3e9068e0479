#pragma once

#include "Runtime/Objects/Behaviour.h"

// Lets a camera draw the legacy GUI elements. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class GUILayer : public Behaviour
{
    TAVIX_DECLARE_OBJECT(GUILayer, Behaviour)

public:
    GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
