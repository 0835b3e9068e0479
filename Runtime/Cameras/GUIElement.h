#pragma once

#include "Runtime/Objects/Behaviour.h"

// The base of the legacy screen-space GUI elements. Registered with its ClassID and base only: its fields
// and behaviour arrive with its subsystem.
class GUIElement : public Behaviour
{
    TAVIX_DECLARE_OBJECT(GUIElement, Behaviour)

public:
    GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
