/*
 * Turns pointer movement into a kind of turn, a sign and a sound level, and puts pieces back on
 * exact angles and positions once a turn ends. Nothing is stored here: results depend on the
 * arguments, apart from the frame time read for the sound fade. A press runs through
 * DirectionDegrees into Classify, while turn steps use SignedDirection with DragSign and compare
 * slices through SliceOf.
 */
#include "Scripts/Game/Turning/DragTurnRules.h"

#include <cmath>

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameRounding.h"
#include "Scripts/Game/Core/GameTexts.h"

using namespace TavixEngine;

namespace
{
constexpr double kFaceTenths = 10.0;
constexpr float kFullCircle = 360.0f;
constexpr float kScreenShare = 0.01f;
constexpr float kPercent = 100.0f;
constexpr float kSoundFadeRate = 2.0f;
constexpr float kSoundStopVolume = 0.1f;
constexpr double kPositionGrid = 1000.0;

// (low, high]
bool InSector(float angle, float low, float high)
{
    return angle > low && angle <= high;
}

bool IsTopOrBottom(Vector3 normal)
{
    // A normal.y of 0.97 gives 9.7, which rounds to 10 and counts as a top face; 0.9 gives 9 and
    // does not.
    return std::fabs(Game::Nearest(static_cast<double>(normal.y) * kFaceTenths)) == kFaceTenths;
}

float CoordinateOf(Vector3 v, Game::DragTurn::Coordinate coordinate)
{
    switch (coordinate)
    {
    case Game::DragTurn::Coordinate::X: return v.x;
    case Game::DragTurn::Coordinate::Y: return v.y;
    case Game::DragTurn::Coordinate::Z:
    default: return v.z;
    }
}
} // namespace

namespace Game::DragTurn
{
TurnKind Classify(Vector3 normal, float angle)
{
    if (IsTopOrBottom(normal))
    {
        if (InSector(angle, 105.0f, 165.0f) || InSector(angle, 285.0f, 345.0f))
            return TurnKind::TopX;
        if (InSector(angle, 15.0f, 75.0f) || InSector(angle, 195.0f, 255.0f))
            return TurnKind::TopZ;
        return TurnKind::None;
    }
    // The sectors leave gaps: 60 degrees on a side face matches nothing and falls through to None.
    if (InSector(angle, 75.0f, 105.0f) || InSector(angle, 255.0f, 285.0f))
        return TurnKind::SideVertical;
    if (InSector(angle, 135.0f, 215.0f) || InSector(angle, 0.0f, 45.0f) || InSector(angle, 305.0f, 360.0f))
        return TurnKind::SideHorizontal;
    return TurnKind::None;
}

float SignedDirection(Vector3 from, Vector3 to)
{
    // Equal points give 0, which HandlePress takes as no drag yet.
    return std::atan2(to.y - from.y, to.x - from.x) * kDegreesPerRadian;
}

float DirectionDegrees(Vector3 from, Vector3 to)
{
    const float a = SignedDirection(from, to);
    // Straight down is -90 from atan2 and becomes 270, the range Classify's sectors are written
    // in.
    return a < 0.0f ? a + kFullCircle : a;
}

Vector2 ScreenShareDelta(Vector2 pixels, int32_t screenHeight)
{
    if (screenHeight <= 0)
        return Vector2(0.0f, 0.0f);
    const float h = static_cast<float>(screenHeight);
    return Vector2(pixels.x / (h * kScreenShare), pixels.y / h * kPercent);
}

float DragSign(float a, float above, float atOrBelow)
{
    // Callers pass bounds 180 degrees apart, so the +1 half wraps across 180: with 45 and -135,
    // both 90 and -170 give +1, while 0 gives -1.
    return a > above || a <= atOrBelow ? 1.0f : -1.0f;
}

void ApplyTurnSound(AudioSource* sound, float step)
{
    Checked(sound);
    if (sound->get_isPlaying())
    {
        if (step != 0.0f)
        {
            sound->set_volume(1.0f);
            return;
        }
        // From full volume the fade takes about 0.45 seconds to reach the stop level.
        sound->set_volume(sound->get_volume() - kSoundFadeRate * Time::get_deltaTime());
        if (sound->get_volume() < kSoundStopVolume)
            sound->Stop();
        return;
    }
    if (step != 0.0f)
    {
        sound->PlayNoDelay();
        sound->set_volume(1.0f);
    }
}

double SliceOf(Vector3 position, Coordinate coordinate)
{
    // Rounding lets GatherSlice compare slices with ==: 0.98 and 1.02 both give 1.
    return Nearest(CoordinateOf(position, coordinate));
}

bool IsLivePiece(Transform* piece)
{
    return TavixEngine::Object::IsAlive(piece);
}

bool IsTaggedPiece(Transform* piece, System::String* pieceTag)
{
    return IsLivePiece(piece) && piece->CompareTag(pieceTag);
}

Vector3 RestingAngles(Vector3 angles)
{
    return NearestPerComponent(NearestQuarterTurns(angles));
}

Vector3 RestingPosition(Vector3 p)
{
    const auto grid = [](float c) { return static_cast<float>(Nearest(static_cast<double>(c) * kPositionGrid) / kPositionGrid); };
    return Vector3(grid(p.x), grid(p.y), grid(p.z));
}

void RestPiece(Transform* piece, Transform* parent, bool roundPosition)
{
    // Local scale is relative to the parent, so the parent is assigned before the scale is reset.
    piece->AssignParent(parent);
    piece->SetEulerDegrees(RestingAngles(piece->GetEulerDegrees()));
    piece->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    if (roundPosition)
        piece->set_position(RestingPosition(piece->get_position()));
}

bool IsDirection(Vector3 direction, Vector3 axis)
{
    return Vector3::ApproxEqual(direction, axis);
}
} // namespace Game::DragTurn
