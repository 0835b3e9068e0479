/*
 * Runs two level openings as coroutines that share the helpers below. Each switches the
 * character's taps off, throws the tagged pieces outwards and starts their flights home, then
 * times sounds and the reveal with waits worked out from flyDuration. Taps come back on in the
 * last step, so an early exit added to either sequence must restore them too.
 */
#include "Scripts/Game/Staging/ScatterIntros.h"

#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Support/Tween/Tweener.h"

using Game::ScatterIntroLong;
using Game::ScatterIntroShort;
using Game::TapRaycastController;
using namespace TavixEngine;
using Game::Texts::Managed;
using Game::Checked;
using Game::ComponentOf;
namespace Tween = Game::Tween;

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
    System::ArrayOf<GameObject*>* pieces = GameObject::FindGameObjectsWithTag(Managed(Game::Texts::kPieceTag));
    for (int32_t i = 0; i < Checked(pieces)->Length(); ++i)
    {
        GameObject* piece = Checked((*pieces)[i]);
        Transform* transform = piece->get_transform();
        // Read before the jump, since it is also the flight's destination. With factor 3, a home
        // of (2, 0, -1) starts at (6, 0, -3); a piece at the origin stays put.
        const Vector3 home = transform->get_position();
        transform->set_position(Vector3::ScalarMultiply(factor, home));
        Tween::MoveTo(piece, home)
            .Seconds(flyDuration)
            .OnBegin(Game::Texts::kScatterStartMessage)
            .OnFinish(Game::Texts::kMoveCompleteMessage)
            .OnBeginTo(host)
            .Start();
    }
}

void PushOut(GameObject* frame)
{
    Transform* transform = Checked(frame)->get_transform();
    const Vector3 p = transform->get_position();
    transform->set_position(Vector3(p.x, p.y, p.z * ScatterIntroLong::kFrameDepthFactor));
}

void FlyBack(GameObject* frame)
{
    const float z = Checked(frame)->get_transform()->get_position().z;
    Tween::MoveTo(frame).Z(z / ScatterIntroLong::kFrameDepthFactor).Seconds(ScatterIntroLong::kFrameReturnSeconds).Start();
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
    // Registered as the start message, so the engine launches the sequence itself.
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
    ComponentOf<AudioSource>(this)->PlayNoDelay();
    // With flyDuration 5 the frames turn back at 3 seconds and arrive at 4.5, the end sound plays
    // at 4, and the reveal comes at 5 as the pieces land. The sum needs a flyDuration of at least
    // 2.
    co_yield Wait(flyDuration - kFrameLeadSeconds);
    FlyBack(frameObjectA);
    FlyBack(frameObjectB);
    co_yield Wait(kStepSeconds);
    Checked(endSound)->PlayNoDelay();
    co_yield Wait(kStepSeconds);
    Checked(revealObject)->SetActive(true);
    taps->inputEnabled = true;
}

VortanCoroutine ScatterIntroShort::PlayIntro()
{
    TapRaycastController* taps = CharacterTaps();
    taps->inputEnabled = false;
    ScatterPieces(kPieceStartFactor, flyDuration, get_gameObject());
    co_yield Wait(kStartSoundDelaySeconds);
    ComponentOf<AudioSource>(this)->PlayNoDelay();
    // Waits out the rest of the flight: with flyDuration 5 it is 1 second, then 4, so the end
    // sound and the reveal fall together on the landing. flyDuration must be at least 1.
    co_yield Wait(flyDuration - kStartSoundDelaySeconds);
    Checked(endSound)->PlayNoDelay();
    Checked(revealObject)->SetActive(true);
    taps->inputEnabled = true;
}
