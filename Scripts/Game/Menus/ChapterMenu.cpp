/*
 * Runs a carousel of five level items and three stars that rate the level in the middle. Press,
 * drag and release move it by hand; ReleaseAfter decides between turning a page and settling back,
 * and has the LevelSelectMenu change the level. That menu holds the current level, and
 * currentLevelIndex is a copy taken from it again at each stage. StartSequence first measures the
 * home position, the stars' rest heights and the smallest item scale, on which the other methods
 * depend. After a newly finished level it also scrolls on by itself and ends in FinishAutoAdvance.
 */
#include "Scripts/Game/Menus/ChapterMenu.h"

#include <cmath>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Menus/CarouselNeighbours.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Menus/LevelSelectMenu.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Scripts/UI/Core/Image.h"

using Game::ChapterMenu;
using namespace TavixEngine;
using Game::Texts::Managed;
using Support::Tweener;
using Game::Checked;
using Game::ComponentOf;
namespace Tween = Game::Tween;
namespace Texts = Game::Texts;
namespace Items = Game::CarouselNeighbours;

// The pointer messages arrive for the carousel's own collider; the tweens reach RefreshItems and
// FinishAutoAdvance by name on the carousel's object.
VORTAN_CLASS_BEGIN(Game::ChapterMenu, Game::kImage, Game::kNamespace, "ChapterMenu", kVortanTypeAttrPublic)
    VORTAN_FIELD(homeX, kVortanFieldAttrPublic);
    VORTAN_FIELD(minItemScale, kVortanFieldAttrPublic);
    VORTAN_FIELD(lastLevelIndex, kVortanFieldAttrPublic);
    VORTAN_FIELD(unlockedLevelIndex, kVortanFieldAttrPublic);
    VORTAN_FIELD(parStar, kVortanFieldAttrPublic);
    VORTAN_FIELD(nearParStar, kVortanFieldAttrPublic);
    VORTAN_FIELD(finishStar, kVortanFieldAttrPublic);
    VORTAN_FIELD(starHiddenY, kVortanFieldAttrPublic);
    VORTAN_FIELD(advanceOverlay, kVortanFieldAttrPublic);
    VORTAN_FIELD(pulsing, kVortanFieldAttrPublic);
    VORTAN_FIELD(pulseLevel, kVortanFieldAttrPublic);
    VORTAN_FIELD(parStarRestY, kVortanFieldAttrPublic);
    VORTAN_FIELD(nearParStarRestY, kVortanFieldAttrPublic);
    VORTAN_FIELD(finishStarRestY, kVortanFieldAttrPublic);
    VORTAN_FIELD(pressOffset, kVortanFieldAttrPublic);
    VORTAN_FIELD(pressPosition, kVortanFieldAttrPublic);
    VORTAN_FIELD(releasePosition, kVortanFieldAttrPublic);
    VORTAN_FIELD(levelMenuObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(currentLevelIndex, kVortanFieldAttrPublic);
    VORTAN_FIELD(parMoves, kVortanFieldAttrPublic);
    VORTAN_FIELD(bestMoves, kVortanFieldAttrPublic);
    VORTAN_FIELD(itemImages, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(StartSequence, "Start", kVortanMethodHook);
    VORTAN_METHOD(Update, kVortanMethodHook);
    VORTAN_METHOD(PulseCentreItem, kVortanMethodSlot);
    VORTAN_METHOD_NAMED(RefreshItems, Game::Texts::kCarouselRefreshMessage, kVortanMethodSlot);
    VORTAN_METHOD_NAMED(HandlePress, SendMouseEvents::kPressMessage, kVortanMethodHook);
    VORTAN_METHOD_NAMED(HandleDrag, SendMouseEvents::kDragMessage, kVortanMethodHook);
    VORTAN_METHOD_NAMED(HandleRelease, SendMouseEvents::kReleaseMessage, kVortanMethodHook);
    VORTAN_METHOD_NAMED(FinishAutoAdvance, Game::Texts::kCarouselFinishMessage, kVortanMethodSlot);
    VORTAN_METHOD(RevealStars, kVortanMethodSlot);
    VORTAN_METHOD(DismissStars, kVortanMethodSlot);
VORTAN_CLASS_END()

namespace
{
constexpr int32_t kDefaultPars[] = {1, 2};
// Delay and slide time add up so that the stars arrive almost together: the near-par star after
// 0.05 + 0.3 = 0.35 s, the par star after 0.15 + 0.2 = 0.35 s, the finish star after 0.4 s.
constexpr float kRevealNearParDelay = 0.05f;
constexpr float kRevealParDelay = 0.15f;
constexpr float kRevealFinishSeconds = 0.4f;
constexpr float kRevealNearParSeconds = 0.3f;
constexpr float kRevealParSeconds = 0.2f;
constexpr float kDismissNearParDelay = 0.1f;
constexpr float kDismissParDelay = 0.2f;
constexpr float kDismissFinishSeconds = 0.4f;
constexpr float kDismissNearParSeconds = 0.35f;
constexpr float kDismissParSeconds = 0.3f;

Vector2 Pointer()
{
    return Vector2::FromVector3(Input::get_mousePosition());
}

float HalfWidth()
{
    return static_cast<float>(Screen::get_width()) * 0.5f;
}

// The press and the settle take the integer half of the width.
int32_t IntegerHalfWidth()
{
    // On a width of 1125 this gives 562, where HalfWidth gives 562.5.
    return Screen::get_width() / 2;
}

// Sets a world position, which the callers work out in screen pixels; the canvas has to map one to
// the other for the carousel to follow the pointer.
void SetX(Transform* transform, float x)
{
    Vector3 position = transform->get_position();
    position.x = x;
    transform->set_position(position);
}

void SetY(UI::Graphic* graphic, float y)
{
    Transform* transform = Checked(graphic)->get_transform();
    Vector3 position = transform->get_position();
    position.y = y;
    transform->set_position(position);
}

float GetY(UI::Graphic* graphic)
{
    return Checked(graphic)->get_transform()->get_position().y;
}

// The colour is read back first so that only the transparency changes; a grey left by the pulse
// stays.
void SetAlpha(UI::Graphic* graphic, float alpha)
{
    Color colour = Checked(graphic)->GetVertexColor();
    colour.a = alpha;
    graphic->SetVertexColor(colour);
}

// A star's slide to height y; the reveal eases it, the dismissal does not.
void SlideStar(GameObject* star, float y, float seconds, float delay, bool eased)
{
    Tween::Run slide = Tween::MoveTo(star);
    slide.Y(y).Seconds(seconds);
    if (delay > 0.0f)
        slide.Delay(delay);
    if (eased)
        slide.Ease(Tween::kStarEase);
    slide.Start();
}
} // namespace

// Counts the stars that RevealStars enables for the same numbers. A best of 0 means no record and
// must be caught first, as it would pass both par tests. With par 4, a best of 4 gives 1 + 1 + 1 =
// 3.
int32_t ChapterMenu::StarCount(int32_t par, int32_t best)
{
    if (best == 0)
        return 0;
    return 1 + (par + kSecondStarMargin >= best ? 1 : 0) + (par >= best ? 1 : 0);
}

// The travel says whether it was a swipe at all, the carousel's place says which way. Both
// thresholds are multiples of the home position, so they grow with the screen. The comparisons are
// strict: a travel of exactly kSwipePixels settles, and so does a carousel between the two
// thresholds.
ChapterMenu::Swipe ChapterMenu::SwipeDecision(float travel, float carouselX, float home)
{
    if (travel > kSwipePixels && carouselX < kNextThreshold * home)
        return Swipe::Next;
    if (travel > kSwipePixels && carouselX > kPreviousThreshold * home)
        return Swipe::Previous;
    return Swipe::Settle;
}

ChapterMenu::ChapterMenu()
{
    // Starting values for levels 0 and 1. The array is indexed by level, so a menu with more
    // levels needs a longer one.
    parMoves = System::ArrayOf<int32_t>::New(static_cast<int32_t>(std::size(kDefaultPars)));
    for (int32_t i = 0; i < parMoves->Length(); ++i)
        (*parMoves)[i] = kDefaultPars[i];
}

void ChapterMenu::Update()
{
    if (pulsing)
        PulseCentreItem();
}

void ChapterMenu::PulseCentreItem()
{
    // Interpolating from 0 to 1 acts as a clamp here: the swinging value is raised by the floor
    // and cut at 1, so the item never gets darker than the floor.
    pulseLevel = Mathf::LerpClamped(0.0f, 1.0f, Mathf::PingPong(Time::get_time() * kPulseSpeed, kPulseSpan) + kPulseFloor);
    ItemImage(Items::kCentreItem)->SetVertexColor(Color(pulseLevel, pulseLevel, pulseLevel, 1.0f));
}

void ChapterMenu::RefreshItems()
{
    Transform* carousel = get_transform();
    const float width = static_cast<float>(Screen::get_width());
    for (int32_t c = 0; c < carousel->get_childCount(); ++c)
    {
        Transform* item = Checked(carousel->GetChild(c));
        const float d = HalfWidth() - item->get_position().x;
        // The size is 1 in the middle of the screen and falls evenly to both sides; an item one
        // full screen width away would get 1 - kItemFade.
        const float s = 1.0f - std::fabs(d / width * kItemFade);
        item->set_localScale(Vector3(s, s, s));
        // The floor holds for the scale only. The alpha below takes the unlimited value, so a
        // distant item keeps fading after it has stopped shrinking.
        if (item->get_localScale().x < minItemScale)
            item->set_localScale(Vector3(minItemScale, minItemScale, minItemScale));
        SetAlpha(ItemImage(c), s);
    }
    // Has to follow the loop, which has just written an alpha to every item and would otherwise
    // undo the fixes.
    Items::Apply(currentLevelIndex, lastLevelIndex, unlockedLevelIndex, false,
                 [this](int32_t child, float alpha) { SetAlpha(ItemImage(child), alpha); });
}

void ChapterMenu::HandlePress()
{
    // The pulse may have left the item grey, and once it is switched off nothing else would
    // brighten it.
    ItemImage(Items::kCentreItem)->SetVertexColor(Color::White());
    pulsing = false;
    pressPosition = Pointer();
    pressOffset = HalfWidth() - pressPosition.x;
    // A settle still running would pull against the finger. With it stopped, the carousel is put
    // in the middle, the point from which HandleDrag measures.
    Tweener::StopAllOn(get_gameObject());
    SetX(get_transform(), static_cast<float>(IntegerHalfWidth()));
}

void ChapterMenu::HandleDrag()
{
    LevelSelectMenu* menu = LevelMenu();
    currentLevelIndex = menu->currentLevel;
    const float o = HalfWidth() - Pointer().x;
    // The pointer's movement since the press, negative to the left. On a width of 1000, a press at
    // 700 stores -200; with the pointer at 600 the offset is -100, and -200 - (-100) gives -100.
    const float m = pressOffset - o;
    // A drag to the left leads to the next level, so it is ignored at the newest unlocked one; a
    // drag to the right still works there.
    if (m < 0.0f && currentLevelIndex == unlockedLevelIndex)
        return;
    // A reveal or dismissal still sliding would overwrite the heights set below.
    Tweener::StopAllOn(Checked(parStar)->get_gameObject());
    Tweener::StopAllOn(Checked(finishStar)->get_gameObject());
    Tweener::StopAllOn(Checked(nearParStar)->get_gameObject());
    // The stars rise by the same amount whichever way the drag goes.
    const float lift = std::fabs(m * kStarLift);
    SetY(parStar, parStarRestY + lift);
    SetY(finishStar, finishStarRestY + lift);
    SetY(nearParStar, nearParStarRestY + lift);
    // The par star decides for all three. Beyond the hidden height they are held there and made
    // transparent; a drag back below it makes them visible again.
    if (GetY(parStar) > static_cast<float>(starHiddenY))
    {
        for (UI::Graphic* star : {parStar, nearParStar, finishStar})
        {
            SetAlpha(star, 0.0f);
            SetY(star, static_cast<float>(starHiddenY));
        }
    }
    else
    {
        for (UI::Graphic* star : {parStar, finishStar, nearParStar})
            SetAlpha(star, 1.0f);
    }
    Transform* carousel = get_transform();
    SetX(carousel, HalfWidth() + m * kDragFollow);
    AudioSource* sound = ComponentOf<AudioSource>(this);
    if (!sound->get_isPlaying())
        sound->PlayNoDelay();
    // Comes after the carousel has moved, because sizes and alphas are worked out from the items'
    // new positions.
    RefreshItems();
    // At either end the carousel does not follow past its home: it snaps back in the same frame.
    const bool firstStop = currentLevelIndex == 0 && carousel->get_position().x > homeX;
    const bool lastStop = currentLevelIndex == lastLevelIndex && carousel->get_position().x < homeX;
    if (firstStop || lastStop)
    {
        sound->Stop();
        SetX(carousel, HalfWidth());
        // RefreshItems has just styled the items for the dragged position, so the one neighbour
        // that exists at this end and the centre item get their resting look back.
        SetAlpha(ItemImage(firstStop ? Items::kNextItem : Items::kPreviousItem), Items::kNeighbourAlpha);
        UI::Image* centre = ItemImage(Items::kCentreItem);
        centre->SetVertexColor(Color::White());
        Checked(centre->get_transform())->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    }
}

void ChapterMenu::HandleRelease()
{
    releasePosition = Pointer();
    // The distance counts vertical movement too; the direction of the swipe comes from the
    // carousel's x alone.
    ReleaseAfter(std::fabs(Vector2::Distance(pressPosition, releasePosition)));
}

// Ends a movement, whether the pointer's or the automatic advance's, which differ only in the
// travel they pass. A turned page and a settle share the second half, which brings the carousel to
// the middle and the items to their resting look.
void ChapterMenu::ReleaseAfter(float travel)
{
    Transform* carousel = get_transform();
    const float x = carousel->get_position().x;
    LevelSelectMenu* menu = LevelMenu();
    const Swipe swipe = SwipeDecision(travel, x, homeX);
    if (swipe != Swipe::Settle)
    {
        const bool next = swipe == Swipe::Next;
        // There is no level beyond the last: the items past it stay invisible and the level is
        // left as it is.
        if (next && currentLevelIndex == lastLevelIndex)
        {
            SetAlpha(ItemImage(Items::kNextItem), Items::kMissingAlpha);
            SetAlpha(ItemImage(Items::kSecondNextItem), Items::kMissingAlpha);
            return;
        }
        if (!next && currentLevelIndex == 0)
            return;
        // The children keep their slots, so the carousel jumps one page against the swipe and then
        // slides in. On a width of 1000 at scale 1, a next swipe released at x 300 jumps to 1300
        // and settles from there to 500.
        const float page = static_cast<float>(Screen::get_width()) * carousel->get_localScale().x;
        SetX(carousel, next ? x + page : x - page);
        Transform* side = Checked(carousel->GetChild(next ? Items::kNextItem : Items::kPreviousItem));
        Transform* centre = Checked(carousel->GetChild(Items::kCentreItem));
        // The two scales change places along with the jump, so the centre item starts small and
        // the tweens below grow it while it slides in.
        const Vector3 sideScale = side->get_localScale();
        side->set_localScale(centre->get_localScale());
        centre->set_localScale(sideScale);
        if (next)
            menu->ShowNextLevel();
        else
            menu->ShowPreviousLevel();
        StartCoroutineFromEnumerator(AsEnumerator(RevealStars()));
    }
    AudioSource* sound = ComponentOf<AudioSource>(this);
    if (sound->get_isPlaying())
        sound->Stop();
    Tween::MoveTo(get_gameObject()).X(IntegerHalfWidth()).Seconds(kSettleSeconds).Start();
    StartCoroutineFromEnumerator(AsEnumerator(RevealStars()));
    for (int32_t c = 0; c < carousel->get_childCount(); ++c)
    {
        Transform* item = Checked(carousel->GetChild(c));
        UI::Image* image = ItemImage(c);
        if (c != Items::kCentreItem)
        {
            Tween::ScaleTo(item->get_gameObject()).X(minItemScale).Y(minItemScale).Z(minItemScale).Seconds(kSettleSeconds).Start();
            SetAlpha(image, Items::kNeighbourAlpha);
        }
        else
        {
            Tween::ScaleTo(item->get_gameObject()).X(1).Y(1).Z(1).Seconds(kCentreGrowSeconds).Start();
            SetAlpha(image, 1.0f);
        }
    }
    // Read only now, since a turned page has changed the menu's level and the fixes need the new
    // index. They also have to follow the loop, which gives each side item the plain neighbour
    // alpha.
    currentLevelIndex = menu->currentLevel;
    Items::Apply(currentLevelIndex, lastLevelIndex, unlockedLevelIndex, false,
                 [this](int32_t child, float alpha) { SetAlpha(ItemImage(child), alpha); });
}

void ChapterMenu::FinishAutoAdvance()
{
    Checked(advanceOverlay)->SetActive(false);
    // The advance is the carousel's own scroll: its travel decides, not where the pointer last
    // rested (a tap in the previous scene's bottom left corner leaves it within a swipe's 40 pixels
    // of the origin, and the advance would settle back on the finished level).
    releasePosition = Pointer();
    ReleaseAfter(std::fabs(homeX - get_transform()->get_position().x));
    // Set after the release is handled; the centre item then pulses until the next press.
    pulsing = true;
    SetX(get_transform(), HalfWidth());
    StartCoroutineFromEnumerator(AsEnumerator(RevealStars()));
}

// Keeps one image per child so that drags and pulses need no component search each time. The index
// must be that of an existing child. An entry is looked up again when its image is gone or belongs
// to another child than the one now in that slot, and a changed child count discards them all.
UI::Image* ChapterMenu::ItemImage(int32_t child)
{
    Transform* carousel = get_transform();
    const int32_t count = carousel->get_childCount();
    if (itemImages == nullptr || itemImages->Length() != count)
        itemImages = System::ArrayOf<UI::Image*>::New(count);
    Transform* item = Checked(carousel->GetChild(child));
    UI::Image* image = (*itemImages)[child];
    if (!Object::IsAlive(image) || image->get_transform() != item)
        image = (*itemImages)[child] = Checked(item->GetComponentOfType<UI::Image>());
    return image;
}

Game::LevelSelectMenu* ChapterMenu::LevelMenu()
{
    return ComponentOf<LevelSelectMenu>(levelMenuObject);
}

// Levels count from 0 while records are read by scene, so level 3 is read as the first level scene
// plus 3.
void ChapterMenu::ReadBestMoves()
{
    // Another index keeps the value last read.
    if (currentLevelIndex >= 0 && currentLevelIndex < Texts::kLevelCount)
        bestMoves = LoadingScreen::ReadBestMoves(currentLevelIndex + LoadingScreen::kFirstLevelScene);
}

VortanCoroutine ChapterMenu::RevealStars()
{
    for (UI::Graphic* star : {parStar, nearParStar, finishStar})
        SetY(star, static_cast<float>(starHiddenY));
    co_yield VortanNew<WaitForSeconds>(kRevealWaitSeconds);
    // Read after the wait, during which a swipe may have changed the level.
    currentLevelIndex = LevelMenu()->currentLevel;
    for (UI::Graphic* star : {parStar, nearParStar, finishStar})
        Checked(star)->set_enabled(false);
    ReadBestMoves();
    const int32_t par = (*Checked(parMoves))[currentLevelIndex];
    if (par >= bestMoves)
        parStar->set_enabled(true);
    if (par + kSecondStarMargin >= bestMoves)
        nearParStar->set_enabled(true);
    finishStar->set_enabled(true);
    // Has to come after the par tests: with no record, par 4 >= 0 would have switched the stars
    // on.
    if (bestMoves == 0)
    {
        for (UI::Graphic* star : {finishStar, nearParStar, parStar})
            star->set_enabled(false);
    }
    // A drag or a dismissal may have left the stars transparent, and the slide changes only their
    // height.
    for (UI::Graphic* star : {parStar, nearParStar, finishStar})
        SetAlpha(star, 1.0f);
    SlideStar(finishStar->get_gameObject(), finishStarRestY, kRevealFinishSeconds, 0.0f, true);
    SlideStar(nearParStar->get_gameObject(), nearParStarRestY, kRevealNearParSeconds, kRevealNearParDelay, true);
    SlideStar(parStar->get_gameObject(), parStarRestY, kRevealParSeconds, kRevealParDelay, true);
}

VortanCoroutine ChapterMenu::DismissStars()
{
    // A reveal still running would move the same stars at the same time.
    for (UI::Graphic* star : {parStar, nearParStar, finishStar})
        Tweener::StopAllOn(Checked(star)->get_gameObject());
    currentLevelIndex = LevelMenu()->currentLevel;
    for (UI::Graphic* star : {parStar, nearParStar, finishStar})
        star->set_enabled(false);
    ReadBestMoves();
    const int32_t par = (*Checked(parMoves))[currentLevelIndex];
    // The same tests as in the reveal choose the stars, so those that slide away match the level's
    // result.
    if (par >= bestMoves)
    {
        SetY(parStar, parStarRestY);
        parStar->set_enabled(true);
    }
    if (par + kSecondStarMargin >= bestMoves)
    {
        nearParStar->set_enabled(true);
        SetY(nearParStar, parStarRestY);
    }
    finishStar->set_enabled(true);
    SetY(finishStar, parStarRestY);
    if (bestMoves == 0)
    {
        for (UI::Graphic* star : {finishStar, nearParStar, parStar})
            star->set_enabled(false);
    }
    for (UI::Graphic* star : {parStar, nearParStar, finishStar})
        SetAlpha(star, 1.0f);
    const float hidden = static_cast<float>(starHiddenY);
    SlideStar(finishStar->get_gameObject(), hidden, kDismissFinishSeconds, 0.0f, false);
    SlideStar(nearParStar->get_gameObject(), hidden, kDismissNearParSeconds, kDismissNearParDelay, false);
    SlideStar(parStar->get_gameObject(), hidden, kDismissParSeconds, kDismissParDelay, false);
    // The stars turn transparent only after this wait; the next reveal gives them their alpha
    // back.
    co_yield VortanNew<WaitForSeconds>(kDismissFadeWaitSeconds);
    for (UI::Graphic* star : {parStar, nearParStar, finishStar})
        SetAlpha(star, 0.0f);
}

VortanCoroutine ChapterMenu::StartSequence()
{
    unlockedLevelIndex = LoadingScreen::ReadUnlockedLevel();
    currentLevelIndex = PlayerPrefs::GetIntOrZero(Managed(Texts::kCurrentLevelKey));
    Transform* carousel = get_transform();
    // Taken before anything moves the carousel, because the swipe thresholds and the end stops are
    // measured from it.
    homeX = carousel->get_position().x;
    RefreshItems();
    // The refresh above has scaled the items by their distance, and the previous item's size at
    // rest becomes the floor for the side items from now on.
    minItemScale = Checked(carousel->GetChild(Items::kPreviousItem))->get_localScale().x;
    ItemImage(Items::kCentreItem)->SetBaseSprite(ComponentOf<UI::Image>(this)->GetBaseSprite());
    // The rest heights must be read before the loop below moves the stars away, or the hidden
    // height would be recorded in their place.
    parStarRestY = GetY(parStar);
    nearParStarRestY = GetY(nearParStar);
    finishStarRestY = GetY(finishStar);
    // Stored as a whole number: a product of 1250.7 becomes 1250.
    starHiddenY = static_cast<int32_t>(parStarRestY * kStarHiddenFactor);
    for (UI::Graphic* star : {parStar, nearParStar, finishStar})
        SetY(star, static_cast<float>(starHiddenY));
    // Advances only when the finished level has just unlocked the next one. With level 5 unlocked,
    // finishing level 4 scrolls on, while replaying level 2 does not, as 5 is not 3.
    if (PlayerPrefs::GetIntOrZero(Managed(Texts::kLevelFinishedKey)) == 1 && unlockedLevelIndex == currentLevelIndex + 1)
    {
        co_yield VortanNew<WaitForSeconds>(kAdvanceWaitSeconds);
        // The dismissal runs alongside, so the following wait counts from its start and not from
        // its end.
        StartCoroutineFromEnumerator(AsEnumerator(DismissStars()));
        co_yield VortanNew<WaitForSeconds>(kAdvanceScrollWaitSeconds);
        // Read before the scroll, since the item moves with the carousel. With home at 500 and the
        // previous item at 100, the carousel goes to 100, and FinishAutoAdvance later measures a
        // travel of 400.
        const float target = Checked(carousel->GetChild(Items::kPreviousItem))->get_position().x;
        GameObject* self = get_gameObject();
        // Each step calls RefreshItems so that sizes and alphas follow the scroll; the end calls
        // FinishAutoAdvance, which turns the page.
        Tween::MoveTo(self)
            .X(target)
            .Seconds(kAdvanceScrollSeconds)
            .OnStepTo(self)
            .OnStep(Texts::kCarouselRefreshMessage)
            .OnFinishTo(self)
            .OnFinish(Texts::kCarouselFinishMessage)
            .Start();
        // The overlay stays as it is during the scroll and is switched off by FinishAutoAdvance;
        // without an advance the line below does it at once.
        co_return;
    }
    Checked(advanceOverlay)->SetActive(false);
}
