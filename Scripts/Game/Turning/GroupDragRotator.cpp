/*
 * Turns a group of pieces about a pivot object that Start creates and OnPicked moves onto the
 * picked piece's group. The turn steps themselves run in the Game::DragTurn functions, which are
 * handed this controller; the methods here supply what is particular to a group: its centre, its
 * members and the sound. Membership and resting parents come from the ParentCache on a piece, not
 * from the live hierarchy. While a turn runs, the spread targets slide away from the homes kept in
 * their PivotHomeOffset, and they return when the turn is released. Start has to run first,
 * because it fills the pivot, the piece list and the sound sources.
 */
#include "Scripts/Game/Turning/GroupDragRotator.h"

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
// A piece asked about must carry a ParentCache on its own object. The component goes through
// Checked here, so InGroup and RestingParentOf read the cached parent without a test of their own.
ParentCache* CacheOf(Transform* piece)
{
    return Checked(piece->get_gameObject()->GetComponentOfType<ParentCache>());
}

// The component found is returned as it is, and callers read it directly, so an object listed in
// spreadTargets must carry a PivotHomeOffset.
PivotHomeOffset* HomeOf(Component* target)
{
    return ComponentOf<PivotHomeOffset>(Checked(target)->get_gameObject());
}
} // namespace

// The virtual slots in the order derived classes rely on.
VORTAN_CLASS_BEGIN(Game::GroupDragRotator, kImage, kNamespace, "GroupDragRotator", kVortanTypeAttrPublic)
    VORTAN_FORMER_NAME("DragRotatorB"); // the name stored scenes made before the rename hold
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

void GroupDragRotator::Start()
{
    // PlayTurnSound takes element 0 of this array, so the holder needs at least one AudioSource.
    turnSounds = Checked(soundHolder)->GetComponentsOfType<AudioSource>();
    character = GameObject::FindWithTag(Texts::Managed(Texts::kCharacterTag));
    pivot = VortanNew<GameObject>();
    boardRoot = get_transform()->GetParent();
    // The pivot begins as a sibling of this object. This parent is provisional, since OnPicked
    // moves the pivot under the selected group.
    pivot->get_transform()->AssignParent(boardRoot);
    pieces = TransformList::New();
    // The list is filled once, from the pieces that carry the tag at this moment; a piece tagged
    // later is not picked up by this loop.
    for (GameObject* piece : *GameObject::FindGameObjectsWithTag(Texts::Managed(Texts::kPieceTag)))
        pieces->Add(piece->get_transform());
}

void GroupDragRotator::Update()
{
    Turn::DragUpdate(*this);
}

System::Collections::IEnumerator* GroupDragRotator::FinishTurn()
{
    return AsEnumerator(FinishAfterFrame());
}

VortanCoroutine GroupDragRotator::FinishAfterFrame()
{
    // The finishing work is held back to the end of the frame, so the other updates of this frame
    // run before CompleteFinish.
    co_yield VortanNew<TavixEngine::WaitForEndOfFrame>();
    Turn::CompleteFinish(this);
}

// The spread targets start home first; without targets the release fails before the snap.
void GroupDragRotator::SnapToQuarterTurn()
{
    for (Component* target : *Checked(spreadTargets))
    {
        // Despite its name, homeOffset holds a world position: PivotHomeOffset takes it from the
        // object's position at start and rotates it as turns are released. It can therefore be the
        // tween's destination without adding a parent's position.
        const Vector3 home = HomeOf(target)->homeOffset;
        Tween::MoveTo(target->get_gameObject(), home).Seconds(kSpreadHomeSeconds).Start();
    }
    // SpreadOut raises this value step by step. Unless it went back to zero here, the next turn
    // would start with the fast glide of the last one.
    spreadProgress = 0.0f;
    Turn::SnapPivot(*this);
}

void GroupDragRotator::TurnTopX()
{
    Turn::TurnTopX(*this);
}

void GroupDragRotator::TurnTopZ()
{
    Turn::TurnTopZ(*this);
}

// One step of a turn that runs without the pointer. The spread, the log, the character and the
// sound are handled before the test for the end, so they also run on the call that finds the turn
// finished; the pivot is moved after that test.
void GroupDragRotator::AutoTurnStep()
{
    // Called through the virtual slot, so that an override in a derived class takes effect. The
    // same holds for PlayTurnSound below.
    VortanCallVirtual<&GroupDragRotator::SpreadOut>(this);
    Debug::Log(Box(autoTurn));
    Turn::PrepareCharacter(character);
    VortanCallVirtual<&GroupDragRotator::PlayTurnSound>(this);
    if (Turn::AutoTurnEnded(*this, autoAxisY ? Turn::Coordinate::Y : Turn::Coordinate::X))
    {
        Debug::Log(Texts::Managed(Texts::kAutoTurnFinishedText));
        return;
    }
    // Set after PlayTurnSound has run, so the sound of this step was based on the stepAngle left
    // by the step before.
    stepAngle = Turn::AutoTurnStepAngle();
    if (autoAxisY)
        Debug::Log(pivot);
    // The axis must match the coordinate given to AutoTurnEnded above: y for both when autoAxisY
    // is set, otherwise x for both. If they differed, the end test would watch an angle that this
    // turn does not drive.
    Turn::TurnPivotAbout(*this, TopTurnCentre(), autoAxisY ? Vector3(0.0f, 1.0f, 0.0f) : Vector3(1.0f, 0.0f, 0.0f));
}

