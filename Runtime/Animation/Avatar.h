#pragma once

#include "Runtime/Objects/NamedObject.h"

// Maps a skeleton for animation. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class Avatar : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Avatar, NamedObject)

public:
    Avatar(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
