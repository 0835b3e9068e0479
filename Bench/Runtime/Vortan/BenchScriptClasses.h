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
} // namespace BehaviourBench
