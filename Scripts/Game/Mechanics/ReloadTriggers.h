#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// Triggers that end or change a level: the dock-or-reload trigger restarts the level after the
// character enters it, or glides its carrier under the character's piece when both stand the same
// way up and the taps are on; the hazard restarts the level when a piece runs into it while its
// parent's taps are off. Both answer the trigger entry with a coroutine.
namespace Game
{
class DockOrReloadTrigger : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(DockOrReloadTrigger, TavixEngine::VortanBehaviour)

public:
    static constexpr float kReloadDelay = 0.9f;
    static constexpr float kDockSeconds = 0.9f;

    void FindTapOwner();
    System::Collections::IEnumerator* OnContact(TavixEngine::Collider* other);
    VortanCoroutine ContactSequence(TavixEngine::Collider* other);
    void Restart();
    void Note();

    TavixEngine::GameObject* tapOwner = nullptr;
    bool reloadMode = false;

private:
    void Dock();
};

class HazardTrigger : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(HazardTrigger, TavixEngine::VortanBehaviour)

public:
    static constexpr float kReloadDelay = 0.5f;

    System::Collections::IEnumerator* OnContact(TavixEngine::Collider* other);
    VortanCoroutine ContactSequence(TavixEngine::Collider* other);
};

// The trigger sound: the object's own audio source at pitch 2, unless it is already playing; the
// runtime's null-reference error without one.
void PlayTriggerSound(TavixEngine::Component* trigger);
} // namespace Game
