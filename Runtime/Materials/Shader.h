#pragma once

#include "Runtime/Objects/NamedObject.h"

// A shader asset. Registered with its ClassID and base only: its fields and behaviour arrive with its
// subsystem.
class Shader : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Shader, NamedObject)

public:
    Shader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
