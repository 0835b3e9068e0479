#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"

// Trigger volumes the character sets off. The drop trigger sinks two lists of scene objects, higher
// ones later, and keeps the taps off while they fall: its drop tweens reach HoldInput when they start
// and ReleaseInputLater when they end, under the move-start and move-complete messages. The message
// trigger posts the message-trigger message on the hub.
namespace Game
{
class DropTrigger : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(DropTrigger, TavixEngine::VortanBehaviour)

public:
    static constexpr float kDropDepth = 10.0f;
    static constexpr int32_t kDropSeconds = 2;
    static constexpr float kMaxRandomDelay = 0.5f;
    // One extra second of delay per this many units of height.
    static constexpr float kFirstHeightDivisor = 3.0f;
    static constexpr float kSecondHeightDivisor = 6.0f;
    static constexpr float kReleaseDelay = 0.2f;

    void FindTapOwner();
    // Trigger entry drops the first list; trigger exit drops the second and switches the trigger off.
    void OnFirstContact(TavixEngine::Collider* other);
    void OnSecondContact(TavixEngine::Collider* other);
    void HoldEachFrame();
    void HoldInput() { holdInput = true; }
    System::Collections::IEnumerator* ReleaseInputLater();
    VortanCoroutine ReleaseSequence();
    // Switches the taps off and starts one drop tween per object of the list.
    void Drop(System::ArrayOf<TavixEngine::Transform*>* list, float heightDivisor);

    System::ArrayOf<TavixEngine::Transform*>* firstDropList = nullptr;
    System::ArrayOf<TavixEngine::Transform*>* secondDropList = nullptr;
    bool holdInput = false;
    TavixEngine::GameObject* tapOwner = nullptr;
};

class MessageTrigger : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(MessageTrigger, TavixEngine::VortanBehaviour)

public:
    void OnContact(TavixEngine::Collider* other);
};
} // namespace Game
