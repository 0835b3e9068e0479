/*
 * Plays two level intros in which tagged pieces start away from their places and fly home while
 * taps are switched off. Each PlayIntro is registered as "Start" and runs as a coroutine: it
 * disables input, scatters the pieces, waits out the flight in steps, then plays endSound, shows
 * revealObject and enables input. The long intro also pushes two frame objects out in depth and
 * brings them back before the pieces land. Input returns only on the last line, so a sequence that
 * is cut short leaves taps off.
 */
#include "Scripts/Game/ScatterIntros.h"

#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/ScriptImage.h"
#include "Scripts/Game/GameTexts.h"
#include "Scripts/Game/GameTweens.h"
#include "Scripts/Game/TapRaycastController.h"
#include "Scripts/Support/Tween/Tweener.h"

using Game::ScatterIntroLong;
using Game::ScatterIntroShort;
using Game::TapRaycastController;
using namespace TavixEngine;
using Game::Texts::Managed;
using Support::Tweener;

namespace
{
TapRaycastController* CharacterTaps()
{
    return TapRaycastController::On(GameObject::FindWithTag(Managed(Game::Texts::kCharacterTag)));
}

// Each piece jumps to its home times the factor and flies back in flyDuration seconds, all in this
// frame; the flights' start callback reaches the intro's own object.
void ScatterPieces(float factor, int32_t flyDuration, GameObject* host)
{
    using namespace Support;
    System::ArrayOf<GameObject*>* pieces = GameObject::FindGameObjectsWithTag(Managed(Game::Texts::kPieceTag));
    for (int32_t i = 0; i < VortanNotNull(pieces)->Length(); ++i)
    {
        GameObject* piece = VortanNotNull((*pieces)[i]);
        Transform* transform = piece->get_transform();
        // Home has to be read before the jump, because it is also the target of the flight. The
        // factor scales the distance from the world origin: with a factor of 3, a piece at (2, 0,
        // 1) starts at (6, 0, 3), while a piece at the origin stays put.
        const Vector3 home = transform->get_position();
        transform->set_position(Vector3::ScalarMultiply(factor, home));
        Tweener::TweenPositionTo(piece, Game::TweenTable({TweenText(KeyX), VortanBoxValue(home.x), TweenText(KeyY), VortanBoxValue(home.y),
                                                          TweenText(KeyZ), VortanBoxValue(home.z), TweenText(KeyDuration),
                                                          VortanBoxValue(flyDuration), TweenText(KeyOnBegin),
                                                          Managed(Game::Texts::kScatterStartMessage), TweenText(KeyOnFinish),
                                                          Managed(Game::Texts::kMoveCompleteMessage),
                                                          CallbackHostKey(TweenText(KeyOnBegin)), host}));
    }
}

// Multiplies the depth by kFrameDepthFactor and stores nothing; FlyBack finds the old depth by
// dividing by the same factor. With a factor of 4, z goes from 2 to 8 and back to 2. This holds
// only if nothing else changes the frame's z between the two calls.
void PushOut(GameObject* frame)
{
    Transform* transform = VortanNotNull(frame)->get_transform();
    const Vector3 p = transform->get_position();
    transform->set_position(Vector3(p.x, p.y, p.z * ScatterIntroLong::kFrameDepthFactor));
}

void FlyBack(GameObject* frame)
{
    using namespace Support;
    const float z = VortanNotNull(frame)->get_transform()->get_position().z;
    // Only z is given as a target, since PushOut changed no other coordinate.
    Tweener::TweenPositionTo(frame, Game::TweenTable({TweenText(KeyZ), VortanBoxValue(z / ScatterIntroLong::kFrameDepthFactor),
                                                      TweenText(KeyDuration), VortanBoxValue(ScatterIntroLong::kFrameReturnSeconds)}));
}

WaitForSeconds* Wait(int32_t seconds)
{
    return VortanNew<WaitForSeconds>(static_cast<float>(seconds));
}
} // namespace

VORTAN_CLASS_BEGIN(Game::ScatterIntroLong, Game::kImage, Game::kNamespace, "ScatterIntroLong", kVortanTypeAttrPublic)
    VORTAN_FIELD(flyDuration, kVortanFieldAttrPublic);
    VORTAN_FIELD(revealObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(frameObjectA, kVortanFieldAttrPublic);
    VORTAN_FIELD(frameObjectB, kVortanFieldAttrPublic);
    VORTAN_FIELD(endSound, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(PlayIntro, "Start", kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::ScatterIntroShort, Game::kImage, Game::kNamespace, "ScatterIntroShort", kVortanTypeAttrPublic)
    VORTAN_FIELD(flyDuration, kVortanFieldAttrPublic);
    VORTAN_FIELD(revealObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(endSound, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(PlayIntro, "Start", kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VortanCoroutine ScatterIntroLong::PlayIntro()
{
    TapRaycastController* taps = CharacterTaps();
    taps->inputEnabled = false;
    PushOut(frameObjectA);
    PushOut(frameObjectB);
    ScatterPieces(kPieceStartFactor, flyDuration, get_gameObject());
    VortanNotNull(GetComponentOfType<AudioSource>())->PlayNoDelay();
    // Waiting less than the full flight makes the frames start back kFrameLeadSeconds before the
    // pieces land. The end sound follows one step after that and the reveal two steps after, so
    // changing the lead moves all three.
    co_yield Wait(flyDuration - kFrameLeadSeconds);
    FlyBack(frameObjectA);
    FlyBack(frameObjectB);
    co_yield Wait(kStepSeconds);
    VortanNotNull(endSound)->PlayNoDelay();
    co_yield Wait(kStepSeconds);
    VortanNotNull(revealObject)->SetActive(true);
    taps->inputEnabled = true;
}

VortanCoroutine ScatterIntroShort::PlayIntro()
{
    TapRaycastController* taps = CharacterTaps();
    taps->inputEnabled = false;
    ScatterPieces(kPieceStartFactor, flyDuration, get_gameObject());
    co_yield Wait(kStartSoundDelaySeconds);
    VortanNotNull(GetComponentOfType<AudioSource>())->PlayNoDelay();
    // The delay already spent is taken off, so the end sound falls flyDuration seconds after the
    // scatter, whatever the start delay is. That needs flyDuration to be no shorter than the
    // delay.
    co_yield Wait(flyDuration - kStartSoundDelaySeconds);
    VortanNotNull(endSound)->PlayNoDelay();
    VortanNotNull(revealObject)->SetActive(true);
    taps->inputEnabled = true;
}
