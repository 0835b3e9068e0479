#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"

// The rules both drag-to-rotate controllers share: how a drag is classified by face and sector, the
// pointer's direction and the touch scale, the drag sign of a turn step, the turning sound, which
// pieces a slice gathers and where a finished piece comes to rest.
namespace Game::DragTurn
{
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kAxisScale = 6.0f; // pointer axes to pointer movement
constexpr float kPickDistance = 100.0f;
constexpr float kMaxDragPixels = 300.0f;
constexpr float kSnapSeconds = 0.2f;
constexpr float kClickVolumeMin = 0.4f, kClickVolumeMax = 1.0f;
constexpr float kClickPitchMin = 1.1f, kClickPitchMax = 1.4f;
constexpr float kAutoTurnDone = 87.0f; // degrees accumulated that end an automatic turn
constexpr float kAutoTurnRate = 2.0f;  // quarter turns per second, at most one a frame
constexpr float kQuarterTurn = 90.0f;

enum class TurnKind : int32_t
{
    None,
    TopX,
    TopZ,
    SideVertical,
    SideHorizontal,
};

// The turn a drag at angle (degrees in [0, 360)) over a face with this normal sets: a face is a top
// or bottom face when nearest(normal.y * 10) is 10 or -10. Sectors exclude their lower bound.
TurnKind Classify(TavixEngine::Vector3 normal, float angle);

// atan2 of the pointer's offset in degrees, (-180, 180].
float SignedDirection(TavixEngine::Vector3 from, TavixEngine::Vector3 to);
// The same direction in [0, 360).
float DirectionDegrees(TavixEngine::Vector3 from, TavixEngine::Vector3 to);

// A touch's pixel move scaled so that one percent of the screen height counts 1 in both directions.
// A screen of no height gives no movement rather than infinite angles.
TavixEngine::Vector2 ScreenShareDelta(TavixEngine::Vector2 pixels, int32_t screenHeight);

// +1 when a > above or a <= atOrBelow, else -1.
float DragSign(float a, float above, float atOrBelow);

// On a playing source a moving step sets full volume and a resting one fades it by twice the frame
// time, stopping it once below 0.1; a quiet source starts on a moving step.
void ApplyTurnSound(TavixEngine::AudioSource* sound, float step);

enum class Coordinate : int32_t
{
    X = 0,
    Y = 1,
    Z = 2,
};
// The slice a position lies in along a coordinate: nearest(the coordinate).
double SliceOf(TavixEngine::Vector3 position, Coordinate coordinate);

// Whether a piece still takes part: entries destroyed since the start are skipped, so that a piece
// taken out of the level never stops a later turn or finish half-way.
bool IsLivePiece(TavixEngine::Transform* piece);
// A live piece that still carries the piece tag (the tag's managed text, made once a gather).
bool IsTaggedPiece(TavixEngine::Transform* piece, System::String* pieceTag);

// nearest(nearest(c / 90) * 90) for each angle.
TavixEngine::Vector3 RestingAngles(TavixEngine::Vector3 angles);
// nearest(p * 1000) / 1000 for each coordinate.
TavixEngine::Vector3 RestingPosition(TavixEngine::Vector3 position);

// Puts a piece to rest after a turn: parented to its resting parent, angles on quarter turns, unit
// scale; the position on the thousandth grid when roundPosition.
void RestPiece(TavixEngine::Transform* piece, TavixEngine::Transform* parent, bool roundPosition);

// Whether a direction matches one of the axes, by the engine's vector equality.
bool IsDirection(TavixEngine::Vector3 direction, TavixEngine::Vector3 axis);
} // namespace Game::DragTurn
