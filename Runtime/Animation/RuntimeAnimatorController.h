#pragma once

#include "Runtime/Objects/NamedObject.h"

// The base of animator controllers. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class RuntimeAnimatorController : public NamedObject
{
    TAVIX_DECLARE_OBJECT(RuntimeAnimatorController, NamedObject)

public:
    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