void GroupDragRotator::TurnSideVertical()
{
    Turn::TurnSideVertical(*this);
}

void GroupDragRotator::PlayTurnSound()
{
    Turn::ApplyTurnSound((*Checked(turnSounds))[0], stepAngle);
}

// Runs once a turn step from where the targets stand, so they glide out, faster as the turn goes on.
void GroupDragRotator::SpreadOut()
{
    // The test comes before the addition, so the last step may carry the value slightly past 1;
    // after that it stays put until SnapToQuarterTurn resets it.
    if (spreadProgress < 1.0f)
        spreadProgress += kSpreadStep;
    for (Component* target : *Checked(spreadTargets))
    {
        Transform* moved = Checked(target)->get_transform();
        PivotHomeOffset* home = HomeOf(target);
        // The outer position lies on the negative side of the target's own right axis. With home
        // at (2, 0, 0), a right axis of (1, 0, 0) and a spreadDistance of 3, it is (-1, 0, 0). The
        // axis is read afresh on each call, so the direction follows the target as it turns.
        const Vector3 out = home->homeOffset + moved->GetRightAxis() * -spreadDistance;
        // The start of the interpolation is the current position, so the factor is a share of the
        // remaining gap. A progress of 0.1 with a randomFactor of 1.5 closes 15 percent of it in
        // this call. The random factor gives the targets different paces.
        moved->set_position(Vector3::Lerp(moved->get_position(), out, spreadProgress * home->randomFactor));
    }
}

void GroupDragRotator::TurnSideHorizontal()
{
    Turn::TurnSideHorizontal(*this);
}

// Both axes get the same factor, so the ratio of sideways to upward movement is kept.
Vector2 GroupDragRotator::PointerFromTouch(Vector2 pixels)
{
    return Vector2(pixels.x * kTouchScale, pixels.y * kTouchScale);
}

// The pivot goes to the picked piece's group, so the side turns go round the group too.
void GroupDragRotator::OnPicked()
{
    // selectedPiece must be set before this call. The later steps read the group through
    // selectedGroup, both for the turn centre and for membership.
    selectedGroup = selectedPiece->get_transform()->GetParent();
    Transform* turning = Checked(pivot)->get_transform();
    turning->AssignParent(selectedGroup);
    // Placed after the change of parent, so the pivot ends on the group's world position whatever
    // the new parent did to its transform.
    turning->set_position(Checked(selectedGroup)->get_position());
}

// Gives a turn step the same spread that AutoTurnStep performs itself, again through the virtual
// slot.
void GroupDragRotator::BeforeTurnStep()
{
    VortanCallVirtual<&GroupDragRotator::SpreadOut>(this);
}

// Compares the parent recorded in Awake, so a piece that has been put under another parent since
// then still counts with its original group.
bool GroupDragRotator::InGroup(Transform* piece)
{
    return Object::Equal(CacheOf(piece)->cachedParent, selectedGroup);
}

Vector3 GroupDragRotator::TopTurnCentre()
{
    return Checked(selectedGroup)->get_position();
}

void GroupDragRotator::TurnSound()
{
    VortanCallVirtual<&GroupDragRotator::PlayTurnSound>(this);
}

void GroupDragRotator::OnTurnTopZ()
{
    Debug::Log(Texts::Managed(Texts::kTurnStepText));
}

// The pivot can be destroyed while FinishTurn waits for the end of the frame; in that case this
// answers true.
bool GroupDragRotator::FinishStops()
{
    return !Object::IsAlive(pivot);
}

// The parent recorded in Awake, which stays the same when the piece is moved under another
// transform.
Transform* GroupDragRotator::RestingParentOf(Transform* piece)
{
    return CacheOf(piece)->cachedParent;
}

// Puts the targets on their homes at once, where SnapToQuarterTurn used a tween. A target whose
// tween had not quite arrived still ends exactly on its home, and a home rotated in the meantime
// by OnTurnReleased is the one used.
void GroupDragRotator::AfterTurnFinished()
{
    for (Component* target : *Checked(spreadTargets))
        Checked(target)->get_transform()->set_position(HomeOf(target)->homeOffset);
}
