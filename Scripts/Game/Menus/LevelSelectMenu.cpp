/*
 * Keeps one number, currentLevel, in step with the labels, the item pictures and their alphas. On
 * start the stored progress picks a level and ShowLevel draws it; after that the step handlers
 * move currentLevel by one and redraw through UpdateLabels and ShowNeighbours. Press and release
 * handlers record pointer positions, which decide whether OpenCurrentLevel sees a tap and whether
 * a held repeat goes on, so a press has to be recorded before either is used. The hidden tap
 * counter rewrites the stored progress and reloads the scene, which runs the start path again.
 */
#include "Scripts/Game/Menus/LevelSelectMenu.h"

#include <string>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Menus/CarouselNeighbours.h"
#include "Scripts/Game/Menus/ChapterMenu.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Scripts/UI/Core/Image.h"
#include "Scripts/UI/Core/Text.h"

using Game::LevelSelectMenu;
using namespace TavixEngine;
using Game::Texts::Managed;
namespace Texts = Game::Texts;
namespace Items = Game::CarouselNeighbours;

// The start handler answers "Start": the chapter menu exists by then and its reveal can be started.
VORTAN_CLASS_BEGIN(Game::LevelSelectMenu, Game::kImage, Game::kNamespace, "LevelSelectMenu", kVortanTypeAttrPublic)
    VORTAN_FIELD(levelImages, kVortanFieldAttrPublic);
    VORTAN_FIELD(carousel, kVortanFieldAttrPublic);
    VORTAN_FIELD(currentLevel, kVortanFieldAttrPublic);
    VORTAN_FIELD(levelTitles, kVortanFieldAttrPublic);
    VORTAN_FIELD(currentNumberLabel, kVortanFieldAttrPublic);
    VORTAN_FIELD(nextNumberLabel, kVortanFieldAttrPublic);
    VORTAN_FIELD(previousNumberLabel, kVortanFieldAttrPublic);
    VORTAN_FIELD(titleLabel, kVortanFieldAttrPublic);
    VORTAN_FIELD(unlockedLevelIndex, kVortanFieldAttrPublic);
    VORTAN_FIELD(lastLevelIndex, kVortanFieldAttrPublic);
    VORTAN_FIELD(started, kVortanFieldAttrPublic);
    VORTAN_FIELD(pressPosition, kVortanFieldAttrPublic);
    VORTAN_FIELD(releasePosition, kVortanFieldAttrPublic);
    VORTAN_FIELD(chapterMenu, kVortanFieldAttrPublic);
    VORTAN_FIELD(hiddenTapCount, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(OpenAtStoredLevel, "Start", kVortanMethodHook);
    VORTAN_METHOD(UpdateLabels, kVortanMethodSlot);
    VORTAN_METHOD(ShowNextLevel, kVortanMethodSlot);
    VORTAN_METHOD(ShowPreviousLevel, kVortanMethodSlot);
    VORTAN_METHOD(OpenCurrentLevel, kVortanMethodSlot);
    VORTAN_METHOD(RecordPress, kVortanMethodSlot);
    VORTAN_METHOD(RecordRelease, kVortanMethodSlot);
    VORTAN_METHOD(ShowLevel, kVortanMethodSlot);
    VORTAN_METHOD(LevelNumberText, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(StartRepeatNext, kVortanMethodSlot);
    VORTAN_METHOD(StopRepeatNext, kVortanMethodSlot);
    VORTAN_METHOD(StartRepeatPrevious, kVortanMethodSlot);
    VORTAN_METHOD(StopRepeatPrevious, kVortanMethodSlot);
    // Registered under the same constants that InvokeRepeating and CancelInvoke are given; a name
    // that differs here would leave the repeat without a method to call.
    VORTAN_METHOD_NAMED(RepeatNextStep, Game::Texts::kRepeatNextMethod, kVortanMethodSlot);
    VORTAN_METHOD_NAMED(RepeatPreviousStep, Game::Texts::kRepeatPreviousMethod, kVortanMethodSlot);
    VORTAN_METHOD(CountHiddenTap, kVortanMethodSlot);
VORTAN_CLASS_END()

namespace
{
// Drops z, so every distance in this class is measured on the screen plane.
Vector2 Pointer()
{
    return Vector2::FromVector3(Input::get_mousePosition());
}

int32_t StoredInt(const char* key)
{
    return PlayerPrefs::GetIntOrZero(Managed(key));
}
} // namespace

// With 40 pictures a stored 38 stays 38, while 39, 45 and -1 all give 0. With one picture or none
// the result is 0 for any stored value.
int32_t LevelSelectMenu::WrappedLevel(int32_t stored, int32_t pictures)
{
    // A finish outside the level range can store a negative level: it opens at the first level, as a
    // level at or past the last picture does, instead of failing on its picture.
    return stored >= pictures - 1 || stored < 0 ? 0 : stored;
}

// Moves on to the newly unlocked level only when it directly follows the current one and the
// finished flag is 0. With 40 pictures, unlocked 3 and stored 2, flag 0 gives 3 and any other flag
// gives 2. The comparison uses the wrapped level, so stored 39 counts as 0 and only unlocked 1
// would move it on.
int32_t LevelSelectMenu::StartLevel(int32_t unlocked, int32_t stored, int32_t finishedFlag, int32_t pictures)
{
    const int32_t current = WrappedLevel(stored, pictures);
    return finishedFlag == 0 && unlocked == current + 1 ? unlocked : current;
}

System::String* LevelSelectMenu::LevelNumberText(int32_t level)
{
    struct Numeral
    {
        int32_t value;
        const char* symbol;
    };
    // Must stay in descending order with the subtractive pairs in place, as the loop takes the
    // largest value that still fits. Level 13 gives n = 14: X leaves 4, then IV leaves 0, for
    // "XIV". Without the IV entry it would end in IIII.
    const Numeral pairs[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                             {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    int32_t n = level + 1;
    std::string text;
    for (const Numeral& pair : pairs)
    {
        while (n >= pair.value)
        {
            text += pair.symbol;
            n -= pair.value;
        }
    }
    return System::String::New(text.c_str());
}

void LevelSelectMenu::OpenAtStoredLevel()
{
    unlockedLevelIndex = LoadingScreen::ReadUnlockedLevel();
    const int32_t stored = StoredInt(Texts::kCurrentLevelKey);
    const int32_t pictures = Checked(levelImages)->Length();
    currentLevel = WrappedLevel(stored, pictures);
    // Runs while started is still false, which lets this first show leave the chapter menu's
    // pulsing as it was.
    ShowLevel(StartLevel(unlockedLevelIndex, stored, StoredInt(Texts::kLevelFinishedKey), pictures));
    started = true;
}

void LevelSelectMenu::UpdateLabels()
{
    const int32_t i = currentLevel;
    Checked(currentNumberLabel)->SetContent(LevelNumberText(i));
    Checked(nextNumberLabel)->SetContent(LevelNumberText(i + 1));
    // At level 0 this asks for level -1, whose empty text blanks the label.
    Checked(previousNumberLabel)->SetContent(LevelNumberText(i - 1));
    Checked(titleLabel)->SetContent((*Checked(levelTitles))[i]);
}

void LevelSelectMenu::ShowLevel(int32_t level)
{
    currentLevel = level;
    UpdateLabels();
    ChapterMenu* chapter = Checked(chapterMenu);
    StartCoroutineFromEnumerator(AsEnumerator(chapter->RevealStars()));
    if (started)
        chapter->pulsing = false;
    // Tweens on this object are stopped before the carousel is put back at mid-screen, for example
    // x = 540 on a screen 1080 wide.
    Support::Tweener::StopAllOn(get_gameObject());
    SetCarouselX(Screen::get_width() * 0.5f);
    ShowNeighbours();
    SetCarouselX(Screen::get_width() * 0.5f);
    PlayStepSound();
}

void LevelSelectMenu::ShowNextLevel()
{
    // Read again on each step, so the limit follows progress stored since the menu opened.
    unlockedLevelIndex = LoadingScreen::ReadUnlockedLevel();
    if (currentLevel == unlockedLevelIndex)
        return;
    if (currentLevel == lastLevelIndex)
    {
        SetItemAlpha(Items::kNextItem, Items::kMissingAlpha);
        SetItemAlpha(Items::kSecondNextItem, Items::kMissingAlpha);
        return;
    }
    // Keeps currentLevel a valid index into levelImages, which ShowNeighbours reads for the centre
    // item without a range check.
    if (currentLevel >= Checked(levelImages)->Length() - 1)
        return;
    ++currentLevel;
    UpdateLabels();
    ShowNeighbours();
    PlayStepSound();
}

void LevelSelectMenu::ShowPreviousLevel()
{
    if (currentLevel < 1)
        return;
    --currentLevel;
    UpdateLabels();
    ShowNeighbours();
    PlayStepSound();
}

void LevelSelectMenu::ShowNeighbours()
{
    const int32_t i = currentLevel;
    System::ArrayOf<Sprite*>* pictures = Checked(levelImages);
    Transform* items = Checked(carousel)->get_transform();
    auto picture = [&](int32_t child) { return ComponentOf<UI::Image>(items->GetChild(child)); };
    picture(Items::kCentreItem)->SetBaseSprite((*pictures)[i]);
    const struct
    {
        int32_t child;
        int32_t level;
    } neighbours[] = {{Items::kPreviousItem, i - 1}, {Items::kNextItem, i + 1}, {Items::kSecondPreviousItem, i - 2}, {Items::kSecondNextItem, i + 2}};
    // A slot whose level lies outside the pictures keeps its old sprite: at level 0 the slots for
    // -1 and -2 are skipped.
    for (const auto& slot : neighbours)
    {
        if (slot.level >= 0 && slot.level < pictures->Length())
            picture(slot.child)->SetBaseSprite((*pictures)[slot.level]);
    }
    // The common alpha goes on first because Apply then overrides it for individual items; the
    // other way round its values would be lost.
    for (const auto& slot : neighbours)
        SetItemAlpha(slot.child, Items::kNeighbourAlpha);
    Items::Apply(i, lastLevelIndex, unlockedLevelIndex, true, [this](int32_t child, float alpha) { SetItemAlpha(child, alpha); });
}

void LevelSelectMenu::SetItemAlpha(int32_t child, float alpha)
{
    Transform* item = ChildOf(Checked(carousel)->get_transform(), child);
    UI::Image* image = Checked(item->GetComponentOfType<UI::Image>());
    // Reads the colour back and changes only its alpha, so the item's tint survives.
    Color colour = image->GetVertexColor();
    colour.a = alpha;
    image->SetVertexColor(colour);
}

void LevelSelectMenu::SetCarouselX(float x)
{
    Transform* transform = Checked(carousel)->get_transform();
    Vector3 position = transform->get_position();
    position.x = x;
    transform->set_position(position);
}

void LevelSelectMenu::PlayStepSound()
{
    ComponentOf<AudioSource>(this)->PlayNoDelay();
}

void LevelSelectMenu::OpenCurrentLevel()
{
    // A press at (100, 200) released at (106, 208) has moved exactly 10 pixels and no longer
    // counts as a tap.
    if (Vector2::Distance(pressPosition, releasePosition) >= kTapPixels)
        return;
    GameObject* host = Checked(GameObject::Find(Managed(Texts::kLoadingScreenObjectName)));
    Checked(host->GetComponentOfType<LoadingScreen>())->LoadLevel(currentLevel + LoadingScreen::kFirstLevelScene);
    PlayStepSound();
}

void LevelSelectMenu::RecordPress()
{
    pressPosition = Pointer();
}

void LevelSelectMenu::RecordRelease()
{
    releasePosition = Pointer();
    // The hidden count therefore only grows over taps with no recorded release between them.
    hiddenTapCount = 0;
}

void LevelSelectMenu::StartRepeatNext()
{
    // Holding for 2 seconds gives about six steps: one after 1 second, then one every 0.2 seconds.
    InvokeRepeating(Managed(Texts::kRepeatNextMethod), kRepeatFirstSeconds, kRepeatEverySeconds);
}

void LevelSelectMenu::StopRepeatNext()
{
    CancelInvoke(Managed(Texts::kRepeatNextMethod));
}

void LevelSelectMenu::StartRepeatPrevious()
{
    InvokeRepeating(Managed(Texts::kRepeatPreviousMethod), kRepeatFirstSeconds, kRepeatEverySeconds);
}

void LevelSelectMenu::StopRepeatPrevious()
{
    CancelInvoke(Managed(Texts::kRepeatPreviousMethod));
}

void LevelSelectMenu::RepeatNextStep()
{
    // A pointer 7 pixels or more from the recorded press ends the repeat itself, without waiting
    // for the stop handler. Reaching the last unlocked level doesn't end it: the calls go on and
    // ShowNextLevel returns early.
    if (Vector2::Distance(pressPosition, Pointer()) >= kRepeatStrayPixels)
    {
        StopRepeatNext();
        return;
    }
    ShowNextLevel();
}

void LevelSelectMenu::RepeatPreviousStep()
{
    if (Vector2::Distance(pressPosition, Pointer()) >= kRepeatStrayPixels)
    {
        StopRepeatPrevious();
        return;
    }
    ShowPreviousLevel();
}

void LevelSelectMenu::CountHiddenTap()
{
    ++hiddenTapCount;
    Debug::Log(Box(hiddenTapCount));
    // The first 40 taps return here; the 41st flips the progress.
    if (hiddenTapCount <= kHiddenTaps)
        return;
    System::String* unlockedKey = Managed(Texts::kUnlockedLevelKey);
    if (PlayerPrefs::GetIntOrZero(unlockedKey) == kAllUnlocked)
    {
        PlayerPrefs::SetIntOrThrow(unlockedKey, kResetUnlocked);
        PlayerPrefs::SetIntOrThrow(Managed(Texts::kCurrentLevelKey), kResetCurrent);
    }
    else
    {
        PlayerPrefs::SetIntOrThrow(unlockedKey, kAllUnlocked);
    }
    // Reloading the active scene makes the menu start afresh from the values just stored.
    Application::LoadSceneIndex(Application::GetActiveSceneIndex());
}
