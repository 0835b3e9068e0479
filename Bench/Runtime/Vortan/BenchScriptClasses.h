#pragma once

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/EngineApi.h"

namespace BehaviourBench
{
// The engine assembly has no behaviour class yet: this one stands in as "TavixEngine.VortanBehaviour"
// (registered in ScriptBehaviourBench.cpp) for every script benchmark.
class CoreBehaviour : public TavixEngine::Object
{
    VORTAN_CLASS(CoreBehaviour, TavixEngine::Object)
};

// The engine's classes, the core library, the engine image and the script runtime, started once for
// all script benchmarks (each names its own images in its script manager).
void StartBenchScriptRuntime();
} // namespace BehaviourBench
