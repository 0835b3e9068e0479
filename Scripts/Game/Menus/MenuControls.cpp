/*
 * Opens chapter buttons from the stored progress and carries out the title and pause screens'
 * commands, mostly by one direct call each. The two message commands share ShowMessage, which
 * fills the text and swaps the panels. FlyAway is the one operation that ends later: its tween
 * sends a message back to this object, and that message runs HideFlyingObject. The sound switch
 * shares its preference key with the start loader and the sound icon.
 */
#include "Scripts/Game/Menus/MenuControls.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/SocialPlatforms/Social.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Scripts/UI/Controls/Selectable.h"
#include "Scripts/UI/Core/Text.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

VORTAN_CLASS_BEGIN(Game::ChapterButtonUnlocker, Game::kImage, Game::kNamespace, "ChapterButtonUnlocker", kVortanTypeAttrPublic)
    VORTAN_FIELD(chapter2Button, kVortanFieldAttrPublic);
    VORTAN_FIELD(chapter3Button, kVortanFieldAttrPublic);
    VORTAN_FIELD(chapter4Button, kVortanFieldAttrPublic);
    VORTAN_FIELD(chapter5Button, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(UnlockChapterButtons, "Start", kVortanMethodHook);
VORTAN_CLASS_END()

// The screen's controls call the operations by name; the fly-away tween reaches HideFlyingObject.
VORTAN_CLASS_BEGIN(Game::TitleMenu, Game::kImage, Game::kNamespace, "TitleMenu", kVortanTypeAttrPublic)
    VORTAN_FIELD(panelA, kVortanFieldAttrPublic);
    VORTAN_FIELD(panelB, kVortanFieldAttrPublic);
    VORTAN_FIELD(panelC, kVortanFieldAttrPublic);
    VORTAN_FIELD(clickSound, kVortanFieldAttrPublic);
    VORTAN_FIELD(messageFont, kVortanFieldAttrPublic);
    VORTAN_FIELD(extraPanel, kVortanFieldAttrPublic);
    VORTAN_FIELD(messageObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(flyingObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(messageA, kVortanFieldAttrPublic);
    VORTAN_FIELD(messageB, kVortanFieldAttrPublic);
    VORTAN_METHOD(ShowAchievements, kVortanMethodSlot);
    VORTAN_METHOD(RestartLevel, kVortanMethodSlot);
    VORTAN_METHOD(ToggleSound, kVortanMethodSlot);
    VORTAN_METHOD(ShowExtraPanel, kVortanMethodSlot);
    VORTAN_METHOD(LoadFirstScene, kVortanMethodSlot);
    VORTAN_METHOD(LoadRandomLevel, kVortanMethodSlot);
    VORTAN_METHOD(ShowMessageA, kVortanMethodSlot);
    VORTAN_METHOD(ShowMessageB, kVortanMethodSlot);
    // Registered under the text FlyAway passes to OnFinish; the two must stay the same, or the
    // object would remain visible after its flight.
    VORTAN_METHOD_NAMED(HideFlyingObject, Game::Texts::kFlyAwayMessage, kVortanMethodSlot);
    VORTAN_METHOD(FlyAway, kVortanMethodSlot);
VORTAN_CLASS_END()

void ChapterButtonUnlocker::UnlockChapterButtons()
{
    // A stored level outside the accepted range comes back as 0, which opens no chapter.
    const int32_t unlocked = LoadingScreen::ReadUnlockedLevel();
    // Must stay in chapter order, because the loop stops at the first threshold not reached. The
    // thresholds are 8, 16, 24 and 32: an unlocked level of 17 opens chapters 2 and 3 and returns
    // at 24.
    UI::Selectable* buttons[] = {chapter2Button, chapter3Button, chapter4Button, chapter5Button};
    int32_t threshold = kLevelsPerChapter;
    for (UI::Selectable* button : buttons)
    {
        if (unlocked < threshold)
            return;
        // Checked only when reached, so an unassigned button raises an error once its chapter is
        // unlocked and not before.
        Checked(button)->SetCanInteract(true);
        threshold += kLevelsPerChapter;
    }
}

void TitleMenu::ShowAchievements()
{
    Social::ShowAchievementsUI();
}

void TitleMenu::RestartLevel()
{
    Application::LoadSceneIndex(Application::GetActiveSceneIndex());
}

void TitleMenu::ToggleSound()
{
    // The pause and the key are each flipped: the start loader's key of 1 keeps them in step.
    AudioListener::set_pause(!AudioListener::get_pause());
    System::String* key = Managed(Texts::kSoundPreferenceKey);
    // Everything except 1 becomes 1, including a missing key, which reads as 0; so the key holds
    // just 0 or 1 after a switch.
    PlayerPrefs::SetIntOrThrow(key, PlayerPrefs::GetIntOrZero(key) != 1 ? 1 : 0);
}

void TitleMenu::ShowExtraPanel()
{
    Checked(extraPanel)->set_active(true);
}

void TitleMenu::LoadFirstScene()
{
    Application::LoadSceneIndex(Texts::kFirstSceneIndex);
}

void TitleMenu::LoadRandomLevel()
{
    // The upper bound is excluded, so build indices 10 to 19 can come up, which are levels 9 to
    // 18.
    Application::LoadSceneIndex(Random::RangeInt(kRandomLevelFrom, kRandomLevelTo));
}

void TitleMenu::PlayClick()
{
    AudioSource* sound = Checked(clickSound);
    // Set on every click, before playing, so the sound starts at this pitch whatever the source
    // was set to.
    sound->set_pitch(kClickPitch);
    sound->PlayNoDelay();
}

void TitleMenu::ShowMessage(System::String* message, bool withFont)
{
    PlayClick();
    UI::Text* text = ComponentOf<UI::Text>(messageObject);
    // The prepared message carries a marker where a line should break; it is replaced here, before
    // the panel is shown.
    text->SetContent(Checked(message)->Replace(Managed(Texts::kLineBreakMarker), Managed(Texts::kLineBreakReplacement)));
    Checked(panelA)->set_active(true);
    Checked(panelB)->set_active(false);
    Checked(panelC)->set_active(false);
    // The font is optional: with none alive the text keeps its own. Message B passes false and so
    // keeps whatever font the text has, including one that message A set earlier.
    if (withFont && Object::IsAlive(messageFont))
        text->SetFont(messageFont);
}

void TitleMenu::ShowMessageA()
{
    ShowMessage(messageA, true);
}

void TitleMenu::ShowMessageB()
{
    ShowMessage(messageB, false);
}

void TitleMenu::HideFlyingObject()
{
    Checked(flyingObject)->set_active(false);
}

void TitleMenu::FlyAway()
{
    PlayClick();
    Checked(messageObject)->set_active(false);
    // The tween moves flyingObject, but its finish message goes to this component's own object,
    // since HideFlyingObject lives here. The panel closes at once, while the flight lasts three
    // more seconds.
    Tween::MoveTo(Checked(flyingObject))
        .X(kFlyX)
        .Y(kFlyY)
        .Z(kFlyZ)
        .OnFinish(Texts::kFlyAwayMessage)
        .OnFinishTo(get_gameObject())
        .Seconds(kFlySeconds)
        .Start();
    Checked(panelA)->set_active(false);
}
