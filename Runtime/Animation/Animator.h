#pragma once

#include "Runtime/Animation/DirectorPlayer.h"

// Plays an animator controller's state machine. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class Animator : public DirectorPlayer
{
    TAVIX_DECLARE_OBJECT(Animator, DirectorPlayer)

public:
    Animator(MemoryLabel label, ObjectCreationMode mode) : DirectorPlayer(label, mode) {}

    // The human name lists live from the class start to its cleanup.
    static void InitializeClass();
    static void CleanupClass();
};
