#pragma once

#include "Runtime/Objects/GameManager.h"

// Script methods run when the player starts. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(RuntimeInitializeOnLoadManager, GlobalGameManager)

public:
    RuntimeInitializeOnLoadManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
