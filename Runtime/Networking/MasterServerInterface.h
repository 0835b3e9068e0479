#pragma once

#include "Runtime/Objects/GameManager.h"

// Talks to the master server. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class MasterServerInterface : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(MasterServerInterface, GlobalGameManager)

public:
    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
