#pragma once

#include "Runtime/Objects/GameManager.h"

// The quality levels of the player. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class QualitySettings : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(QualitySettings, GlobalGameManager)

public:
    QualitySettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
