#pragma once

#include "Runtime/Objects/GameManager.h"

// The online services' connection settings. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class TavixConnectSettings : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(TavixConnectSettings, GlobalGameManager)

public:
    TavixConnectSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
