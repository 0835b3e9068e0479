#pragma once

#include "Runtime/Objects/Component.h"

// The base of components that draw. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class Renderer : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(Renderer, Tavix::Component)

public:
    Renderer(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}
};
