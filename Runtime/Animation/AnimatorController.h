#pragma once

#include "Runtime/Animation/RuntimeAnimatorController.h"

// Layers and state machines of an animator. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class AnimatorController : public RuntimeAnimatorController
{
    TAVIX_DECLARE_OBJECT(AnimatorController, RuntimeAnimatorController)

public:
    AnimatorController(MemoryLabel label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}
};
