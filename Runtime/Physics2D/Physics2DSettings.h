#pragma once

#include "Runtime/Objects/GameManager.h"

// The project's 2D physics settings. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class Physics2DSettings : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(Physics2DSettings, GlobalGameManager)

public:
    Physics2DSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
