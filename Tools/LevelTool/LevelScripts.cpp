/*
 * Holds the table of script classes that scenes refer to by id, and writes it out as the assets
 * source. An entry's place in the table decides the id its asset gets, so the table and the Id
 * values have to keep the same order, which is checked when compiling. The other functions build
 * the JSON text of stored event calls: one call is written first, wrapped into a listener group,
 * and the group can then be bound to a trigger kind.
 */
#include "Tools/LevelTool/LevelScripts.h"

#include "Scripts/EngineApi/Events/ScriptEvents.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/UI/ScriptImage.h"
#include "Tools/LevelTool/SceneWriter.h"

namespace LevelScripts
{
namespace
{
// One script class as the assets source names it; `image` is written as its assembly name.
struct Script
{
    Id id;
    const char* name;
    const char* nameSpace;
    const char* image;
};

constexpr const char* kUiNamespace = "TavixEngine.UI";
constexpr const char* kEventsNamespace = "TavixEngine.EventSystems";
// Names alone do not tell the entries apart: "MoveCounter" and "LevelGoal" each appear twice and
// differ by namespace. A new script needs its Id and its entry at the same place in both lists.
constexpr Script kScripts[] = {
    {kLoadingScreen, "LoadingScreen", Game::kNamespace, Game::kImage},
    {kImage, "Image", kUiNamespace, TavixEngine::UI::kImage},
    {kText, "Text", kUiNamespace, TavixEngine::UI::kImage},
    {kTapController, "TapRaycastController", Game::kNamespace, Game::kImage},
    {kPlayerReaction, "PlayerReaction", Game::kNamespace, Game::kImage},
    {kTileHeightMarker, "TileHeightMarker", Game::kNamespace, Game::kImage},
    {kDragRotator, "DragRotatorA", Game::kNamespace, Game::kImage},
    {kLevelGoal, "LevelGoal", Game::kNamespace, Game::kImage},
    {kMoveCounter, "MoveCounter", Game::kNamespace, Game::kImage},
    {kStageCounter, "MoveCounter", Game::kTapToMoveNamespace, Game::kImage},
    {kTileRaiseTrigger, "TileRaiseTrigger", Game::kNamespace, Game::kImage},
    {kSceneryRoot, "SceneryRoot", Game::kNamespace, Game::kImage},
    {kStartupLoader, "StartupLoader", Game::kNamespace, Game::kImage},
    {kChapterMenu, "ChapterMenu", Game::kNamespace, Game::kImage},
    {kLevelSelectMenu, "LevelSelectMenu", Game::kNamespace, Game::kImage},
    {kChapterButtonUnlocker, "ChapterButtonUnlocker", Game::kNamespace, Game::kImage},
    {kTitleMenu, "TitleMenu", Game::kNamespace, Game::kImage},
    {kButton, "Button", kUiNamespace, TavixEngine::UI::kImage},
    {kEventSystem, "EventSystem", kEventsNamespace, TavixEngine::UI::kImage},
    {kInputModule, "StandaloneInputModule", kEventsNamespace, TavixEngine::UI::kImage},
    {kPhysicsRaycaster, "PhysicsRaycaster", kEventsNamespace, TavixEngine::UI::kImage},
    {kEventTrigger, "EventTrigger", kEventsNamespace, TavixEngine::UI::kImage},
    {kFinaleGoal, "FinaleGoal", Game::kNamespace, Game::kImage},
    {kCameraSetup, "CameraSetup", Game::kNamespace, Game::kImage},
    {kDelayedSceneLoad, "DelayedSceneLoad", Game::kNamespace, Game::kImage},
    {kTapToContinue, "TapToContinue", Game::kNamespace, Game::kImage},
    {kTimedMenuReturn, "TimedMenuReturn", Game::kNamespace, Game::kImage},
    {kIntroRevealSequence, "IntroRevealSequence", Game::kNamespace, Game::kImage},
    {kLinkedMeshHolder, "LinkedMeshHolder", Game::kNamespace, Game::kImage},
    {kEndingGoal, "LevelGoal", Game::kTapToMoveNamespace, Game::kImage},
    {kPrefFlagSetter, "PrefFlagSetter", Game::kNamespace, Game::kImage},
    {kMarkDoneOnArrival, "MarkDoneOnArrival", Game::kNamespace, Game::kImage},
    {kPressureSwitch, "PressureSwitch", Game::kNamespace, Game::kImage},
    {kSlideSwapTrigger, "SlideSwapTrigger", Game::kNamespace, Game::kImage},
    {kDockOrReloadTrigger, "DockOrReloadTrigger", Game::kNamespace, Game::kImage},
    {kKeyRotator, "KeyRotator", Game::kNamespace, Game::kImage},
    {kPivotRotator, "PivotRotator", Game::kNamespace, Game::kImage},
    {kReparentSequence, "ReparentSequence", Game::kNamespace, Game::kImage},
    {kCheckpointRestorer, "CheckpointRestorer", Game::kNamespace, Game::kImage},
    {kContactMessageSender, "ContactMessageSender", Game::kNamespace, Game::kImage},
    {kStepMessageForwarder, "StepMessageForwarder", Game::kNamespace, Game::kImage},
    {kMenuToggleButton, "MenuToggleButton", Game::kNamespace, Game::kImage},
    {kHazardTrigger, "HazardTrigger", Game::kNamespace, Game::kImage},
    {kSoundToggleIcon, "SoundToggleIcon", Game::kNamespace, Game::kImage},
    {kGraphicRaycaster, "GraphicRaycaster", kUiNamespace, TavixEngine::UI::kImage},
};
// Walks the table and the ids side by side. A swapped, missing or doubled entry fails at the first
// place where they differ.
constexpr bool InIdOrder()
{
    int expected = kLoadingScreen;
    for (const Script& s : kScripts)
    {
        if (s.id != expected++)
            return false;
    }
    // Catches entries missing at the end: if the last id had no entry, `expected` would stop one
    // short of kEndOfTable.
    return expected == kEndOfTable;
}
// The writer hands out ids in order after the preload data's 1: the table must follow the ids.
static_assert(InIdOrder(), "one entry per script id, in id order");
} // namespace

namespace
{
// `arguments` is the inside of a JSON object, already written out; the braces are added here, and
// an empty one leaves m_Args out. The mode has to fit the arguments passed.
std::string StoredCall(int target, const char* method, TavixEngine::Events::StoredListenerMode mode, const std::string& arguments = "")
{
    // Mode and state are stored as the numbers of their enums, so renumbering those enums changes
    // what the scenes say.
    return "{\"m_TargetObject\": " + SceneWriter::Ref(target) + ", \"m_Method\": " + SceneWriter::Quoted(method) +
           ", \"m_ListenerMode\": " + std::to_string(int(mode)) + (arguments.empty() ? "" : ", \"m_Args\": {" + arguments + "}") +
           ", \"m_State\": " + std::to_string(int(TavixEngine::Events::StoredListenerState::ActiveByDefault)) + "}";
}

// Takes calls already written and joined by commas; an empty list gives a group with no calls.
std::string Group(const std::string& list)
{
    return "{\"m_StoredListeners\": {\"m_StoredCalls\": [" + list + "]}}";
}
} // namespace

// Keeps the calls in the order given, repeats included. These calls carry no arguments, so m_Args
// is left out.
std::string Calls(std::initializer_list<std::pair<int, const char*>> calls)
{
    std::string list;
    for (const auto& [target, method] : calls)
        list += std::string(list.empty() ? "" : ", ") + StoredCall(target, method, TavixEngine::Events::StoredListenerMode::WithoutArgument);
    return Group(list);
}

// A group with a single call: for the argument 4 it holds "m_Args": {"m_IntArg": 4}.
std::string CallWithInt(int target, const char* method, int argument)
{
    return Group(StoredCall(target, method, TavixEngine::Events::StoredListenerMode::WithInt, "\"m_IntArg\": " + std::to_string(argument)));
}

// `calls` goes in as it is, without quotes, so it must be a complete group as Calls or CallWithInt
// returns it.
std::string Binding(TavixEngine::EventSystems::TriggerKind kind, const std::string& calls)
{
    return "{\"kind\": " + std::to_string(int(kind)) + ", \"callback\": " + calls + "}";
}

std::string AssetsSource()
{
    SceneWriter assets;
    // Must be added before the scripts: it takes the first id, and one added after them would
    // shift every script's id by one.
    assets.AddAsset("PreloadData", "");
    for (const Script& s : kScripts)
    {
        // The class name also serves as the asset's name, so assets of the same name occur here as
        // well.
        assets.AddAsset("VortanScript", "\"m_Name\": " + SceneWriter::Quoted(s.name) + ", \"m_ClassName\": " + SceneWriter::Quoted(s.name) +
                                                           ", \"m_Namespace\": " + SceneWriter::Quoted(s.nameSpace) +
                                                           ", \"m_AssemblyName\": " + SceneWriter::Quoted(s.image));
    }
    return assets.Text();
}
} // namespace LevelScripts
