#pragma once

#include "Runtime/Objects/GameManager.h"

// The project's tags, layers and sorting layers. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class TagManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(TagManager, GlobalGameManager)

public:
    TagManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
