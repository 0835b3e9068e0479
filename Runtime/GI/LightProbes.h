#pragma once

#include "Runtime/Objects/NamedObject.h"

// Baked lighting sampled at points of a scene. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class LightProbes : public NamedObject
{
    TAVIX_DECLARE_OBJECT(LightProbes, NamedObject)

public:
    LightProbes(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
