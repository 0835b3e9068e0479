#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/UI/EventSystem/EventTrigger.h"

// The script classes the generated scenes use, each at its id in "globalgamemanagers.assets" (the
// build writes that file from this table), and the tags and layers the scenes name.
namespace LevelScripts
{
enum Id
{
    kLoadingScreen = 2,
    kImage,
    kText,
    kTapController,
    kPlayerReaction,
    kTileHeightMarker,
    kDragRotator,
    kLevelGoal,
    kMoveCounter,
    kStageCounter,
    kTileRaiseTrigger,
    kSceneryRoot,
    // The front scenes' start loader, menus and the UI events that drive them.
    kStartupLoader,
    kChapterMenu,
    kLevelSelectMenu,
    kChapterButtonUnlocker,
    kTitleMenu,
    kButton,
    kEventSystem,
    kInputModule,
    kPhysicsRaycaster,
    kEventTrigger,
    // The finale and the special scenes after the levels.
    kFinaleGoal,
    kCameraSetup,
    kDelayedSceneLoad,
    kTapToContinue,
    kTimedMenuReturn,
    kIntroRevealSequence,
    kLinkedMeshHolder,
    kEndingGoal,
    // A chapter's last goal stores the chapter's completion key.
    kPrefFlagSetter,
    kMarkDoneOnArrival,
    // The mechanics of the later chapters.
    kPressureSwitch,
    kSlideSwapTrigger,
    kDockOrReloadTrigger,
    // The mechanics placed on named tiles and the forwarders that reach them by name.
    kKeyRotator,
    kPivotRotator,
    kReparentSequence,
    kCheckpointRestorer,
    kContactMessageSender,
    kStepMessageForwarder,
    // Every level's menu button.
    kMenuToggleButton,
    kHazardTrigger,
    // The menu's sound icon and the levels' canvas controls.
    kSoundToggleIcon,
    kGraphicRaycaster,
    kEndOfTable,
};

// The assets file's source: its preload data and one script entry per id.
std::string AssetsSource();

// Stored calls without an argument of script components' operations (target id, operation), as the
// UI events keep them.
std::string Calls(std::initializer_list<std::pair<int, const char*>> calls);
// One stored call of an operation that takes an int, with the argument it is called with.
std::string CallWithInt(int target, const char* method, int argument);
// An event trigger's binding of the calls to a kind of pointer event.
std::string Binding(TavixEngine::EventSystems::TriggerKind kind, const std::string& calls);

// A camera's fields beside its view: forward rendering to both eyes of the main display (a camera
// with no eye draws nothing but its clear).
constexpr const char* kCameraTargets = "\"m_RenderingPath\": 1, \"m_TargetDisplay\": 0, \"m_TargetEye\": 3, \"m_OcclusionCulling\": true";

// The engine's built-in font, the texts' face.
constexpr const char* kBuiltinFont = "\"fontAsset\": {\"builtin\": \"Arial.ttf\", \"class\": \"Font\"}";

// Content tag ids: 20000 + index in the tag manager's list, which is the game's own list of tags.
constexpr int kFirstContentTag = 20000;
constexpr int TagId(const char* tag)
{
    int index = 0;
    for (const char* known : Game::Texts::kTags)
    {
        if (std::string_view(known) == tag)
            return kFirstContentTag + index;
        ++index;
    }
    return -1;
}
constexpr int kCharacterTagId = TagId(Game::Texts::kCharacterTag);
constexpr int kTileTagId = TagId(Game::Texts::kTileTag);
constexpr int kObstacleTagId = TagId(Game::Texts::kObstacleTag);
constexpr int kWorldTagId = TagId(Game::Texts::kWorldTag);
static_assert(kCharacterTagId > 0 && kTileTagId > 0 && kObstacleTagId > 0 && kWorldTagId > 0);
constexpr int kMainCameraTag = 5; // the engine's built-in "MainCamera"

// Layer 8 is the one the tap accepts; fixed tiles lie on layer 9, which neither the tap nor the pick
// accepts; a tile a drag may pick carries a handle inside it on layer 10, the drag's pick layer (the
// tap's ray meets the tile around it first). Layer 2 (the engine's ignore-raycast layer) holds what
// must not stop a ray.
constexpr int kTileLayer = 8;
constexpr int kFixedLayer = 9;
constexpr int kHandleLayer = 10;
constexpr int kIgnoreRaycastLayer = 2;
constexpr int kHandleLayerMask = 1 << kHandleLayer;
// A handle's edge, in tiles: inside its tile, so the tile's own collider meets the tap's ray first.
constexpr double kHandleSize = 0.9;
// The menu's controls, the only colliders on the engine's default layer: the UI events' ray meets
// nothing else.
constexpr int kMenuLayer = 0;
constexpr int kMenuLayerMask = 1 << kMenuLayer;
constexpr const char* kTileLayerName = "Tiles";
constexpr const char* kFixedLayerName = "Fixed";
constexpr const char* kHandleLayerName = "Handles";
} // namespace LevelScripts
