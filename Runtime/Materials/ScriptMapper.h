#pragma once

#include "Runtime/Objects/GameManager.h"

// Maps shader names to shaders. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class ScriptMapper : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(ScriptMapper, GlobalGameManager)

public:
    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
