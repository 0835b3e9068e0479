#pragma once

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/GameManager.h"

class Shader;

// Maps shader names to shaders. Registered with its ClassID and base; its stored map arrives with
// its own work. Until then a name is looked up among the live shaders.
class ScriptMapper : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(ScriptMapper, GlobalGameManager)

public:
    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // The shader with that name (mapper may be null), or null.
    static Shader* FindShader(ScriptMapper* mapper, const core::string& name);
};

// The global manager in its slot, or null.
ScriptMapper* GetScriptMapper();
// The current name of a renamed built-in shader, or null when the name was never renamed.
const char* GetLegacyShaderName(const char* name);
