#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Particle systems from scripts ("TavixEngine.ParticleSystem"). A null receiver, or one whose
// component is gone, raises NullReferenceException before any particle job is waited for.
VORTAN_DECLARE_INTERNAL_CALL(ParticleSystem_INTERNAL_CALL_Emit, "TavixEngine.ParticleSystem::INTERNAL_CALL_Emit(TavixEngine.ParticleSystem,System.Int32)",
                             void(ScriptingObject* self, int32_t count))
