#pragma once

#include "Runtime/Audio/SampleClip.h"

// A sound asset. Registered with its ClassID and base only: its fields and behaviour arrive with its
// subsystem.
class AudioClip : public SampleClip
{
    TAVIX_DECLARE_OBJECT(AudioClip, SampleClip)

public:
    AudioClip(MemoryLabel label, ObjectCreationMode mode) : SampleClip(label, mode) {}
};
