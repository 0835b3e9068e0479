/*
 * Supplies the state and special cases for turning slices within one group of pieces, and spreads
 * a set of targets outwards while a turn runs. The Game::DragTurn functions do the common work on
 * this object's fields. Picking a piece fixes selectedGroup, on which the group test and the turn
 * centre then depend. Each spread step pushes the targets further from home; the snap sends them
 * back by tween and the finish places them there exactly. Sound and spreading go through managed
 * dispatch, so subclasses can replace them.
 */
#include "Scripts/Game/Turning/DragRotatorB.h"

#include "Scripts/EngineApi/Logging.h"
#include "Scripts/Game/Turning/DragTurnSteps.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Turning/PieceGroups.h"

using namespace Game;
using namespace TavixEngine;
namespace Turn = Game::DragTurn;

namespace
{
// Every piece asked about needs a ParentCache. Its cachedParent tells the piece's group without
// regard to where the piece hangs at the moment, for instance under the pivot.
ParentCache* CacheOf(Transform* piece)
{
    return Checked(piece->get_gameObject()->GetComponentOfType<ParentCache>());
}

// Each spread target's object must carry a PivotHomeOffset. Despite the name, homeOffset is used
// as a world position: AfterTurnFinished writes it straight to set_position.
PivotHomeOffset* HomeOf(Component* target)
{
    return ComponentOf<PivotHomeOffset>(Checked(target)->get_gameObject());
}
} // namespace

