#pragma once

#include "Runtime/Objects/GameManager.h"

// A scene's fog, ambient light and skybox. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class RenderSettings : public LevelGameManager
{
    TAVIX_DECLARE_OBJECT(RenderSettings, LevelGameManager)

public:
    RenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};
