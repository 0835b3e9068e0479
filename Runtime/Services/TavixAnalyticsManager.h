#pragma once

#include "Runtime/Objects/GameManager.h"

// The analytics service settings. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class TavixAnalyticsManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(TavixAnalyticsManager, GlobalGameManager)

public:
    TavixAnalyticsManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
