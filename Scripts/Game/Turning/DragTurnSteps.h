#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Physics.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Game/Turning/DragTurnRules.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameRounding.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"

// The update, the four turn steps and the finish that both drag-to-rotate controllers run, written
// once over the fields they share by name. A controller R supplies what tells it apart:
//   Vector2 PointerFromTouch(Vector2 pixels)  the touch's pixel move as pointer movement
//   void OnPicked()                           after a piece was picked by a held drag
//   void BeforeTurnStep()                     first thing of every turn step
//   bool InGroup(Transform*)                  whether a piece of the slice may join it
//   Vector3 TopTurnCentre()                   the point the top turns go round
//   void TurnSound()                          the turning sound for stepAngle
//   void OnTurnTopZ()                         on every call of TurnTopZ
//   bool FinishStops()                        whether the finish ends after clearing the flags
//   Transform* RestingParentOf(Transform*)    where a finished piece goes
//   bool kRoundsPositions                     whether finished positions go on the 1/1000 grid
//   void AfterTurnFinished()                  after the turn-finished message
//   void AutoTurnEnding()                     when an automatic turn ends, before its finish starts
// Overridable operations are reached through the class's dispatch, so a subclass may replace them.
//
// When a turn snaps: a press picks a piece and its face, the drag turns the slice through it about the
// axis face and drag direction choose, and the release snaps the pivot to the nearest quarter turns in
// kSnapSeconds (SnapPivot); at the frame's end the finish rests every piece under its parent, levels the
// pivot and posts the turn-finished message (CompleteFinish). An automatic turn ends by itself past 87
// degrees. Nothing turns while the board's root stands off a quarter turn or two fingers touch.
namespace Game::DragTurn
{
inline TavixEngine::Rigidbody* BodyOf(TavixEngine::GameObject* character)
{
    return ComponentOf<TavixEngine::Rigidbody>(character);
}

// While a slice turns the character neither collides nor takes taps.
inline void PrepareCharacter(TavixEngine::GameObject* character)
{
    BodyOf(character)->set_detectCollisions(false);
    TapRaycastController::On(character)->inputEnabled = false;
}

inline void RestoreCharacter(TavixEngine::GameObject* character)
{
    TapRaycastController* controller = TapRaycastController::On(character);
    controller->inputEnabled = true;
    controller->ready = true;
    BodyOf(character)->set_detectCollisions(true);
}

template <class R>
void TurnPivotAbout(R& r, TavixEngine::Vector3 centre, TavixEngine::Vector3 axis)
{
    Checked(r.pivot)->get_transform()->RotateAroundPoint(centre, axis, r.stepAngle);
    r.turnedAngle -= r.stepAngle;
}

template <class R>
TavixEngine::Vector3 PivotPosition(R& r)
{
    return Checked(r.pivot)->get_transform()->get_position();
}

template <class R>
void UpdateDragSign(R& r, float sign)
{
    if (sign != r.dragSign)
        r.turnedAngle = 0.0f;
    r.dragSign = sign;
}

template <class R>
float PointerDirection(R& r)
{
    return SignedDirection(r.pressPosition, TavixEngine::Input::get_mousePosition());
}

// What every turn step does first: without a character nothing turns; otherwise the character stops
// colliding and taking taps, and the drag's side (signOf of the pointer's direction from the press)
// is taken, a change of side starting the turned angle over.
template <class R, class SignOf>
bool BeginTurnStep(R& r, SignOf signOf)
{
    r.BeforeTurnStep();
    if (!TavixEngine::Object::IsAlive(r.character))
        return false;
    PrepareCharacter(r.character);
    UpdateDragSign(r, signOf(PointerDirection(r)));
    return true;
}

// An automatic turn gathers its slice, then ends once more than 87 degrees have gathered: true when
// it has, with the finish started.
template <class R>
bool AutoTurnEnded(R& r, Coordinate coordinate)
{
    GatherSlice(r, coordinate);
    if (!(r.turnedAngle < -kAutoTurnDone || r.turnedAngle > kAutoTurnDone))
        return false;
    r.AutoTurnEnding();
    r.StartCoroutineFromEnumerator(VortanCallVirtual<&R::FinishTurn>(&r));
    return true;
}

// 90 * min(1, 2 dt): the automatic turn's step, at most a quarter turn a frame.
inline float AutoTurnStepAngle()
{
    return TavixEngine::Mathf::LerpClamped(0.0f, kQuarterTurn, kAutoTurnRate * TavixEngine::Time::get_deltaTime());
}

// Every live piece of the slice through the selected piece on one coordinate goes under the pivot;
// joined(piece) runs for each that joins. Every tagged piece looked at gets unit scale.
template <class R, class Joined>
void GatherSlice(R& r, Coordinate coordinate, Joined joined)
{
    const double slice = SliceOf(Checked(r.selectedPiece)->get_transform()->get_position(), coordinate);
    TavixEngine::Transform* pivot = Checked(r.pivot)->get_transform();
    System::String* pieceTag = Texts::Managed(Texts::kPieceTag);
    auto* pieces = Checked(r.pieces);
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
    {
        TavixEngine::Transform* t = pieces->get_Item(i);
        if (!IsTaggedPiece(t, pieceTag) || !r.InGroup(t))
            continue;
        t->set_localScale(TavixEngine::Vector3(1.0f, 1.0f, 1.0f));
        if (SliceOf(t->get_position(), coordinate) == slice)
        {
            joined(t);
            t->AssignParent(pivot);
        }
    }
}

template <class R>
void GatherSlice(R& r, Coordinate coordinate)
{
    GatherSlice(r, coordinate, [](TavixEngine::Transform*) {});
}

template <class R>
void TurnTopX(R& r)
{
    using namespace TavixEngine;
    if (!BeginTurnStep(r, [](float a) { return DragSign(a, 45.0f, -135.0f); }))
        return;
    GatherSlice(r, Coordinate::X);
    r.stepAngle = Time::get_deltaTime() * ((r.pointerDeltaX - r.pointerDeltaY) * static_cast<float>(-r.turnSpeed));
    r.TurnSound();
    TurnPivotAbout(r, r.TopTurnCentre(), Vector3(1.0f, 0.0f, 0.0f));
}

template <class R>
void TurnTopZ(R& r)
{
    using namespace TavixEngine;
    r.OnTurnTopZ();
    if (!BeginTurnStep(r, [](float a) { return DragSign(a, 135.0f, -45.0f); }))
        return;
    GatherSlice(r, Coordinate::Z);
    r.stepAngle = Time::get_deltaTime() * ((r.pointerDeltaX + r.pointerDeltaY) * static_cast<float>(-r.turnSpeed));
    r.TurnSound();
    TurnPivotAbout(r, r.TopTurnCentre(), Vector3(0.0f, 0.0f, 1.0f));
}

template <class R>
void TurnSideHorizontal(R& r)
{
    using namespace TavixEngine;
    if (!BeginTurnStep(r, [](float a) { return DragSign(a, 90.0f, -90.0f); }))
        return;
    GatherSlice(r, Coordinate::Y, [&r](Transform*) {
        r.sliceX = false;
        r.sliceY = true;
        r.sliceZ = false;
    });
    if (!r.sliceY)
        return;
    r.stepAngle = Time::get_deltaTime() * r.pointerDeltaX * static_cast<float>(-r.turnSpeed);
    TurnPivotAbout(r, PivotPosition(r), Vector3(0.0f, 1.0f, 0.0f));
    r.TurnSound();
}

inline bool FacesAlong(float component)
{
    return std::fabs(Nearest(static_cast<double>(component) * 10.0)) == 10.0;
}

// Two gathers: the x slice when the picked face looks along z (or no face was recorded), the z slice
// when it looks along x. The slice flags stay from earlier turns when neither gathers anything.
template <class R>
void TurnSideVertical(R& r)
{
    using namespace TavixEngine;
    if (!BeginTurnStep(r, [](float a) { return a > 0.0f && a <= 180.0f ? 1.0f : -1.0f; }))
        return;
    const bool alongZ = FacesAlong(r.hitNormal.z) || IsDirection(r.hitNormal, Vector3(0.0f, 0.0f, 0.0f));
    const bool alongX = FacesAlong(r.hitNormal.x);
    const Vector3 selected = Checked(r.selectedPiece)->get_transform()->get_position();
    const double sliceX = SliceOf(selected, Coordinate::X), sliceZ = SliceOf(selected, Coordinate::Z);
    TavixEngine::Transform* pivot = Checked(r.pivot)->get_transform();
    System::String* pieceTag = Texts::Managed(Texts::kPieceTag);
    auto* pieces = Checked(r.pieces);
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
    {
        Transform* t = pieces->get_Item(i);
        if (!IsTaggedPiece(t, pieceTag) || !r.InGroup(t))
            continue;
        t->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        if (SliceOf(t->get_position(), Coordinate::X) == sliceX && alongZ)
        {
            r.sliceX = true;
            r.sliceZ = false;
            t->AssignParent(pivot);
        }
    }
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
    {
        Transform* t = pieces->get_Item(i);
        if (!IsTaggedPiece(t, pieceTag) || !r.InGroup(t) || SliceOf(t->get_position(), Coordinate::Z) != sliceZ)
            continue;
        t->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        if (alongX)
        {
            r.sliceX = false;
            r.sliceZ = true;
            t->AssignParent(pivot);
        }
    }
    const float step = Time::get_deltaTime() * r.pointerDeltaY * static_cast<float>(r.turnSpeed);
    if (r.sliceX)
    {
        r.stepAngle = step;
        TurnPivotAbout(r, PivotPosition(r), Vector3(1.0f, 0.0f, 0.0f));
        r.TurnSound();
    }
    if (r.sliceZ)
    {
        r.stepAngle = -step;
        TurnPivotAbout(r, PivotPosition(r), Vector3(0.0f, 0.0f, 1.0f));
        r.TurnSound();
    }
}

inline void SetTurnFlag(TurnKind kind, bool& topX, bool& topZ, bool& sideVertical, bool& sideHorizontal)
{
    switch (kind)
    {
    case TurnKind::TopX: topX = true; break;
    case TurnKind::TopZ: topZ = true; break;
    case TurnKind::SideVertical: sideVertical = true; break;
    case TurnKind::SideHorizontal: sideHorizontal = true; break;
    case TurnKind::None: break;
    }
}

template <class R>
bool AnyTurn(const R& r)
{
    return r.sideVerticalTurn || r.sideHorizontalTurn || r.topXTurn || r.topZTurn;
}

// The press handling (step 5): false when the whole update ends here.
template <class R>
bool HandlePress(R& r)
{
    using namespace TavixEngine;
    if (AnyTurn(r) || !TavixEngine::Object::IsAlive(r.character))
        return true;
    const Vector3 pointer = Input::get_mousePosition();
    if (Input::GetMouseButtonDown(0))
        r.pressPosition = pointer;
    const bool held = Input::GetMouseButton(0);
    if (held)
        r.dragAngle = DirectionDegrees(r.pressPosition, pointer);
    RaycastHit hit;
    const Ray ray = Checked(Camera::get_main())->ScreenPointToRay(pointer);
    if (!Physics::Raycast(ray, hit, kPickDistance, r.pickMask))
        return true;
    Collider* picked = hit.GetCollider();
    if (!picked->CompareTag(Texts::Managed(Texts::kPieceTag)) || r.dragAngle == 0.0f)
        return true;
    r.hitNormal = hit.GetNormal();
    if (!held)
        return true;
    r.dragDistance = Vector3::Magnitude(pointer - r.pressPosition);
    r.selectedPiece = picked->get_gameObject();
    r.OnPicked();
    if (r.dragDistance > kMaxDragPixels || r.dragDistance < static_cast<float>(r.minDragPixels))
        return false;
    TapRaycastController* controller = TapRaycastController::On(r.character);
    if (!controller->ready)
    {
        controller->FinishMove();
        if (!controller->ready)
            return false;
    }
    SetTurnFlag(Classify(r.hitNormal, r.dragAngle), r.topXTurn, r.topZTurn, r.sideVerticalTurn, r.sideHorizontalTurn);
    MessageHub::GetInstance()->Post(&r, Texts::Managed(Texts::kTurnStartedMessage));
    return true;
}

template <class R>
void DragUpdate(R& r)
{
    using namespace TavixEngine;
    r.pointerDeltaX = Input::GetAxis(Texts::Managed(Texts::kPointerAxisX)) * kAxisScale;
    r.pointerDeltaY = Input::GetAxis(Texts::Managed(Texts::kPointerAxisY)) * kAxisScale;
    if (Input::get_touchCount() >= 1)
    {
        const Vector2 moved = r.PointerFromTouch(Input::GetTouch(0).GetPositionDelta());
        r.pointerDeltaX = moved.x;
        r.pointerDeltaY = moved.y;
    }

    if (Input::GetMouseButtonUp(0))
    {
        r.pressPosition = Vector3(0.0f, 0.0f, 0.0f);
        r.dragAngle = 0.0f;
        if (AnyTurn(r))
        {
            VortanCallVirtual<&R::SnapToQuarterTurn>(&r);
            AudioSource* click = Checked(r.template GetComponentOfType<AudioSource>());
            click->set_volume(Random::Range(kClickVolumeMin, kClickVolumeMax));
            click->set_pitch(Random::Range(kClickPitchMin, kClickPitchMax));
            click->PlayNoDelay();
        }
        AudioSource* loop = (*Checked(r.turnSounds))[0];
        if (Checked(loop)->get_isPlaying())
            loop->Stop();
    }

    if (!IsOnQuarterTurn(Checked(r.boardRoot)->GetEulerDegrees().y))
        return;
    if (Input::get_touchCount() > 1)
        return;
    if (!HandlePress(r))
        return;

    if (r.autoTurn)
        VortanCallVirtual<&R::AutoTurnStep>(&r);
    if (!Input::GetMouseButton(0))
        return;
    if (r.sideVerticalTurn)
        VortanCallVirtual<&R::TurnSideVertical>(&r);
    if (r.sideHorizontalTurn)
        VortanCallVirtual<&R::TurnSideHorizontal>(&r);
    if (r.topXTurn)
        VortanCallVirtual<&R::TurnTopX>(&r);
    if (r.topZTurn)
        VortanCallVirtual<&R::TurnTopZ>(&r);
}

// The snap tween's table: the pivot to the nearest quarter turns in 0.2 s, ending on the finish-turn
// message to the controller's own object.
template <class R>
void SnapPivot(R& r)
{
    const TavixEngine::Vector3 target = NearestQuarterTurns(Checked(r.pivot)->get_transform()->GetEulerDegrees());
    Tween::RotateTo(r.pivot, target).OnFinish(Texts::kFinishTurnMessage).OnFinishTo(r.get_gameObject()).Seconds(kSnapSeconds).Start();
}

// The finish after the frame's end (each controller's coroutine waits for it, then calls this: a
// coroutine written as a template cannot carry the sanitizers' function checks).
template <class R>
void CompleteFinish(R* r)
{
    using namespace TavixEngine;
    r->autoTurn = false;
    r->sideVerticalTurn = r->sideHorizontalTurn = r->topXTurn = r->topZTurn = false;
    r->turnedAngle = 0.0f;
    if (r->FinishStops())
        return;
    Transform* pivot = Checked(r->pivot)->get_transform();
    pivot->SetEulerDegrees(NearestQuarterTurns(pivot->GetEulerDegrees()));
    auto* pieces = Checked(r->pieces);
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
    {
        Transform* t = pieces->get_Item(i);
        if (IsLivePiece(t))
            RestPiece(t, r->RestingParentOf(t), R::kRoundsPositions);
    }
    pivot->SetEulerDegrees(Vector3(0.0f, 0.0f, 0.0f));
    r->dragDistance = 0.0f;
    r->pressPosition = Vector3(0.0f, 0.0f, 0.0f);
    r->dragAngle = 0.0f;
    MessageHub::GetInstance()->Post(r, Texts::Managed(Texts::kTurnFinishedMessage));
    r->AfterTurnFinished();
    if (TavixEngine::Object::IsAlive(r->character))
        RestoreCharacter(r->character);
}
} // namespace Game::DragTurn
