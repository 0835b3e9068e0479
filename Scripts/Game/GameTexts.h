#pragma once

// The one table of the game's literal texts: every tag, object name found by name, preference key,
// hub message, name reached by message, log text and the like that the game's classes use is one
// constant here, one text per role, used wherever the role recurs. Content takes its tags, object
// names and keys from here as well. A role that the tap-to-move share of the game names differently
// is the same constant under its second name, never a second text. A name reached by message is the
// managed name under which the receiving method is registered.
//
// Every tag of kTags is registered in the TagManager of Content/Data/globalgamemanagers.json (a test
// of the built player data checks it); a class that adds a tag adds it to both.
#include "Platform/ScriptRuntime/ManagedObjects.h"

namespace Game::Texts
{
// A new managed string of one of the texts below.
inline System::String* Managed(const char* text)
{
    return System::String::New(text);
}

// --- Tags ---
constexpr const char* kCharacterTag = "Character";
constexpr const char* kPlayerTag = kCharacterTag;
constexpr const char* kTileTag = "Tile";
constexpr const char* kPieceTag = kTileTag;
constexpr const char* kSwapperTag = "Swapper";
constexpr const char* kMarkerTag = "Marker";
constexpr const char* kObstacleTag = "Obstacle";
constexpr const char* kSecondPlayerTag = "SecondCharacter";
constexpr const char* kPopupTag = "Popup";
constexpr const char* kGroupMemberTagA = "GroupMemberA";
constexpr const char* kGroupMemberTagB = "GroupMemberB";
// Its own text, never the swapper tag: the walker's re-attachment gives the taps back only without one.
constexpr const char* kBlockerTag = "Blocker";
constexpr const char* kNoTurnTag = "NoTurn";
// What a level goal swallows instead of ending the level.
constexpr const char* kAbsorbedTag = "Absorbed";

constexpr const char* kTags[] = {kCharacterTag,    kTileTag,  kSwapperTag,      kMarkerTag,       kObstacleTag, kSecondPlayerTag,
                                 kPopupTag,        kGroupMemberTagA, kGroupMemberTagB, kBlockerTag, kNoTurnTag,
                                 kAbsorbedTag};

// --- Layers ---
constexpr int kTileLayer = 8;

// --- Object names found by name ---
constexpr const char* kHubObjectName = "Message Hub";

// --- Player-preference keys ---
constexpr const char* kUnlockedLevelKey = "UnlockedLevel";
constexpr const char* kHighestLevelKey = kUnlockedLevelKey;
constexpr const char* kLevelFinishedKey = "LevelFinished";
constexpr const char* kLevelCompleteKey = kLevelFinishedKey;
constexpr const char* kSoundPreferenceKey = "Sound";
constexpr const char* kCurrentLevelKey = "CurrentLevel";
constexpr const char* kLastLevelKey = kCurrentLevelKey;
// Followed by the level number (1 to 40): one best move count per level.
constexpr const char* kBestMovesKeyPrefix = "BestMoves";

// --- Animation state names ---
constexpr const char* kAnimationStateA = "StateA";
constexpr const char* kAnimationStateB = "StateB";

// --- Names reached by call: tween callbacks (texts 1 to 4) and the tap controller's delayed call ---
constexpr const char* kMoveStartCallback = "StartStepSequence";
constexpr const char* kMoveFinishCallback = "StartSwapperSequence";
constexpr const char* kTurnFinishCallback = "SnapRotation";
constexpr const char* kDropStartCallback = "React";
constexpr const char* kTapDelayedCall = "SinkFarTilesIfEnabled";
constexpr const char* kSnapFinishCallback = "SnapFinished";
constexpr const char* kFlagSwingFinishCallback = "FlagSettled";
// A walker's move tween names them too: taps go off when its move starts, it re-attaches when it ends.
constexpr const char* kMoveStartMessage = kMoveStartCallback;
constexpr const char* kMoveCompleteMessage = kMoveFinishCallback;
// The drag controllers' snap tween ends on it: the managed name of their FinishTurn.
constexpr const char* kFinishTurnMessage = "FinishTurn";
// The idle bob's delayed start: the managed name of StartIdleBob.
constexpr const char* kIdleStartMethod = "StartIdleBob";

constexpr const char* kPopupClosedCallback = "PopupClosed";
constexpr const char* kGustOperation = "StrongGust";

// --- Tween easing and looping names shared by the game's scripts (the tween library's member names) ---
constexpr const char* kEaseTypeValue1 = "QuadraticOut";
constexpr const char* kEaseTypeValue2 = "QuadraticInOut";
constexpr const char* kEaseTypeValue3 = "CubicIn";
constexpr const char* kPingPongLoop = "PingPong";

// --- Animation clip names ---
constexpr const char* kRiseClipName = "Rise";

// --- Input axes ---
constexpr const char* kDragAxis = "Mouse X";
constexpr const char* kPointerAxisX = kDragAxis;
constexpr const char* kPointerAxisY = "Mouse Y";

// --- Material colour properties: the tint of an automatic turn about y, z and x ---
constexpr const char* kTintColourY = "_TintY";
constexpr const char* kTintColourZ = "_TintZ";
constexpr const char* kTintColourX = "_TintX";

// --- Tween easing and looping names ---
constexpr const char* kIdleBobEasing = "SineInOut";
constexpr const char* kBobLooping = kPingPongLoop;

// --- Hub messages (each also the name of the receiving method) ---
constexpr const char* kTurnStartedMessage = "TurnStarted";
constexpr const char* kTurnFinishedMessage = "TurnFinished";
constexpr const char* kMoveMadeMessage = "MoveMade";
constexpr const char* kStepMessage = kMoveMadeMessage;
constexpr const char* kTurnReleasedMessage = "TurnReleased";
constexpr const char* kCountMessage = kTurnReleasedMessage;
constexpr const char* kLevelFailedMessage = "LevelFailed";
constexpr const char* kFailMessage = kLevelFailedMessage;
constexpr const char* kTurnSettledMessage = "TurnSettled";
constexpr const char* kSettledMessage = kTurnSettledMessage;
constexpr const char* kMessageTriggerMessage = "MessageTriggered";

// --- Log texts ---
constexpr const char* kHubEmptyNameOnRegisterText = "MessageHub: an observer can not be added under an empty message name.";
constexpr const char* kHubEmptyNameOnPostText = "MessageHub: a message without a name can not be posted.";
constexpr const char* kLastStageText = "MoveCounter: no moves left.";
constexpr const char* kAutoTurnFinishedText = "DragRotator: automatic turn finished.";
constexpr const char* kTurnStepText = "DragRotator: turning about z.";
// Followed directly by the message name.
constexpr const char* kHubNoObserversText = "MessageHub: nobody observes ";

// --- Mechanics of the tap-to-move levels: raise trigger, feedback effects, scroller, checkpoints, docking ---
constexpr const char* kTriggerEnterMessage = "OnTriggerEnter";
constexpr const char* kTriggerExitMessage = "OnTriggerExit";
constexpr const char* kRaiseStartCallback = "HoldPlayer";
constexpr const char* kRaiseFinishCallback = "StartRelease";
// Ease and loop texts of the feedback, scroller and grow tweens (a curve's member name, a repeat mode's).
constexpr const char* kFeedbackEase = kEaseTypeValue1;
constexpr const char* kGrowLoop = kPingPongLoop;
constexpr const char* kCheckpointKey = "Checkpoint";
constexpr const char* kCountKey = "TurnCount";
constexpr const char* kGroupDockText = "ReparentSequence: docking a group.";

// --- Goals, the gradient background and the move display ---
constexpr const char* kLoadingScreenObjectName = "Loading Screen";
constexpr const char* kBackgroundCameraName = "Background Camera";
constexpr const char* kGradientQuadName = "Gradient Quad";
constexpr const char* kMissingCameraText = "CameraSetup: no camera on this object, no background is built.";
constexpr const char* kAbsorbedText = "LevelGoal: an object was absorbed.";
// Broadcast to what a goal absorbs or dismisses; the managed name of the receivers' method.
constexpr const char* kAbsorbedMessage = "Absorbed";
// Broadcast to a goal's grandparent once the character has settled there.
constexpr const char* kGoalReachedMessage = "GoalReached";
constexpr const char* kGoalMarkerEasing = "OvershootOut";
constexpr const char* kRevealEasing = kEaseTypeValue2;
constexpr const char* kButtonPulseEasing = "ElasticOut";
// The clip every celebration child plays, by its state's name.
constexpr const char* kCelebrationClipName = "Celebrate";
// The move display: start prefix or move prefix, the count, the separator, the par.
constexpr const char* kMoveLabelStartPrefix = "Par ";
constexpr const char* kMoveLabelPrefix = "Moves ";
constexpr const char* kMoveLabelSeparator = " / ";
} // namespace Game::Texts
