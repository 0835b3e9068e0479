#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"

// The waypoint mover on objects with the swapper tag. The tap controller starts its two sequences:
// the first after a move has settled, the second when a step begins. Here only their entry points,
// each an empty sequence, and the first two fields (the docking trigger moves the waypoints as a
// group); the mover itself comes with the rest of its area.
namespace Game
{
class TaggedParentSwapper : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TaggedParentSwapper, TavixEngine::VortanBehaviour)

public:
    VortanCoroutine StartSequenceA();
    VortanCoroutine StartSequenceB();

    bool walking = false;
    System::ArrayOf<TavixEngine::Transform*>* waypoints = nullptr;
};
} // namespace Game
