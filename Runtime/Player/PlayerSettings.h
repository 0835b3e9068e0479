#pragma once

#include "Runtime/Objects/GameManager.h"

// The player's settings. Registered with its ClassID and base; of its fields only the active colour
// space exists so far. The rest arrives with the settings' subsystem.
class PlayerSettings : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(PlayerSettings, GlobalGameManager)

public:
    PlayerSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    int GetActiveColorSpace() const { return m_ActiveColorSpace; }

    int m_ActiveColorSpace = 0; // "m_ActiveColorSpace": 0 gamma, 1 linear
    bool graphicsJobs = false;  // set at device creation when "force-gfx-jobs" is given
};

// The player settings in manager slot 0; null before the global managers are loaded.
PlayerSettings* GetPlayerSettingsFromSlotTable();
