#pragma once

#include "Runtime/Objects/Behaviour.h"

// The base of audio components. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class AudioBehaviour : public Behaviour
{
    TAVIX_DECLARE_OBJECT(AudioBehaviour, Behaviour)

public:
    AudioBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
