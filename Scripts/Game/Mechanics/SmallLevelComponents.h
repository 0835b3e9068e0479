#pragma once

#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// Three small components of the level scenes: a trigger that takes itself and the one named object
// that touches it out of the scene, a box collider that is off while a slice of the world turns, and
// an object that outlives scene loads.
namespace Game
{
class NamedContactDestroyer : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(NamedContactDestroyer, TavixEngine::VortanBehaviour)

public:
    void OnContact(TavixEngine::Collider* other);
};

// Listens to the turn messages on the hub. A dead-zone drag posts only the turn-started message, so
// the collider stays off until a later turn finishes.
class TurnColliderSwitch : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TurnColliderSwitch, TavixEngine::VortanBehaviour)

public:
    void RegisterTurnObserver();
    void OnTurnStarted();
    void OnTurnFinished();

private:
    TavixEngine::Collider* SwitchedCollider();
};

// Each load of a scene that holds one keeps one more: nothing removes the earlier copies.
class PersistentObject : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PersistentObject, TavixEngine::VortanBehaviour)

public:
    void KeepAcrossLoads();
};
} // namespace Game
