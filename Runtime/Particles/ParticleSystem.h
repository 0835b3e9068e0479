#pragma once

#include "Runtime/Objects/Component.h"

// Emits and simulates particles. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class ParticleSystem : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(ParticleSystem, Tavix::Component)

public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}
};
