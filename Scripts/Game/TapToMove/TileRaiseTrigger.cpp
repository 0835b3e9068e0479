/*
 * Runs a switch block from the first contact to its own removal. The start message caches the
 * tiles, the trigger message sinks the block and cuts the player's taps, and a per-frame check
 * waits for the player's controller before it raises the tiles. Each raise tween reports back to
 * this object by method name, to HoldPlayer at its start and to StartRelease at its end. The
 * touched flag carries the contact over to the raise; the controller's ready and inputEnabled
 * flags tie the block to the player.
 */
#include "Scripts/Game/TapToMove/TileRaiseTrigger.h"

#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

namespace
{
// A constant with the exact member type, so that it can serve as the template argument of
// VortanCallVirtual.
constexpr void (TileRaiseTrigger::*kRaiseFaceTiles)() = &TileRaiseTrigger::RaiseFaceTiles;

} // namespace

VORTAN_CLASS_BEGIN(Game::TileRaiseTrigger, kImage, kNamespace, "TileRaiseTrigger", kVortanTypeAttrPublic)
    VORTAN_FIELD(switchSound, kVortanFieldAttrPublic);
    VORTAN_FIELD(playerObject, kVortanFieldAttrPrivate);
    VORTAN_FIELD(tiles, kVortanFieldAttrPrivate);
    VORTAN_FIELD(touched, kVortanFieldAttrPrivate);
    VORTAN_FIELD(raisePlusX, kVortanFieldAttrPublic);
    VORTAN_FIELD(offsetPlusX, kVortanFieldAttrPublic);
    VORTAN_FIELD(raiseMinusX, kVortanFieldAttrPublic);
    VORTAN_FIELD(offsetMinusX, kVortanFieldAttrPublic);
    VORTAN_FIELD(raisePlusY, kVortanFieldAttrPublic);
    VORTAN_FIELD(offsetPlusY, kVortanFieldAttrPublic);
    VORTAN_FIELD(raiseMinusY, kVortanFieldAttrPublic);
    VORTAN_FIELD(offsetMinusY, kVortanFieldAttrPublic);
    VORTAN_FIELD(raisePlusZ, kVortanFieldAttrPublic);
    VORTAN_FIELD(offsetPlusZ, kVortanFieldAttrPublic);
    VORTAN_FIELD(raiseMinusZ, kVortanFieldAttrPublic);
    VORTAN_FIELD(offsetMinusZ, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(CollectTiles, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnSwitchEntered, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(RaiseWhenReady, "Update", kVortanMethodAttrPrivate);
    // This name and the next come from the constants that RaiseTile hands to the tween; both sides
    // must agree or the callbacks find no method.
    VORTAN_METHOD_NAMED(StartRelease, Texts::kRaiseFinishCallback, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(HoldPlayer, Texts::kRaiseStartCallback, kVortanMethodAttrPublic);
    VORTAN_METHOD(RaiseFaceTiles, kVortanMethodSlot);
    VORTAN_METHOD(ReleaseSequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void TileRaiseTrigger::CollectTiles()
{
    playerObject = GameObject::FindWithTag(Managed(Texts::kPlayerTag));
    System::ArrayOf<GameObject*>* found = GameObject::FindGameObjectsWithTag(Managed(Texts::kTileTag));
    tiles = System::ArrayOf<Transform*>::New(found->Length());
    for (int32_t i = 0; i < found->Length(); ++i)
        tiles->Data()[i] = found->Data()[i]->get_transform();
}

void TileRaiseTrigger::OnSwitchEntered(Collider* other)
{
    GameObject* entering = Checked(other)->get_gameObject();
    if (other->CompareTag(Managed(Texts::kPlayerTag)))
    {
        touched = true;
        AudioSource* sound = Checked(switchSound);
        if (!sound->get_isPlaying())
        {
            sound->set_pitch(kEntryPitch);
            sound->PlayNoDelay();
        }
    }
    // One unit against the entering object's own up axis: with the block at (0, 2, 0), an up axis
    // of (0, 1, 0) gives the target (0, 1, 0), and one of (1, 0, 0) gives (-1, 2, 0).
    const Vector3 target = get_transform()->get_position() - entering->get_transform()->GetUpAxis();
    Tween::MoveTo(get_gameObject(), target).Seconds(kSinkSeconds).Start();
    TapRaycastController::On(playerObject)->inputEnabled = false;
}

void TileRaiseTrigger::RaiseWhenReady()
{
    // The flag is tested first, so the controller is looked up only after the player has entered.
    if (!touched || !TapRaycastController::On(playerObject)->ready)
        return;
    VortanCallVirtual<kRaiseFaceTiles>(this);
    // Cleared so that one entry starts one raise and not another in every following frame.
    touched = false;
}

void TileRaiseTrigger::RaiseTile(GameObject* tile, Vector3 target)
{
    Tween::MoveTo(tile, target)
        .Seconds(kRaiseSeconds)
        .OnBegin(Texts::kRaiseStartCallback)
        .OnFinish(Texts::kRaiseFinishCallback)
        .OnBeginTo(get_gameObject())
        .OnFinishTo(get_gameObject())
        .Start();
}

// A tile destroyed since start-up reads as null in the cached array and is passed over, so that the
// tiles after it are raised as well.
void TileRaiseTrigger::RaiseFaceTiles()
{
    System::ArrayOf<Transform*>* cached = Checked(tiles);
    System::String* tileTag = Managed(Texts::kTileTag);
    for (int32_t i = 0; i < cached->Length(); ++i)
    {
        Transform* tile = cached->Data()[i];
        if (!Object::IsAlive(tile) || !tile->CompareTag(tileTag))
            continue;
        GameObject* host = tile->get_gameObject();
        // Tiles beyond an x or z face are shifted along y, those beyond a y face along x. With the
        // default offset a tile at (2, 0, 1) gets the target (2, 1.05, 1); a tile at exactly 1.5
        // counts as inside, because the comparisons are strict.
        const Vector3 p = tile->get_position();
        if (raisePlusX && p.x > kFaceLimit)
            RaiseTile(host, Vector3(p.x, p.y + offsetPlusX, p.z));
        if (raiseMinusX && p.x < -kFaceLimit)
            RaiseTile(host, Vector3(p.x, p.y + offsetMinusX, p.z));
        if (raisePlusY && p.y > kFaceLimit)
            RaiseTile(host, Vector3(p.x + offsetPlusY, p.y, p.z));
        if (raiseMinusY && p.y < -kFaceLimit)
            RaiseTile(host, Vector3(p.x + offsetMinusY, p.y, p.z));
        if (raisePlusZ && p.z > kFaceLimit)
            RaiseTile(host, Vector3(p.x, p.y + offsetPlusZ, p.z));
        if (raiseMinusZ && p.z < -kFaceLimit)
            RaiseTile(host, Vector3(p.x, p.y + offsetMinusZ, p.z));
    }
}

void TileRaiseTrigger::HoldPlayer()
{
    TapRaycastController::On(playerObject)->ready = false;
    AudioSource* sound = Checked(switchSound);
    // Each raise tween sends this callback, so a sound already running is left alone instead of
    // starting over for every tile.
    if (!sound->get_isPlaying())
    {
        sound->set_pitch(Random::Range(kHoldPitchMin, kHoldPitchMax));
        sound->PlayNoDelay();
    }
}

// Reached by name from the tween's completion: the engine starts the enumerator it returns.
System::Collections::IEnumerator* TileRaiseTrigger::StartRelease()
{
    return AsEnumerator(ReleaseSequence());
}

VortanCoroutine TileRaiseTrigger::ReleaseSequence()
{
    // Yielding null puts the rest off to the next frame. The block goes last, once the controller
    // reached through its playerObject field has both flags back.
    co_yield nullptr;
    TapRaycastController* controller = TapRaycastController::On(playerObject);
    controller->inputEnabled = true;
    controller->ready = true;
    Object::DestroyZeroDelay(get_gameObject());
}
