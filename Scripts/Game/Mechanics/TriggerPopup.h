#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// A trigger that a player piece presses in: the arrival unfolds a pop-up (one object, or a list that
// opens together) after a short press, the departure collapses it at once and swells a badge. All
// motion is scale tweens; the own audio source sounds on both.
namespace Game
{
class TriggerPopup : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TriggerPopup, TavixEngine::VortanBehaviour)

public:
    static constexpr float kPressDepth = 0.3f;
    static constexpr float kPressSeconds = 0.3f;
    static constexpr float kUnfoldFrom = 0.1f;
    static constexpr int32_t kUnfoldTo = 2; // the tween's y is a boxed integer
    static constexpr int32_t kFoldedTo = 0;
    static constexpr float kUnfoldSeconds = 0.4f;
    static constexpr float kFoldSeconds = 0.3f;
    static constexpr float kBadgePulse = 1.2f;
    static constexpr float kBadgeSeconds = 0.3f;

    void HidePopups();
    void OpenOnContact(TavixEngine::Collider* other);
    void CloseOnContactEnd(TavixEngine::Collider* other);
    VortanCoroutine OpenSequence();
    void ClosePopup();
    // The collapse tweens' completion message, with the folded pop-up: it is hidden.
    void PopupClosed(TavixEngine::GameObject* popup);

    float restDepth = 0.0f;
    TavixEngine::GameObject* badgeObject = nullptr;
    TavixEngine::GameObject* popupObject = nullptr;
    System::ArrayOf<TavixEngine::GameObject*>* popupObjects = System::ArrayOf<TavixEngine::GameObject*>::New(0);
    bool openAllowed = true;
};
} // namespace Game
