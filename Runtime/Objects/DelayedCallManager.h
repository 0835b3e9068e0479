#pragma once

#include "Runtime/Objects/GameManager.h"

// Calls scheduled on objects by time and by player-loop pass. Registered with its ClassID and base only:
// its fields and behaviour arrive with its subsystem.
class DelayedCallManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(DelayedCallManager, GlobalGameManager)

public:
    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
