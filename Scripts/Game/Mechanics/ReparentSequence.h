#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"

// A docking volume: the player piece touching it is docked at the anchor parent's origin with the
// anchor's angles and handed to the anchor's parent, and the swappers' first sequences start; a
// group held by a swapper is moved onto the anchor's pose and released into the anchor's parent.
// Contacts are ignored (only their tag is logged) while a drag turn runs.
namespace Game
{
class ReparentSequence : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ReparentSequence, TavixEngine::VortanBehaviour)

public:
    static constexpr float kSwapperDelay = 0.4f;

    void RegisterTurnObserver();
    void OnTurnStarted();
    void OnTurnFinished();
    void LocatePlayer();
    void OnDockContact(TavixEngine::Collider* other);
    VortanCoroutine ReparentPlayerSequence();

    TavixEngine::Transform* anchor = nullptr;
    bool idle = true;
    TavixEngine::GameObject* playerObject = nullptr;

private:
    void DockGroup(TavixEngine::Collider* other);
};
} // namespace Game
