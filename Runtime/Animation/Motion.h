#pragma once

#include "Runtime/Objects/NamedObject.h"

// The base of what an animator state plays. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class Motion : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Motion, NamedObject)

public:
    Motion(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
