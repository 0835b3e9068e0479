/*
 * Supplies the state and the special cases for turning slices of one kind of board, and adds an
 * automatic turn with a colour fade. Most methods pass this object on to the Game::DragTurn
 * functions, which are given its fields and hooks to work with. Start has to come first, since it
 * creates the pivot and collects the pieces and sounds the later steps read. A turn closes through
 * FinishTurn, which leaves the closing work to a coroutine, while AutoTurnStep advances an
 * automatic turn by one step per call.
 */
#include "Scripts/Game/Turning/DragRotatorA.h"

#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Game/Turning/DragTurnSteps.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"

using namespace Game;
using namespace TavixEngine;
namespace Turn = Game::DragTurn;

namespace
{
Material* MaterialOf(GameObject* object)
{
    return Checked(ComponentOf<Renderer>(object)->get_material());
}

// One row for each axis of an automatic turn: the coordinate given to the end check, the axis to
// turn about, the material colour to fade towards and whether the end is logged.
struct AutoMode
{
    Turn::Coordinate coordinate;
    Vector3 axis;
    const char* tintProperty;
    bool logsEnd;
};

// The y mode is the one that ends without a log line.
constexpr AutoMode kAutoY{Turn::Coordinate::Y, Vector3(0.0f, 1.0f, 0.0f), Texts::kTintColourY, false};
constexpr AutoMode kAutoZ{Turn::Coordinate::Z, Vector3(0.0f, 0.0f, 1.0f), Texts::kTintColourZ, true};
constexpr AutoMode kAutoX{Turn::Coordinate::X, Vector3(1.0f, 0.0f, 0.0f), Texts::kTintColourX, true};
} // namespace

