#pragma once

#include "Runtime/Objects/GameManager.h"

// The lightmaps of a scene. Registered with its ClassID and base only: its fields and behaviour arrive with
// its subsystem.
class LightmapSettings : public LevelGameManager
{
    TAVIX_DECLARE_OBJECT(LightmapSettings, LevelGameManager)

public:
    LightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};
