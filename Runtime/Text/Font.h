#pragma once

#include "Runtime/Objects/NamedObject.h"

namespace TextRendering
{
// A font asset. Registered with its ClassID and base only: its fields and behaviour arrive with its
// subsystem.
class Font : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Font, NamedObject)

public:
    Font(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
} // namespace TextRendering
