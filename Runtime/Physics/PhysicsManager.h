#pragma once

#include "Runtime/Objects/GameManager.h"

// The project's 3D physics settings. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class PhysicsManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(PhysicsManager, GlobalGameManager)

public:
    PhysicsManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
