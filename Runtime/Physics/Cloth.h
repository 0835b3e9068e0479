#pragma once

#include "Runtime/Objects/Behaviour.h"

namespace Tavix
{
// Simulates a cloth mesh. Registered with its ClassID and base only: its fields and behaviour arrive with
// its subsystem.
class Cloth : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Cloth, Behaviour)

public:
    Cloth(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
} // namespace Tavix
