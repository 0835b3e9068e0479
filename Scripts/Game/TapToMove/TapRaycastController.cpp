/*
 * Turns a pointer release into one finished step of the player. Update casts a ray, filters the
 * hit and starts a position tween and a turn tween; the sequences then post the step message, sink
 * tiles and start the swappers, while FinishMove and SnapPlayerRotation replace tweened values
 * with exact ones. targetTile and savedTilePosition carry the destination and the tile left
 * behind, and ready holds taps back while swappers exist. CacheReferences has to run first,
 * because Update reads startParent and the sequences read stepSound, markerObject and tiles.
 */
#include "Scripts/Game/TapToMove/TapRaycastController.h"

#include <cmath>

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Physics.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameRounding.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameSound.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TaggedParentSwapper.h"
#include "Scripts/Game/TapToMove/TapToMoveMarkers.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Support::Tweener;
using Texts::Managed;

// What a tap does: a release of the pointer over the top face of a neighbouring tile (not the tile
// below, not one two away, not a side face, not a face an obstacle child blocks) moves the player
// onto it in kMoveSeconds and turns it by QuarterTurnsFor's turns in kTurnSeconds; the move's begin
// and finish start the step and swapper sequences, the turn's finish snaps the rotation to quarter
// turns. No tap counts while inputEnabled is off, while swappers exist and ready is off, or while the
// start parent stands off a quarter turn.

namespace
{
constexpr float kDropMaxHeight = 1.3f;
constexpr float kDropLift = 4.0f;
constexpr float kDropShadowLift = 0.51f;
constexpr float kDropSeconds = 0.35f;
constexpr float kDropScaleMin = 0.5f;
constexpr float kDropScaleMax = 1.0f;
constexpr int32_t kFullCircle = 360;
constexpr int32_t kDropTiltMin = 265;
constexpr int32_t kDropTiltMax = 275;
constexpr int32_t kRedMin = 100, kRedMax = 170, kGreenMin = 10, kGreenMax = 90, kBlueMin = 55, kBlueMax = 155;
constexpr float kByteScale = 255.0f;

// The tag search runs afresh on each call, so a caller acts on the swappers present at that moment
// rather than on a list from Start.
System::ArrayOf<GameObject*>* Swappers()
{
    return GameObject::FindGameObjectsWithTag(Managed(Texts::kSwapperTag));
}

int32_t HeightIndexOf(Transform* tile)
{
    return ComponentOf<TileHeightMarker>(Checked(tile)->get_gameObject())->heightIndex;
}
} // namespace

