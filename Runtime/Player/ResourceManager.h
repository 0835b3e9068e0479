#pragma once

#include "Runtime/Objects/GameManager.h"

// Assets reachable by path at run time. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class ResourceManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(ResourceManager, GlobalGameManager)

public:
    ResourceManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
