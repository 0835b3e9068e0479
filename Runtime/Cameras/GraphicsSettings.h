#pragma once

#include "Runtime/Objects/GameManager.h"

// The project's graphics settings. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class GraphicsSettings : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(GraphicsSettings, GlobalGameManager)

public:
    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