// The virtual slots in the order derived classes rely on.
VORTAN_CLASS_BEGIN(Game::DragRotatorA, kImage, kNamespace, "DragRotatorA", kVortanTypeAttrPublic)
    VORTAN_FIELD(minDragPixels, kVortanFieldAttrPublic);
    VORTAN_FIELD(hitNormal, kVortanFieldAttrPrivate);
    VORTAN_FIELD(character, kVortanFieldAttrPrivate);
    VORTAN_FIELD(pressPosition, kVortanFieldAttrPrivate);
    VORTAN_FIELD(dragAngle, kVortanFieldAttrPrivate);
    VORTAN_FIELD(turnSpeed, kVortanFieldAttrPublic);
    VORTAN_FIELD(pivot, kVortanFieldAttrPrivate);
    VORTAN_FIELD(selectedPiece, kVortanFieldAttrPublic);
    VORTAN_FIELD(pieces, kVortanFieldAttrPrivate);
    VORTAN_FIELD(pickMask, kVortanFieldAttrPublic);
    VORTAN_FIELD(soundHolder, kVortanFieldAttrPublic);
    VORTAN_FIELD(dragDistance, kVortanFieldAttrPrivate);
    VORTAN_FIELD(boardRoot, kVortanFieldAttrPrivate);
    VORTAN_FIELD(sideVerticalTurn, kVortanFieldAttrPrivate);
    VORTAN_FIELD(sideHorizontalTurn, kVortanFieldAttrPrivate);
    VORTAN_FIELD(topXTurn, kVortanFieldAttrPrivate);
    VORTAN_FIELD(topZTurn, kVortanFieldAttrPrivate);
    VORTAN_FIELD(sliceX, kVortanFieldAttrPrivate);
    VORTAN_FIELD(sliceY, kVortanFieldAttrPrivate);
    VORTAN_FIELD(sliceZ, kVortanFieldAttrPrivate);
    VORTAN_FIELD(autoTurn, kVortanFieldAttrPublic);
    VORTAN_FIELD(turnedAngle, kVortanFieldAttrPrivate);
    VORTAN_FIELD(stepAngle, kVortanFieldAttrPrivate);
    VORTAN_FIELD(turnSounds, kVortanFieldAttrPrivate);
    VORTAN_FIELD(pointerDeltaX, kVortanFieldAttrPrivate);
    VORTAN_FIELD(pointerDeltaY, kVortanFieldAttrPrivate);
    VORTAN_FIELD(dragSign, kVortanFieldAttrPrivate);
    VORTAN_FIELD(tintProgress, kVortanFieldAttrPrivate);
    VORTAN_FIELD(tintTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(autoAxisY, kVortanFieldAttrPublic);
    VORTAN_FIELD(autoAxisZ, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrFamily | kVortanMethodAttrVirtual);
    VORTAN_METHOD(Update, kVortanMethodAttrFamily | kVortanMethodAttrVirtual);
    VORTAN_METHOD(SnapToQuarterTurn, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(FinishTurn, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(TurnTopX, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(TurnTopZ, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(TurnSideVertical, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(TurnSideHorizontal, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(AutoTurnStep, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(Unused, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
VORTAN_CLASS_END()

void DragRotatorA::Start()
{
    // The order of the sources matters: 0 sounds for TurnSound and 1 for automatic turns, so the
    // holder needs at least two.
    turnSounds = Checked(soundHolder)->GetComponentsOfType<AudioSource>();
    character = GameObject::FindWithTag(Texts::Managed(Texts::kCharacterTag));
    pivot = VortanNew<GameObject>();
    boardRoot = get_transform()->GetParent();
    // The pivot becomes a sibling of this object, under the same parent that RestingParentOf
    // returns for the pieces.
    pivot->get_transform()->AssignParent(boardRoot);
    // Filled once from the tagged objects found now; this class does not add pieces that are
    // tagged later.
    pieces = TransformList::New();
    System::ArrayOf<GameObject*>* found = GameObject::FindGameObjectsWithTag(Texts::Managed(Texts::kPieceTag));
    for (GameObject* piece : *found)
        pieces->Add(piece->get_transform());
}

void DragRotatorA::Update()
{
    Turn::DragUpdate(*this);
}

void DragRotatorA::SnapToQuarterTurn()
{
    Turn::SnapPivot(*this);
}

// Reached by the snap tween's completion message: the engine starts the enumerator it returns.
System::Collections::IEnumerator* DragRotatorA::FinishTurn()
{
    return AsEnumerator(FinishAfterFrame());
}

VortanCoroutine DragRotatorA::FinishAfterFrame()
{
    // Waits for the end of the frame, so the closing work comes after that frame's updates and not
    // in the middle of them.
    co_yield VortanNew<TavixEngine::WaitForEndOfFrame>();
    Turn::CompleteFinish(this);
}

void DragRotatorA::TurnTopX()
{
    Turn::TurnTopX(*this);
}

void DragRotatorA::TurnTopZ()
{
    Turn::TurnTopZ(*this);
}

void DragRotatorA::TurnSideVertical()
{
    Turn::TurnSideVertical(*this);
}

void DragRotatorA::TurnSideHorizontal()
{
    Turn::TurnSideHorizontal(*this);
}

// Always the positive sense about the mode's axis, at most a quarter turn a frame; the threshold is
// checked before the step, so the finish rounds whatever was reached to the nearest quarter turn.
void DragRotatorA::AutoTurnStep()
{
    Turn::PrepareCharacter(character);
    // The sound is given the step of the previous call, since stepAngle is renewed only further
    // down.
    Turn::ApplyTurnSound((*Checked(turnSounds))[1], stepAngle);
    // Y wins when both flags are set; with neither set the turn goes about x.
    const AutoMode& mode = autoAxisY ? kAutoY : autoAxisZ ? kAutoZ : kAutoX;
    if (Turn::AutoTurnEnded(*this, mode.coordinate))
    {
        if (mode.logsEnd)
            Debug::Log(Texts::Managed(Texts::kAutoTurnFinishedText));
        return;
    }
    stepAngle = Turn::AutoTurnStepAngle();
    // Taken from the angle reached before this step: at half of kQuarterTurn the progress is 0.5,
    // which gives a colour midway between white and the piece's own.
    tintProgress = Mathf::Abs(turnedAngle) / Turn::kQuarterTurn;
    // Read on every step, even without a tint target, so selectedPiece must be set and have a
    // renderer with a material.
    const Color pieceColour = MaterialOf(selectedPiece)->GetColorByName(Texts::Managed(mode.tintProperty));
    if (Object::IsAlive(tintTarget))
        MaterialOf(tintTarget)->SetMainColor(Color::Lerp(Color::White(), pieceColour, tintProgress));
    // The centre is wherever the pivot stands now; only the axis comes from the chosen mode.
    Turn::TurnPivotAbout(*this, Turn::PivotPosition(*this), mode.axis);
}

void DragRotatorA::AutoTurnEnding()
{
    MaterialOf(tintTarget)->SetMainColor(Color::White());
}

// Hands over the screen's height along with the pixels, where DragRotatorB scales touches by a
// fixed factor.
Vector2 DragRotatorA::PointerFromTouch(Vector2 pixels)
{
    return Turn::ScreenShareDelta(pixels, Screen::get_height());
}

Vector3 DragRotatorA::TopTurnCentre()
{
    return Turn::PivotPosition(*this);
}

// AutoTurnStep does not pass through this hook; it plays source 1 itself.
void DragRotatorA::TurnSound()
{
    Turn::ApplyTurnSound((*Checked(turnSounds))[0], stepAngle);
}
