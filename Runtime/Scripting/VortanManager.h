#pragma once

#include "Runtime/Objects/GameManager.h"

// The script assemblies and script assets of the player. Registered with its ClassID and base only: its
// fields and behaviour arrive with its subsystem.
class VortanManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(VortanManager, GlobalGameManager)

public:
    VortanManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
