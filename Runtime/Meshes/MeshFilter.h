#pragma once

#include "Runtime/Objects/Component.h"

// Hands a mesh to the game object's renderer. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class MeshFilter : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(MeshFilter, Tavix::Component)

public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}
};
