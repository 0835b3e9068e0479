#pragma once

#include "Runtime/Objects/GameManager.h"

// The project's audio settings. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class AudioManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(AudioManager, GlobalGameManager)

public:
    AudioManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
