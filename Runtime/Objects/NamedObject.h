#pragma once

#include "Runtime/Objects/EditorExtension.h"

// The base of named assets. Registered with its ClassID and base only: its fields and behaviour arrive with
// its subsystem.
class NamedObject : public EditorExtension
{
    TAVIX_DECLARE_OBJECT(NamedObject, EditorExtension)

public:
    NamedObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
