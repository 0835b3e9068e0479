#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// The waypoint mover on objects with the swapper tag. The tap controller starts its two sequences:
// the first after a move has settled, the second when a step begins. Here only their entry points,
// each an empty sequence; the mover itself comes with the rest of its area.
namespace Game
{
class TaggedParentSwapper : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TaggedParentSwapper, TavixEngine::VortanBehaviour)

public:
    VortanCoroutine StartSequenceA();
    VortanCoroutine StartSequenceB();
};
} // namespace Game
