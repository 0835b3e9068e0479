#pragma once

#include "Runtime/Objects/Behaviour.h"

// Renders the scene from its game object's point of view. Registered with its ClassID and base only: its
// fields and behaviour arrive with its subsystem.
class Camera : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Camera, Behaviour)

public:
    Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
