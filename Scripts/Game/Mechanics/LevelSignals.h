#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// The receivers the level's relays drive: a signal receiver that switches a scene-set object on or
// off, and a chained effect that pops its object up from nothing.
namespace Game
{
class SignalReceiver : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SignalReceiver, TavixEngine::VortanBehaviour)

public:
    // Flips target's active state; the runtime's null-reference error without a target.
    void Signal();

    TavixEngine::GameObject* target = nullptr;
};

class ChainedEffect : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ChainedEffect, TavixEngine::VortanBehaviour)

public:
    static constexpr float kDefaultPopSeconds = 0.25f;

    // Grows the object's scale from zero back to the scale it had when the chain reached it, over
    // popSeconds, and ends; at once for popSeconds of 0 or less.
    System::Collections::IEnumerator* RunChain();
    VortanCoroutine PopSequence();

    float popSeconds = kDefaultPopSeconds;
};
} // namespace Game
