#pragma once

#include "Runtime/Scripting/TextAsset.h"

// The asset that names a script class. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class VortanScript : public TextAsset
{
    TAVIX_DECLARE_OBJECT(VortanScript, TextAsset)

public:
    VortanScript(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}
};
