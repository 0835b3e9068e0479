#pragma once

#include "Runtime/Audio/AudioBehaviour.h"

// Where the scene's sound is heard from. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class AudioListener : public AudioBehaviour
{
    TAVIX_DECLARE_OBJECT(AudioListener, AudioBehaviour)

public:
    AudioListener(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}
};
