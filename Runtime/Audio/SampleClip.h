#pragma once

#include "Runtime/Objects/NamedObject.h"

// The base of sampled sound assets. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class SampleClip : public NamedObject
{
    TAVIX_DECLARE_OBJECT(SampleClip, NamedObject)

public:
    SampleClip(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
