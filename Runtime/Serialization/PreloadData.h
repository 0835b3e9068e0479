#pragma once

#include "Runtime/Objects/NamedObject.h"

// The list of objects a file loads ahead. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class PreloadData : public NamedObject
{
    TAVIX_DECLARE_OBJECT(PreloadData, NamedObject)

public:
    PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
