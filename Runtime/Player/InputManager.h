#pragma once

#include "Runtime/Objects/GameManager.h"

// Input axes and buttons. Registered with its ClassID and base only: its fields and behaviour arrive with
// its subsystem.
class InputManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(InputManager, GlobalGameManager)

public:
    InputManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
