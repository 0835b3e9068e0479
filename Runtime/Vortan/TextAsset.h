#pragma once

#include "Runtime/Objects/NamedObject.h"

// Text or bytes kept as an asset. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class TextAsset : public NamedObject
{
    TAVIX_DECLARE_OBJECT(TextAsset, NamedObject)

public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
