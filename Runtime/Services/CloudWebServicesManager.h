#pragma once

#include "Runtime/Objects/GameManager.h"

// The cloud web services settings. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class CloudWebServicesManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(CloudWebServicesManager, GlobalGameManager)

public:
    CloudWebServicesManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
