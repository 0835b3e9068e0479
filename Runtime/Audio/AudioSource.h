#pragma once

#include "Runtime/Audio/AudioBehaviour.h"

// Plays sounds in the scene. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class AudioSource : public AudioBehaviour
{
    TAVIX_DECLARE_OBJECT(AudioSource, AudioBehaviour)

public:
    AudioSource(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}
};
