#pragma once

#include "Runtime/Animation/Motion.h"

// Animation curves over time. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class AnimationClip : public Motion
{
    TAVIX_DECLARE_OBJECT(AnimationClip, Motion)

public:
    AnimationClip(MemoryLabel label, ObjectCreationMode mode) : Motion(label, mode) {}
};
