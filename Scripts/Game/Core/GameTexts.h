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
#include "Platform/ScriptRuntime/VortanStringPool.h"

namespace Game::Texts
{
// The managed string of one of the texts below: pooled, as a script's literal is, so it is made once
// and a tag name is compared by its address.
inline System::String* Managed(const char* text)
{
    return VortanStringLiteral(text);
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
constexpr const char* kTargetTag = "Target";
constexpr const char* kSecondCharacterTag = kSecondPlayerTag;
// Relay contacts: objects the character has absorbed, a contact that only signals, the beacon the
// tag hand-over hides, what bursts a particle trigger.
constexpr const char* kAbsorbedTag = "Absorbed";
constexpr const char* kExtraContactTag = "ExtraContact";
constexpr const char* kBeaconTag = "Beacon";
constexpr const char* kBurstTag = "Burst";
constexpr const char* kWorldTag = "World";

constexpr const char* kTags[] = {kCharacterTag,    kTileTag,  kSwapperTag,      kMarkerTag,       kObstacleTag, kSecondPlayerTag,
                                 kPopupTag,        kGroupMemberTagA, kGroupMemberTagB, kBlockerTag, kNoTurnTag,
                                 kTargetTag,       kAbsorbedTag,     kExtraContactTag, kBeaconTag,  kBurstTag,
                                 kWorldTag};

// --- Layers ---
constexpr int kTileLayer = 8;

// --- Object names found by name ---
constexpr const char* kHubObjectName = "Message Hub";
constexpr const char* kLoadingScreenObjectName = "Loading Screen";
// The one object a contact destroyer takes with it.
constexpr const char* kContactName = "Dissolving Piece";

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
constexpr const char* kCheckpointKey = "Checkpoint";
constexpr const char* kCountKey = "TurnCount";
constexpr const char* kGroupDockText = "ReparentSequence: docking a group.";
// --- Level exits, the target counter and the decorations ---
// Build index of the furthest scene reached; the level buttons compare against it.
constexpr const char* kReachedSceneKey = "ReachedScene";
constexpr const char* kTargetMarkerTag = kMarkerTag;
constexpr const char* kTargetMark = "I";
// The targets send it by name: the managed name of TargetCounter's Decrement.
constexpr const char* kTargetDoneMessage = "Decrement";
constexpr const char* kAllTargetsDoneText = "TargetCounter: all targets done.";
constexpr const char* kTargetCompleteText = "TargetCounter: the level is aligned.";
// Managed names of the decorations' scheduled operations.
constexpr const char* kWanderFlipMethod = "FlipTargets";
constexpr const char* kWanderRemoveMethod = "RemoveSelf";
constexpr const char* kAnimationReplayMethod = "PlayRandomly";
constexpr const char* kDecorationClipName = "Idle";
constexpr const char* kLiftDoneMessage = "LiftDone";
constexpr const char* kGridContainerName = "Block Grid";

// --- Level triggers: drops, relays, reloads, docking, the turn-time collider switch ---
constexpr const char* kDockNoteText = "DockOrReloadTrigger: level restarted.";
constexpr const char* kReloadText = "DockOrReloadTrigger: reloading the level.";
constexpr const char* kDockText = "DockOrReloadTrigger: docking the carrier.";
constexpr const char* kHazardText = "HazardTrigger: a piece ran into the hazard.";
constexpr const char* kColliderOnText = "TurnColliderSwitch: collider on.";

// --- Level mechanisms: sink, slide-swap, pressure switch, reveal pickup, pivot and key rotators ---
constexpr const char* kMainColourProperty = "_Color";
constexpr const char* kSharedClipName = "Default";
// The managed name of SlideSwapTrigger::FinishSwap; nothing receives the incoming one.
constexpr const char* kOutgoingFinishedMessage = "FinishSwap";
constexpr const char* kIncomingFinishedMessage = "IncomingArrived";
// The managed name of PivotRotator::CollectAndStep and of KeyRotator::Fly.
constexpr const char* kPivotStepMessage = "CollectAndStep";
constexpr const char* kKeyFlyMessage = "Fly";

// --- Goals, the gradient background and the move display ---
constexpr const char* kBackgroundCameraName = "Background Camera";
constexpr const char* kGradientQuadName = "Gradient Quad";
constexpr const char* kMissingCameraText = "CameraSetup: no camera on this object, no background is built.";
constexpr const char* kAbsorbedText = "LevelGoal: an object was absorbed.";
// Broadcast to what a goal absorbs or dismisses; the managed name of the receivers' method.
constexpr const char* kAbsorbedMessage = "Absorbed";
// Broadcast to a goal's grandparent once the character has settled there.
constexpr const char* kGoalReachedMessage = "GoalReached";
// The clip every celebration child plays, by its state's name.
constexpr const char* kCelebrationClipName = "Celebrate";
// The move display: start prefix or move prefix, the count, the separator, the par.
constexpr const char* kMoveLabelStartPrefix = "Par ";
constexpr const char* kMoveLabelPrefix = "Moves ";
constexpr const char* kMoveLabelSeparator = " / ";
// --- Staging: clip timing, scatter intros, scene colours, tap scaler, spinner ---
// The managed name of AnimationWindowPlayer::StopAnimation.
constexpr const char* kStopAnimationMethod = "StopAnimation";
// The intro flights' start callback: the same message the walkers' flights start with.
constexpr const char* kScatterStartMessage = kMoveStartMessage;
// The scene colour gradients: start and end of each, six hexadecimal digits (red, green, blue).
constexpr const char* kGradientStartText1 = "4C7FBF";
constexpr const char* kGradientEndText1 = "BF4C7F";
constexpr const char* kGradientStartText2 = "3FA05A";
constexpr const char* kGradientEndText2 = "E0C040";
constexpr const char* kGradientStartText3 = "8040C0";
constexpr const char* kGradientEndText3 = "40C0C0";
constexpr const char* kSceneShaderName = "Tavix/SceneTint";
constexpr const char* kSecondColourProperty = "_SecondColor";
constexpr const char* kThirdColourProperty = "_ThirdColor";
constexpr const char* kFirstFloatProperty = "_Value1";
constexpr const char* kSecondFloatProperty = "_Value2";
constexpr const char* kThirdFloatProperty = "_Value3";
} // namespace Game::Texts

// --- Scene flow and the menus: start loader, level buttons, chapter carousel, level select, title menu ---
namespace Game::Texts
{
// The scene layout by build index: the first scene, the menu, level n at 2 + n (n 0 to 39), then the
// special scenes the loading screen reaches.
constexpr int kFirstSceneIndex = 0;
constexpr int kMenuSceneIndex = 1;
constexpr int kFirstLevelSceneIndex = 2;
constexpr int kLevelCount = 40;
constexpr int kLastLevelSceneIndex = kFirstLevelSceneIndex + kLevelCount - 1;
constexpr int kSpecialSceneIndices[] = {43, 44, 45, 46};
// One best-moves key per level, in level order (the key of build index b is entry b - 2): the chapter
// menu's "level i + 1" and the finish's "build index a" name the same entry.
constexpr const char* kBestMovesKeys[] = {
    "BestMoves1",  "BestMoves2",  "BestMoves3",  "BestMoves4",  "BestMoves5",  "BestMoves6",  "BestMoves7",
    "BestMoves8",  "BestMoves9",  "BestMoves10", "BestMoves11", "BestMoves12", "BestMoves13", "BestMoves14",
    "BestMoves15", "BestMoves16", "BestMoves17", "BestMoves18", "BestMoves19", "BestMoves20", "BestMoves21",
    "BestMoves22", "BestMoves23", "BestMoves24", "BestMoves25", "BestMoves26", "BestMoves27", "BestMoves28",
    "BestMoves29", "BestMoves30", "BestMoves31", "BestMoves32", "BestMoves33", "BestMoves34", "BestMoves35",
    "BestMoves36", "BestMoves37", "BestMoves38", "BestMoves39", "BestMoves40"};
constexpr const char* kSplashDoneText = "SplashTimer: splash done, loading the menu.";
// The managed names of ChapterMenu's RefreshItems and FinishAutoAdvance, reached by its tweens.
constexpr const char* kCarouselRefreshMessage = "RefreshItems";
constexpr const char* kCarouselFinishMessage = "FinishAutoAdvance";
// The managed names of LevelSelectMenu's repeat steps, invoked by the engine while an arrow is held.
constexpr const char* kRepeatNextMethod = "RepeatNextStep";
constexpr const char* kRepeatPreviousMethod = "RepeatPreviousStep";
// The title menu's messages carry this marker where a line breaks.
constexpr const char* kLineBreakMarker = "|";
constexpr const char* kLineBreakReplacement = "\n";
// The managed name of TitleMenu's HideFlyingObject, sent by the fly-away tween on arrival.
constexpr const char* kFlyAwayMessage = "HideFlyingObject";

// --- Chapter completion: one key per chapter, also the chapter's completion achievement ---
constexpr const char* kChapterCompleteKeys[] = {"ChapterComplete1", "ChapterComplete2", "ChapterComplete3", "ChapterComplete4", "ChapterComplete5"};
// The managed name of PrefFlagSetter's MarkDone, which the arrival at a chapter's last goal reaches.
constexpr const char* kMarkDoneMethod = "MarkDone";

// --- Achievements and the game service ---
// The few-moves achievements of chapters 1 to 4, and chapter 5's extra one.
constexpr const char* kFewMovesAchievements[] = {"FewMoves1", "FewMoves2", "FewMoves3", "FewMoves4"};
constexpr const char* kChapterFiveExtraAchievement = "ChapterFiveExtra";
constexpr const char* kReportSucceededText = "Achievement reported";
constexpr const char* kReportFailedText = "Achievement report failed";
constexpr const char* kSignedInText = "Signed in to the game service";
constexpr const char* kSignInFailedText = "Signing in to the game service failed";
constexpr const char* kDescriptionCountPrefix = "Achievement descriptions loaded: ";
constexpr const char* kDescriptionCountSuffix = " in all";
constexpr const char* kNoDescriptionsText = "No achievement descriptions";

// --- The in-level menu button ---
// The panel animator's bool parameter: true shows the panel.
constexpr const char* kMenuOpenParameter = "MenuOpen";
// The second message that closes the panel (the first is the turn-started message).
constexpr const char* kCloseMenuMessage = "CloseMenu";
} // namespace Game::Texts
