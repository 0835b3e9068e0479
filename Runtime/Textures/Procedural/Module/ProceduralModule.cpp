// The procedural module: its start-up makes the procedural system (before any procedural material
// loads, since the player's data loads after the modules start) and installs its per-frame step,
// which sits between the particles' end-of-frame step and the light lists; its cleanup stops it.
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Textures/Procedural/Module/ProceduralCache.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Vortan/ModuleCallbacks.h"

namespace
{
// Every processor is the kit's.
constexpr int kProcessorUsageAll = 0;

void ProceduralTexturesStep()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update(false);
}

float GameTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
}

void InitializeProceduralModule()
{
    ProceduralCache::Install();
    StartSubstanceSystem(kProcessorUsageAll);
    GetSubstanceSystem()->SetAnimationClock(&GameTime);
    GetPlayerLoopCallbacks().entries[kLoopProceduralTextures] = &ProceduralTexturesStep;
}

void CleanupProceduralModule()
{
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    if (loop.entries[kLoopProceduralTextures] == &ProceduralTexturesStep)
        loop.entries[kLoopProceduralTextures] = nullptr;
    StopSubstanceSystem();
    SetSubstanceCacheHooks(SubstanceCacheHooks());
}
} // namespace

void RegisterModule_ProceduralTextures(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&ModulePassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&InitializeProceduralModule, nullptr, nullptr);
    callbacks.cleanup.Register(&CleanupProceduralModule, nullptr, nullptr);
}