// The virtual slots in the order derived classes rely on.
VORTAN_CLASS_BEGIN(Game::DragRotatorB, kImage, kNamespace, "DragRotatorB", kVortanTypeAttrPublic)
    VORTAN_FIELD(minDragPixels, kVortanFieldAttrPublic);
    VORTAN_FIELD(hitNormal, kVortanFieldAttrPrivate);
    VORTAN_FIELD(pivot, kVortanFieldAttrPrivate);
    VORTAN_FIELD(pieces, kVortanFieldAttrPrivate);
    VORTAN_FIELD(boardRoot, kVortanFieldAttrPrivate);
    VORTAN_FIELD(sideVerticalTurn, kVortanFieldAttrPrivate);
    VORTAN_FIELD(sideHorizontalTurn, kVortanFieldAttrPrivate);
    VORTAN_FIELD(topXTurn, kVortanFieldAttrPrivate);
    VORTAN_FIELD(topZTurn, kVortanFieldAttrPrivate);
    VORTAN_FIELD(sliceX, kVortanFieldAttrPrivate);
    VORTAN_FIELD(sliceY, kVortanFieldAttrPrivate);
    VORTAN_FIELD(sliceZ, kVortanFieldAttrPrivate);
    VORTAN_FIELD(character, kVortanFieldAttrPrivate);
    VORTAN_FIELD(pressPosition, kVortanFieldAttrPrivate);
    VORTAN_FIELD(dragDistance, kVortanFieldAttrPrivate);
    VORTAN_FIELD(dragAngle, kVortanFieldAttrPrivate);
    VORTAN_FIELD(selectedGroup, kVortanFieldAttrPrivate);
    VORTAN_FIELD(selectedPiece, kVortanFieldAttrPrivate);
    VORTAN_FIELD(turnSpeed, kVortanFieldAttrPublic);
    VORTAN_FIELD(soundHolder, kVortanFieldAttrPublic);
    VORTAN_FIELD(turnSounds, kVortanFieldAttrPrivate);
    VORTAN_FIELD(pickMask, kVortanFieldAttrPublic);
    VORTAN_FIELD(pointerDeltaX, kVortanFieldAttrPrivate);
    VORTAN_FIELD(pointerDeltaY, kVortanFieldAttrPrivate);
    VORTAN_FIELD(autoTurn, kVortanFieldAttrPublic);
    VORTAN_FIELD(turnedAngle, kVortanFieldAttrPrivate);
    VORTAN_FIELD(stepAngle, kVortanFieldAttrPrivate);
    VORTAN_FIELD(dragSign, kVortanFieldAttrPrivate);
    VORTAN_FIELD(autoAxisY, kVortanFieldAttrPublic);
    VORTAN_FIELD(spreadProgress, kVortanFieldAttrPrivate);
    VORTAN_FIELD(spreadDistance, kVortanFieldAttrPublic);
    VORTAN_FIELD(spreadTargets, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrFamily | kVortanMethodAttrVirtual);
    VORTAN_METHOD(Update, kVortanMethodAttrFamily | kVortanMethodAttrVirtual);
    VORTAN_METHOD(FinishTurn, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(SnapToQuarterTurn, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(TurnTopX, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(TurnTopZ, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(AutoTurnStep, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(TurnSideVertical, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(PlayTurnSound, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(SpreadOut, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(TurnSideHorizontal, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(Unused, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
VORTAN_CLASS_END()

void DragRotatorB::Start()
{
    // This class plays only source 0, for drags and automatic turns alike.
    turnSounds = Checked(soundHolder)->GetComponentsOfType<AudioSource>();
    character = GameObject::FindWithTag(Texts::Managed(Texts::kCharacterTag));
    pivot = VortanNew<GameObject>();
    boardRoot = get_transform()->GetParent();
    // Only a first place for the pivot: OnPicked moves it under the picked piece's group.
    pivot->get_transform()->AssignParent(boardRoot);
    pieces = TransformList::New();
    for (GameObject* piece : *GameObject::FindGameObjectsWithTag(Texts::Managed(Texts::kPieceTag)))
        pieces->Add(piece->get_transform());
}

void DragRotatorB::Update()
{
    Turn::DragUpdate(*this);
}

System::Collections::IEnumerator* DragRotatorB::FinishTurn()
{
    return AsEnumerator(FinishAfterFrame());
}

VortanCoroutine DragRotatorB::FinishAfterFrame()
{
    // The closing work waits for the end of the frame, after that frame's updates.
    co_yield VortanNew<TavixEngine::WaitForEndOfFrame>();
    Turn::CompleteFinish(this);
}

// The spread targets start home first; without targets the release fails before the snap.
void DragRotatorB::SnapToQuarterTurn()
{
    for (Component* target : *Checked(spreadTargets))
    {
        const Vector3 home = HomeOf(target)->homeOffset;
        Tween::MoveTo(target->get_gameObject(), home).Seconds(kSpreadHomeSeconds).Start();
    }
    // Lets the next turn's spread begin slowly again instead of carrying on at the speed reached
    // here.
    spreadProgress = 0.0f;
    Turn::SnapPivot(*this);
}

void DragRotatorB::TurnTopX()
{
    Turn::TurnTopX(*this);
}

void DragRotatorB::TurnTopZ()
{
    Turn::TurnTopZ(*this);
}

void DragRotatorB::AutoTurnStep()
{
    // Comes before the end check, so the targets also move on the call that ends the turn.
    VortanCallVirtual<&DragRotatorB::SpreadOut>(this);
    Debug::Log(Box(autoTurn));
    Turn::PrepareCharacter(character);
    VortanCallVirtual<&DragRotatorB::PlayTurnSound>(this);
    // There are two modes here: y when autoAxisY is set, otherwise x.
    if (Turn::AutoTurnEnded(*this, autoAxisY ? Turn::Coordinate::Y : Turn::Coordinate::X))
    {
        Debug::Log(Texts::Managed(Texts::kAutoTurnFinishedText));
        return;
    }
    stepAngle = Turn::AutoTurnStepAngle();
    if (autoAxisY)
        Debug::Log(pivot);
    // The centre is the selected group's position, so selectedGroup must be set by the time a step
    // gets here; in this class OnPicked sets it.
    Turn::TurnPivotAbout(*this, TopTurnCentre(), autoAxisY ? Vector3(0.0f, 1.0f, 0.0f) : Vector3(1.0f, 0.0f, 0.0f));
}

void DragRotatorB::TurnSideVertical()
{
    Turn::TurnSideVertical(*this);
}

void DragRotatorB::PlayTurnSound()
{
    Turn::ApplyTurnSound((*Checked(turnSounds))[0], stepAngle);
}

// Runs once a turn step from where the targets stand, so they glide out, faster as the turn goes on.
void DragRotatorB::SpreadOut()
{
    // Grows by kSpreadStep per call until it reaches or passes 1, so the last value can lie above
    // 1 by less than one step.
    if (spreadProgress < 1.0f)
        spreadProgress += kSpreadStep;
    for (Component* target : *Checked(spreadTargets))
    {
        Transform* moved = Checked(target)->get_transform();
        PivotHomeOffset* home = HomeOf(target);
        // The goal is measured from the fixed home, along the target's current right axis. With
        // home (0, 0, 0), right axis (1, 0, 0) and spreadDistance 2 it is (-2, 0, 0). At progress
        // 0.5 and randomFactor 1 a target at home moves to (-1, 0, 0), and a second move at the
        // same fraction takes it to (-1.5, 0, 0).
        const Vector3 out = home->homeOffset + moved->GetRightAxis() * -spreadDistance;
        // The random factor scales each target's fraction, so targets with a smaller one trail
        // behind the others.
        moved->set_position(Vector3::Lerp(moved->get_position(), out, spreadProgress * home->randomFactor));
    }
}

void DragRotatorB::TurnSideHorizontal()
{
    Turn::TurnSideHorizontal(*this);
}

// A fixed factor on both axes; unlike in DragRotatorA, the screen's size plays no part.
Vector2 DragRotatorB::PointerFromTouch(Vector2 pixels)
{
    return Vector2(pixels.x * kTouchScale, pixels.y * kTouchScale);
}

// The pivot goes to the picked piece's group, so the side turns go round the group too.
void DragRotatorB::OnPicked()
{
    // Read at the pick, while the piece still hangs in its group. A piece without a parent fails
    // at the Checked call below.
    selectedGroup = selectedPiece->get_transform()->GetParent();
    Transform* turning = Checked(pivot)->get_transform();
    turning->AssignParent(selectedGroup);
    turning->set_position(Checked(selectedGroup)->get_position());
}

void DragRotatorB::BeforeTurnStep()
{
    VortanCallVirtual<&DragRotatorB::SpreadOut>(this);
}

// Goes by the cached parent, so the answer stays the same once a piece has been moved under the
// pivot.
bool DragRotatorB::InGroup(Transform* piece)
{
    return Object::Equal(CacheOf(piece)->cachedParent, selectedGroup);
}

Vector3 DragRotatorB::TopTurnCentre()
{
    return Checked(selectedGroup)->get_position();
}

// Shares the slot that AutoTurnStep uses, so one override changes the sound of both kinds of turn.
void DragRotatorB::TurnSound()
{
    VortanCallVirtual<&DragRotatorB::PlayTurnSound>(this);
}

void DragRotatorB::OnTurnTopZ()
{
    Debug::Log(Texts::Managed(Texts::kTurnStepText));
}

// After a pick the pivot is a child of the group and is destroyed along with it; this reports that
// case to the finish.
bool DragRotatorB::FinishStops()
{
    return !Object::IsAlive(pivot);
}

// Each piece returns to its own group, where DragRotatorA names the board root for all of them.
Transform* DragRotatorB::RestingParentOf(Transform* piece)
{
    return CacheOf(piece)->cachedParent;
}

void DragRotatorB::AfterTurnFinished()
{
    // Written outright, so the targets end exactly at home however far the tweens from
    // SnapToQuarterTurn have come.
    for (Component* target : *Checked(spreadTargets))
        Checked(target)->get_transform()->set_position(HomeOf(target)->homeOffset);
}
