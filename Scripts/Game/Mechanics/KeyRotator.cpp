/*
 * Start moves the object away from its scene position, and a key press or the fly message sends it
 * on a tweened flight. Fly depends on the references, the home position and the displacement left
 * by Start. It clears both controller flags before the tween begins, and the tween's completion
 * message leads to Arrive, which sets them again.
 */
#include "Scripts/Game/Mechanics/KeyRotator.h"

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Support/Tween/Tweener.h"

using Game::KeyRotator;
using namespace TavixEngine;
using Game::Texts::Managed;

namespace
{
// Update calls through this slot instead of calling Fly directly, so an override in a derived
// class is the one that runs.
constexpr void (KeyRotator::*kFly)() = &KeyRotator::Fly;
} // namespace

VORTAN_CLASS_BEGIN(Game::KeyRotator, Game::kImage, Game::kNamespace, "KeyRotator", kVortanTypeAttrPublic)
    VORTAN_FIELD(worldRoot, kVortanFieldAttrPrivate);
    VORTAN_FIELD(inward, kVortanFieldAttrPublic);
    VORTAN_FIELD(tapOwner, kVortanFieldAttrPrivate);
    VORTAN_FIELD(homePosition, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(Displace, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(Fly, Game::Texts::kKeyFlyMessage, kVortanMethodSlot);
    VORTAN_METHOD_NAMED(Arrive, Game::Texts::kMoveCompleteMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void KeyRotator::Displace()
{
    worldRoot = Checked(GameObject::FindWithTag(Managed(Texts::kWorldTag)))->get_transform();
    tapOwner = GameObject::FindWithTag(Managed(Texts::kCharacterTag));
    Transform* own = get_transform();
    homePosition = own->get_position();
    if (inward)
    {
        // Home (4, 2, 6) starts at (2, 1, 3), halfway to the world origin.
        own->set_position(Vector3::ScalarMultiply(kInwardFactor, homePosition));
        return;
    }
    // One coordinate at a time, y, z, x, each write of the current position.
    Vector3 p = own->get_position();
    // Home (1, 2, 3) becomes (1, 40, 3), then (1, 40, 60), then (20, 40, 60): further out on the
    // same line from the origin. A coordinate of 0 stays 0.
    own->set_position(Vector3(p.x, p.y * kOutwardFactor, p.z));
    p = own->get_position();
    own->set_position(Vector3(p.x, p.y, p.z * kOutwardFactor));
    p = own->get_position();
    own->set_position(Vector3(p.x * kOutwardFactor, p.y, p.z));
}

void KeyRotator::Update()
{
    // True only in the frame the key goes down, so holding it does not start a flight per frame.
    if (Input::GetKeyDownByCode(kFlyKeyCode))
        VortanCallVirtual<kFly>(this);
}

void KeyRotator::Fly()
{
    TapRaycastController* controller = TapRaycastController::On(tapOwner);
    controller->inputEnabled = false;
    controller->ready = false;
    Transform* own = get_transform();
    Vector3 target = homePosition;
    // Inward, doubling the current position undoes the halving from Start: (2, 1, 3) flies to (4,
    // 2, 6). Otherwise the target stays homePosition, and the object is first turned about the
    // vertical axis through the origin by minus the root's yaw, so a yaw of 90 turns it by -90.
    if (inward)
        target = Vector3::ScalarMultiply(kInwardTargetFactor, own->get_position());
    else
        own->RotateAroundPoint(Vector3::Zero(), Vector3(0.0f, 1.0f, 0.0f), -Checked(worldRoot)->GetEulerDegrees().y);
    // The start callback names the move-start message on this object, as the walkers' flights do.
    Tween::MoveTo(get_gameObject(), target)
        .Seconds(kFlightSeconds)
        .OnBegin(Texts::kMoveStartMessage)
        .OnFinish(Texts::kMoveCompleteMessage)
        .OnFinishTo(get_gameObject())
        .OnBeginTo(get_gameObject())
        .Start();
}

void KeyRotator::Arrive()
{
    // The body belongs to the tagged character, not to this object, so the character must carry a
    // Rigidbody.
    Rigidbody* body = ComponentOf<Rigidbody>(tapOwner);
    body->set_detectCollisions(false);
    body->set_detectCollisions(true); // the refresh makes the physics report the character's contacts anew
    TapRaycastController* controller = TapRaycastController::On(tapOwner);
    controller->inputEnabled = true;
    controller->ready = true;
}
