#pragma once

#include "Runtime/Objects/GameManager.h"

// Frame and fixed-step time. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class TimeManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(TimeManager, GlobalGameManager)

public:
    TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
