/*
 * Keeps a level's menu button, its scale and the panel's animator parameter together as the menu
 * opens and closes. The button toggles them on a click, and the message hub closes the menu when a
 * turn starts. Two states are involved: isOpen decides the scale and whether Close acts, while the
 * animator's bool drives the panel. BackToMenu is separate: it stores where the player left and
 * loads the menu scene.
 */
#include "Scripts/Game/Menus/MenuToggleButton.h"

#include <string>

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Mechanics/LevelProgress.h"
#include "Scripts/Game/Core/MessageHub.h"

using namespace Game;
using namespace TavixEngine;
using namespace Support;

using Texts::Managed;

VORTAN_CLASS_BEGIN(Game::MenuToggleButton, kImage, kNamespace, "MenuToggleButton", kVortanTypeAttrPublic)
    VORTAN_FIELD(backCount, kVortanFieldAttrPublic);
    VORTAN_FIELD(menuPanel, kVortanFieldAttrPublic);
    VORTAN_FIELD(isOpen, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(RegisterTurnMessage, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(ToggleMenu, kVortanMethodAttrPublic);
    // The button's own collider under a released pointer.
    VORTAN_METHOD_NAMED(ToggleMenu, SendMouseEvents::kClickMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Open, kVortanMethodAttrPublic);
    VORTAN_METHOD(Close, kVortanMethodAttrPublic);
    // One method answers to three names. RegisterTurnMessage subscribes to this one; the close
    // message below has no subscription in this class.
    VORTAN_METHOD_NAMED(Close, Texts::kTurnStartedMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(Close, Texts::kCloseMenuMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD(BackToMenu, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void MenuToggleButton::RegisterTurnMessage()
{
    MessageHub::GetInstance()->AddObserver(this, Managed(Texts::kTurnStartedMessage));
}

void MenuToggleButton::ScaleTo(bool open)
{
    // Absolute local scales: the whole numbers 2 when opening, the floats 0.5 when closing.
    System::Object* size = open ? Box(static_cast<int32_t>(kOpenScale)) : Box(kClosedScale);
    // One boxed value serves all three axes, so the button keeps its proportions.
    Tween::ScaleTo(get_gameObject()).X(size).Y(size).Z(size).Seconds(kScaleSeconds).Local().Start();
}

// Sets a definite state, so repeating it changes nothing, unlike the flip in ToggleMenu.
void MenuToggleButton::SetPanelOpen(bool open)
{
    Animator* animator = Checked(menuPanel)->GetComponentOfType<Animator>();
    Checked(animator)->SetBool(Managed(Texts::kMenuOpenParameter), open);
}

void MenuToggleButton::ToggleMenu()
{
    const bool wasOpen = isOpen;
    ScaleTo(!wasOpen);
    // Only the toggle clicks; a close caused by a message is silent.
    ComponentOf<AudioSource>(this)->PlayNoDelay();
    Animator* animator = ComponentOf<Animator>(menuPanel);
    System::String* parameter = Managed(Texts::kMenuOpenParameter);
    animator->SetBool(parameter, !animator->GetBool(parameter));
    isOpen = !isOpen;
}

void MenuToggleButton::Open()
{
    SetPanelOpen(true);
}

void MenuToggleButton::Close()
{
    // A turn can start with the menu already closed; without this the button would be scaled again
    // each time.
    if (!isOpen)
        return;
    ScaleTo(false);
    SetPanelOpen(false);
    isOpen = false;
}

void MenuToggleButton::BackToMenu()
{
    // Read before the load, while the level is still the active scene. Scene 12 stores 10; scene 2
    // stores 0, which StartupLoader answers with the first level instead of the menu.
    PlayerPrefs::SetIntOrThrow(Managed(Texts::kCurrentLevelKey), SceneManagement::SceneManager::GetActiveScene().get_buildIndex() - kFirstLevelScene);
    CheckpointRestorer::ForgetCheckpoint();
    SceneManagement::SceneManager::LoadSceneByIndex(kMenuScene);
    ++backCount;
    Debug::Log(System::String::New(std::to_string(backCount).c_str()));
}
