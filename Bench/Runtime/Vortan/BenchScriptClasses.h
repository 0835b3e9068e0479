#pragma once

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"

namespace BehaviourBench
{
// The base of every benchmark's script behaviour.
using CoreBehaviour = TavixEngine::VortanBehaviour;

// The engine's classes, the core library, the engine image and the script runtime, started once for
// all script benchmarks (each names its own images in its script manager).
void StartBenchScriptRuntime();
// The runtime as above with a script manager over the engine image alone, unless a manager exists.
void StartBenchEngineImage();
} // namespace BehaviourBench
