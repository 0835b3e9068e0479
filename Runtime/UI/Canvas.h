#pragma once

#include "Runtime/Objects/Behaviour.h"

namespace UI
{
// The root of a UI hierarchy. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class Canvas : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Canvas, Behaviour)

public:
    Canvas(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
} // namespace UI
