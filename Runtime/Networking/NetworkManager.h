#pragma once

#include "Runtime/Objects/GameManager.h"

// The project's network settings. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class NetworkManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(NetworkManager, GlobalGameManager)

public:
    NetworkManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