VORTAN_CLASS_BEGIN(Game::TapRaycastController, kImage, kNamespace, "TapRaycastController", kVortanTypeAttrPublic)
    VORTAN_FIELD(soundObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(stepSound, kVortanFieldAttrPrivate);
    VORTAN_FIELD(startParent, kVortanFieldAttrPrivate);
    VORTAN_FIELD(dropEnabled, kVortanFieldAttrPublic);
    VORTAN_FIELD(dropTemplate, kVortanFieldAttrPublic);
    VORTAN_FIELD(markerObject, kVortanFieldAttrPrivate);
    VORTAN_FIELD(inputEnabled, kVortanFieldAttrPublic);
    VORTAN_FIELD(animationControl, kVortanFieldAttrPublic);
    VORTAN_FIELD(ready, kVortanFieldAttrPublic);
    VORTAN_FIELD(animatedObjectB, kVortanFieldAttrPublic);
    VORTAN_FIELD(animatedObjectA, kVortanFieldAttrPublic);
    VORTAN_FIELD(motionValue, kVortanFieldAttrPublic);
    VORTAN_FIELD(sinkEnabled, kVortanFieldAttrPublic);
    VORTAN_FIELD(tiles, kVortanFieldAttrPrivate);
    VORTAN_FIELD(swappersPresent, kVortanFieldAttrPrivate);
    VORTAN_FIELD(droppedPiece, kVortanFieldAttrPublic);
    VORTAN_FIELD(savedTilePosition, kVortanFieldAttrPublic);
    VORTAN_FIELD(targetTile, kVortanFieldAttrPublic);
    VORTAN_METHOD(ApplySoundPreference, kVortanMethodAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SinkFarTilesIfEnabled, kVortanMethodAttrPublic);
    VORTAN_METHOD(SinkFarTiles, kVortanMethodAttrPublic);
    VORTAN_METHOD(SpawnDropPiece, kVortanMethodAttrPublic);
    VORTAN_METHOD(StartStepSequence, kVortanMethodAttrPublic);
    VORTAN_METHOD(StartSwapperSequence, kVortanMethodAttrPublic);
    VORTAN_METHOD(StepSequence, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SwapperSequence, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FinishMove, kVortanMethodAttrPublic);
    VORTAN_METHOD(SnapRotation, kVortanMethodAttrPublic);
    VORTAN_METHOD(ScheduleDelayedCall, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

double TapRaycastController::Round(double value)
{
    return Nearest(value);
}

// Works in whole quarter turns: 91.3 gives 90, 136 gives 180, and 359.8 gives 360 rather than 0.
float TapRaycastController::SnapAngle(float angle)
{
    return NearestFloat(NearestQuarterTurn(angle));
}

Vector3 TapRaycastController::SnapAngles(Vector3 angles)
{
    return Vector3(SnapAngle(angles.x), SnapAngle(angles.y), SnapAngle(angles.z));
}

Vector3 TapRaycastController::RoundPerComponent(Vector3 v)
{
    return NearestPerComponent(v);
}

// The levels were built for this table, so it is the rule rather than a heading worked out from dir.
// k only says whether the step runs along the piece's right axis (1: no turn), against it (-1: a
// quarter turn one way) or across it (0: a quarter turn the other way, forward and back alike, as the
// dot cannot tell them apart). The rounded dot of two unit vectors is never anything else; the last
// arm only keeps the rule total.
float TapRaycastController::QuarterTurnsFor(int32_t k)
{
    switch (k)
    {
    case 0: return -0.25f;
    case 1: return 0.0f;
    case -1: return 0.25f;
    default: return static_cast<float>(k) * 0.5f;
    }
}

// Differences below 8 give height 0. From 8 on the result is negative and deepens with the
// difference: 8 gives 7 / -0.7, about -10, and 15 gives 14 / -0.7, about -20.
float TapRaycastController::SunkHeight(int32_t difference)
{
    return difference >= kSinkingDifference ? static_cast<float>(difference - 1) / kSinkSlope : 0.0f;
}

void TapRaycastController::ApplySoundPreference()
{
    ApplyStoredSoundChoice();
}

// These lookups are made once. startParent stays the parent the player began under, however far it
// walks, and a tile tagged later is not in tiles.
void TapRaycastController::CacheReferences()
{
    stepSound = Checked(soundObject)->GetComponentOfType<AudioSource>();
    startParent = get_transform()->GetParent();
    markerObject = GameObject::FindWithTag(Managed(Texts::kMarkerTag));
    tiles = System::ArrayOf<Transform*>::New(0);
    System::ArrayOf<GameObject*>* found = GameObject::FindGameObjectsWithTag(Managed(Texts::kTileTag));
    tiles = System::ArrayOf<Transform*>::New(found->Length());
    for (int32_t i = 0; i < found->Length(); ++i)
        tiles->Data()[i] = found->Data()[i]->get_transform();
}

// Both animated objects and their named states must exist, as each lookup is checked. Update
// passes 0.5 while input is off and 0 for a release that gets past the input gates.
void TapRaycastController::SetAnimationSpeeds(float speed)
{
    auto* a = ComponentOf<Animation>(animatedObjectA);
    Checked(a->GetState(Managed(Texts::kAnimationStateA)))->set_speed(speed);
    auto* b = ComponentOf<Animation>(animatedObjectB);
    Checked(b->GetState(Managed(Texts::kAnimationStateB)))->set_speed(speed);
}

void TapRaycastController::Update()
{
    // The test is on the parent recorded at start, not the tile now under the player, so a turn of
    // that first parent holds taps back wherever the player stands.
    if (!IsOnQuarterTurn(Checked(startParent)->GetEulerDegrees().y))
    {
        motionValue = 0.0f;
        return;
    }
    if (!inputEnabled)
    {
        motionValue = 0.0f;
        if (animationControl)
            SetAnimationSpeeds(kHeldAnimationSpeed);
    }
    const Ray ray = Checked(Camera::get_main())->ScreenPointToRay(Input::get_mousePosition());
    Debug::DrawRay(ray.GetOrigin(), ray.GetDirection() * kRayLength, Color::Green(), 0.0f, true);
    if (!Input::GetMouseButtonUp(0))
        return;
    RaycastHit hit;
    if (!Physics::Raycast(ray, hit, kRayLength, kRayMask))
        return;
    if (hit.GetCollider()->get_gameObject()->get_layer() != Texts::kTileLayer)
        return;

    Transform* player = get_transform();
    Transform* leftTile = player->GetParent();
    targetTile = hit.GetCollider()->get_transform();
    swappersPresent = Swappers()->Length() > 0;
    if (!inputEnabled || (swappersPresent && !ready))
        return;
    if (animationControl)
        SetAnimationSpeeds(0.0f);
    // An obstacle blocks only the face its up axis points out of: with up (0, 1, 0) it refuses a
    // hit whose normal is (0, 1, 0) but not one on the side with normal (1, 0, 0).
    for (int32_t i = 0; i < targetTile->get_childCount(); ++i)
    {
        Transform* child = targetTile->GetChild(i);
        if (child->CompareTag(Managed(Texts::kObstacleTag)) && Vector3::ApproxEqual(child->GetUpAxis(), hit.GetNormal()))
            return;
    }
    // Rounding both vectors lets a slightly tilted normal match: (0.02, 0.99, 0) becomes (0, 1,
    // 0). The reference is the player's own up axis, so the top face is whichever side the player
    // stands on.
    if (!Vector3::ApproxEqual(RoundPerComponent(hit.GetNormal()), RoundPerComponent(player->GetUpAxis())))
        return;
    const Vector3 leftAt = Checked(leftTile)->get_position();
    const Vector3 targetAt = targetTile->get_position();
    const float distance = Vector3::Magnitude(targetAt - leftAt);
    // Both limits are exclusive. With tiles one unit apart, a neighbour at 1.0 passes, a diagonal
    // at about 1.41 is too far, and the tile underfoot at 0 is too near.
    if (distance >= kFarthestTile || distance <= kNearestTile)
        return;

    Tween::MoveTo(get_gameObject(), targetAt)
        .Seconds(kMoveSeconds)
        .OnBegin(Texts::kMoveStartCallback)
        .OnFinish(Texts::kMoveFinishCallback)
        .Start();
    // Has to come before the re-parenting below, since SpawnDropPiece finds the tile being left
    // through the player's parent.
    if (dropEnabled)
        SpawnDropPiece();
    const Vector3 dir = RoundPerComponent(Vector3::Normalize(targetAt - leftAt));
    // With a right axis of (1, 0, 0), a step along (1, 0, 0) gives k = 1 and no turn, (-1, 0, 0)
    // gives -1 and 0.25, and (0, 0, 1) gives 0 and -0.25.
    const int32_t k = static_cast<int32_t>(Round(Vector3::Dot(Vector3::Normalize(player->GetRightAxis()), Vector3::Normalize(dir))));
    Tween::TurnBy(get_gameObject()).Y(QuarterTurnsFor(k)).Seconds(kTurnSeconds).OnFinish(Texts::kTurnFinishCallback).Start();
    player->SetParentKeepWorld(targetTile);
}

// Drops a copy of dropTemplate onto the tile the player is leaving. The template needs its
// children in a fixed order: child 0 is the top, with a Renderer and an AudioSource, and child 1
// is the shadow.
void TapRaycastController::SpawnDropPiece()
{
    Transform* player = get_transform();
    Transform* templateTop = Checked(dropTemplate)->get_transform()->GetChild(0);
    const float r = Random::Range(0.0f, kDropMaxHeight);
    const Vector3 topAt = templateTop->get_position();
    // The random height is written to the template itself before it is copied, so the copy
    // inherits the top's offset and the template keeps it until the next drop.
    templateTop->set_position(Vector3(topAt.x, r, topAt.z));
    Transform* leftTile = Checked(player->GetParent());
    savedTilePosition = leftTile->get_position();
    const Vector3 up = player->GetUpAxis();
    droppedPiece = Object::Instantiate<GameObject>(dropTemplate, savedTilePosition + up * kDropLift, Quaternion::Identity());

    Transform* top = droppedPiece->get_transform()->GetChild(0);
    Vector3 angles = top->GetEulerDegrees();
    angles.y = static_cast<float>(Random::RandomRangeInt(0, kFullCircle));
    top->SetEulerDegrees(angles);
    angles = top->GetEulerDegrees();
    angles.x = static_cast<float>(Random::RandomRangeInt(kDropTiltMin, kDropTiltMax));
    top->SetEulerDegrees(angles);
    Vector3 scale = top->get_localScale();
    scale.x = Random::Range(kDropScaleMin, kDropScaleMax);
    top->set_localScale(scale);
    scale = top->get_localScale();
    scale.y = Random::Range(kDropScaleMin, kDropScaleMax);
    top->set_localScale(scale);
    // Colour channels run from 0 to 1, so the byte draws are divided by 255: a red of 102 becomes
    // 0.4.
    const Color colour(static_cast<float>(Random::RandomRangeInt(kRedMin, kRedMax)) / kByteScale,
                       static_cast<float>(Random::RandomRangeInt(kGreenMin, kGreenMax)) / kByteScale,
                       static_cast<float>(Random::RandomRangeInt(kBlueMin, kBlueMax)) / kByteScale, 1.0f);
    Checked(Checked(top->get_gameObject()->GetComponentOfType<Renderer>())->get_material())->SetMainColor(colour);
    Checked(top->get_gameObject()->GetComponentOfType<AudioSource>())->PlayNoDelay();

    droppedPiece->get_transform()->SetUpAxis(up);
    droppedPiece->get_transform()->SetParentKeepWorld(leftTile);
    // Placed after the piece has been aligned, as turning the piece would carry its child along.
    // Handing the shadow to the tile leaves it lying there while the piece falls.
    Transform* shadow = droppedPiece->get_transform()->GetChild(1);
    shadow->set_position(savedTilePosition + up * kDropShadowLift);
    shadow->SetParentKeepWorld(leftTile);
    Tween::MoveTo(droppedPiece, savedTilePosition)
        .Seconds(kDropSeconds)
        .OnBegin(Texts::kDropStartCallback)
        .OnBeginTo(get_gameObject())
        .Start();
}

void TapRaycastController::SinkFarTilesIfEnabled()
{
    if (sinkEnabled)
        SinkFarTiles();
}

// A tile without its height marker ends the walk with the null-reference error; the tiles before it
// are already on their way.
void TapRaycastController::SinkFarTiles()
{
    const int32_t h = HeightIndexOf(get_transform()->GetParent());
    for (int32_t i = 0; i < Checked(tiles)->Length(); ++i)
    {
        Transform* tile = tiles->Data()[i];
        const int32_t a = std::abs(HeightIndexOf(tile) - h);
        const Vector3 at = tile->get_position();
        // x and z are passed at their present values so that only the height changes. A sunk tile
        // rises back to 0 once its difference falls below 8.
        Tween::MoveTo(tile->get_gameObject()).X(at.x).Y(SunkHeight(a)).Z(at.z).Seconds(kSinkSeconds).Start();
    }
}

// Reached by message: the engine starts the enumerator a message method returns, so these only make
// it (starting it here too would step it twice a frame).
System::Collections::IEnumerator* TapRaycastController::StartStepSequence()
{
    return AsEnumerator(StepSequence());
}

System::Collections::IEnumerator* TapRaycastController::StartSwapperSequence()
{
    return AsEnumerator(SwapperSequence());
}

// Runs as a step begins. Posting the step message is also what advances MoveCounter, which
// observes the same message.
VortanCoroutine TapRaycastController::StepSequence()
{
    motionValue = 0.0f;
    AudioSource* sound = Checked(stepSound);
    // A sound still playing is left alone, so steps in quick succession neither restart it nor
    // shift its pitch.
    if (!sound->get_isPlaying())
    {
        sound->set_pitch(Random::Range(1.2f, 1.5f));
        sound->PlayNoDelay();
    }
    ready = false;
    MessageHub::GetInstance()->Post(this, Managed(Texts::kStepMessage));
    if (sinkEnabled)
        SinkFarTiles();
    // The wait equals kMoveSeconds, so the swappers are told to step at about the time the
    // player's move ends.
    co_yield VortanNew<WaitForSeconds>(kStepSwapperDelay);
    System::ArrayOf<GameObject*>* swappers = Swappers();
    if (swappers->Length() == 0)
        co_return;
    ready = false;
    for (int32_t i = 0; i < swappers->Length(); ++i)
    {
        auto* swapper = Checked(swappers->Data()[i]->GetComponentOfType<TaggedParentSwapper>());
        StartCoroutine_Auto(swapper->StartSequenceB());
    }
}

// With swappers and a live marker, each swapper's auto-turn setup starts 0.1 seconds after the
// previous one: three swappers start at about 0.1, 0.2 and 0.3 seconds. Without swappers, only the
// snap and the return of ready to true happen.
VortanCoroutine TapRaycastController::SwapperSequence()
{
    System::ArrayOf<GameObject*>* swappers = Swappers();
    if (swappers->Length() == 0)
        ready = true;
    SnapPlayerRotation();
    if (!Object::IsAlive(markerObject) || swappers->Length() == 0)
        co_return;
    ready = false;
    for (int32_t i = 0; i < swappers->Length(); ++i)
    {
        co_yield VortanNew<WaitForSeconds>(kSwapperInterval);
        auto* swapper = Checked(swappers->Data()[i]->GetComponentOfType<TaggedParentSwapper>());
        StartCoroutine_Auto(swapper->StartSequenceA());
    }
}

void TapRaycastController::FinishMove()
{
    if (Swappers()->Length() > 0)
    {
        ready = false;
        return;
    }
    if (dropEnabled)
    {
        // The drop takes 0.35 seconds and the move 0.3, so the piece can still be falling; it is
        // put on its end position and its tween is stopped.
        Checked(droppedPiece)->get_transform()->set_position(savedTilePosition);
        Tweener::StopAllOn(droppedPiece);
    }
    // The turn lasts 0.4 seconds against the move's 0.3 and may still be running. It is stopped
    // before the pose is written, as a live tween would overwrite the snapped rotation.
    Tweener::StopAllOn(get_gameObject());
    Transform* player = get_transform();
    player->SetParentKeepWorld(Checked(targetTile));
    SnapPlayerRotation();
    player->set_position(targetTile->get_position());
    ready = true;
}

void TapRaycastController::SnapPlayerRotation()
{
    Transform* player = get_transform();
    player->SetEulerDegrees(SnapAngles(player->GetEulerDegrees()));
}

// Gives callbacks a registered method to reach, since SnapPlayerRotation is private and not in the
// class table.
void TapRaycastController::SnapRotation()
{
    SnapPlayerRotation();
}

// Only schedules: the method named by the text is called 0.1 seconds later.
void TapRaycastController::ScheduleDelayedCall()
{
    Invoke(Managed(Texts::kTapDelayedCall), kDelayedCallSeconds);
}
