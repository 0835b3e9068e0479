#pragma once

#include "Runtime/Objects/GameManager.h"

// What the build contains (scenes, version). Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class BuildSettings : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(BuildSettings, GlobalGameManager)

public:
    BuildSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
